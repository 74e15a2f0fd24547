// SPDX-License-Identifier: GPL-2.0-or-later
#include "wadpicker_fixture.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "files.h"
#include "wadlist.h"

// Sets up each WAD picker test and gives it ways to fill the scratch directory, read files back
// and inspect the screen. SetUp prepares the directory first, then the console and the global
// Picker, which would otherwise carry one test's list into the next. The file helpers prefix names
// with Scratch, while the screen readers go through platform::CellAt and so see what the code
// under test last drew.
void WadDirectoryTest::SetUp() {
    ScratchDirTest::SetUp();
    if (HasFatalFailure()) return;
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    std::memset(static_cast<void*>(&wadpicker::Picker), 0, sizeof wadpicker::Picker);
}

void WadDirectoryTest::MakeFile(const std::string& name, const std::string& content) {
    // Opening truncates an existing file, so a test can reset runsel.bat by making it again.
    std::ofstream out(Scratch + "/" + name, std::ios::binary);
    out << content;
    ASSERT_TRUE(out.good()) << name;
}

void WadDirectoryTest::MakeDirectory(const std::string& name) {
    ASSERT_EQ(mkdir((Scratch + "/" + name).c_str(), 0755), 0) << name;
}

void WadDirectoryTest::ClearDirectory() {
    for (const auto& entry : std::filesystem::directory_iterator(Scratch)) std::filesystem::remove_all(entry.path());
}

void WadDirectoryTest::MakeWads(int count) {
    for (int i = 1; i <= count; ++i) {
        // Built by appends: GCC 12 warns (-Wrestrict, a false alarm) on "literal" + std::string at -O3.
        std::string name = "W";
        name += std::to_string(i);
        name += ".wad";
        MakeFile(name);
    }
}

std::string WadDirectoryTest::FileBytes(const std::string& name) {
    std::ifstream in(Scratch + "/" + name, std::ios::binary);
    if (!in) return "<missing>";
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> WadDirectoryTest::DirectoryOrderWads() {
    std::vector<std::string> names;
    DIR* dir = opendir(Scratch.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The length test must come before the substr below: for a 3-character name, size() - 4
        // would wrap around and substr would throw.
        if (name.empty() || name[0] == '.' || name.size() < 4) continue;
        std::string tail = name.substr(name.size() - 4);
        for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail != ".wad") continue;
        struct stat info;
        // A directory such as maps.wad passes the suffix test and is dropped here.
        if (stat((Scratch + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    return names;
}

std::string RowText(int row) { return Cells(1, row, platform::ScreenColumns); }

std::string Cells(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(platform::CellAt(column + i, row).Char);
    return s;
}

int Foreground(int column, int row) { return platform::CellAt(column, row).Attr & 15; }
// The low four bits hold the foreground and the bits above them the background: 0x1F gives 15 on
// 1, white on blue.
int Background(int column, int row) { return platform::CellAt(column, row).Attr >> 4; }
