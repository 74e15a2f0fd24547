// Text-format levels: textmap.txt and the drawing from the TEXTMAP.
#include "textlevel.h"

#include <cstdio>

#include "drawing.h"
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

void ReportTextmap(const char* text) {
    std::fprintf(Messages().Err, "%s/%s: %s\n", DumpDirectory(), TextmapFileName, text);
}

// The smaller of a kind's block count and what the drawing takes.
std::uint32_t Taken(std::uint32_t seen) { return seen < RecordLimit ? seen : RecordLimit; }

void ReportMoreThanTaken(const char* kind, std::uint32_t seen) {
    if (seen <= RecordLimit) return;
    char line[CutLineRoom];
    std::snprintf(line, sizeof line, "%u %s blocks, more than any real level: the picture shows the first %u", seen, kind,
                  RecordLimit);
    ReportTextmap(line);
}

}  // namespace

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
    // The lump up to TextmapLimit bytes, whole in memory: written, then parsed.
    std::int64_t held = 0;
    if (OpenWad(Work.Stream, wadName) == 0) {
        held = HeldLumpBytes(entry, Work.Stream.Size);
        if (held > 0) SeekWad(Work.Stream, entry.LumpOffset);
    }
    const bool cut = static_cast<std::uint64_t>(held) > TextmapLimit;
    const std::size_t taken = static_cast<std::size_t>(cut ? TextmapLimit : static_cast<std::uint64_t>(held));
    CreateDump(Work.File, TextmapFileName);
    char* text = static_cast<char*>(platform::AllocateBlock(taken + 1));
    if (text == nullptr) {
        CloseWadReporting(Work.Stream);
        CloseDump(Work.File);
        return false;
    }
    const std::size_t read = taken > 0 ? ReadWad(Work.Stream, text, taken) : 0;
    CloseWadReporting(Work.Stream);
    WriteDumpText(Work.File, std::string_view(text, read));
    if (cut && read == taken) {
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

    // The drawing: the blocks counted, room made, the text parsed into it.
    const std::string_view source(text, read);
    TextmapParse parse{};
    ParseTextmap(source, parse);
    if (!AllocateDrawing(Drawing, Taken(parse.Vertexes.Seen), Taken(parse.Linedefs.Seen), Taken(parse.Things.Seen))) {
        platform::ReleaseBlock(text);
        return false;
    }
    parse.Vertexes = {Drawing.Vertexes, Drawing.VertexCount, 0, 0};
    parse.Linedefs = {Drawing.Linedefs, Drawing.LinedefCount, 0, 0};
    parse.Things = {Drawing.Things, Drawing.ThingCount, 0, 0};
    ParseTextmap(source, parse);
    Drawing.VertexCount = parse.Vertexes.Count;
    Drawing.LinedefCount = parse.Linedefs.Count;
    Drawing.ThingCount = parse.Things.Count;
    platform::ReleaseBlock(text);

    if (parse.ErrorLine != 0) {
        char line[CutLineRoom];
        std::snprintf(line, sizeof line, "line %u is not in the UDMF grammar: the picture leaves out what it spoils",
                      parse.ErrorLine);
        ReportTextmap(line);
    }
    if (parse.Cut && !cut) ReportTextmap("the text ends inside a block, a string or a comment: the picture leaves it out");
    ReportMoreThanTaken("vertex", parse.Vertexes.Seen);
    ReportMoreThanTaken("linedef", parse.Linedefs.Seen);
    ReportMoreThanTaken("thing", parse.Things.Seen);
    return true;
}

}  // namespace leveldump
