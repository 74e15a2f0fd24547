// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard: the DOS key buffer fed from the terminal (raw bytes decoded into key
// codes and scan codes) or, in the test state, from a scripted queue of codes.
#include "keyboard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "console/consolestate.h"
#include "console/keydecode.h"
#include "terminal/screenmodel.h"
#include "terminal/termglyphs.h"
#include "terminal/termkeys.h"

namespace platform {

namespace {

// A lone ESC is taken as the Esc key when no further byte follows within this time.
constexpr int LoneEscapeDelayMs = 30;
// In the test state a program that polls KeyPressed this often in a row with an
// empty script would poll for ever: the test is failed instead.
constexpr unsigned long EmptyPollLimit = 10000000;
// ESC, "[" and three parameter bytes: more than any sequence of the key table holds
// before its final byte.
constexpr std::size_t OverlongSequenceKeep = 5;

struct KeyboardState {
    std::uint8_t Script[16384];  // scripted key codes (test state)
    std::size_t ScriptHead;
    std::size_t ScriptTail;
    bool ScriptEnds;             // the scripted input ends behind the queued codes
    unsigned long EmptyPolls;
    std::uint8_t Ready[8];       // decoded codes waiting to be read
    int ReadyCount;
    std::uint8_t Raw[256];       // terminal bytes not decoded yet
    std::size_t RawCount;
    bool InputEnded;             // the terminal input has ended
};

KeyboardState Keys;

// ---- The decoding table -------------------------------------------------------------

struct KeySequence {
    const char* Bytes;     // after ESC
    std::uint8_t Scan;     // code after the 0
};

constexpr KeySequence SequenceTable[] = {
    {"[A", ScanUp},       {"[B", ScanDown},      {"[C", ScanRight},    {"[D", ScanLeft},
    {"OA", ScanUp},       {"OB", ScanDown},      {"OC", ScanRight},    {"OD", ScanLeft},
    {"[H", ScanHome},     {"[F", ScanEnd},       {"OH", ScanHome},     {"OF", ScanEnd},
    {"[1~", ScanHome},    {"[2~", ScanInsert},   {"[3~", ScanDelete},  {"[4~", ScanEnd},
    {"[5~", ScanPageUp},  {"[6~", ScanPageDown},
    {"OP", ScanF1},       {"OQ", ScanF1 + 1},    {"OR", ScanF1 + 2},   {"OS", ScanF1 + 3},
    {"[15~", ScanF1 + 4}, {"[17~", ScanF1 + 5},  {"[18~", ScanF1 + 6}, {"[19~", ScanF1 + 7},
    {"[20~", ScanF1 + 8}, {"[21~", ScanF1 + 9},  {"[23~", ScanF11},    {"[24~", ScanF12},
};

KeyDecodeResult Result(int consumed, int count, std::uint8_t first = 0, std::uint8_t second = 0) {
    return KeyDecodeResult{consumed, count, {first, second}};
}

// Length of the escape sequence at the front (bytes[0] is ESC), 0 when it is cut
// short by the end of the bytes. A sequence that breaks off at an unexpected byte
// ends before that byte.
std::size_t EscapeLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 2) return 0;
    std::uint8_t second = bytes[1];
    if (second == '[') {
        // CSI: parameter bytes 0x30..0x3F, intermediate bytes 0x20..0x2F, one final byte.
        std::size_t i = 2;
        while (i < count && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
        while (i < count && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
        if (i == count) return 0;
        if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) {
            // The Linux console's F1..F5 are ESC [ [ A..E: one byte more.
            if (i == 2 && bytes[i] == '[') return count > 3 ? 4 : 0;
            return i + 1;
        }
        return i;
    }
    if (second == 'O') {
        if (count < 3) return 0;
        return (bytes[2] >= 0x20 && bytes[2] <= 0x7E) ? 3 : 2;
    }
    // ESC and a printable character: the character with Alt held.
    return 2;
}

KeyDecodeResult DecodeEscape(const std::uint8_t* bytes, std::size_t count, bool moreMayFollow) {
    if (count == 1) return moreMayFollow ? Result(0, 0) : Result(1, 1, KeyEscape);
    std::uint8_t second = bytes[1];
    if (second != '[' && second != 'O' && (second < 0x20 || second > 0x7E)) {
        // ESC before a control byte or a non-ASCII byte: the Esc key on its own.
        return Result(1, 1, KeyEscape);
    }
    std::size_t length = EscapeLength(bytes, count);
    if (length == 0) {
        if (moreMayFollow) return Result(0, 0);
        return Result(static_cast<int>(count), 0);  // cut short: swallowed as it stands
    }
    for (const KeySequence& entry : SequenceTable) {
        std::size_t n = std::strlen(entry.Bytes);
        if (n + 1 == length && std::memcmp(bytes + 1, entry.Bytes, n) == 0)
            return Result(static_cast<int>(length), 2, KeyExtended, entry.Scan);
    }
    return Result(static_cast<int>(length), 0);  // unknown or modified: swallowed whole
}

KeyDecodeResult DecodeUtf8(const std::uint8_t* bytes, std::size_t count, bool moreMayFollow) {
    std::uint8_t lead = bytes[0];
    std::size_t length;
    std::uint32_t code;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return Result(1, 0);  // not a lead byte: dropped
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i == count) {
            if (moreMayFollow) return Result(0, 0);
            return Result(static_cast<int>(count), 0);
        }
        std::uint8_t b = bytes[i];
        std::uint8_t min = i == 1 ? low : 0x80;
        std::uint8_t max = i == 1 ? high : 0xBF;
        if (b < min || b > max) return Result(static_cast<int>(i), 0);  // broken: dropped
        code = (code << 6) | (b & 0x3F);
    }
    int byte = UnicodeToCp437High(code);
    if (byte < 0) return Result(static_cast<int>(length), 0);
    return Result(static_cast<int>(length), 1, static_cast<std::uint8_t>(byte));
}

// ---- The buffer behind ReadKey and KeyPressed -------------------------------------------

void PushReady(std::uint8_t code) {
    if (Keys.ReadyCount < static_cast<int>(sizeof(Keys.Ready))) Keys.Ready[Keys.ReadyCount++] = code;
}

std::uint8_t PopReady() {
    std::uint8_t code = Keys.Ready[0];
    --Keys.ReadyCount;
    std::memmove(Keys.Ready, Keys.Ready + 1, static_cast<std::size_t>(Keys.ReadyCount));
    return code;
}

// Decodes the raw bytes into ready codes; decide settles cut sequences as they stand.
void DecodeRaw(bool decide) {
    while (Keys.RawCount > 0 && Keys.ReadyCount <= static_cast<int>(sizeof(Keys.Ready)) - 2) {
        KeyDecodeResult r = DecodeKey(Keys.Raw, Keys.RawCount, !decide && !Keys.InputEnded);
        if (r.Consumed == 0) return;
        bool isBreak = r.CodeCount == 1 && r.Codes[0] == KeyCtrlC && CurrentSetup().Break == BreakMode::On;
        // Ctrl-C as a byte (input that is not a terminal) is a break once the keys
        // before it have been read.
        if (isBreak && Keys.ReadyCount > 0) return;
        Keys.RawCount -= static_cast<std::size_t>(r.Consumed);
        std::memmove(Keys.Raw, Keys.Raw + r.Consumed, Keys.RawCount);
        if (isBreak) {
            NoteBreakRequest();
            return;
        }
        for (int i = 0; i < r.CodeCount; ++i) PushReady(r.Codes[i]);
    }
}

// Decodes bytes left behind by an earlier decode (keys read after a break byte);
// true when that made progress.
bool DecodeWaiting() {
    std::size_t before = Keys.RawCount;
    if (before == 0) return false;
    DecodeRaw(Keys.InputEnded);
    return Keys.RawCount != before;
}

// One read from the terminal (waiting up to waitMs, < 0 without limit), decoded.
void Pump(int waitMs) {
    if (Keys.InputEnded) return;
    if (Keys.RawCount == sizeof(Keys.Raw)) {
        // Only a control sequence without its final byte can fill the buffer undecided.
        // It is no key of the table: keep its start, longer than any key's sequence,
        // so that it is still swallowed whole when its final byte comes. Reading on
        // into a full buffer would read nothing and look like the end of the input.
        if (Keys.Raw[0] == KeyEscape && Keys.Raw[1] == '[')
            Keys.RawCount = OverlongSequenceKeep;
        else
            DecodeRaw(true);
    }
    bool partial = Keys.RawCount > 0;
    if (partial && (waitMs < 0 || waitMs > LoneEscapeDelayMs)) waitMs = LoneEscapeDelayMs;
    int n = TerminalReadInput(Keys.Raw + Keys.RawCount, sizeof(Keys.Raw) - Keys.RawCount, waitMs);
    if (n > 0) {
        Keys.RawCount += static_cast<std::size_t>(n);
        DecodeRaw(false);
    } else if (n == 0) {
        Keys.InputEnded = true;
        DecodeRaw(true);
    } else if (n == -1 && partial) {
        DecodeRaw(true);  // nothing more came: a lone ESC, or a cut sequence
    }
}

[[noreturn]] void ScriptRanDry() {
    DumpScreen();
    std::fprintf(stderr, "%s: a key was read but the scripted keys have run out\n", ProgramName());
    std::fflush(stderr);
    std::abort();
}

std::uint8_t EndOfInputKey() {
    if (CurrentSetup().InputEnd == EndOfInput::ActsAsKey) return KeyEnter;
    ExitProgram(255);
}

std::uint8_t ReadScriptedKey() {
    ActOnPendingBreak();
    PresentScreen();
    if (Keys.ScriptHead == Keys.ScriptTail) {
        if (Keys.ScriptEnds) return EndOfInputKey();
        ScriptRanDry();
    }
    Keys.EmptyPolls = 0;
    return Keys.Script[Keys.ScriptHead++];
}

}  // namespace

KeyDecodeResult DecodeKey(const std::uint8_t* bytes, std::size_t count, bool moreMayFollow) {
    if (count == 0) return Result(0, 0);
    std::uint8_t b = bytes[0];
    // Terminals send CR or LF for Enter and DEL or BS for Backspace.
    if (b == '\r' || b == '\n') return Result(1, 1, KeyEnter);
    if (b == 0x7F || b == '\b') return Result(1, 1, KeyBackspace);
    if (b == KeyEscape) return DecodeEscape(bytes, count, moreMayFollow);
    if (b < 0x80) return Result(1, 1, b);
    return DecodeUtf8(bytes, count, moreMayFollow);
}

std::uint8_t ReadKey() {
    if (ConsoleInTestMode()) return ReadScriptedKey();
    for (;;) {
        ActOnPendingBreak();
        if (Keys.ReadyCount > 0) return PopReady();
        if (DecodeWaiting()) continue;
        if (Keys.InputEnded) return EndOfInputKey();
        PresentScreen();
        Pump(-1);
    }
}

bool KeyPressed() {
    if (ConsoleInTestMode()) {
        if (Keys.ScriptHead != Keys.ScriptTail || Keys.ScriptEnds) return true;
        if (++Keys.EmptyPolls >= EmptyPollLimit) {
            std::fprintf(stderr, "%s: the program polls for a key that the script never gives\n",
                         ProgramName());
            ScriptRanDry();
        }
        return false;
    }
    if (Keys.ReadyCount > 0 || DecodeWaiting()) return Keys.ReadyCount > 0;
    PresentScreen();
    Pump(0);
    if (Keys.ReadyCount == 0 && Keys.RawCount > 0) Pump(LoneEscapeDelayMs);
    return Keys.ReadyCount > 0 || Keys.InputEnded;
}

void FlushKeys() {
    // Where the end of the input acts as a key, it is no typed key to flush: it would
    // give Enter for ever. (Where it ends the program, it does so here as at any read.)
    const bool endIsKey = CurrentSetup().InputEnd == EndOfInput::ActsAsKey;
    while (KeyPressed()) {
        const bool atEnd = ConsoleInTestMode() ? Keys.ScriptHead == Keys.ScriptTail && Keys.ScriptEnds
                                               : Keys.ReadyCount == 0 && Keys.InputEnded;
        if (atEnd && endIsKey) return;
        ReadKey();
    }
}

// ---- Line input -----------------------------------------------------------------------------

void ReadLine(LineText& line) {
    line.Clear();
    for (;;) {
        std::uint8_t key = ReadKey();
        if (key == KeyEnter) break;
        if (key == KeyExtended) {
            ReadKey();  // an extended key: its scan code has no place in a line
            continue;
        }
        if (key == KeyBackspace) {
            if (line.Empty()) continue;
            line.Length = static_cast<std::uint8_t>(line.Size() - 1);
            // Back one cell (to the end of the row above after a wrap), blank it.
            if (Screen.CursorX > 1) {
                --Screen.CursorX;
            } else if (Screen.CursorY > 1) {
                Screen.CursorX = ScreenColumns;
                --Screen.CursorY;
            }
            int x = Screen.CursorX;
            int y = Screen.CursorY;
            WriteChar(' ');
            GotoXY(x, y);
            continue;
        }
        if (key < 32 || key == 127) continue;  // other control keys take no part
        if (line.Size() >= LineText::Capacity) continue;
        line.AppendChar(static_cast<char>(key));
        WriteChar(static_cast<char>(key));
    }
    WriteLineEnd();
}

// ---- Test support --------------------------------------------------------------------------

void KeyboardResetForTests() {
    Keys.ScriptHead = 0;
    Keys.ScriptTail = 0;
    Keys.ScriptEnds = false;
    Keys.EmptyPolls = 0;
    Keys.ReadyCount = 0;
    Keys.RawCount = 0;
    Keys.InputEnded = false;
}

void ScriptKeys(std::string_view codes) {
    if (Keys.ScriptHead == Keys.ScriptTail) {
        Keys.ScriptHead = 0;
        Keys.ScriptTail = 0;
    }
    if (codes.size() > sizeof(Keys.Script) - Keys.ScriptTail) {
        // Compact before giving up: the read part of the queue is free again.
        std::size_t left = Keys.ScriptTail - Keys.ScriptHead;
        std::memmove(Keys.Script, Keys.Script + Keys.ScriptHead, left);
        Keys.ScriptHead = 0;
        Keys.ScriptTail = left;
    }
    if (codes.size() > sizeof(Keys.Script) - Keys.ScriptTail) {
        std::fprintf(stderr, "ScriptKeys: more than %zu scripted keys\n", sizeof(Keys.Script));
        std::abort();
    }
    std::memcpy(Keys.Script + Keys.ScriptTail, codes.data(), codes.size());
    Keys.ScriptTail += codes.size();
}

std::size_t ScriptedKeysLeft() { return Keys.ScriptTail - Keys.ScriptHead; }

void ScriptEndOfInput() { Keys.ScriptEnds = true; }

}  // namespace platform
