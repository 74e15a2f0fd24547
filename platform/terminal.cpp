// The terminal side of the console: presenting the screen model, raw key input,
// and giving the terminal back at every end.
#include <cstdio>
#include <cstring>

#include "console.h"
#include "internal.h"

namespace platform {

namespace {

struct TerminalState {
    bool TestMode;
    char Captured[65536];  // test state: what the presenter sent
    std::size_t CapturedLength;
    unsigned long BytesSent;
    int Columns;
    int Rows;
    bool TrueColor;
};

TerminalState Term;

void Send(const char* bytes, std::size_t count) {
    Term.BytesSent += count;
    if (Term.TestMode) {
        std::size_t room = sizeof(Term.Captured) - Term.CapturedLength;
        std::size_t n = count < room ? count : room;
        std::memcpy(Term.Captured + Term.CapturedLength, bytes, n);
        Term.CapturedLength += n;
        return;
    }
    std::fwrite(bytes, 1, count, stdout);
}

}  // namespace

int TerminalStart(const ConsoleSetup&) {
    Term.TestMode = false;
    Term.Columns = ScreenColumns;
    Term.Rows = ScreenRows;
    return 0;
}

void TerminalRestore() { std::fflush(stdout); }

void TerminalStartForTests() {
    Term.TestMode = true;
    Term.CapturedLength = 0;
    Term.BytesSent = 0;
    Term.Columns = ScreenColumns;
    Term.Rows = ScreenRows;
    Term.TrueColor = false;
}

void TerminalPresent() { Screen.Changed = false; }

void TerminalFlowText(std::string_view cp437, std::uint8_t, bool) {
    for (char c : cp437) {
        char glyph[4];
        int n = Cp437ToUtf8(static_cast<std::uint8_t>(c), glyph);
        Send(glyph, static_cast<std::size_t>(n));
    }
}

void TerminalFlowLineEnd(bool lineMode) { Send(lineMode ? "\n" : "\r\n", lineMode ? 1 : 2); }

int TerminalReadInput(std::uint8_t*, std::size_t, int) { return 0; }
bool TerminalTakeBreak() { return false; }
bool TerminalInputIsTerminal() { return false; }

unsigned long PresenterBytesSent() { return Term.BytesSent; }
void SuspendTerminal() {}
void ResumeTerminal() {}

std::string_view PresenterOutputForTests() { return std::string_view(Term.Captured, Term.CapturedLength); }
void ClearPresenterOutputForTests() { Term.CapturedLength = 0; }
void SetTerminalForTests(int columns, int rows, bool trueColor) {
    Term.Columns = columns;
    Term.Rows = rows;
    Term.TrueColor = trueColor;
}
void SimulateResizeForTests(int columns, int rows) {
    Term.Columns = columns;
    Term.Rows = rows;
}

}  // namespace platform
