// Console prompts and pickers of the setup manager: titles, the highlight picker,
// the row marker picker, the y/N question and the pause.
#pragma once

#include <string_view>

namespace setupmgr {

void SetHighlightColours();  // black on light grey
void SetNormalColours();     // light grey on black

// Writes character 196 count times (nothing for count <= 0), then a line end when asked.
void DrawRule(int count, bool endLine);
// The text, a line end, and a rule exactly as long as the text with a line end.
void ShowTitle(std::string_view text);
// Writes the text without a line end, then reads one key code and drops it.
void PauseMessage(std::string_view text);
// The pause text of the settings screens.
constexpr std::string_view PressAnyKey = "Press any key to continue... ";
// Writes the text and ends the line: one row of a screen written line by line.
void WriteLine(std::string_view text);

// What PickChoice returns: the position of the highlight (1-based, into the
// choice text) and the character chosen.
struct PickedChoice {
    int Position;
    char Key;
};
// The highlight picker over the cells of an already written screen: choice text
// character k sits in cell (column, row + k - 1) when vertical, (column + k - 1, row)
// otherwise; blanks are cells without a choice. startPosition 0 starts on the first
// choice. Leaves the normal colours set.
PickedChoice PickChoice(std::string_view choices, int column, int row, int startPosition, bool vertical);
// Moves position one choice back or forward over choices[first..last] (1-based),
// skipping blanks and wrapping at the ends.
void StepChoice(std::string_view choices, int first, int last, int& position, bool backward);
// What PickRow returns: the item the marker stood on (1-based) and the abort key
// that ended the pick, in upper case; AbortKey is 0 when Enter took the item.
struct PickedRow {
    int Item;
    char AbortKey;
};
// The row marker picker: "->" in column 1 over rows firstRow .. firstRow + count - 1,
// ended by Enter or by one of abortKeys (letters in upper case, either case typed).
PickedRow PickRow(int firstRow, int count, std::string_view abortKeys);
// "(y/N) " and a horizontal PickChoice over "Y N"; true only for Y.
bool AskYesNo();

}  // namespace setupmgr
