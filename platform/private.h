// SPDX-License-Identifier: GPL-2.0-or-later
// The mark of a private platform header: every header in platform/'s rooms
// (console/, terminal/, files/, run/, picture/) includes this one first.
#pragma once

// Defined for the platform's own sources and for the tests and benchmarks that look
// inside it (the target platform_internal); a program folder never has it, so a
// program that includes a room's header fails to build here.
#ifndef HANGAR_PLATFORM_PRIVATE
#error "a private platform header: programs include only the headers at the top of platform/"
#endif
