# SPDX-License-Identifier: GPL-2.0-or-later
# Makes a C++ source of one file's bytes, at build time: cmake -DINPUT=file
# -DOUTPUT=source.cpp -DNAME=Symbol -DNAMESPACE=ns -P embed.cmake. The source defines
# `const unsigned char Symbol[]` (the bytes and a NUL behind them) and
# `const std::size_t SymbolSize` (the bytes without the NUL).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
  "// Made from ${INPUT} by tools/embed.cmake; edit that file.\n"
  "#include <cstddef>\n"
  "namespace ${NAMESPACE} {\n"
  "extern const unsigned char ${NAME}[];\n"
  "extern const std::size_t ${NAME}Size;\n"
  "const unsigned char ${NAME}[] = {\n${bytes}0x00};\n"
  "const std::size_t ${NAME}Size = ${size};\n"
  "}\n")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
