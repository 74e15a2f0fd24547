// What the program run and the DOS run share (platform only): the tail limit, the
// test that tells a native program by its first bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// DOS hands a child at most 126 characters of command tail.
constexpr std::size_t TailLimit = 126;

// The first TailLimit characters of a command tail.
inline std::string_view CutTail(std::string_view tail) { return tail.substr(0, tail.size() < TailLimit ? tail.size() : TailLimit); }

// What a file's first bytes make it here: an executable image of this system (ELF;
// Mach-O on macOS), a "#!" script, or neither.
enum class ProgramHead : std::uint8_t { Image, Script, Other };
ProgramHead ClassifyProgramHead(const unsigned char* head, std::size_t size);

}  // namespace platform
