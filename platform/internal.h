// Platform internals shared between the platform's own services; never included by
// program code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console.h"
#include "files.h"
#include "text.h"

namespace platform {

// Keeps the one-line report of a platform stop for LastStopReport (console.cpp).
void RecordStopReport(std::string_view line);

// Set by the graphics service while a window may be open; ExitProgram calls it
// after the terminal restore so that every end closes the window (console.cpp
// defines it, graphics.cpp sets it). It is a pointer on purpose: the console, in
// the platform's text half, never names a graphics function, so the text half does
// not need the graphics half (platform_graphics) and a program that draws no
// picture (QUOMEL, wadpicker) links no graphics code and no libpng.
extern void (*GraphicsShutdown)();

// The 16 text colours as the VGA shows them (red, green, blue), by DOS number: the
// terminal's 24-bit colours and the overview picture's palette.
inline constexpr std::uint8_t VgaPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ---- The console (console.cpp, terminal.cpp) ------------------------------------

// The program name given to StartConsole (for messages).
const char* ProgramName();

// Hands the terminal back in its start modes (before a child program runs) and
// takes it back afterwards; the next present repaints in full. In between, SIGINT
// and SIGQUIT are ignored (a Ctrl-C typed at the child ends only the child); they
// are ignored before the terminal leaves raw mode and handled again only once it is
// raw again.
void SuspendTerminal();
void ResumeTerminal();
// Prints the whole model (text and, beside it, colours) to standard error.
void DumpScreen();

// Test support used only by the platform's own tests. What the end of the scripted input does in the test state (Exit255 unless set).
void SetEndOfInputForTests(EndOfInput mode);
// In the test state the presenter writes into an in-memory buffer (the first
// 64 KiB are kept; PresenterBytesSent counts all) instead of the terminal.
std::string_view PresenterOutputForTests();
// Makes the next present in the test state behave as after a terminal resize.
void SimulateResizeForTests(int columns, int rows);

// ---- The screen model (console.cpp) -------------------------------------------

// The one 80 x 25 screen of the program. Cursor and colours as DOS keeps them.
struct ScreenModel {
    ScreenCell Cells[ScreenRows][ScreenColumns];
    int CursorX;          // 1..80
    int CursorY;          // 1..25
    std::uint8_t Attr;    // current colours: foreground | background << 4
    bool Changed;         // set by every change of cells or cursor since the last present
    bool Cleared;         // the program has cleared the screen at least once
};
extern ScreenModel Screen;

// The setup given to StartConsole (or the test setup).
const ConsoleSetup& CurrentSetup();
// True in the in-memory test state (StartConsoleForTests).
bool ConsoleInTestMode();
// A break request (Ctrl-C with BreakMode::On) has come in: it is acted on at the
// next key read or screen write.
void NoteBreakRequest();
// True when a break request of a key byte (input that is not a terminal) waits to
// be acted on.
bool BreakRequestNoted();
// Acts on a pending break: writes "^C" and a line end, then ExitProgram(255).
// Does nothing when no break is pending or the break is off.
void ActOnPendingBreak();

// ---- Directory search and program run (directory.cpp, programrun.cpp) ----------

// Case-insensitive pattern match of "*" and "?".
bool MatchesPattern(std::string_view pattern, std::string_view name);

// Starts the program at path with argv (never through a shell) and waits for its
// end: the screen is presented and the terminal handed back in its start modes, the
// child gets default signal handling, SIGINT and SIGQUIT are ignored here meanwhile,
// and the terminal is taken back afterwards. With outputDescriptor >= 0 the child's
// standard output and error go there. Returns 0 when the child started (waitStatus,
// where given, gets its wait status), else the errno of the failed start.
int RunChild(const char* path, char* const argv[], int outputDescriptor, int* waitStatus);

// ---- DOS programs in DOSBox (dosrun.cpp) ------------------------------------------

// Runs the DOS program name (found at programPath) in DOSBox with the tail and the
// serial line (nullptr: the user's serial settings); gives 0 when it ran, else the
// code of a refused or failed run, with LastRunReport set.
struct DosSerialLine;
int RunDosProgram(const char* programPath, std::string_view name, std::string_view tail,
                  const DosSerialLine* serial);
// Empties LastRunReport (at the start of every program run).
void ClearRunReport();

// ---- Code page 437 (termglyphs.cpp) -------------------------------------------

// Unicode code point of each code page 437 byte; 0 shows as a blank.
extern const std::uint16_t Cp437Unicode[256];
// Writes the UTF-8 form of the byte's glyph to out (room for 3 bytes); returns its length.
int Cp437ToUtf8(std::uint8_t byte, char* out);
// The code page 437 byte 128..255 of a code point, or -1 when it has none there.
int UnicodeToCp437High(std::uint32_t codePoint);

// ---- The terminal (terminal.cpp) ------------------------------------------------

// Records the start modes, installs the signal handlers, puts the keyboard into raw
// mode when standard input is a terminal. Returns 0 or an errno.
int TerminalStart(const ConsoleSetup& setup);
// Puts the terminal back as it was at start: modes, default colours, visible
// cursor, the cursor below the last shown line. Safe to call more than once.
void TerminalRestore();
// Test state of the presenter: output into an in-memory buffer, a terminal of
// 80 x 25 with 16 colours, nothing shown yet.
void TerminalStartForTests();
// Sends the difference between Screen and what the terminal shows.
void TerminalPresent();
// Ordinary text output at the terminal's cursor, in the given colours, line ends as
// CR LF: everything a program without the screen writes at the console (LUMPLOOK's
// "^C" of a break), and what a screen program writes before its first clear.
void TerminalFlowText(std::string_view cp437, std::uint8_t attr);
void TerminalFlowLineEnd();
// Reads key input bytes. waitMs < 0 waits without limit. Returns the count read,
// 0 at the end of input, -1 when nothing came within the wait, -2 when a break or a
// resize woke the wait.
int TerminalReadInput(std::uint8_t* buffer, std::size_t size, int waitMs);
// True (once) when a SIGINT break has come in since the last call.
bool TerminalTakeBreak();

// ---- Files (files.cpp) -------------------------------------------------------------

// Counts an operation of the kind and answers whether the fault switch fails it:
// 0 to go ahead, else the code to return without doing anything. Called first by
// every file operation (files.cpp), by the directory search and by the program run.
int TakeFileFault(FileOperation operation);
// Tests: from now until ClearFileFaults, every CreateNewFile draws the same names in
// the same order, those of this seed, so that a test can plant an entry where the
// first draw falls and see the next one taken.
void FixNewFileNameSeedForTests(unsigned long long seed);

// Room for a resolved path: a directory part of up to 1023 bytes, "/", a name of up
// to 255 bytes and the terminator.
constexpr std::size_t PathCapacity = 1280;

// The case-insensitive name resolution of the file operations, also used by the
// program run. Puts into path the name as spelled when an entry of that spelling
// exists, else the first entry of its directory (in directory order) whose name
// matches with case ignored, else the name as given; the directory part is always
// taken as spelled. Returns 0 when path names an existing entry, ENOENT (2) when no
// entry matches, ENAMETOOLONG (36) for a name that does not fit PathCapacity and
// ENOENT for an empty name or one holding a NUL byte (path is then "").
int ResolveFileName(std::string_view name, char (&path)[PathCapacity]);
// The name as a NUL-ended path, unresolved: 0, ENOENT for an empty name or one
// holding a NUL byte, ENAMETOOLONG when it does not fit (path is then "").
int NamePath(std::string_view name, char (&path)[PathCapacity]);

// ---- The picture on the terminal (terminal.cpp; drawn by termpicture.cpp) ------------

// True when a picture can be drawn on the terminal: the program's standard output is
// a terminal, and not a dumb one or the Linux text console (never in the test state).
bool TerminalTakesPicture();
// The terminal's size, read anew.
void TerminalSizeNow(int& columns, int& rows);
// Writes bytes to the terminal as they are; TerminalFlush sends what is written.
void TerminalSendBytes(std::string_view bytes);
void TerminalFlush();
// The SGR sequence that sets foreground and background (DOS numbers) by the console's
// colour map: the ANSI colours, or the exact VGA colours on a 24-bit terminal.
using ColourSequence = CountedText<48>;
ColourSequence TerminalColourSequence(int foreground, int background);
// Switches to the alternate screen with the cursor hidden. Until TerminalLeavePicture
// every end of the program (the restore, the signal handlers) leaves it again first,
// and resizes are caught for TerminalWaitWithPicture.
void TerminalEnterPicture();
// Back to the normal screen as it was, default colours, cursor visible. Does nothing
// when no picture is shown.
void TerminalLeavePicture();
// What ended TerminalWaitWithPicture.
enum class PictureWake : std::uint8_t { Input, Resize, Break };
// Waits until key input is there (or its end), the terminal is resized or a break
// request (BreakMode::On) comes in. The input is not read and the break not taken.
PictureWake TerminalWaitWithPicture();

// Shows the picture on the terminal until a key (termpicture.cpp): see
// ShowPictureAndWait. The key is read; a break then acts on the normal screen.
void ShowPictureInTerminalAndWait(const std::uint8_t* pixels, int width, int height);

// ---- The keyboard (keyboard.cpp) -------------------------------------------------

// Decoding terminal bytes to key codes.
// Result of decoding the front of a byte buffer.
struct KeyDecodeResult {
    int Consumed;             // bytes used from the front; 0 means "need more bytes"
    int CodeCount;            // 0 (swallowed sequence or dropped byte), 1 or 2 codes
    std::uint8_t Codes[2];    // the key codes produced
};
// Decodes one key from the front of bytes. When the bytes are a proper prefix of a
// sequence and more may follow, returns Consumed 0; with moreMayFollow false (the
// lone-ESC delay has passed, or the input ended) the prefix is decided as it stands
// (a lone ESC gives 27, a cut sequence is swallowed).
KeyDecodeResult DecodeKey(const std::uint8_t* bytes, std::size_t count, bool moreMayFollow);


// Empties the scripted queue and the decoder's buffers (StartConsoleForTests).
void KeyboardResetForTests();

}  // namespace platform
