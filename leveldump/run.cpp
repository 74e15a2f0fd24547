// SPDX-License-Identifier: GPL-2.0-or-later
// The level dumper's run: the WAD header, the argument, the ten dumps of the level, the overview.
#include "run.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "drawing.h"
#include "dumps.h"
#include "files.h"
#include "floormap.h"
#include "graphics.h"
#include "keyboard.h"
#include "levelformat.h"
#include "levellist.h"
#include "levelpage.h"
#include "messages.h"
#include "overview.h"
#include "outputs.h"
#include "overviewsvg.h"
#include "programwords.h"
#include "text.h"
#include "textlevel.h"
#include "wad.h"

namespace leveldump {

const char* const CreditLine = "LUMPLOOK " HANGAR_VERSION ", the level lump dumper of Hangar Tools\n";

namespace {

// The run's state: the WAD file read, the directory stream that stays open through
// the ten dumps, the name looked up, the view of the overview.
struct RunState {
    const char* WadName;   // DOOM1.WAD, or the name LUMPLOOK_WAD gives
    bool WadFromVariable;  // LUMPLOOK_WAD is set: DOOM II level names are looked up too
    WadStream Directory;
    char LevelName[LevelNameCapacity];
    MapView View;
    LevelForm Form;  // the level's format and the entries behind its marker
    int NextAhead;   // the next entry of Form.Entries that the dumps take
};
RunState Run{WadFileName, false, {}, {}, {}, {}, 0};

[[noreturn]] void EndRun(int status) {
    FlushMessages();
    CloseWadReporting(Run.Directory);
    platform::ExitProgram(status);
}

// A break request during the walk or the dumps (the dump it cut short is removed):
// the lines so far, then the break's end, status 255.
[[noreturn]] void EndRunByBreak() {
    FlushMessages();
    CloseWadReporting(Run.Directory);
    platform::TakeBreak();
    EndRun(255);
}

// DOOM1.WAD in the current directory, unless LUMPLOOK_WAD names another file (an
// empty value names none).
void ChooseWad() {
    const char* named = std::getenv(WadVariable);
    Run.WadFromVariable = named != nullptr && named[0] != '\0';
    Run.WadName = Run.WadFromVariable ? named : WadFileName;
}

void PrintFormatLines(std::FILE* out) {
    std::fputs("Levels are in the format --->ExMy<---. Where x is episode\n", out);
    std::fputs("and y is level. Eg. E1M2 is Episode 1 level 2\n", out);
}

// Help on the error stream after a run that found no level to dump: the level names
// the WAD's directory holds, each once, in directory order, and where it holds DOOM II
// levels that cannot be looked up without LUMPLOOK_WAD, how to name them. Standard
// output is written out first, so that on one terminal the help comes after it; after
// a line left open ("Cant Find Level") the help starts on a line of its own there.
// The walk keeps to the header's count; false, with nothing said, when a break request
// came in during it.
bool PrintLevelHelp(bool lineOpen) {
    FlushMessages();
    WadHeader header{};
    SeekWad(Run.Directory, 0);
    const bool hasDirectory = StartDirectory(Run.Directory, header);
    DirectoryWalk walk = StartWalk(Run.Directory, hasDirectory ? header.LumpCount : 0);
    // The line has at most LevelSlotCount names.
    bool seen[LevelSlotCount] = {};
    char names[LevelSlotCount * 6 + 1];
    std::size_t used = 0;
    char firstMap[8] = {};
    for (LumpEntry entry{}; WalkEntry(walk, entry);) {
        const std::string_view name = wadfile::EntryName(entry);
        const int slot = LevelSlot(name);
        if (slot < 0 || seen[slot]) continue;
        seen[slot] = true;
        if (slot >= 81 && firstMap[0] == '\0') name.copy(firstMap, 5);
        names[used++] = ' ';
        used += name.copy(names + used, name.size());
    }
    if (walk.Broken) return false;
    names[used] = '\0';

    std::FILE* err = Messages().Err;
    if (lineOpen && platform::StreamsShareFile(Messages().Out, err)) std::fputc('\n', err);
    std::fprintf(err, "Levels in %s:%s\n", Run.WadName, used == 0 ? " none" : names);
    if (firstMap[0] != '\0' && !Run.WadFromVariable)
        std::fprintf(err, "MAPxx levels are looked up only in a WAD that %s names: %s=%s LUMPLOOK %s\n", WadVariable,
                     WadVariable, Run.WadName, firstMap);
    if (used == 0) return true;
    if (Run.WadFromVariable)
        std::fprintf(err, "Their formats and sizes: %s=%s LUMPLOOK %.*s\n", WadVariable, Run.WadName,
                     static_cast<int>(ListWord.size()), ListWord.data());
    else
        std::fprintf(err, "Their formats and sizes: LUMPLOOK %.*s\n", static_cast<int>(ListWord.size()), ListWord.data());
    return true;
}

// The next directory entry behind the marker (read ahead with the level's form); one
// the directory no longer holds is taken as an empty lump.
LumpEntry NextEntry() {
    if (Run.NextAhead < Run.Form.EntryCount) return Run.Form.Entries[Run.NextAhead++];
    LumpEntry entry{};
    if (!ReadLumpEntry(Run.Directory, entry)) entry = LumpEntry{0, 0, {}};
    return entry;
}

}  // namespace

void ReleaseRunMemory() {
    ReleaseLevelTables();
    ReleaseTextmap();
    ReleaseDrawing(Drawing);
    ReleaseLevelData();
}

void RunLumplook(int argc, const char* const* argv) {
    std::FILE* out = Messages().Out;
    ReleaseRunMemory();
    ForgetWriteErrors();
    Run.View = StartMapView();

    // The WAD file.
    ChooseWad();
    const int opened = OpenWad(Run.Directory, Run.WadName);
    if (opened != 0) {
        ReportFileError(Run.WadName, opened);
        if (Run.WadFromVariable) {
            std::fprintf(out, "LUMPLOOK cannot open %s, the WAD file that %s names\n", Run.WadName, WadVariable);
        } else {
            std::fputs("LUMPLOOK must be in the same directory as a WAD file\n", out);
            std::fputs("named DOOM.WAD\n", out);
            FlushMessages();
            std::fprintf(Messages().Err, "Any other WAD file is read when %s names it: %s=path/to/file.wad LUMPLOOK E1M1\n",
                         WadVariable, WadVariable);
        }
        EndRun(StatusNoWad);
    }

    // The level list instead of a dump: no opening lines, no dump directory.
    if (platform::FirstWordIs(argc, argv, ListWord)) {
        switch (ListLevels(Run.Directory, Run.WadName, out)) {
            case ListEnd::Listed: EndRun(StatusDone);
            case ListEnd::Broken: EndRunByBreak();
            case ListEnd::OutOfMemory:
                std::fputs("Fatal Error:Out of Memory\n", out);
                EndRun(StatusDone);
        }
    }

    // The header, then the directory. A file too short for a header, or a negative
    // directory offset, has no directory: the walk below finds nothing.
    WadHeader header{};
    StartDirectory(Run.Directory, header);

    // The opening lines, before the argument is looked at.
    std::fputs(CreditLine, out);
    std::fputs("NOTE: This program will work with the Registered AND \n", out);
    std::fputs("Un-Registered versions of DOOM\n", out);

    // The argument and the name test.
    if (argc < 2) {
        std::fputs("USAGE:LUMPLOOK <level_name>\n", out);
        PrintFormatLines(out);
        if (!PrintLevelHelp(false)) EndRunByBreak();
        EndRun(StatusDone);
    }
    FormLevelName(argv[1], Run.LevelName);
    if (!PassesNameTest(Run.LevelName) && !(Run.WadFromVariable && wadfile::IsMapLevelName(Run.LevelName))) {
        PrintFormatLines(out);
        if (!PrintLevelHelp(false)) EndRunByBreak();
        EndRun(StatusNoLevel);
    }

    // The directory walk to the level's marker.
    LumpEntry entry{};
    if (!FindLevel(Run.Directory, Run.LevelName, entry)) {
        if (platform::BreakPending()) EndRunByBreak();
        std::fputs("Cant Find Level", out);
        if (!PrintLevelHelp(true)) EndRunByBreak();
        EndRun(StatusNoLevel);
    }

    // Found: the graphics screen, the lines that say so (and the format, for a level
    // in the text format), the dump directory.
    ReadLevelForm(Run.Directory, Run.WadName, Run.Form);
    Run.NextAhead = 0;
    const LevelForm& form = Run.Form;
    platform::EnterGraphicsScreen();
    std::fputs(CreditLine, out);
    std::fprintf(out, "%s:%s\n", Run.WadName, Run.LevelName);
    if (form.Format == LevelFormat::Text)
        std::fprintf(out, "The level is in the text format (UDMF): dump/%s holds its TEXTMAP\n", TextmapFileName);
    std::fputs("Making Directory DUMP\n", out);
    // An existing dump directory is used, also one of another case (DUMP, as DOS made
    // it); the files in it are replaced. Else it is made; where it cannot be, that is
    // the one report, and nothing is written into it.
    char directory[16];
    if (platform::FindDirectory("dump", directory, sizeof directory) == 0) {
        SetDumpDirectory(directory, true);
    } else {
        const int made = platform::MakeDirectory("dump");
        const bool usable = made == 0 || platform::FindDirectory("dump", directory, sizeof directory) == 0;
        SetDumpDirectory(usable && made != 0 ? directory : "dump", usable);
        if (!usable) ReportWriteError("dump", made);
    }
    FlushMessages();
    // No output of an earlier run stays beside this run's (outputs.h).
    RemoveEarlierOutputs(form.Format == LevelFormat::Text);

    if (form.Format == LevelFormat::Text) {
        // The TEXTMAP instead of the ten lumps.
        if (platform::BreakPending()) EndRunByBreak();
        // The text stays for level.json (ReleaseRunMemory gives it back).
        const DumpEnd dumped = DumpTextLevel(Run.WadName, NextEntry());
        const bool filled = dumped == DumpEnd::Written && FillDrawingFromTextmap(Drawing, Textmap);
        // A textmap.txt the break cut short is removed.
        if (dumped == DumpEnd::Broken || platform::BreakPending()) EndRunByBreak();
        CloseWadReporting(Run.Directory);
        if (!filled) AbortWithMessage("Out of Memory");
    } else {
        // The ten lumps after the marker, in directory order, one dump file each.
        for (int position = 0; position < LevelLumpCount; ++position) {
            if (platform::BreakPending()) EndRunByBreak();
            switch (DumpLump(Run.WadName, NextEntry(), DumpRowFor(form, position))) {
                case DumpEnd::Written: break;
                case DumpEnd::OutOfMemory:
                    CloseWadReporting(Run.Directory);
                    AbortWithMessage("Out of Memory");
                case DumpEnd::Broken: EndRunByBreak();
            }
        }
        CloseWadReporting(Run.Directory);
    }

    // Every dump written.
    std::fputs("Dump written!\n", out);

    // The overview, saved as a picture before the wait; a text-format level's drawing
    // is filled already, with the reports of its text before the line above.
    const bool filled = form.Format == LevelFormat::Text    ? true
                        : form.Format == LevelFormat::Hexen ? FillDrawingFromHexenTables(Drawing, Level)
                                                            : FillDrawingFromDoomTables(Drawing, Level);
    if (!filled) AbortWithMessage("Out of Memory");
    FitView(Run.View, Drawing);
    DrawLinedefs(Run.View, Drawing);
    PlotThings(Run.View, Drawing);
    if (DumpDirectoryUsable()) {
        char picture[32];
        std::snprintf(picture, sizeof picture, "%s/%s", DumpDirectory(), PictureFileName);
        const int saved = platform::WritePicturePng(picture);
        if (saved != 0) ReportWriteError(picture, saved);
    }
    WriteOverviewSvg(Run.View, Drawing, Run.LevelName, Run.WadName);
    if (!WriteLevelFiles(form.Format, Run.WadName, Run.LevelName)) AbortWithMessage("Out of Memory");
    const bool doomNodes = form.Format != LevelFormat::Text && form.Nodes == nullptr && form.Subsectors == nullptr;
    if (!WriteFloorMap(Run.WadName, Run.LevelName, Drawing, Level, doomNodes)) EndRunByBreak();
    FlushMessages();
    // The picture says what it shows: the terminal's label row, the window's title.
    platform::LineText label{}, title{};
    label.Append(Run.LevelName);
    label.Append(": any key ends");
    title.Append("LUMPLOOK ");
    title.Append(Run.LevelName);
    platform::ShowPictureAndWait(label.View(), title.View());
    platform::LeaveGraphicsScreen();
    EndRun(WriteFailed() ? StatusWriteFailed : StatusDone);
}

}  // namespace leveldump
