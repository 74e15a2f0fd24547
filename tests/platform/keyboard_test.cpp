// SPDX-License-Identifier: GPL-2.0-or-later
// Key decoding: terminal bytes to DOS key codes and scan codes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "console.h"
#include "console/keydecode.h"
#include "keyboard.h"

using namespace platform;

namespace {

// Checks key input at two levels. The table of byte sequences goes straight to DecodeKey, once
// whole and once cut at each prefix, without any console. The PipedKeys tests run the real console
// start instead: each EXPECT_EXIT body runs in a child process, where StartWithPipedInput puts a
// pipe in place of standard input, and the parent judges the child by its exit code or signal and
// by what it wrote to standard error. InputPipe is filled in the child, so a body can write
// further bytes after the start and nothing carries over between tests.
struct DecodeCase {
    const char* Name;
    std::string Bytes;
    // Decides what happens to an unfinished sequence: true makes the decoder wait, false makes it
    // settle on the bytes it has.
    bool MoreMayFollow;
    // Bytes beyond this count stay for the next call; 0 means that nothing was decided yet.
    int Consumed;
    // Extended keys give two codes, a zero and then the scan code. Empty means the bytes are taken
    // without giving a key.
    std::string Codes;  // the codes produced
};

// The length is passed because these codes start with a zero byte, at which a string built from
// the bare literal would end: B("\0H", 2) holds 0 and 72.
std::string B(const char* bytes, std::size_t n) { return std::string(bytes, n); }

// Where Bytes is longer than Consumed, the row also proves that the rest is left alone: "\x1b[Ax"
// takes 3 bytes and leaves the x. Broken UTF-8 gives up one byte at a time, so "\xc3x" loses only
// the \xc3 and the x can still arrive as a key.
const DecodeCase Cases[] = {
    {"Enter as CR", "\r", true, 1, "\r"},
    {"Enter as LF", "\nx", true, 1, "\r"},
    {"DEL is Backspace", "\x7f", true, 1, "\b"},
    {"BS is Backspace", "\b", true, 1, "\b"},
    {"letter", "ab", true, 1, "a"},
    {"Ctrl-C byte", "\x03", true, 1, "\x03"},
    {"Up", "\x1b[A", true, 3, B("\0H", 2)},
    {"Down", "\x1b[B", true, 3, B("\0P", 2)},
    {"Right", "\x1b[C", true, 3, B("\0M", 2)},
    {"Left", "\x1b[D", true, 3, B("\0K", 2)},
    {"Up application mode", "\x1bOA", true, 3, B("\0H", 2)},
    {"Left application mode", "\x1bOD", true, 3, B("\0K", 2)},
    {"Home", "\x1b[H", true, 3, B("\0G", 2)},
    {"End", "\x1b[F", true, 3, B("\0O", 2)},
    {"Home SS3", "\x1bOH", true, 3, B("\0G", 2)},
    {"End SS3", "\x1bOF", true, 3, B("\0O", 2)},
    {"Home tilde", "\x1b[1~", true, 4, B("\0G", 2)},
    {"Insert", "\x1b[2~", true, 4, B("\0R", 2)},
    {"Delete", "\x1b[3~", true, 4, B("\0S", 2)},
    {"End tilde", "\x1b[4~", true, 4, B("\0O", 2)},
    {"PageUp", "\x1b[5~", true, 4, B("\0I", 2)},
    {"PageDown", "\x1b[6~", true, 4, B("\0Q", 2)},
    {"F1", "\x1bOP", true, 3, B("\0;", 2)},
    {"F4", "\x1bOS", true, 3, B("\0>", 2)},
    {"F5", "\x1b[15~", true, 5, B("\0?", 2)},
    {"F6", "\x1b[17~", true, 5, B("\0@", 2)},
    {"F10", "\x1b[21~", true, 5, B("\0D", 2)},
    {"F11", "\x1b[23~", true, 5, B("\0\x85", 2)},
    {"F12", "\x1b[24~", true, 5, B("\0\x86", 2)},
    {"key after a sequence stays", "\x1b[Ax", true, 3, B("\0H", 2)},
    // Modified and unknown sequences are swallowed whole.
    {"Ctrl-Up", "\x1b[1;5A", true, 6, ""},
    {"Shift-F5", "\x1b[15;2~", true, 7, ""},
    {"unknown tilde", "\x1b[99~q", true, 5, ""},
    {"unknown SS3", "\x1bOzq", true, 3, ""},
    {"mouse report", "\x1b[<0;12;5M", true, 10, ""},
    {"Alt-x", "\x1bx", true, 2, ""},
    {"Linux console F1", "\x1b[[A", true, 4, ""},
    // A prefix waits for more while more may follow, else it is decided as it stands.
    {"ESC waits", "\x1b", true, 0, ""},
    {"lone ESC", "\x1b", false, 1, "\x1b"},
    {"ESC [ waits", "\x1b[", true, 0, ""},
    {"cut CSI", "\x1b[1", false, 3, ""},
    {"cut SS3", "\x1bO", false, 2, ""},
    {"ESC ESC", "\x1b\x1b[A", true, 1, "\x1b"},
    {"ESC before Enter", "\x1b\r", true, 1, "\x1b"},
    // UTF-8 arrives as code page 437 bytes where there is one.
    {"a umlaut", "\xc3\xa4", true, 2, "\x84"},
    {"u umlaut", "\xc3\xbc", true, 2, "\x81"},
    {"sharp s", "\xc3\x9f", true, 2, "\xe1"},
    {"box drawing", "\xe2\x94\x80", true, 3, "\xc4"},
    {"euro sign has none", "\xe2\x82\xac", true, 3, ""},
    {"emoji has none", "\xf0\x9f\x98\x80", true, 4, ""},
    {"UTF-8 waits", "\xc3", true, 0, ""},
    {"cut UTF-8", "\xe2\x94", false, 2, ""},
    {"lone continuation", "\xa4x", true, 1, ""},
    {"overlong", "\xc0\xaf", true, 1, ""},
    {"broken", "\xc3x", true, 1, ""},
    {"surrogate", "\xed\xa0\x80", true, 1, ""},
    {"above U+10FFFF", "\xf4\x90\x80\x80", true, 1, ""},
    {"0xFF", "\xff", true, 1, ""},
};

TEST(DecodeKey, TerminalBytesGiveDosKeyCodes) {
    for (const DecodeCase& c : Cases) {
        KeyDecodeResult r = DecodeKey(reinterpret_cast<const std::uint8_t*>(c.Bytes.data()), c.Bytes.size(),
                                      c.MoreMayFollow);
        EXPECT_EQ(r.Consumed, c.Consumed) << c.Name;
        // Both bounds are fatal because the count is used as a string length just below, where a
        // negative one would turn into a huge size.
        ASSERT_GE(r.CodeCount, 0) << c.Name;
        ASSERT_LE(r.CodeCount, 2) << c.Name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Codes), r.CodeCount), c.Codes) << c.Name;
    }
}

// Every proper prefix of a known key waits for more, and decided early never gives
// a key code of its own other than the Esc key.
TEST(DecodeKey, PrefixesOfKnownKeysWait) {
    for (const DecodeCase& c : Cases) {
        // Keeps only the escape sequences that give a two-code key; plain characters, swallowed
        // sequences and the Esc key itself are left out.
        if (c.Bytes[0] != '\x1b' || c.Codes.size() != 2) continue;
        // Runs up to Consumed and not to the end of Bytes, so a key behind the sequence is not
        // taken for part of it. F5, "\x1b[15~", is tried with 1 to 4 bytes.
        for (std::size_t n = 1; n < static_cast<std::size_t>(c.Consumed); ++n) {
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.Bytes.data());
            EXPECT_EQ(DecodeKey(bytes, n, true).Consumed, 0) << c.Name << " prefix " << n;
            KeyDecodeResult decided = DecodeKey(bytes, n, false);
            EXPECT_EQ(decided.Consumed, static_cast<int>(n)) << c.Name << " prefix " << n;
            // One byte is the ESC alone, which is a key in its own right; longer prefixes are used
            // up without a code.
            if (n == 1)
                EXPECT_EQ(decided.CodeCount, 1);
            else
                EXPECT_EQ(decided.CodeCount, 0) << c.Name << " prefix " << n;
        }
    }
}

// ---- Keys from standard input that is not a terminal ----------------------------------
// These run the real start in a child process (gtest death tests): standard input
// is a pipe, standard output goes to standard error so the output can be matched.

int InputPipe[2];

void StartWithPipedInput(std::string_view bytes, bool closeInput, BreakMode mode, EndOfInput end) {
    // The setup failures exit with 90 to 92, codes that no test here expects, so they cannot pass
    // for a result.
    if (pipe(InputPipe) != 0) _exit(90);
    // Standard output joins standard error because a death test matches only the latter.
    if (dup2(InputPipe[0], 0) < 0 || dup2(2, 1) < 0) _exit(91);
    // Written before anything reads the pipe, so the bytes must fit into its buffer or this would
    // block for good.
    if (write(InputPipe[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) _exit(92);
    // The input ends only when the write end is closed. Left open, the reader waits for more,
    // which the timing and signal tests depend on.
    if (closeInput) close(InputPipe[1]);
    // Comes last, so that the console starts with the pipe and the redirected output already in
    // place.
    StartConsole(ConsoleSetup{"KEYS", mode, end, true});
}

void ReadAndReportForever() {
    // There is no way out of the loop: the process ends inside ReadKey, at the end of input or on
    // a break. Standard error is unbuffered, so the codes printed before that are not lost.
    for (;;) {
        int code = ReadKey();
        std::fprintf(stderr, "<%d>", code);
    }
}

TEST(PipedKeys, SameDecodingAndTheEndOfInputExits255) {
    // Up is read as two codes, 0 and 72; q is 113, the a umlaut is 132 in code page 437, Ctrl-Down
    // gives nothing and CR is 13. Then the input ends, and the colour reset shows that the
    // terminal was given back.
    EXPECT_EXIT(
        {
            StartWithPipedInput("\x1b[Aq\xc3\xa4\x1b[1;5B\r", true, BreakMode::Off, EndOfInput::Exit255);
            ReadAndReportForever();
        },
        ::testing::ExitedWithCode(255), "<0><72><113><132><13>\x1b\\[0m");
}

TEST(PipedKeys, AnOverlongSequenceIsSwallowedAndTheKeyBehindItArrives) {
    // Longer than the key buffer: the input goes on behind it.
    std::string bytes = "\x1b[" + std::string(300, '1') + "Ax";
    // The sequence is 303 bytes long up to its final A. The anchors at both ends of the pattern
    // make sure that no piece of it shows up as a key before or after the x, code 120.
    EXPECT_EXIT(
        {
            StartWithPipedInput(bytes, true, BreakMode::Off, EndOfInput::Exit255);
            ReadAndReportForever();
        },
        ::testing::ExitedWithCode(255), "^<120>\x1b\\[0m\x1b\\[\\?25h$");
}

TEST(PipedKeys, EndOfInputActsAsEnterForTheLineProgram) {
    // The end of input counts as a waiting key and can be read more than once. Exit code 7 is
    // reached only when all checks have passed, as 1 and 2 mark the failed ones.
    EXPECT_EXIT(
        {
            StartWithPipedInput("", true, BreakMode::Off, EndOfInput::ActsAsKey);
            if (!KeyPressed()) _exit(1);
            if (ReadKey() != 13 || ReadKey() != 13) _exit(2);
            ExitProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(PipedKeys, FlushingEndsAtTheEndOfInputThatActsAsEnter) {
    // At such an end a key is always ready, so a flush that simply read until no key was left
    // would go on forever.
    EXPECT_EXIT(
        {
            alarm(5);  // a flush that never ends dies of SIGALRM
            StartWithPipedInput("ab\x1b[A", true, BreakMode::Off, EndOfInput::ActsAsKey);
            FlushKeys();
            if (!KeyPressed()) _exit(1);
            if (ReadKey() != 13) _exit(2);  // the typed keys are gone; the end is Enter
            ExitProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
}

TEST(PipedKeys, LoneEscapeIsTheEscKeyAfterAShortWait) {
    // With the pipe open and no byte after the ESC, nothing but the time can tell the key from the
    // start of a sequence. The read must therefore take at least 20 ms, and at most a second.
    EXPECT_EXIT(
        {
            StartWithPipedInput("", false, BreakMode::Off, EndOfInput::Exit255);
            if (KeyPressed()) _exit(1);
            if (write(InputPipe[1], "\x1b", 1) != 1) _exit(2);
            auto start = std::chrono::steady_clock::now();
            int code = ReadKey();  // the pipe stays open: only the delay decides
            auto waited = std::chrono::steady_clock::now() - start;
            if (code != 27) _exit(3);
            if (waited < std::chrono::milliseconds(20) || waited > std::chrono::milliseconds(1000)) _exit(4);
            ExitProgram(6);
        },
        ::testing::ExitedWithCode(6), "");
}

TEST(PipedKeys, CtrlCByteIsABreakWithTheBreakOnAndCode3WithItOff) {
    // Both halves exit with 255, so the output tells them apart: here the b is never reported. The
    // literal is split because \x03b would be read as a single hex escape.
    EXPECT_EXIT(
        {
            StartWithPipedInput("a\x03" "b", true, BreakMode::On, EndOfInput::Exit255);
            ReadAndReportForever();
        },
        ::testing::ExitedWithCode(255), "<97>\\^C\r\n");
    // With the break off, the byte is an ordinary key with code 3, the b follows as 98, and the
    // 255 comes from the end of input.
    EXPECT_EXIT(
        {
            StartWithPipedInput("a\x03" "b", true, BreakMode::Off, EndOfInput::Exit255);
            ReadAndReportForever();
        },
        ::testing::ExitedWithCode(255), "<97><3><98>\x1b\\[0m");
}

TEST(PipedKeys, BreakSignalWakesAWaitingKeyRead) {
    EXPECT_EXIT(
        {
            StartWithPipedInput("", false, BreakMode::On, EndOfInput::Exit255);
            std::thread([] {
                // Gives the main thread time to block in ReadKey, so that the signal meets a
                // waiting read.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Sent to the process and not to a thread, so either thread may take it; the
                // waiting read has to end in both cases.
                kill(getpid(), SIGINT);
            }).detach();
            ReadKey();
            _exit(1);
        },
        ::testing::ExitedWithCode(255), "\\^C\r\n");
}

TEST(PipedKeys, FatalSignalRestoresAndDiesOfTheSignal) {
    // The parent must see a death by SIGTERM and not an exit code, so the signal still has to kill
    // after the terminal is restored. The pattern wants the text first, then the colour reset, the
    // cursor on row 2 and the cursor made visible as the very last output.
    EXPECT_EXIT(
        {
            StartWithPipedInput("", false, BreakMode::Off, EndOfInput::Exit255);
            ClearScreen();
            WriteText("shown");
            PresentScreen();
            raise(SIGTERM);
            _exit(1);
        },
        ::testing::KilledBySignal(SIGTERM), "shown.*\x1b\\[0m\x1b\\[2H\x1b\\[\\?25h$");
}

}  // namespace
