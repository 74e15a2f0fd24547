// Text-format levels: textmap.txt, and the TEXTMAP kept for the drawing.
#include "textlevel.h"

#include <cstdio>

#include "dumptext.h"
#include "files.h"
#include "memory.h"
#include "messages.h"
#include "textmap.h"

namespace leveldump {
namespace {

// The work areas: the WAD stream and the dump file (module state, as the dumps').
struct TextWork {
    WadStream Stream;
    DumpFile File;
};
TextWork Work;

// The TEXTMAP lump up to TextmapLimit bytes, whole in memory (platform memory, for
// the caller to keep or release); Text is nullptr when memory for it cannot be had.
// held: the lump's bytes inside the file.
HeldTextmap ReadTextmap(const char* wadName, const LumpEntry& entry, std::int64_t& held) {
    held = 0;
    if (OpenWad(Work.Stream, wadName) == 0) {
        held = HeldLumpBytes(entry, Work.Stream.Size);
        if (held > 0) SeekWad(Work.Stream, entry.LumpOffset);
    }
    const bool cut = static_cast<std::uint64_t>(held) > TextmapLimit;
    const std::size_t taken = static_cast<std::size_t>(cut ? TextmapLimit : static_cast<std::uint64_t>(held));
    HeldTextmap text{static_cast<char*>(platform::AllocateBlock(taken + 1)), 0, cut};
    if (text.Text != nullptr && taken > 0) text.Size = ReadWad(Work.Stream, text.Text, taken);
    CloseWadReporting(Work.Stream);
    return text;
}

}  // namespace

HeldTextmap Textmap{nullptr, 0, false};

void ReleaseTextmap() {
    platform::ReleaseBlock(Textmap.Text);
    Textmap = HeldTextmap{nullptr, 0, false};
}

void ReportTextmap(const char* text) {
    std::fprintf(Messages().Err, "%s/%s: %s\n", DumpDirectory(), TextmapFileName, text);
}

void RemoveLevelDumps() {
    char path[64];
    for (const DumpFileRow& row : DumpFiles) {
        std::snprintf(path, sizeof path, "%s/%s", DumpDirectory(), row.FileName);
        platform::DeleteFile(path);  // none there: nothing to do
    }
}

void RemoveTextmapDump() {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", DumpDirectory(), TextmapFileName);
    platform::DeleteFile(path);
}

bool DumpTextLevel(const char* wadName, LumpEntry entry) {
    // The lump up to TextmapLimit bytes, whole in memory: written, then kept.
    ReleaseTextmap();
    CreateDump(Work.File, TextmapFileName);
    std::int64_t held = 0;
    const HeldTextmap text = ReadTextmap(wadName, entry, held);
    if (text.Text == nullptr) {
        CloseDump(Work.File);
        return false;
    }
    Textmap = text;
    WriteDumpText(Work.File, std::string_view(text.Text, text.Size));
    if (text.CutAtLimit && text.Size == TextmapLimit) {
        char line[CutLineRoom];
        std::snprintf(line, sizeof line, "Cut after %llu bytes: the lump holds %lld, more than any real level",
                      static_cast<unsigned long long>(TextmapLimit), static_cast<long long>(held));
        // A comment line of the grammar, so that the file stays a TEXTMAP.
        WriteDumpText(Work.File, "\r\n// ");
        WriteDumpText(Work.File, line);
        WriteDumpText(Work.File, "\r\n");
        ReportTextmap(line);
    }
    CloseDump(Work.File);
    return true;
}

bool CountTextLevel(const char* wadName, LumpEntry entry, TextLevelCounts& counts) {
    std::int64_t held = 0;
    const HeldTextmap text = ReadTextmap(wadName, entry, held);
    if (text.Text == nullptr) return false;
    TextmapParse parse{};
    ParseTextmap(std::string_view(text.Text, text.Size), parse);
    platform::ReleaseBlock(text.Text);
    counts = TextLevelCounts{parse.Things.Seen, parse.Linedefs.Seen, parse.SectorsSeen};
    return true;
}

}  // namespace leveldump
