// SPDX-License-Identifier: GPL-2.0-or-later
// Console prompts and pickers of the setup manager: titles, the highlight picker,
// the row marker picker, the y/N question and the pause.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "countedtext.h"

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

// One row of a screen's item block: the key that picks it and the text behind
// "K. "; a row with the key ' ' is an empty line and no choice. A menu or pick
// screen writes its rows from such a table and its choice text is made from the
// same table, so a row and its key can never part.
struct ItemRow {
    char Key;
    std::string_view Text;
};
constexpr ItemRow EmptyRow = {' ', {}};
// Writes the row's "K. " and text (nothing for an empty row), without a line end.
void WriteItemStart(const ItemRow& row);
// The vertical choice text of a block of rows from screen row leadingRows + 1: one
// blank for each row above it, then each row's key up to the last item.
platform::CountedText<32> ChoicesOfRows(std::span<const ItemRow> rows, int leadingRows);
// The index of the row whose key is key (a picked choice: keys are unique in a
// block); rows.size() when none has it.
std::size_t RowOfKey(std::span<const ItemRow> rows, char key);
// The shared pick-screen layout: title and rule on rows 1 and 2, the rows from row
// 3, an empty line, the prompt; then a vertical PickChoice over the rows' keys.
// Returns the index of the row picked (0-based).
std::size_t PickFromScreen(std::string_view title, std::span<const ItemRow> rows, std::string_view prompt);

}  // namespace setupmgr
