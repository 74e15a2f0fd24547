// SPDX-License-Identifier: GPL-2.0-or-later
// The scratch directory to list, with the console in the WAD picker's test state,
// and readers of the in-memory screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console.h"
#include "scratch_fixture.h"

class WadDirectoryTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override;

    // Creates a file (or a directory) in the scratch directory.
    void MakeFile(const std::string& name, const std::string& content = "");
    void MakeDirectory(const std::string& name);
    // Removes everything inside the scratch directory (which stays the current one).
    void ClearDirectory();
    // Creates count files named W<number>.wad, numbers from 1.
    void MakeWads(int count);
    // The file's bytes; "<missing>" when it does not exist.
    std::string FileBytes(const std::string& name);
    // The names the directory gives, in its own order, that end in ".wad" with case
    // ignored and are regular files not starting with "." (an oracle of the order).
    std::vector<std::string> DirectoryOrderWads();
};

// The row's 80 cells as text.
std::string RowText(int row);
// The cells from column on, count of them.
std::string Cells(int column, int row, int count);
int Foreground(int column, int row);
int Background(int column, int row);
