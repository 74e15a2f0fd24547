// SPDX-License-Identifier: GPL-2.0-or-later
// TEXTMAP parse: a scanner over the text's bytes and the blocks that the overview takes.
#include "textmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>

#include "console.h"
#include "text.h"

namespace leveldump {
namespace {

enum class Token : std::uint8_t { End, Word, Text, Equals, Semicolon, Open, Close, Stray };

// The scanner: one token at a time; each call takes at least one byte or ends.
struct Scanner {
    std::string_view Source;
    std::size_t At;
    std::size_t TokenAt;    // where the last token starts
    std::string_view Word;  // the last Word token, or the inside of the last Text token
    bool Cut;               // the text ended inside a string or a comment
    std::size_t CheckAt;    // the break is looked at again once At reaches it
    bool Broken;            // a break request came in: the scan is at the end
};

// A TEXTMAP runs to hundreds of megabytes, and one blank run, comment, string or word
// can be the whole of it: the scan looks at the break each time it has gone on by
// BreakStride bytes, some milliseconds of work, wherever it is.
constexpr std::size_t BreakStride = std::size_t{1} << 20;

// True once a break request has come in; the scan then stands at the end of the text.
bool Breaking(Scanner& s) {
    if (s.Broken) return true;
    if (s.At < s.CheckAt) return false;
    s.CheckAt = s.At + BreakStride;
    if (!platform::BreakPending()) return false;
    s.Broken = true;
    s.At = s.Source.size();
    return true;
}

// Where the text holds what from on, looked for a stride at a time with the break
// looked at between; npos when it is not there (or after the break).
std::size_t FindFrom(Scanner& s, std::size_t from, std::string_view what) {
    const std::size_t size = s.Source.size();
    while (from < size) {
        const std::size_t stop = size - from > BreakStride ? from + BreakStride : size;
        // The stride's part, and what could begin in its last bytes.
        const std::size_t end = stop + what.size() - 1 < size ? stop + what.size() - 1 : size;
        const std::size_t found = s.Source.substr(0, end).find(what, from);
        if (found != std::string_view::npos) return found;
        from = stop;
        s.At = from;
        if (Breaking(s)) return std::string_view::npos;
    }
    return std::string_view::npos;
}

bool IsBlank(unsigned char c) { return c <= ' '; }

// A byte that ends a word: blanks and the grammar's marks.
bool EndsWord(const Scanner& s, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(s.Source[at]);
    if (IsBlank(c)) return true;
    switch (c) {
        case '{': case '}': case '(': case ')': case ';': case '"': case '\'': case '=': return true;
        case '/': return at + 1 < s.Source.size() && (s.Source[at + 1] == '/' || s.Source[at + 1] == '*');
        default: return false;
    }
}

// Blanks and comments up to the next token.
void SkipBlanks(Scanner& s) {
    const std::size_t size = s.Source.size();
    while (s.At < size && !Breaking(s)) {
        const unsigned char c = static_cast<unsigned char>(s.Source[s.At]);
        if (IsBlank(c)) {
            ++s.At;
        } else if (c == '/' && s.At + 1 < size && s.Source[s.At + 1] == '/') {
            const std::size_t end = FindFrom(s, s.At + 2, "\n");
            s.At = end == std::string_view::npos ? size : end + 1;
        } else if (c == '/' && s.At + 1 < size && s.Source[s.At + 1] == '*') {
            const std::size_t end = FindFrom(s, s.At + 2, "*/");
            if (s.Broken) return;
            if (end == std::string_view::npos) {
                s.Cut = true;
                s.At = size;
            } else {
                s.At = end + 2;
            }
        } else {
            return;
        }
    }
}

Token Next(Scanner& s) {
    SkipBlanks(s);
    const std::size_t size = s.Source.size();
    s.TokenAt = s.At;
    if (s.At >= size) return Token::End;
    const char c = s.Source[s.At];
    switch (c) {
        case '=': ++s.At; return Token::Equals;
        case ';': ++s.At; return Token::Semicolon;
        case '{': ++s.At; return Token::Open;
        case '}': ++s.At; return Token::Close;
        case '(': case ')': case '\'': ++s.At; return Token::Stray;
        case '"': {
            // Up to the closing quote; a backslash takes the byte behind it with it.
            const std::size_t start = s.At;
            std::size_t at = s.At + 1;
            while (at < size && s.Source[at] != '"') {
                at += s.Source[at] == '\\' ? 2 : 1;
                if (at >= s.CheckAt) {
                    s.At = at;
                    if (Breaking(s)) return Token::End;
                    s.At = start;
                }
            }
            if (at >= size) {
                s.Cut = true;
                s.At = size;
                return Token::End;
            }
            s.Word = s.Source.substr(s.At + 1, at - s.At - 1);
            s.At = at + 1;
            return Token::Text;
        }
        default: {
            const std::size_t start = s.At;
            while (s.At < size && !EndsWord(s, s.At)) {
                ++s.At;
                if (Breaking(s)) return Token::End;
            }
            s.Word = s.Source.substr(start, s.At - start);
            return Token::Word;
        }
    }
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view word, std::string_view name) {
    if (word.size() != name.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(word[i]) != name[i]) return false;
    return true;
}

bool IsIdentifier(std::string_view word) {
    if (word.empty()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        if (!letter && !(i > 0 && platform::IsDigit(c))) return false;
    }
    return true;
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// A number in any of the grammar's forms: [+-] then 0x and hexadecimal digits, a 0
// and octal digits, decimal digits, or a float (digits with a point and/or an
// exponent). False for any other word (a keyword). Read without the C library's
// locale, so that the point is a point wherever the program runs.
bool ReadNumber(std::string_view word, long double& value) {
    std::size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) negative = word[i++] == '-';
    if (i >= word.size()) return false;
    // Significant digits beyond 18 only move the exponent: the value is cut to whole
    // units in -32768..32767 or 32 bits later, so no precision is lost that counts.
    std::uint64_t mantissa = 0;
    int digits = 0;  // significant digits taken into the mantissa
    long exponent = 0;
    auto takeDecimal = [&](int digit, bool fraction) {
        if (mantissa == 0 && digit == 0) {
            if (fraction) --exponent;  // a leading zero behind the point
        } else if (digits < 18) {
            mantissa = mantissa * 10 + static_cast<unsigned>(digit);
            ++digits;
            if (fraction) --exponent;
        } else if (!fraction) {
            ++exponent;  // a dropped digit in front of the point
        }
    };
    // A hexadecimal or octal number past 64 bits is over every range it is held to:
    // it is taken as huge, as an over-long decimal one is.
    bool huge = false;
    if (word.size() - i > 2 && word[i] == '0' && (word[i + 1] == 'x' || word[i + 1] == 'X')) {
        for (i += 2; i < word.size(); ++i) {
            const int d = DigitValue(word[i]);
            if (d >= 16) return false;
            if (mantissa >> 60 != 0) huge = true;
            else mantissa = mantissa * 16 + static_cast<unsigned>(d);
        }
        const long double magnitude = huge ? HUGE_VALL : static_cast<long double>(mantissa);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    const std::size_t first = i;
    bool sawDigit = false, sawPoint = false, sawExponent = false;
    for (; i < word.size() && platform::IsDigit(word[i]); ++i) {
        sawDigit = true;
        takeDecimal(word[i] - '0', false);
    }
    if (i < word.size() && word[i] == '.') {
        sawPoint = true;
        for (++i; i < word.size() && platform::IsDigit(word[i]); ++i) {
            sawDigit = true;
            takeDecimal(word[i] - '0', true);
        }
    }
    if (!sawDigit) return false;
    if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
        sawExponent = true;
        ++i;
        bool minus = false;
        if (i < word.size() && (word[i] == '+' || word[i] == '-')) minus = word[i++] == '-';
        if (i >= word.size()) return false;
        long e = 0;
        for (; i < word.size(); ++i) {
            if (word[i] < '0' || word[i] > '9') return false;
            if (e < 100000) e = e * 10 + (word[i] - '0');
        }
        exponent += minus ? -e : e;
    }
    if (i != word.size()) return false;
    if (!sawPoint && !sawExponent && word.size() - first > 1 && word[first] == '0') {
        // Octal: the digits again in base 8.
        mantissa = 0;
        for (std::size_t k = first; k < word.size(); ++k) {
            if (word[k] > '7') return false;
            if (mantissa >> 61 != 0) huge = true;
            else mantissa = mantissa * 8 + static_cast<unsigned>(word[k] - '0');
        }
        exponent = 0;
    }
    long double magnitude = huge ? HUGE_VALL : static_cast<long double>(mantissa);
    if (!huge && mantissa != 0 && exponent != 0) {
        if (exponent > 4000) magnitude = HUGE_VALL;
        else if (exponent < -4000) magnitude = 0;
        else magnitude *= std::pow(10.0L, static_cast<long double>(exponent));
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// A number truncated toward zero and held to low..high.
std::int64_t Whole(long double value, std::int64_t low, std::int64_t high) {
    if (!(value > static_cast<long double>(low))) return low;
    if (!(value < static_cast<long double>(high))) return high;
    return static_cast<std::int64_t>(value);  // the cast truncates toward zero
}

enum class Block : std::uint8_t { Other, Vertex, Linedef, Thing, Sector, Sidedef };

// The record a block is building.
struct Building {
    DrawVertex Vertex;
    DrawLinedef Linedef;
    DrawThing Thing;
    std::uint32_t ThingKeys;  // bit k: ThingFlagKeys[k] is set to true
    // What level.json takes besides: the linedef's and the thing's further keys, the
    // sidedef and sector blocks.
    DataLinedef LinedefData;
    DataThing ThingData;
    DataSidedef Sidedef;
    DataSector Sector;
};

// argN (N 0 to 4): its number; -1 for any other key.
int ArgumentNumber(std::string_view key) {
    if (key.size() != 4 || Lower(key[0]) != 'a' || Lower(key[1]) != 'r' || Lower(key[2]) != 'g') return -1;
    return key[3] >= '0' && key[3] <= '4' ? key[3] - '0' : -1;
}

std::int32_t Whole32(long double number) { return static_cast<std::int32_t>(Whole(number, INT32_MIN, INT32_MAX)); }
std::int32_t Coordinate(long double number) { return static_cast<std::int32_t>(Whole(number, -32768, 32767)); }

bool IsTrue(Token kind, std::string_view value) { return kind == Token::Word && SameName(value, "true"); }

void Assign(Block block, std::string_view key, Token kind, std::string_view value, Building& b) {
    long double number = 0;
    const bool isNumber = kind == Token::Word && ReadNumber(value, number);
    switch (block) {
        case Block::Vertex:
            if (isNumber && SameName(key, "x")) b.Vertex.X = Coordinate(number);
            else if (isNumber && SameName(key, "y")) b.Vertex.Y = Coordinate(number);
            break;
        case Block::Thing:
            if (isNumber && SameName(key, "x")) b.Thing.X = Coordinate(number);
            else if (isNumber && SameName(key, "y")) b.Thing.Y = Coordinate(number);
            else if (isNumber && SameName(key, "type")) b.Thing.Type = Whole32(number);
            else if (isNumber && SameName(key, "angle")) b.Thing.Angle = Whole32(number);
            else if (isNumber && SameName(key, "id")) b.ThingData.Tid = Whole32(number);
            else if (isNumber && SameName(key, "height")) b.ThingData.Z = Whole32(number);
            else if (isNumber && SameName(key, "special")) b.ThingData.Special = Whole32(number);
            else if (isNumber && ArgumentNumber(key) >= 0) b.ThingData.Args[ArgumentNumber(key)] = Whole32(number);
            for (std::size_t k = 0; k < std::size(ThingFlagKeys); ++k)
                if (SameName(key, ThingFlagKeys[k].Key))
                    b.ThingKeys = IsTrue(kind, value) ? (b.ThingKeys | (1u << k)) : (b.ThingKeys & ~(1u << k));
            break;
        case Block::Linedef:
            if (SameName(key, "v1") || SameName(key, "v2")) {
                // A vertex number that is no whole number in range names no vertex.
                std::uint32_t vertex = NoVertex;
                if (isNumber && number >= 0 && number < static_cast<long double>(NoVertex))
                    vertex = static_cast<std::uint32_t>(number);
                (key[1] == '1' ? b.Linedef.V1 : b.Linedef.V2) = vertex;
            } else if (isNumber && SameName(key, "special")) {
                b.Linedef.Special = Whole32(number);
            } else if (isNumber && SameName(key, "id")) {
                b.Linedef.Tag = Whole32(number);
            } else if (isNumber && SameName(key, "sidefront")) {
                b.Linedef.Front = Whole32(number);
            } else if (isNumber && SameName(key, "sideback")) {
                b.Linedef.Back = Whole32(number);
            } else if (isNumber && ArgumentNumber(key) >= 0) {
                b.LinedefData.Args[ArgumentNumber(key)] = Whole32(number);
            } else {
                for (const TextFlagKey& flag : LinedefFlagKeys)
                    if (SameName(key, flag.Key))
                        b.Linedef.Flags = IsTrue(kind, value) ? (b.Linedef.Flags | flag.Bit) : (b.Linedef.Flags & ~flag.Bit);
            }
            break;
        case Block::Sidedef:
            if (isNumber && SameName(key, "offsetx")) b.Sidedef.XOffset = Whole32(number);
            else if (isNumber && SameName(key, "offsety")) b.Sidedef.YOffset = Whole32(number);
            else if (SameName(key, "sector"))
                b.Sidedef.Sector = isNumber && number >= 0 && number < static_cast<long double>(NoSector)
                                       ? static_cast<std::uint32_t>(number)
                                       : NoSector;
            else if (kind == Token::Text && SameName(key, "texturetop")) b.Sidedef.Upper = value;
            else if (kind == Token::Text && SameName(key, "texturebottom")) b.Sidedef.Lower = value;
            else if (kind == Token::Text && SameName(key, "texturemiddle")) b.Sidedef.Middle = value;
            break;
        case Block::Sector:
            if (isNumber && SameName(key, "heightfloor")) b.Sector.Floor = Whole32(number);
            else if (isNumber && SameName(key, "heightceiling")) b.Sector.Ceiling = Whole32(number);
            else if (isNumber && SameName(key, "lightlevel")) b.Sector.Light = Whole32(number);
            else if (isNumber && SameName(key, "special")) b.Sector.Special = Whole32(number);
            else if (isNumber && SameName(key, "id")) b.Sector.Tag = Whole32(number);
            else if (kind == Token::Text && SameName(key, "texturefloor")) b.Sector.FloorFlat = value;
            else if (kind == Token::Text && SameName(key, "textureceiling")) b.Sector.CeilingFlat = value;
            break;
        case Block::Other: break;
    }
}

template <typename Record>
void Store(TextTable<Record>& table, const Record& record) {
    if (table.Count < table.Room) table.Records[table.Count++] = record;
    if (table.Seen != 0xFFFFFFFFu) ++table.Seen;
}

// A sidefront or sideback as a sidedef number: any negative one is none.
std::int64_t SideNumber(std::int32_t side) { return side < 0 ? -1 : side; }

// A spoiled block: counted as seen and as dropped, not stored.
template <typename Record>
void Drop(TextTable<Record>& table) {
    if (table.Seen != 0xFFFFFFFFu) ++table.Seen;
    if (table.Dropped != 0xFFFFFFFFu) ++table.Dropped;
}

// The vertex a block with a grammar error leaves in its place until the end of the
// parse, so that the vertex numbers behind it still count it: no coordinate is below
// -32768.
constexpr std::int32_t SpoiledCoordinate = INT32_MIN;

// A spoiled vertex: stored as its place holder, counted as dropped.
template <typename Vertex>
void HoldPlace(TextTable<Vertex>& table) {
    Store(table, Vertex{SpoiledCoordinate, SpoiledCoordinate});
    if (table.Dropped != 0xFFFFFFFFu) ++table.Dropped;
}

// The name a spoiled sidedef or sector block leaves as its upper texture or its floor
// until the end of the parse, so that the numbers behind it still count it: no name of
// the text points here. The place holder holds its own number besides (a sidedef's in
// Sector, a sector's in Tag), by which the dropped ones are found again once the kept
// ones have moved up.
const char SpoiledName[1] = {};

bool IsPlaceHolder(const DataSidedef& side) { return side.Upper.data() == SpoiledName; }
bool IsPlaceHolder(const DataSector& sector) { return sector.FloorFlat.data() == SpoiledName; }
std::uint32_t PlaceNumber(const DataSidedef& side) { return side.Sector; }
std::uint32_t PlaceNumber(const DataSector& sector) { return static_cast<std::uint32_t>(sector.Tag); }
DataSidedef PlaceHolder(const DataSidedef&, std::uint32_t number) {
    return DataSidedef{0, 0, {SpoiledName, 0}, {}, {}, number};
}
DataSector PlaceHolder(const DataSector&, std::uint32_t number) {
    return DataSector{0, 0, {SpoiledName, 0}, {}, 0, 0, static_cast<std::int32_t>(number)};
}

// A spoiled sidedef or sector: stored as its place holder, counted as dropped.
template <typename Record>
void HoldNumberedPlace(TextTable<Record>& table) {
    Store(table, PlaceHolder(Record{}, table.Count));
    if (table.Dropped != 0xFFFFFFFFu) ++table.Dropped;
}

// A block that left the grammar is dropped: a vertex, a sidedef or a sector holds its
// place (dropped at the end of the parse, with what names it: textmap.h); a linedef
// or a thing is not stored. Each still counts as seen.
void Commit(Block block, const Building& b, bool spoiled, TextmapParse& parse) {
    TextRecordTables* records = parse.Records;
    if (spoiled && block == Block::Sector) {
        if (parse.SectorsSeen != 0xFFFFFFFFu) ++parse.SectorsSeen;
        if (records != nullptr) HoldNumberedPlace(records->Sectors);
        return;
    }
    if (spoiled && block == Block::Sidedef) {
        if (records != nullptr) HoldNumberedPlace(records->Sidedefs);
        return;
    }
    if (spoiled && block == Block::Vertex) {
        HoldPlace(parse.Vertexes);
        if (records != nullptr) HoldPlace(records->Vertexes);
        return;
    }
    if (spoiled && block == Block::Linedef) {
        Drop(parse.Linedefs);
        if (records != nullptr) Drop(records->Linedefs);
        return;
    }
    if (spoiled && block == Block::Thing) {
        Drop(parse.Things);
        if (records != nullptr) Drop(records->Things);
        return;
    }
    switch (block) {
        case Block::Vertex:
            Store(parse.Vertexes, b.Vertex);
            if (records != nullptr) Store(records->Vertexes, DataVertex{b.Vertex.X, b.Vertex.Y});
            break;
        case Block::Linedef: {
            Store(parse.Linedefs, b.Linedef);
            if (records == nullptr) break;
            DataLinedef line = b.LinedefData;
            line.V1 = b.Linedef.V1;
            line.V2 = b.Linedef.V2;
            line.Flags = b.Linedef.Flags;
            line.Special = b.Linedef.Special;
            line.Tag = b.Linedef.Tag;
            line.Front = SideNumber(b.Linedef.Front);
            line.Back = SideNumber(b.Linedef.Back);
            Store(records->Linedefs, line);
            break;
        }
        case Block::Thing: {
            DrawThing thing = b.Thing;
            std::int32_t options = 0;
            for (std::size_t k = 0; k < std::size(ThingFlagKeys); ++k)
                if ((b.ThingKeys >> k) & 1u) options |= ThingFlagKeys[k].Bit;
            thing.Options = options ^ 0x010;  // single set to true clears "not in single play"
            Store(parse.Things, thing);
            if (records == nullptr) break;
            DataThing data = b.ThingData;
            data.X = thing.X;
            data.Y = thing.Y;
            data.Angle = thing.Angle;
            data.Type = thing.Type;
            data.Flags = thing.Options;
            Store(records->Things, data);
            break;
        }
        case Block::Sector:
            if (parse.SectorsSeen != 0xFFFFFFFFu) ++parse.SectorsSeen;
            if (records != nullptr) Store(records->Sectors, b.Sector);
            break;
        case Block::Sidedef:
            if (records != nullptr) Store(records->Sidedefs, b.Sidedef);
            break;
        case Block::Other: break;
    }
}

struct Parser {
    Scanner Scan;
    TextmapParse* Parse;
    bool Spoiled;  // the block being read has left the grammar
};

// The first error's line: that of the token outside the grammar. The lines before it
// are counted a stride at a time, with the break looked at between.
void NoteError(Parser& p) {
    p.Spoiled = true;
    if (p.Parse->ErrorLine != 0) return;
    const std::size_t at = p.Scan.TokenAt < p.Scan.Source.size() ? p.Scan.TokenAt : p.Scan.Source.size();
    std::uint64_t lines = 1;
    for (std::size_t from = 0; from < at; from += BreakStride) {
        const std::string_view part = p.Scan.Source.substr(from, at - from < BreakStride ? at - from : BreakStride);
        lines += static_cast<std::uint64_t>(std::count(part.begin(), part.end(), '\n'));
        if (platform::BreakPending()) {
            p.Scan.Broken = true;
            p.Scan.At = p.Scan.Source.size();
            return;
        }
    }
    p.Parse->ErrorLine = lines < 0xFFFFFFFFu ? static_cast<std::uint32_t>(lines) : 0xFFFFFFFFu;
}

// After a token outside the grammar: the tokens up to the end of the assignment (a
// ";") or of the block (a "}", returned so that the block ends) or of the text.
Token SkipToEnd(Parser& p) {
    for (;;) {
        const Token t = Next(p.Scan);
        if (t == Token::End || t == Token::Semicolon || t == Token::Close) return t;
    }
}

// "= value ;" behind a key. Returns the token that ended it: Semicolon when whole;
// otherwise Close or End when the assignment ran into the block's end or the text's.
Token Assignment(Parser& p, std::string_view key, Block block, Building* b) {
    Token t = Next(p.Scan);
    if (t == Token::Equals) {
        const Token kind = Next(p.Scan);
        const std::string_view value = p.Scan.Word;
        if (kind == Token::Word || kind == Token::Text) {
            t = Next(p.Scan);
            if (t == Token::Semicolon) {
                if (b != nullptr) Assign(block, key, kind, value, *b);
                return t;
            }
        } else {
            t = kind;
        }
    }
    if (t == Token::End) return t;  // the text ends in the assignment: a cut, not an error
    NoteError(p);
    if (t == Token::Semicolon || t == Token::Close) return t;
    return SkipToEnd(p);
}

void ParseBlock(Parser& p, Block block) {
    Building b{{0, 0}, {NoVertex, NoVertex, 0, 0, -1, -1, -1}, {0, 0, 0, 0, 0}, 0, {}, {}, {0, 0, "-", "-", "-", NoSector},
               {0, 0, {}, {}, 160, 0, 0}};
    p.Spoiled = false;
    for (;;) {
        Token t = Next(p.Scan);
        if (t == Token::Word && IsIdentifier(p.Scan.Word)) t = Assignment(p, p.Scan.Word, block, &b);
        else if (t == Token::Word || t == Token::Text || t == Token::Equals || t == Token::Open || t == Token::Stray) {
            NoteError(p);
            t = SkipToEnd(p);
        }
        if (t == Token::End) {
            if (!p.Scan.Broken) p.Parse->Cut = true;  // the block has no end: not taken
            return;
        }
        if (t == Token::Close) {
            Commit(block, b, p.Spoiled, *p.Parse);
            return;
        }
    }
}

Block BlockNamed(std::string_view name) {
    if (SameName(name, "vertex")) return Block::Vertex;
    if (SameName(name, "linedef")) return Block::Linedef;
    if (SameName(name, "thing")) return Block::Thing;
    if (SameName(name, "sector")) return Block::Sector;
    if (SameName(name, "sidedef")) return Block::Sidedef;
    return Block::Other;
}

// The vertexes of spoiled blocks dropped, those behind them renumbered, and every
// linedef that names a dropped vertex dropped too (the drawing's tables, or
// level.json's); a number that named no vertex stays as it is. In place: while the linedefs are renumbered, each kept vertex holds
// its two 16-bit coordinates in X and its new number in Y (a dropped one -1); then the
// kept ones move to their new places.
template <typename Vertex, typename Linedef>
void DropSpoiledVertexes(TextTable<Vertex>& vertexes, TextTable<Linedef>& linedefs) {
    const std::uint32_t stored = vertexes.Count;
    std::int32_t kept = 0;
    for (std::uint32_t k = 0; k < stored; ++k) {
        Vertex& v = vertexes.Records[k];
        if (v.X == SpoiledCoordinate) {
            v.Y = -1;
            continue;
        }
        const std::uint32_t packed = (static_cast<std::uint32_t>(v.X) & 0xFFFFu) | (static_cast<std::uint32_t>(v.Y) << 16);
        v = Vertex{static_cast<std::int32_t>(packed), kept++};
    }
    std::uint32_t keptLines = 0;
    for (std::uint32_t i = 0; i < linedefs.Count; ++i) {
        Linedef line = linedefs.Records[i];
        bool namesDropped = false;
        for (std::uint32_t* end : {&line.V1, &line.V2}) {
            if (*end >= stored) {
                // No vertex of the table, before as after (stored >= kept): kept as
                // the text gave it.
            } else if (vertexes.Records[*end].Y < 0) {
                namesDropped = true;
            } else {
                *end = static_cast<std::uint32_t>(vertexes.Records[*end].Y);
            }
        }
        if (!namesDropped) linedefs.Records[keptLines++] = line;
    }
    linedefs.Count = keptLines;
    for (std::uint32_t k = 0; k < stored; ++k) {
        const Vertex v = vertexes.Records[k];
        if (v.Y < 0) continue;
        const std::uint32_t packed = static_cast<std::uint32_t>(v.X);
        vertexes.Records[v.Y] = Vertex{static_cast<std::int16_t>(packed & 0xFFFFu), static_cast<std::int16_t>(packed >> 16)};
    }
    vertexes.Count = static_cast<std::uint32_t>(kept);
}

// The place holders of a sidedef or sector table dropped: the kept records move up in
// their order, and the place holders go behind them (past Count), sorted by their
// numbers, until the numbers that name the table are renumbered. Returns the count
// before: a number below it named a stored record.
template <typename Record>
std::uint32_t DropPlaceHolders(TextTable<Record>& table) {
    const std::uint32_t stored = table.Count;
    std::uint32_t kept = 0;
    for (std::uint32_t k = 0; k < stored; ++k) {
        if (IsPlaceHolder(table.Records[k])) continue;
        if (kept != k) std::swap(table.Records[kept], table.Records[k]);
        ++kept;
    }
    std::sort(table.Records + kept, table.Records + stored,
              [](const Record& a, const Record& b) { return PlaceNumber(a) < PlaceNumber(b); });
    table.Count = kept;
    return stored;
}

constexpr std::int64_t DroppedRecord = -2;

// The new number of what number (below stored, the count before) named in a table
// whose place holders DropPlaceHolders dropped: DroppedRecord for a dropped one. A
// number outside 0..stored-1 named no stored record, and is kept as it is.
template <typename Record>
std::int64_t Renumbered(const TextTable<Record>& table, std::uint32_t stored, std::int64_t number) {
    if (number < 0 || number >= stored) return number;
    const Record* first = table.Records + table.Count;
    const Record* last = table.Records + stored;
    const Record* at = std::lower_bound(first, last, static_cast<std::uint32_t>(number),
                                        [](const Record& r, std::uint32_t n) { return PlaceNumber(r) < n; });
    if (at != last && PlaceNumber(*at) == number) return DroppedRecord;
    return number - (at - first);
}

// A linedef table's sidedef numbers renumbered: a linedef whose front sidedef was
// dropped is dropped; one whose back sidedef was dropped loses its back.
template <typename Linedef>
void RenumberSides(TextTable<Linedef>& linedefs, const TextTable<DataSidedef>& sidedefs, std::uint32_t stored) {
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < linedefs.Count; ++i) {
        Linedef line = linedefs.Records[i];
        const std::int64_t front = Renumbered(sidedefs, stored, line.Front);
        if (front == DroppedRecord) continue;
        const std::int64_t back = Renumbered(sidedefs, stored, line.Back);
        line.Front = static_cast<decltype(line.Front)>(front);
        line.Back = static_cast<decltype(line.Back)>(back == DroppedRecord ? -1 : back);
        linedefs.Records[kept++] = line;
    }
    linedefs.Count = kept;
}

// The sectors and sidedefs of spoiled blocks dropped, those behind them renumbered, a
// sidedef that names a dropped sector dropped too, and the linedefs' sidedef numbers
// renumbered (the drawing's, and level.json's).
void DropSpoiledSides(TextRecordTables& records, TextTable<DrawLinedef>& lines) {
    const std::uint32_t sectors = DropPlaceHolders(records.Sectors);
    for (std::uint32_t k = 0; k < records.Sidedefs.Count; ++k) {
        DataSidedef& side = records.Sidedefs.Records[k];
        if (IsPlaceHolder(side)) continue;
        const std::int64_t sector = Renumbered(records.Sectors, sectors, side.Sector);
        if (sector == DroppedRecord) side = PlaceHolder(side, k);
        else side.Sector = static_cast<std::uint32_t>(sector);
    }
    const std::uint32_t sidedefs = DropPlaceHolders(records.Sidedefs);
    RenumberSides(lines, records.Sidedefs, sidedefs);
    RenumberSides(records.Linedefs, records.Sidedefs, sidedefs);
}

}  // namespace

void ParseTextmap(std::string_view text, TextmapParse& parse) {
    for (auto* counts : {&parse.Vertexes.Count, &parse.Vertexes.Seen, &parse.Vertexes.Dropped, &parse.Linedefs.Count,
                         &parse.Linedefs.Seen, &parse.Linedefs.Dropped, &parse.Things.Count, &parse.Things.Seen,
                         &parse.Things.Dropped})
        *counts = 0;
    parse.SectorsSeen = 0;
    if (TextRecordTables* r = parse.Records; r != nullptr) {
        for (auto* counts : {&r->Vertexes.Count, &r->Vertexes.Seen, &r->Vertexes.Dropped, &r->Linedefs.Count,
                             &r->Linedefs.Seen, &r->Linedefs.Dropped, &r->Sidedefs.Count, &r->Sidedefs.Seen,
                             &r->Sidedefs.Dropped, &r->Sectors.Count, &r->Sectors.Seen, &r->Sectors.Dropped,
                             &r->Things.Count, &r->Things.Seen, &r->Things.Dropped})
            *counts = 0;
    }
    parse.ErrorLine = 0;
    parse.Cut = false;
    parse.Broken = false;
    Parser p{{text, 0, 0, {}, false, 0, false}, &parse, false};
    for (;;) {
        const Token t = Next(p.Scan);
        if (t == Token::End) break;
        if (t == Token::Word && IsIdentifier(p.Scan.Word)) {
            const std::string_view name = p.Scan.Word;
            const std::size_t behind = p.Scan.At;
            const Token after = Next(p.Scan);
            if (after == Token::Open) {
                ParseBlock(p, BlockNamed(name));
                continue;
            }
            // A global assignment (namespace = "doom";): its value is not needed.
            p.Scan.At = behind;
            if (Assignment(p, name, Block::Other, nullptr) == Token::End) break;
            continue;
        }
        // A stray token between blocks ("}" too many, a number): left out.
        NoteError(p);
    }
    if (p.Scan.Cut) parse.Cut = true;
    parse.Broken = p.Scan.Broken;
    if (!parse.Broken && parse.Vertexes.Dropped > 0) DropSpoiledVertexes(parse.Vertexes, parse.Linedefs);
    if (!parse.Broken && parse.Records != nullptr && parse.Records->Vertexes.Dropped > 0)
        DropSpoiledVertexes(parse.Records->Vertexes, parse.Records->Linedefs);
    if (!parse.Broken && parse.Records != nullptr &&
        (parse.Records->Sectors.Dropped > 0 || parse.Records->Sidedefs.Dropped > 0))
        DropSpoiledSides(*parse.Records, parse.Linedefs);
}

}  // namespace leveldump
