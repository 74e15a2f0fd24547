// Child programs (platform only): what the program run and the DOS run share, the
// tail limit, the test that tells a native program by its first bytes, and the start
// of a child with the terminal handed over.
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

// Starts the program at path with argv (never through a shell) and waits for its
// end: the screen is presented and the terminal handed back in its start modes, the
// child gets default signal handling, SIGINT and SIGQUIT are ignored here meanwhile,
// and the terminal is taken back afterwards. With outputDescriptor >= 0 the child's
// standard output and error go there. Returns 0 when the child started (waitStatus,
// where given, gets its wait status), else the errno of the failed start.
int RunChild(const char* path, char* const argv[], int outputDescriptor, int* waitStatus);

}  // namespace platform
