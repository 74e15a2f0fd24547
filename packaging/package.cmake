# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package (CPack's DEB generator; tools/package runs it on a release
# build): the three programs in /usr/bin, their manual pages, the README, the
# copyright file and the changelog in /usr/share/doc/hangar-tools/. Depends is
# worked out by dpkg-shlibdeps from the libraries the programs link.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hangar-tools)
# share/doc/hangar-tools: the package's name, as Debian's policy has it (not
# GNUInstallDirs' DOCDIR, which takes the project's name).
# changelog.gz: the package's history, gzipped as Debian's policy has it.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
set(docs ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/packaging/copyright
  ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${docs})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Hangar Tools")
set(CPACK_PACKAGE_CONTACT "Hangar Tools developers <hangar-tools@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console tools for DOOM: level dumper, serial setup manager, WAD picker")
set(CPACK_PACKAGE_DESCRIPTION "Three small console tools for DOOM players and modders, rebuilt for
today's terminals from their DOS originals: LUMPLOOK dumps a level's map lumps
as labelled text and draws its overview; QUOMEL keeps two-player serial and
modem game setups and starts the game in DOSBox or a native port; wadpicker
lists the WAD files of a directory and writes the batch file that starts one.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# utils, as Debian files zdbsp: the tools are no games themselves.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The games and programs the tools start or read; SDL2 is loaded (dlopen) only for
# the overview window, so no link names it: it is recommended too.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, freedoom, chocolate-doom, libsdl2-2.0-0")
include(CPack)
