// level.json through RapidJSON's Writer, into a dump file.
#include "leveljson.h"

#include <cstdio>
#include <string_view>

#include <rapidjson/writer.h>

#include "messages.h"
#include "outputs.h"
#include "text.h"
#include "thingtypes.h"

namespace leveldump {
namespace {

// The Writer's output stream: the bytes go into the dump file's buffer, which writes
// itself out chunk by chunk. For a script element "<" becomes \u003c (it only ever
// stands inside a string, where the escape means the same).
struct JsonSink {
    typedef char Ch;
    DumpFile* File;
    bool ForScript;
    void Byte(char c) {
        DumpFile& f = *File;
        f.Buffer[f.Used++] = c;
        ++f.Total;
        if (f.Used >= DumpChunk) FlushDump(f);
    }
    void Put(char c) {
        if (ForScript && c == '<') {
            for (char e : std::string_view("\\u003c")) Byte(e);
        } else {
            Byte(c);
        }
    }
    void Flush() {}
};
using JsonWriter = rapidjson::Writer<JsonSink>;

// Bytes as text: each byte past 127 the character of its value (U+0080 to U+00FF),
// at most limit bytes. A TEXTMAP's string (escaped) has its backslashes taken off:
// each stands for the byte behind it.
void PutBytes(JsonWriter& w, std::string_view bytes, std::size_t limit = JsonNameLimit, bool escaped = false) {
    char text[2 * JsonNameLimit];
    std::size_t length = 0;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < bytes.size() && taken < limit && taken < JsonNameLimit; ++i, ++taken) {
        if (escaped && bytes[i] == '\\' && i + 1 < bytes.size()) ++i;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text[length++] = static_cast<char>(c);
        } else {
            text[length++] = static_cast<char>(0xC0 | (c >> 6));
            text[length++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    w.String(text, static_cast<rapidjson::SizeType>(length));
}

void PutKey(JsonWriter& w, std::string_view key) { w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())); }

void PutNumber(JsonWriter& w, std::string_view key, std::int64_t value) {
    PutKey(w, key);
    w.Int64(value);
}

void PutArgs(JsonWriter& w, const std::int32_t (&args)[5]) {
    PutKey(w, "args");
    w.StartArray();
    for (std::int32_t a : args) w.Int(a);
    w.EndArray();
}

constexpr std::string_view FormatNames[] = {"DOOM", "Hexen", "UDMF"};

void PutRecord(JsonWriter& w, const LevelData& level, DataKind kind, std::uint32_t i) {
    const bool extended = level.Format != LevelFormat::Doom;
    const bool escaped = level.Format == LevelFormat::Text;
    auto putName = [&w, escaped](std::string_view key, std::string_view name) {
        PutKey(w, key);
        PutBytes(w, name, JsonNameLimit, escaped);
    };
    w.StartObject();
    switch (kind) {
        case DataKind::Vertex: {
            const DataVertex v = VertexOf(level, i);
            PutNumber(w, "x", v.X);
            PutNumber(w, "y", v.Y);
            break;
        }
        case DataKind::Linedef: {
            const DataLinedef l = LinedefOf(level, i);
            PutNumber(w, "v1", l.V1);
            PutNumber(w, "v2", l.V2);
            PutNumber(w, "flags", l.Flags);
            PutNumber(w, "special", l.Special);
            if (extended) {
                PutArgs(w, l.Args);
            } else {
                PutNumber(w, "tag", l.Tag);
            }
            if (escaped) PutNumber(w, "id", l.Tag);  // a TEXTMAP line's id: in DOOM's namespace its tag
            PutNumber(w, "front", l.Front);
            PutNumber(w, "back", l.Back);
            break;
        }
        case DataKind::Sidedef: {
            const DataSidedef s = SidedefOf(level, i);
            PutNumber(w, "xoffset", s.XOffset);
            PutNumber(w, "yoffset", s.YOffset);
            putName("upper", s.Upper);
            putName("lower", s.Lower);
            putName("middle", s.Middle);
            PutNumber(w, "sector", s.Sector);
            break;
        }
        case DataKind::Sector: {
            const DataSector s = SectorOf(level, i);
            PutNumber(w, "floor", s.Floor);
            PutNumber(w, "ceiling", s.Ceiling);
            putName("floorflat", s.FloorFlat);
            putName("ceilingflat", s.CeilingFlat);
            PutNumber(w, "light", s.Light);
            PutNumber(w, "special", s.Special);
            PutNumber(w, "tag", s.Tag);
            break;
        }
        case DataKind::Thing: {
            const DataThing t = ThingOf(level, i);
            const ThingKind* type = FindThingKind(t.Type);
            PutNumber(w, "x", t.X);
            PutNumber(w, "y", t.Y);
            PutNumber(w, "angle", t.Angle);
            PutNumber(w, "type", t.Type);
            PutNumber(w, "flags", t.Flags);
            PutKey(w, "name");
            if (type == nullptr) {
                w.Null();
            } else {
                PutBytes(w, type->Name);
            }
            PutKey(w, "class");
            if (type == nullptr) {
                w.Null();
            } else {
                PutBytes(w, ThingClassName(type));
            }
            if (extended) {
                PutNumber(w, "tid", t.Tid);
                PutNumber(w, "z", t.Z);
                PutNumber(w, "special", t.Special);
                PutArgs(w, t.Args);
            }
            break;
        }
    }
    w.EndObject();
}

// The arrays' names, in the order level.json gives them.
constexpr struct {
    DataKind Kind;
    std::string_view Name;
} Arrays[] = {{DataKind::Vertex, "vertexes"},
              {DataKind::Linedef, "linedefs"},
              {DataKind::Sidedef, "sidedefs"},
              {DataKind::Sector, "sectors"},
              {DataKind::Thing, "things"}};

// A problem's sentence.
void PutProblemText(JsonWriter& w, const LevelData& level, const Problem& p) {
    char room[256];
    platform::TextBuffer t = platform::MakeBuffer(room, sizeof room);
    auto count = [&level](DataKind kind) { return static_cast<long long>(level.Counts[static_cast<int>(kind)]); };
    const long long index = p.Index;
    switch (p.Kind) {
        case ProblemKind::VertexMissing:
            platform::Append(t, "linedef ");
            platform::AppendDecimal(t, index);
            platform::Append(t, " names vertex ");
            platform::AppendDecimal(t, p.Detail);
            platform::Append(t, ", past the ");
            platform::AppendDecimal(t, count(DataKind::Vertex));
            platform::Append(t, " vertexes");
            break;
        case ProblemKind::SidedefMissing:
            platform::Append(t, "linedef ");
            platform::AppendDecimal(t, index);
            if (p.Detail < 0) {
                platform::Append(t, " has no front sidedef");
            } else {
                platform::Append(t, p.Back ? " names back sidedef " : " names front sidedef ");
                platform::AppendDecimal(t, p.Detail);
                platform::Append(t, ", past the ");
                platform::AppendDecimal(t, count(DataKind::Sidedef));
                platform::Append(t, " sidedefs");
            }
            break;
        case ProblemKind::SectorMissing:
            platform::Append(t, "sidedef ");
            platform::AppendDecimal(t, index);
            platform::Append(t, " names sector ");
            platform::AppendDecimal(t, p.Detail);
            platform::Append(t, ", past the ");
            platform::AppendDecimal(t, count(DataKind::Sector));
            platform::Append(t, " sectors");
            break;
        case ProblemKind::ZeroLength: {
            const DataVertex v = VertexOf(level, static_cast<std::uint32_t>(p.Detail));
            platform::Append(t, "linedef ");
            platform::AppendDecimal(t, index);
            platform::Append(t, " has no length: both its vertexes stand at (");
            platform::AppendDecimal(t, v.X);
            platform::Append(t, ", ");
            platform::AppendDecimal(t, v.Y);
            platform::Append(t, ")");
            break;
        }
        case ProblemKind::UnclosedSector:
            platform::Append(t, "sector ");
            platform::AppendDecimal(t, index);
            platform::Append(t, " does not close: vertex ");
            platform::AppendDecimal(t, p.Detail);
            platform::Append(t, " ends an odd number of its boundary lines");
            break;
        case ProblemKind::NoPlayerStart: platform::Append(t, "the level has no player 1 start (thing type 1)"); break;
    }
    PutBytes(w, std::string_view(t.Data, t.Length), sizeof room);
}

void PutProblem(JsonWriter& w, std::string_view kind, const char* element, long long index, std::string_view text) {
    w.StartObject();
    PutKey(w, "kind");
    PutBytes(w, kind);
    PutKey(w, "element");
    if (element == nullptr) {
        w.Null();
    } else {
        w.String(element);
    }
    PutKey(w, "index");
    if (element == nullptr) {
        w.Null();
    } else {
        w.Int64(index);
    }
    PutKey(w, "text");
    PutBytes(w, text, 256);
    w.EndObject();
}

void PutSkills(JsonWriter& w, std::string_view key, const std::uint32_t (&counts)[3]) {
    PutKey(w, key);
    w.StartObject();
    PutNumber(w, "easy", counts[0]);
    PutNumber(w, "medium", counts[1]);
    PutNumber(w, "hard", counts[2]);
    w.EndObject();
}

DumpFile Json;  // one large buffer: module state, not the stack

}  // namespace

bool WriteLevelJsonText(DumpFile& file, const LevelJsonInput& input, bool forScript) {
    JsonSink sink{&file, forScript};
    JsonWriter w(sink);
    const LevelData& level = *input.Level;
    const std::uint64_t start = file.Total;
    w.StartObject();
    PutKey(w, "wad");
    PutBytes(w, input.WadName, 256);
    PutKey(w, "level");
    PutBytes(w, input.LevelName, 256);
    PutKey(w, "format");
    PutBytes(w, FormatNames[static_cast<int>(level.Format)]);
    bool cut = false;
    for (const auto& array : Arrays) {
        PutKey(w, array.Name);
        w.StartArray();
        const std::uint32_t count = level.Counts[static_cast<int>(array.Kind)];
        for (std::uint32_t i = 0; i < count; ++i) {
            if (file.Total - start > LevelJsonTextLimit) {
                cut = true;
                break;
            }
            PutRecord(w, level, array.Kind, i);
        }
        w.EndArray();
    }
    const LevelStats& s = *input.Stats;
    PutKey(w, "stats");
    w.StartObject();
    PutSkills(w, "things", s.Things);
    PutSkills(w, "monsters", s.Monsters);
    PutNumber(w, "secrets", s.Secrets);
    PutKey(w, "bounds");
    w.StartObject();
    PutNumber(w, "left", s.Left);
    PutNumber(w, "right", s.Right);
    PutNumber(w, "bottom", s.Bottom);
    PutNumber(w, "top", s.Top);
    w.EndObject();
    w.EndObject();
    PutKey(w, "problems");
    w.StartArray();
    const ProblemList& problems = *input.Problems;
    for (std::uint32_t i = 0; i < problems.Count; ++i) {
        const Problem& p = problems.Items[i];
        w.StartObject();
        PutKey(w, "kind");
        PutBytes(w, ProblemKindNames[static_cast<int>(p.Kind)]);
        PutKey(w, "element");
        if (p.Kind == ProblemKind::NoPlayerStart) {
            w.Null();
            PutKey(w, "index");
            w.Null();
        } else {
            PutBytes(w, DataKindNames[static_cast<int>(p.Element)]);
            PutNumber(w, "index", p.Index);
        }
        PutKey(w, "text");
        PutProblemText(w, level, p);
        w.EndObject();
    }
    char room[160];
    if (problems.Unlisted != 0) {
        platform::TextBuffer t = platform::MakeBuffer(room, sizeof room);
        platform::AppendDecimal(t, static_cast<long long>(problems.Unlisted));
        platform::Append(t, " more problems are not listed");
        PutProblem(w, "unlisted", nullptr, 0, std::string_view(t.Data, t.Length));
    }
    if (cut) {
        platform::TextBuffer t = platform::MakeBuffer(room, sizeof room);
        platform::Append(t, "the records are cut after ");
        platform::AppendDecimal(t, static_cast<long long>(LevelJsonTextLimit));
        platform::Append(t, " bytes, more than any real level");
        PutProblem(w, "cut", nullptr, 0, std::string_view(t.Data, t.Length));
    }
    w.EndArray();
    w.EndObject();
    return cut;
}

void WriteThingRadiiText(DumpFile& file) {
    JsonSink sink{&file, true};
    JsonWriter w(sink);
    w.StartObject();
    for (const ThingKind& kind : ThingKinds) {
        const platform::DecimalText type = platform::Decimal(kind.Type);
        PutKey(w, type.View());
        w.Int(kind.Radius);
    }
    w.EndObject();
}

void WriteLevelJson(const LevelJsonInput& input) {
    CreateDump(Json, LevelJsonFileName);
    if (WriteLevelJsonText(Json, input, false))
        std::fprintf(Messages().Err, "%s/level.json: the records are cut after %llu bytes, more than any real level\n",
                     DumpDirectory(), static_cast<unsigned long long>(LevelJsonTextLimit));
    WriteDumpText(Json, "\n");
    CloseDump(Json);
}

}  // namespace leveldump
