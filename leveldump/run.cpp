// The level dumper's run: the WAD header, the argument, the ten dumps of the level, the overview.
#include "run.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "drawing.h"
#include "dumps.h"
#include "files.h"
#include "graphics.h"
#include "keyboard.h"
#include "messages.h"
#include "overview.h"
#include "wad.h"

namespace leveldump {

const char* const CreditLine = "LUMPLOOK 1.0, the level lump dumper of Hangar Tools\n";

namespace {

// The run's state: the WAD file read, the directory stream that stays open through
// the ten dumps, the name looked up, the view of the overview.
struct RunState {
    const char* WadName;   // DOOM1.WAD, or the name LUMPLOOK_WAD gives
    bool WadFromVariable;  // LUMPLOOK_WAD is set: DOOM II level names are looked up too
    WadStream Directory;
    char LevelName[LevelNameCapacity];
    MapView View;
};
RunState Run{WadFileName, false, {}, {}, {}};

[[noreturn]] void EndRun(int status) {
    FlushMessages();
    CloseWadReporting(Run.Directory);
    platform::ExitProgram(status);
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

// The next directory entry; one the directory no longer holds is taken as an empty lump.
LumpEntry NextEntry() {
    LumpEntry entry{};
    if (!ReadLumpEntry(Run.Directory, entry)) entry = LumpEntry{0, 0, {}};
    return entry;
}

}  // namespace

void RunLumplook(int argc, const char* const* argv) {
    std::FILE* out = Messages().Out;
    ReleaseLevelTables();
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
        }
        EndRun(1);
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
        EndRun(0);
    }
    FormLevelName(argv[1], Run.LevelName);
    if (!PassesNameTest(Run.LevelName) && !(Run.WadFromVariable && wadfile::IsMapLevelName(Run.LevelName))) {
        PrintFormatLines(out);
        EndRun(0);
    }

    // The directory walk to the level's marker.
    LumpEntry entry{};
    if (!FindLevel(Run.Directory, Run.LevelName, entry)) {
        std::fputs("Cant Find Level", out);
        EndRun(0);
    }

    // Found: the graphics screen, the lines that say so, the dump directory.
    platform::EnterGraphicsScreen();
    std::fputs(CreditLine, out);
    std::fprintf(out, "%s:%s\n", Run.WadName, Run.LevelName);
    std::fputs("Making Directory DUMP\n", out);
    platform::MakeDirectory("dump");  // it may be there already: the files in it are replaced
    FlushMessages();

    // The ten lumps after the marker, in directory order, one dump file each.
    for (const DumpFileRow& file : DumpFiles) {
        if (!DumpLump(Run.WadName, NextEntry(), file)) {
            CloseWadReporting(Run.Directory);
            AbortWithMessage("Out of Memory");
        }
    }

    // Every dump written.
    CloseWadReporting(Run.Directory);
    std::fputs("Dump written!\n", out);

    // The overview, saved as a picture before the wait.
    if (!FillDrawingFromDoomTables(Drawing, Level)) AbortWithMessage("Out of Memory");
    FitView(Run.View, Drawing);
    DrawLinedefs(Run.View, Drawing);
    PlotThings(Run.View, Drawing);
    const int saved = platform::WritePicturePng("dump/overview.png");
    if (saved != 0) ReportFileError("dump/overview.png", saved);
    FlushMessages();
    platform::ShowPictureAndWait();
    platform::LeaveGraphicsScreen();
    EndRun(0);
}

}  // namespace leveldump
