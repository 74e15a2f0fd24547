// SPDX-License-Identifier: GPL-2.0-or-later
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
// held: the lump's bytes inside the file. It is read a piece at a time; with a dump
// file given, each piece is written to it as it comes, and the read ends at a break
// request, which the file's writes look at (the file is then Broken).
HeldTextmap ReadTextmap(const char* wadName, const LumpEntry& entry, std::int64_t& held, DumpFile* copy) {
    held = 0;
    if (OpenWad(Work.Stream, wadName) == 0) {
        held = HeldLumpBytes(entry, Work.Stream.Size);
        if (held > 0) SeekWad(Work.Stream, entry.LumpOffset);
    }
    const bool cut = static_cast<std::uint64_t>(held) > TextmapLimit;
    const std::size_t taken = static_cast<std::size_t>(cut ? TextmapLimit : static_cast<std::uint64_t>(held));
    HeldTextmap text{static_cast<char*>(platform::AllocateBlock(taken + 1)), 0, cut};
    constexpr std::size_t Piece = 16 * DumpChunk;
    while (text.Text != nullptr && text.Size < taken && !(copy != nullptr && copy->Broken)) {
        const std::size_t want = taken - text.Size < Piece ? taken - text.Size : Piece;
        const std::size_t got = ReadWad(Work.Stream, text.Text + text.Size, want);
        if (copy != nullptr) WriteDumpText(*copy, std::string_view(text.Text + text.Size, got));
        text.Size += got;
        if (got < want) break;  // the end of the file, or a failed read (reported at the close)
    }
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

DumpEnd DumpTextLevel(const char* wadName, LumpEntry entry) {
    // The lump up to TextmapLimit bytes, whole in memory: written as it is read, then kept.
    ReleaseTextmap();
    CreateDump(Work.File, TextmapFileName);
    std::int64_t held = 0;
    const HeldTextmap text = ReadTextmap(wadName, entry, held, &Work.File);
    if (text.Text == nullptr) {
        CloseDump(Work.File);
        return Work.File.Broken ? DumpEnd::Broken : DumpEnd::OutOfMemory;
    }
    Textmap = text;
    char line[CutLineRoom];
    const bool cutHere = text.CutAtLimit && text.Size == TextmapLimit;
    if (cutHere) {
        std::snprintf(line, sizeof line, "Cut after %llu bytes: the lump holds %lld, more than any real level",
                      static_cast<unsigned long long>(TextmapLimit), static_cast<long long>(held));
        // A comment line of the grammar, so that the file stays a TEXTMAP.
        WriteDumpText(Work.File, "\r\n// ");
        WriteDumpText(Work.File, line);
        WriteDumpText(Work.File, "\r\n");
    }
    // The cut is said of a file that stands whole only.
    if (CloseDump(Work.File) && cutHere) ReportTextmap(line);
    return Work.File.Broken ? DumpEnd::Broken : DumpEnd::Written;
}

bool CountTextLevel(const char* wadName, LumpEntry entry, TextLevelCounts& counts) {
    std::int64_t held = 0;
    const HeldTextmap text = ReadTextmap(wadName, entry, held, nullptr);
    if (text.Text == nullptr) return false;
    TextmapParse parse{};
    ParseTextmap(std::string_view(text.Text, text.Size), parse);
    platform::ReleaseBlock(text.Text);
    counts = TextLevelCounts{parse.Things.Seen, parse.Linedefs.Seen, parse.SectorsSeen};
    return true;
}

}  // namespace leveldump
