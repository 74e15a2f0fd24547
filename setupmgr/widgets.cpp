// SPDX-License-Identifier: GPL-2.0-or-later
// Console prompts and pickers of the setup manager. Every screen writes its text
// first; the pickers then paint over characters already on the screen, so the
// item letters of a menu or the digits of a prompt become the choices themselves.
#include "widgets.h"

#include "console.h"
#include "keyboard.h"
#include "text.h"

namespace setupmgr {

namespace {

constexpr char RuleChar = static_cast<char>(196);  // the horizontal line of code page 437

// a..z to A..Z; every other code, those above 127 included, stays.
std::uint8_t UpperKey(std::uint8_t code) {
    return static_cast<std::uint8_t>(platform::FoldCase(static_cast<char>(code)));
}

// The choice character at a 1-based position; a blank outside the text, so a
// position that does not lie in the text reads as a cell without a choice.
char ChoiceAt(std::string_view choices, int position) {
    if (position < 1 || position > static_cast<int>(choices.size())) return ' ';
    return choices[static_cast<std::size_t>(position - 1)];
}

// Moves the cursor to the cell of a picker position.
void GotoChoiceCell(int column, int row, int position, bool vertical) {
    if (vertical)
        platform::GotoXY(column, row + position - 1);
    else
        platform::GotoXY(column + position - 1, row);
}

}  // namespace

void SetHighlightColours() {
    platform::TextColor(platform::Black);
    platform::TextBackground(platform::LightGrey);
}

void SetNormalColours() {
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);
}

void DrawRule(int count, bool endLine) {
    for (int i = 0; i < count; ++i) platform::WriteChar(RuleChar);
    if (endLine) platform::WriteLineEnd();
}

void ShowTitle(std::string_view text) {
    WriteLine(text);
    DrawRule(static_cast<int>(text.size()), true);
}

void WriteLine(std::string_view text) {
    platform::WriteText(text);
    platform::WriteLineEnd();
}

void PauseMessage(std::string_view text) {
    platform::WriteText(text);
    platform::ReadKey();  // one code only: the scan code of an extended key stays waiting
}

void StepChoice(std::string_view choices, int first, int last, int& position, bool backward) {
    if (backward) {
        if (position > first) {
            --position;
            while (position > first && ChoiceAt(choices, position) == ' ') --position;
        } else {
            position = last;
        }
    } else {
        if (position < last) {
            ++position;
            while (position < last && ChoiceAt(choices, position) == ' ') ++position;
        } else {
            position = first;
        }
    }
}

PickedChoice PickChoice(std::string_view choices, int column, int row, int startPosition, bool vertical) {
    const int homeColumn = platform::WhereX();
    const int homeRow = platform::WhereY();

    const int last = static_cast<int>(choices.size());
    int first = 1;
    while (first <= last && choices[static_cast<std::size_t>(first - 1)] == ' ') ++first;
    if (first > last) return PickedChoice{0, ' '};  // no choice at all: nothing to pick

    // A start position that does not name a choice cell of the text starts on the
    // first choice, as 0 does, so the highlight never stands outside the choices.
    int pos = (startPosition >= 1 && startPosition <= last) ? startPosition : first;

    for (;;) {
        const char current = ChoiceAt(choices, pos);

        // Highlight the choice (and, in a menu column, its full stop).
        GotoChoiceCell(column, row, pos, vertical);
        SetHighlightColours();
        platform::WriteChar(current);
        if (vertical) platform::WriteChar('.');

        // Echo the current choice behind the caller's prompt; the cursor waits behind it.
        platform::GotoXY(homeColumn, homeRow);
        SetNormalColours();
        platform::WriteChar(current);

        const std::uint8_t key = UpperKey(platform::ReadKey());
        if (key != platform::KeyExtended) {
            if (key != ' ' && choices.find(static_cast<char>(key)) != std::string_view::npos)
                return PickedChoice{pos, static_cast<char>(key)};  // the highlight stays where it was
            if (key == platform::KeyEnter) return PickedChoice{pos, current};
            continue;  // any other key is ignored
        }

        const std::uint8_t scan = platform::ReadKey();
        const bool stepBack = vertical ? scan == platform::ScanUp : scan == platform::ScanLeft;
        const bool stepOn = vertical ? scan == platform::ScanDown : scan == platform::ScanRight;
        if (!stepBack && !stepOn) continue;

        // Take the highlight away before it moves.
        GotoChoiceCell(column, row, pos, vertical);
        platform::WriteChar(current);
        if (vertical) platform::WriteChar('.');
        StepChoice(choices, first, last, pos, stepBack);
    }
}

PickedRow PickRow(int firstRow, int count, std::string_view abortKeys) {
    const int homeColumn = platform::WhereX();
    const int homeRow = platform::WhereY();
    int item = 1;
    int row = firstRow;

    for (;;) {
        platform::GotoXY(1, row);
        platform::WriteText("->");
        platform::GotoXY(homeColumn, homeRow);

        const std::uint8_t key = UpperKey(platform::ReadKey());
        if (key != platform::KeyExtended && abortKeys.find(static_cast<char>(key)) != std::string_view::npos)
            return PickedRow{item, static_cast<char>(key)};
        if (key == platform::KeyEnter) return PickedRow{item, 0};
        if (key != platform::KeyExtended) continue;  // other ordinary keys are ignored

        const std::uint8_t scan = platform::ReadKey();
        if (scan != platform::ScanUp && scan != platform::ScanDown) continue;

        platform::GotoXY(1, row);
        platform::WriteText("  ");
        if (scan == platform::ScanUp) {
            if (item > 1) {
                --item;
                --row;
            } else {
                item = count;
                row = firstRow + count - 1;
            }
        } else {
            if (item < count) {
                ++item;
                ++row;
            } else {
                item = 1;
                row = firstRow;
            }
        }
    }
}

bool AskYesNo() {
    platform::WriteText("(y/N) ");
    // The y stands five columns left of the cursor; start on position 3, the N.
    const PickedChoice answer = PickChoice("Y N", platform::WhereX() - 5, platform::WhereY(), 3, false);
    return answer.Key == 'Y';
}

void WriteItemStart(const ItemRow& row) {
    if (row.Key == ' ') return;
    platform::WriteChar(row.Key);
    platform::WriteText(". ");
    platform::WriteText(row.Text);
}

platform::CountedText<32> ChoicesOfRows(std::span<const ItemRow> rows, int leadingRows) {
    platform::CountedText<32> choices{};
    for (int i = 0; i < leadingRows; ++i) choices.AppendChar(' ');
    for (const ItemRow& row : rows) choices.AppendChar(row.Key);
    // Empty rows below the last item are no cells of the text: the highlight wraps
    // from the last item to the first.
    while (!choices.Empty() && choices[choices.Size() - 1] == ' ') choices.Length--;
    return choices;
}

std::size_t RowOfKey(std::span<const ItemRow> rows, char key) {
    std::size_t index = 0;
    while (index < rows.size() && rows[index].Key != key) ++index;
    return index;
}

std::size_t PickFromScreen(std::string_view title, std::span<const ItemRow> rows, std::string_view prompt) {
    platform::ClearScreen();
    ShowTitle(title);
    for (const ItemRow& row : rows) {
        WriteItemStart(row);
        platform::WriteLineEnd();
    }
    platform::WriteLineEnd();
    platform::WriteText(prompt);
    // Two blanks for the title and its rule.
    constexpr int TitleRows = 2;
    return RowOfKey(rows, PickChoice(ChoicesOfRows(rows, TitleRows).View(), 1, 1, 0, true).Key);
}

}  // namespace setupmgr
