// Text-format levels: textmap.txt, and the TEXTMAP kept for the drawing.
#include "textlevel.h"

#include <cstdio>

#include "dumptext.h"
#include "files.h"
#include "memory.h"
#include "messages.h"

namespace leveldump {
namespace {

// The work areas: the WAD stream and the dump file (module state, as the dumps').
struct TextWork {
    WadStream Stream;
    DumpFile File;
};
TextWork Work;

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
    Textmap = HeldTextmap{text, read, cut};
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
    return true;
}

}  // namespace leveldump
