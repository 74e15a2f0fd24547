// SPDX-License-Identifier: GPL-2.0-or-later
// level.json through RapidJSON's Writer, into a dump file.
#include "leveljson.h"

#include <cstdio>
#include <iterator>
#include <span>
#include <string_view>

#include <rapidjson/writer.h>

#include "messages.h"
#include "outputs.h"
#include "text.h"
#include "textmap.h"
#include "thingtypes.h"

namespace leveldump {
namespace {

// The Writer's output stream: the bytes go into the dump file's buffer, which writes
// itself out chunk by chunk. For a script element "<" becomes \u003c (it only ever
// stands inside a string, where the escape means the same).
struct JsonSink {
    // RapidJSON's Writer asks its output stream for the character type under this name.
    typedef char Ch;
    // Borrowed: the sink neither opens nor closes the file, so several texts can be written into
    // one.
    DumpFile* File;
    bool ForScript;
    // Every byte of the JSON passes here, so Total also counts the bytes that escapes add;
    // WriteLevelJsonText measures its limit by it.
    void Byte(char c) {
        DumpFile& f = *File;
        f.Buffer[f.Used++] = c;
        ++f.Total;
        // Tested after the store, so the buffer is handed on as soon as it holds DumpChunk bytes
        // and the next byte finds room.
        if (f.Used >= DumpChunk) FlushDump(f);
    }
    void Put(char c) {
        // A name holding </script> would otherwise end the script element in the middle of the
        // data.
        if (ForScript && c == '<') {
            for (char e : std::string_view("\\u003c")) Byte(e);
        } else {
            Byte(c);
        }
    }
    // The Writer calls this when the root value is complete. It does nothing, so what is still in
    // the buffer waits for the file's owner, who may add more text.
    void Flush() {}
};
using JsonWriter = rapidjson::Writer<JsonSink>;

// Bytes as text: each byte past 127 the character of its value (U+0080 to U+00FF),
// at most limit bytes. A TEXTMAP's string (escaped) has its backslashes taken off:
// each stands for the byte behind it.
void PutBytes(JsonWriter& w, std::string_view bytes, std::size_t limit = JsonNameLimit, bool escaped = false) {
    // Two bytes of room for each byte taken, the most the conversion below makes of one. That is
    // why the loop stops at JsonNameLimit even when limit is larger.
    char text[2 * JsonNameLimit];
    std::size_t length = 0;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < bytes.size() && taken < limit && taken < JsonNameLimit; ++i, ++taken) {
        // Steps over the backslash and takes the byte behind it, so \" gives a plain quote and the
        // pair counts as one byte taken. A backslash at the very end has nothing behind it and is
        // kept.
        if (escaped && bytes[i] == '\\' && i + 1 < bytes.size()) ++i;
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text[length++] = static_cast<char>(c);
        } else {
            // The two-byte UTF-8 form: 0xE9 becomes 0xC3 0xA9. Written as it stands, such a byte
            // would make the JSON invalid UTF-8.
            text[length++] = static_cast<char>(0xC0 | (c >> 6));
            text[length++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    // The length is passed, as text has no closing NUL; the Writer adds the quotes and escapes
    // quotes, backslashes and control characters.
    w.String(text, static_cast<rapidjson::SizeType>(length));
}

// Inside an object the Writer expects key and value in turn, so each call must be followed by
// exactly one value, array or object.
void PutKey(JsonWriter& w, std::string_view key) { w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size())); }

// 64 signed bits take both the unsigned 32-bit counts and the signed bounds without loss.
void PutNumber(JsonWriter& w, std::string_view key, std::int64_t value) {
    PutKey(w, key);
    w.Int64(value);
}

// Indexed by LevelFormat, so the order must be that of the enum: Doom, Hexen, Text.
constexpr std::string_view FormatNames[] = {"DOOM", "Hexen", "UDMF"};

// The fields of the records, each written by one case of PutField.
enum class Field : std::uint8_t {
    // The values index FieldNames, so a new field goes to the same place in both lists. Z must
    // stay last, as the assertion below counts up to it.
    X, Y, V1, V2, Flags, Special, Tag, Args, Front, Back, Id, XOffset, YOffset, Upper, Lower, Middle, Sector,
    Floor, Ceiling, FloorFlat, CeilingFlat, Light, Angle, Type, Name, Class, Tid, Z,
};
constexpr std::string_view FieldNames[] = {
    "x",      "y",       "v1",    "v2",    "flags",  "special", "tag",       "args",        "front",   "back",
    "id",     "xoffset", "yoffset", "upper", "lower", "middle", "sector",    "floor",       "ceiling",
    "floorflat", "ceilingflat", "light", "angle", "type", "name", "class", "tid", "z",
};
// Catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(FieldNames) == static_cast<std::size_t>(Field::Z) + 1);

using F = Field;
constexpr Field VertexFields[] = {F::X, F::Y};
// These lists alone decide which members a record has and in what order; both WriteLevelJsonText
// and WriteLevelColumnsText follow them.
constexpr Field DoomLinedefFields[] = {F::V1, F::V2, F::Flags, F::Special, F::Tag, F::Front, F::Back};
// Args take the place of the tag, which LinedefOf sets to 0 for this format.
constexpr Field HexenLinedefFields[] = {F::V1, F::V2, F::Flags, F::Special, F::Args, F::Front, F::Back};
// A TEXTMAP line's id besides: in DOOM's namespace its tag.
constexpr Field TextLinedefFields[] = {F::V1, F::V2, F::Flags, F::Special, F::Args, F::Front, F::Back, F::Id};
constexpr Field SidedefFields[] = {F::XOffset, F::YOffset, F::Upper, F::Lower, F::Middle, F::Sector};
constexpr Field SectorFields[] = {F::Floor, F::Ceiling, F::FloorFlat, F::CeilingFlat, F::Light, F::Special, F::Tag};
constexpr Field DoomThingFields[] = {F::X, F::Y, F::Angle, F::Type, F::Flags, F::Name, F::Class};
constexpr Field ExtendedThingFields[] = {F::X,    F::Y,     F::Angle, F::Type,    F::Flags, F::Name,
                                         F::Class, F::Tid, F::Z,     F::Special, F::Args};

// The fields of a kind's records in the level's format, in their order.
std::span<const Field> FieldsOf(DataKind kind, LevelFormat format) {
    // The spans point at constants of static lifetime, so they may be returned. Without a default
    // case a compiler can warn when a DataKind is added and not handled.
    switch (kind) {
        case DataKind::Vertex: return VertexFields;
        case DataKind::Linedef:
            return format == LevelFormat::Doom    ? std::span<const Field>(DoomLinedefFields)
                   : format == LevelFormat::Hexen ? std::span<const Field>(HexenLinedefFields)
                                                  : std::span<const Field>(TextLinedefFields);
        case DataKind::Sidedef: return SidedefFields;
        case DataKind::Sector: return SectorFields;
        case DataKind::Thing:
            return format == LevelFormat::Doom ? std::span<const Field>(DoomThingFields)
                                               : std::span<const Field>(ExtendedThingFields);
    }
    return {};
}

// One record of any kind, decoded (only the member of its kind is set).
struct AnyRecord {
    DataVertex Vertex;
    DataLinedef Linedef;
    DataSidedef Sidedef;
    DataSector Sector;
    DataThing Thing;
};

// Decodes a whole record once, so that PutRecord can take all its fields from it. The names in it
// still point into the level's data.
AnyRecord RecordOf(const LevelData& level, DataKind kind, std::uint32_t i) {
    AnyRecord r{};
    switch (kind) {
        case DataKind::Vertex: r.Vertex = VertexOf(level, i); break;
        case DataKind::Linedef: r.Linedef = LinedefOf(level, i); break;
        case DataKind::Sidedef: r.Sidedef = SidedefOf(level, i); break;
        case DataKind::Sector: r.Sector = SectorOf(level, i); break;
        case DataKind::Thing: r.Thing = ThingOf(level, i); break;
    }
    return r;
}

// A field's value of a record of the kind.
void PutField(JsonWriter& w, const LevelData& level, DataKind kind, const AnyRecord& r, Field field) {
    const bool escaped = level.Format == LevelFormat::Text;  // a TEXTMAP's names still hold the text's escapes
    // Looked up only for things, since r.Thing is all zeros for the other kinds. Null means a type
    // the table does not know, whose name and class are written as null.
    const ThingKind* type = kind == DataKind::Thing ? FindThingKind(r.Thing.Type) : nullptr;
    switch (field) {
        // Several fields are shared between kinds, so the kind picks the member to read. The last
        // choice needs no test, as FieldsOf gives a field only to kinds that have it.
        case F::X: w.Int(kind == DataKind::Vertex ? r.Vertex.X : r.Thing.X); break;
        case F::Y: w.Int(kind == DataKind::Vertex ? r.Vertex.Y : r.Thing.Y); break;
        case F::V1: w.Uint(r.Linedef.V1); break;
        case F::V2: w.Uint(r.Linedef.V2); break;
        case F::Flags: kind == DataKind::Linedef ? w.Uint(r.Linedef.Flags) : w.Int(r.Thing.Flags); break;
        case F::Special:
            w.Int(kind == DataKind::Linedef  ? r.Linedef.Special
                  : kind == DataKind::Sector ? r.Sector.Special
                                             : r.Thing.Special);
            break;
        case F::Tag:
        // A linedef's tag and id come from the same member; the field list for the format decides
        // under which name it appears.
        case F::Id: w.Int(kind == DataKind::Linedef ? r.Linedef.Tag : r.Sector.Tag); break;
        case F::Args:
            w.StartArray();
            // Both members are arrays of five, so the array has five numbers even when they are
            // all 0.
            for (std::int32_t a : kind == DataKind::Linedef ? r.Linedef.Args : r.Thing.Args) w.Int(a);
            w.EndArray();
            break;
        case F::Front: w.Int64(r.Linedef.Front); break;
        case F::Back: w.Int64(r.Linedef.Back); break;
        case F::XOffset: w.Int(r.Sidedef.XOffset); break;
        case F::YOffset: w.Int(r.Sidedef.YOffset); break;
        case F::Upper: PutBytes(w, r.Sidedef.Upper, JsonNameLimit, escaped); break;
        case F::Lower: PutBytes(w, r.Sidedef.Lower, JsonNameLimit, escaped); break;
        case F::Middle: PutBytes(w, r.Sidedef.Middle, JsonNameLimit, escaped); break;
        case F::Sector: w.Uint(r.Sidedef.Sector); break;
        case F::Floor: w.Int(r.Sector.Floor); break;
        case F::Ceiling: w.Int(r.Sector.Ceiling); break;
        case F::FloorFlat: PutBytes(w, r.Sector.FloorFlat, JsonNameLimit, escaped); break;
        case F::CeilingFlat: PutBytes(w, r.Sector.CeilingFlat, JsonNameLimit, escaped); break;
        case F::Light: w.Int(r.Sector.Light); break;
        case F::Angle: w.Int(r.Thing.Angle); break;
        case F::Type: w.Int(r.Thing.Type); break;
        case F::Name:
            if (type == nullptr) {
                w.Null();
            } else {
                // The program's own name, not text from the map, so it is written without taking
                // off escapes.
                PutBytes(w, type->Name);
            }
            break;
        case F::Class:
            if (type == nullptr) {
                w.Null();
            } else {
                PutBytes(w, ThingClassName(type));
            }
            break;
        case F::Tid: w.Int(r.Thing.Tid); break;
        case F::Z: w.Int(r.Thing.Z); break;
    }
}

void PutRecord(JsonWriter& w, const LevelData& level, DataKind kind, std::uint32_t i) {
    // The record is decoded before the object is opened, and each field then adds its key and one
    // value.
    const AnyRecord r = RecordOf(level, kind, i);
    w.StartObject();
    for (const Field field : FieldsOf(kind, level.Format)) {
        PutKey(w, FieldNames[static_cast<int>(field)]);
        PutField(w, level, kind, r, field);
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

// The end of a sentence on a number past its table: " names vertex 7, past the 5
// vertexes".
void AppendPastTheTable(platform::TextBuffer& t, std::string_view names, long long number, long long count,
                        std::string_view table) {
    // The texts passed in carry their own spaces, since nothing is put between the pieces.
    platform::Append(t, names);
    platform::AppendDecimal(t, number);
    platform::Append(t, ", past the ");
    platform::AppendDecimal(t, count);
    platform::Append(t, table);
}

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
            // NoVertex is told apart first, as it stands for a missing number and would read as a
            // huge vertex number in the other sentence.
            if (p.Detail == NoVertex) platform::Append(t, " names no vertex: its v1 or v2 is missing or negative");
            else AppendPastTheTable(t, " names vertex ", p.Detail, count(DataKind::Vertex), " vertexes");
            break;
        case ProblemKind::SidedefMissing:
            platform::Append(t, "linedef ");
            platform::AppendDecimal(t, index);
            // Only a front sidedef gets here with a negative number: FindProblems notes a back one
            // only when it is past the table.
            if (p.Detail < 0) {
                platform::Append(t, " has no front sidedef");
            } else {
                AppendPastTheTable(t, p.Back ? " names back sidedef " : " names front sidedef ", p.Detail,
                                   count(DataKind::Sidedef), " sidedefs");
            }
            break;
        case ProblemKind::SectorMissing:
            platform::Append(t, "sidedef ");
            platform::AppendDecimal(t, index);
            if (p.Detail == NoSector) platform::Append(t, " names no sector: its sector is missing or negative");
            else AppendPastTheTable(t, " names sector ", p.Detail, count(DataKind::Sector), " sectors");
            break;
        case ProblemKind::ZeroLength: {
            // Detail can be used as an index here, because FindProblems notes a line without
            // length only after finding both its vertexes in the table.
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

// Writes an entry made up by PutTail about the list or the records as a whole. It has the same
// four members as a listed problem, so a reader can treat them alike.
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

// The parameter is a reference to an array of exactly three, in the order StatsOf fills it: index
// 0 easy, 1 medium, 2 hard.
void PutSkills(JsonWriter& w, std::string_view key, const std::uint32_t (&counts)[3]) {
    PutKey(w, key);
    w.StartObject();
    PutNumber(w, "easy", counts[0]);
    PutNumber(w, "medium", counts[1]);
    PutNumber(w, "hard", counts[2]);
    w.EndObject();
}

// Shared by all calls of WriteLevelJson, so two of them must not run at the same time.
DumpFile Json;  // one large buffer: module state, not the stack

// The members before the arrays: the wad, the level, the format.
void PutHead(JsonWriter& w, const LevelJsonInput& input) {
    PutKey(w, "wad");
    PutBytes(w, input.WadName, 256);
    PutKey(w, "level");
    PutBytes(w, input.LevelName, 256);
    PutKey(w, "format");
    PutBytes(w, FormatNames[static_cast<int>(input.Level->Format)]);
}

// The members behind the arrays: the stats and the problems (with the cut, if the
// arrays were cut).
void PutTail(JsonWriter& w, const LevelJsonInput& input, bool cut) {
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
        // The Problem holds index 0 here only as a filler, so null is written for both members
        // instead of pointing at thing 0.
        if (p.Kind == ProblemKind::NoPlayerStart) {
            w.Null();
            PutKey(w, "index");
            w.Null();
        } else {
            PutBytes(w, DataKindNames[static_cast<int>(p.Element)]);
            PutNumber(w, "index", p.Index);
        }
        PutKey(w, "text");
        PutProblemText(w, *input.Level, p);
        w.EndObject();
    }
    char room[160];
    // Comes behind the listed problems: with 10003 found, 10000 are listed and this entry says
    // that 3 more are not.
    if (problems.Unlisted != 0) {
        platform::TextBuffer t = platform::MakeBuffer(room, sizeof room);
        platform::AppendDecimal(t, static_cast<long long>(problems.Unlisted));
        platform::Append(t, " more problems are not listed");
        PutProblem(w, "unlisted", nullptr, 0, std::string_view(t.Data, t.Length));
    }
    if (cut) {
        // The room can be used again, as PutProblem has already written out the sentence before.
        platform::TextBuffer t = platform::MakeBuffer(room, sizeof room);
        platform::Append(t, "the records are cut after ");
        platform::AppendDecimal(t, static_cast<long long>(LevelJsonTextLimit));
        platform::Append(t, " bytes, more than any real level");
        PutProblem(w, "cut", nullptr, 0, std::string_view(t.Data, t.Length));
    }
    w.EndArray();
}

}  // namespace

LevelJsonWritten WriteLevelJsonText(DumpFile& file, const LevelJsonInput& input) {
    JsonSink sink{&file, false};
    JsonWriter w(sink);
    const LevelData& level = *input.Level;
    // The file may already hold other text, so the limit is measured from here and not from the
    // start of the file.
    const std::uint64_t start = file.Total;
    LevelJsonWritten written{};
    w.StartObject();
    PutHead(w, input);
    for (const auto& array : Arrays) {
        PutKey(w, array.Name);
        w.StartArray();
        const int kind = static_cast<int>(array.Kind);
        for (std::uint32_t i = 0; i < level.Counts[kind]; ++i) {
            // Tested before each record, so the record that crosses the limit is still written
            // whole and the JSON stays well formed. The break leaves one array only: the later
            // ones find the limit passed at once and come out empty. Cut is set only when a record
            // is really left out, so crossing the limit with the very last record is no cut.
            if (file.Total - start > LevelJsonTextLimit) {
                written.Cut = true;
                break;
            }
            PutRecord(w, level, array.Kind, i);
            // If the limit is passed after 1000 linedefs, Kept is 1000 for linedefs and 0 for
            // sidedefs, sectors and things.
            ++written.Kept[kind];
        }
        w.EndArray();
    }
    PutTail(w, input, written.Cut);
    w.EndObject();
    return written;
}

// Writes the same level by columns, one array a field, which names each key once instead of once a
// record: vertexes (0, 0) and (64, 0) give {"x":[0,64],"y":[0,0]}. It needs the result of
// WriteLevelJsonText for the same input, so that both texts hold the same records and index i
// means the same element in each.
void WriteLevelColumnsText(DumpFile& file, const LevelJsonInput& input, const LevelJsonWritten& written) {
    JsonSink sink{&file, true};
    JsonWriter w(sink);
    const LevelData& level = *input.Level;
    w.StartObject();
    PutHead(w, input);
    for (const auto& array : Arrays) {
        PutKey(w, array.Name);
        w.StartObject();
        for (const Field field : FieldsOf(array.Kind, level.Format)) {
            PutKey(w, FieldNames[static_cast<int>(field)]);
            w.StartArray();
            // Runs to the kept count, not the level's, and has no limit test of its own. Each
            // record is decoded again for every field, which costs time but needs no memory for
            // the columns.
            for (std::uint32_t i = 0; i < written.Kept[static_cast<int>(array.Kind)]; ++i)
                PutField(w, level, array.Kind, RecordOf(level, array.Kind, i), field);
            w.EndArray();
        }
        w.EndObject();
    }
    // The same stats and problems as in the record form, with the cut taken over from that run.
    PutTail(w, input, written.Cut);
    w.EndObject();
}

// Writes one object with a thing type as the key and its radius as the value, for every entry of
// ThingKinds and not just the types in the level.
void WriteThingRadiiText(DumpFile& file) {
    JsonSink sink{&file, true};
    JsonWriter w(sink);
    w.StartObject();
    for (const ThingKind& kind : ThingKinds) {
        // JSON keys are strings, so the type number is turned into decimal text first.
        const platform::DecimalText type = platform::Decimal(kind.Type);
        PutKey(w, type.View());
        w.Int(kind.Radius);
    }
    w.EndObject();
}

// The order matters: the file is created before the Writer's first byte and closed after the last.
// The returned counts are what WriteLevelColumnsText needs to stop at the same records.
LevelJsonWritten WriteLevelJson(const LevelJsonInput& input) {
    CreateDump(Json, LevelJsonFileName);
    const LevelJsonWritten written = WriteLevelJsonText(Json, input);
    // The cut is also an entry in the file's problems; this line tells whoever runs the program,
    // and the file is still finished.
    if (written.Cut)
        std::fprintf(Messages().Err, "%s/level.json: the records are cut after %llu bytes, more than any real level\n",
                     DumpDirectory(), static_cast<unsigned long long>(LevelJsonTextLimit));
    // Added behind the finished object and outside the Writer, so that the text file ends with a
    // line end.
    WriteDumpText(Json, "\n");
    CloseDump(Json);
    return written;
}

}  // namespace leveldump
