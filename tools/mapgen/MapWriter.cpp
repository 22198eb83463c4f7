/*
 * Serialises a MapContent into one byte string and can save it to disk. BuildMapFile writes counts
 * and key tables first, then appends the blocks through the Put helpers into one shared buffer,
 * patching each table entry once its block's place and length are known. Bus lines go into a
 * separate string, and the header is put together last because it needs the finished sizes.
 * Offsets have different bases: the data part, a sign block, the bus segment or the whole file.
 */
#include "MapWriter.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace mapgen {
namespace {

// Growing buffer that writes numbers low byte first by shifting, so the output does not depend on
// the host's byte order. Size() is also the offset of the next byte, which is how the Put
// functions work out offsets.
class Bytes {
public:
    std::string s;
    std::uint32_t Size() const { return static_cast<std::uint32_t>(s.size()); }
    void U8(unsigned v) { s += static_cast<char>(v & 0xFF); }
    void U16(unsigned v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(std::uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
    // Points go out y first nearly everywhere; XY serves the bounds records, which hold x first.
    void YX(const Pt& p) {
        I32(p.y);
        I32(p.x);
    }
    void XY(const Pt& p) {
        I32(p.x);
        I32(p.y);
    }
    void Zero(std::size_t n) { s.append(n, '\0'); }
    // A text in a field of a fixed width, zero-padded; swapped: every byte pair exchanged.
    void Text(const std::string& text, std::size_t width, bool swapped = false) {
        // Text longer than the width is cut and then has no terminating zero. Swapping covers the
        // padding too: "ABC" in 8 bytes becomes B, A, 0, C and four zeros.
        std::string field(width, '\0');
        std::memcpy(field.data(), text.data(), std::min(width, text.size()));
        if (swapped)
            for (std::size_t i = 0; i + 1 < width; i += 2) std::swap(field[i], field[i + 1]);
        s += field;
    }
    // The length takes a single byte, so the text must not exceed 255 bytes.
    void Short(const std::string& text) {
        U8(static_cast<unsigned>(text.size()));
        s += text;
    }
    // Overwrites four bytes that were already appended, so the caller must have reserved them with
    // U32(0) and kept their position.
    void Patch32(std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
    }
};

// No category number is written to the file; a list is known only by its position, so this order,
// with 10 before 9, is part of the layout.
const int kCategoryOrder[17] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9, 11, 12, 13, 14, 15, 16, 17};

void PutRegion(Bytes& d, const Region& r, int mode) {
    d.Text(r.name, mode ? 64 : 8, true);
    d.U16(r.valueB);
    d.U16(r.valueA);
    for (const auto& group : r.neighbours)
        for (int i = 0; i < 8; ++i) {
            d.Text(group[i], 8);
            // Each neighbour key carries its place in the group and three times that place, so
            // slot 5 gets 5 and 15. Unused slots are still written, as zero keys, to keep the
            // group at 96 bytes.
            d.U16(i);
            d.U16(i * 3);
        }
    for (auto b : r.box) d.U16(b);
    for (const auto& c : r.corners) d.YX(c);
    d.Text(r.routeKey, 8);
    d.U32(static_cast<std::uint32_t>(r.subRegions.size()));
    for (const auto& s : r.subRegions) {
        d.Text(s.name, 8, true);
        d.Text(s.key, 8);
        d.U16(s.v1);
        d.U16(s.v2);
        for (const auto& c : s.corners) d.YX(c);
    }
    d.U32(static_cast<std::uint32_t>(r.boundary.size()));
    for (const auto& p : r.boundary) d.YX(p);
}

// Areas come before roads, and every list is preceded by its count. A road's segment count has one
// byte, so a road can hold at most 255 segments.
void PutRoadBlock(Bytes& d, const RoadBlock& b, int mode) {
    d.U16(0);
    d.U16(static_cast<unsigned>(b.areas.size()));
    for (const auto& a : b.areas) {
        d.U16(a.areaClass);
        d.U16(static_cast<unsigned>(a.points.size()));
        for (const auto& p : a.points) d.YX(p);
    }
    d.U32(static_cast<std::uint32_t>(b.roads.size()));
    for (const auto& r : b.roads) {
        d.U8(r.letter);
        d.U16(r.number);
        d.U8(static_cast<unsigned>(r.segments.size()));
        d.U8(r.type);
        for (const auto& s : r.segments) {
            d.U8(s.a1);
            d.U8(s.a2);
            // Segment names are byte-swapped for short-name maps only, while region names are
            // swapped in both modes.
            d.Text(s.name, 20, mode == 0);
            d.U8(s.direction);
            // Two levels share a byte: roadLevel in the low four bits, nameLevel in the high four.
            // Levels 3 and 2 give 0x23.
            d.U8((s.roadLevel & 0x0F) | (s.nameLevel << 4));
            d.U8(s.lane);
            d.U8(s.height);
            for (auto t : s.tail) d.U8(t);
            d.U16(static_cast<unsigned>(s.vertices.size()));
            for (const auto& v : s.vertices) {
                d.U8(v.a1);
                d.U8(v.a2);
                d.YX(v.p);
                d.U16(v.value);
            }
        }
    }
}

void PutSignBlock(Bytes& d, const SignBlock& b, int mode) {
    // The buffer already holds earlier blocks, so the start is kept to make station offsets
    // relative to this block.
    std::uint32_t blockStart = d.Size();
    d.U32(0);
    std::vector<std::size_t> stationFields;
    for (int category : kCategoryOrder) {
        if (category == 6) {
            if (mode == 0) {
                d.U32(b.shortCategory6);
                // Short-name maps have only a count here, followed by 28 zero bytes for each
                // entry, so that the next list starts at the right place.
                d.Zero(static_cast<std::size_t>(b.shortCategory6) * 28);
            } else {
                d.U32(static_cast<std::uint32_t>(b.busLines.size()));
                for (const auto& l : b.busLines) {
                    d.Text(l.name, 20);
                    d.Text(l.description, 40);
                    d.Text(l.code, 8);
                    // Stations are written after all lists, so their offset is left at zero and
                    // its position remembered. The positions are in busLines order, which the last
                    // loop relies on.
                    stationFields.push_back(d.s.size());
                    d.U32(0);
                    d.U16(static_cast<unsigned>(l.stations.size()));
                }
            }
            continue;
        }
        // Category 14 has neither name nor valueC, giving 14 bytes per sign. With long names other
        // signs take 56 bytes, or 60 in category 3 because of valueD.
        int width = category == 14 ? 0 : (mode ? 40 : 30);
        const auto& list = b.categories[category];
        d.U32(static_cast<std::uint32_t>(list.size()));
        for (const auto& s : list) {
            if (width) d.Text(s.name, width, mode == 0);
            d.YX(s.p);
            d.U8(s.l1Letter);
            d.U16(s.l1Number);
            d.U8(s.l2Letter);
            d.U16(s.l2Number);
            if (width) d.U16(s.valueC);
            if (category == 3) d.U32(s.valueD);
        }
    }
    // Stations follow the lists; their offsets count from the block start + 4.
    for (std::size_t i = 0; i < stationFields.size(); ++i) {
        d.Patch32(stationFields[i], d.Size() - (blockStart + 4));
        for (const auto& st : b.busLines[i].stations) {
            d.U8(0xEE);
            d.U8(st.attr);
            d.YX(st.p);
            d.U16(st.value);
        }
    }
}

void PutAdminBlock(Bytes& d, const AdminBlock& b, int mode) {
    // Index 0 of kinds is never written. Only kind 4 entries end with a county key, so they are 8
    // bytes longer than the others.
    for (int kind = 1; kind <= 4; ++kind) {
        d.U32(static_cast<std::uint32_t>(b.kinds[kind].size()));
        for (const auto& a : b.kinds[kind]) {
            d.Text(a.key, 8);
            d.Text(a.name, mode ? 64 : 12, mode == 0);
            if (kind == 4) d.Text(a.countyKey, 8);
        }
    }
}

// Maps A to Z to 0 to 25 and a to z to 26 to 51, matching the 52 index entries; 'c' gives 28.
// Other bytes give -1 and stay out of the index.
int LetterIndex(std::uint8_t l) {
    if (l >= 'A' && l <= 'Z') return l - 'A';
    if (l >= 'a' && l <= 'z') return l - 'a' + 26;
    return -1;
}

void PutCrossingList(Bytes& d, const std::vector<Crossing>& list) {
    std::array<std::uint16_t, 52> index{};
    for (std::size_t i = 0; i < list.size(); ++i) {
        int k = LetterIndex(list[i].slots[0].letter);
        // Stores the one-based position of the first crossing with this letter, leaving 0 for
        // none. First letters A, A, C give 1, 0, 3. The list must be sorted by letter for this to
        // mark the start of a run, and positions beyond 65535 do not fit the field.
        if (k >= 0 && index[k] == 0 && i + 1 <= 0xFFFF) index[k] = static_cast<std::uint16_t>(i + 1);
    }
    for (auto e : index) d.U16(e);
    d.U32(static_cast<std::uint32_t>(list.size()));
    for (const auto& c : list) {
        d.YX(c.p);
        d.Text(c.key, 8);
        for (const auto& s : c.slots) {
            d.U8(s.letter);
            d.U16(s.number);
            for (auto a : s.attrs) d.U8(a);
            d.U32(s.cost);
            d.YX(s.target);
        }
    }
}

void PutRouteCell(Bytes& d, const RouteCell& c, int mode) {
    // Unlike a region's name, this one is not byte-swapped in either mode.
    d.Text(c.name, mode ? 64 : 8);
    for (const auto& p : c.corners) d.YX(p);
    for (const auto& list : c.neighbours) {
        d.U8(static_cast<unsigned>(list.size()));
        for (const auto& k : list) d.Text(k, 8);
    }
    d.U32(static_cast<std::uint32_t>(c.nodes.size()));
    for (const auto& n : c.nodes) {
        d.Text(n.key, 8);
        for (const auto& p : n.points) d.YX(p);
    }
    d.U32(static_cast<std::uint32_t>(c.linkValues.size()));
    for (const auto& v : c.linkValues)
        for (auto x : v) d.U16(x);
    PutCrossingList(d, c.crossingsA);
    PutCrossingList(d, c.crossingsB);
}

void PutPacked(Bytes& d, const Pt& p) {
    std::uint32_t x = static_cast<std::uint32_t>(p.x), y = static_cast<std::uint32_t>(p.y);
    // Packs a point into 7 bytes, high bytes first. Bit 2 of the lead byte is bit 24 of y, and
    // bits 0 and 1 are bits 24 and 25 of x. For x 0x2345678 and y 0x1234567 the bytes are 06 23 45
    // 67 34 56 78. Higher bits, the sign included, are dropped.
    std::uint8_t h = static_cast<std::uint8_t>(((y >> 22) & 4) | ((x >> 24) & 3));
    d.U8(h);
    d.U8(y >> 16);
    d.U8(y >> 8);
    d.U8(y);
    d.U8(x >> 16);
    d.U8(x >> 8);
    d.U8(x);
}

void PutDirection(Bytes& d, const BusLine::Direction& dir) {
    d.U8(dir.attr);
    d.U16(dir.value);
    d.Short("a");
    d.Short("bc");
    d.U16(static_cast<unsigned>(dir.points.size()));
    for (const auto& p : dir.points) PutPacked(d, p);
}

void PutStops(Bytes& d, const BusLine::Direction& dir) {
    d.U32(static_cast<std::uint32_t>(dir.stops.size()));
    for (const auto& s : dir.stops) {
        d.Short(s.name);
        d.U8(s.flag);
        d.Zero(6);
        d.U8(s.attrB);
        d.U16(0);
        d.U16(s.pointIndex);
        d.U16(0);
        for (int i = 0; i < 4; ++i) d.Short("t");
    }
}

// Starts with a count and one 44-byte entry per line, then a variable-length record for each.
// Offsets count from the start of this segment, so it can be built before its place in the file is
// known. With two lines the first record begins at 4 + 88 = 92.
std::string BusSegment(const std::vector<BusLine>& lines) {
    Bytes b;
    b.U32(static_cast<std::uint32_t>(lines.size()));
    std::vector<std::size_t> offsetFields;
    for (const auto& l : lines) {
        offsetFields.push_back(b.s.size());
        b.U32(0);
        b.U32(0);
        b.U16(l.numberA);
        b.U16(l.numberB);
        b.Text(l.name, 32);
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        b.Patch32(offsetFields[i], b.Size());
        b.Zero(36);
        b.U32(1);
        b.Short("one");
        b.U32(1);
        b.Short("p");
        b.Short("q");
        for (int t = 0; t < 8; ++t) b.Short("s");
        b.U8(1);
        b.Short("u");
        b.U8(0);
        // Both point lists come before both stop lists, so a direction's stops do not directly
        // follow its points.
        PutDirection(b, lines[i].up);
        PutDirection(b, lines[i].down);
        PutStops(b, lines[i].up);
        PutStops(b, lines[i].down);
        for (int t = 0; t < 2; ++t) {
            b.U8(0);
            b.U32(1);
            b.Zero(5);
        }
        b.U32(1);
        b.Zero(23);
    }
    return b.s;
}

}  // namespace

std::string BuildMapFile(const MapContent& c, WriteInfo* info) {
    const int n = std::clamp(c.segmentCount, 0, 20);
    const int mode = c.nameMode;
    // Data part, with offsets counted from its start.
    Bytes data;
    // The bounds table has a single entry covering all sign blocks, or none when there are no sign
    // blocks.
    std::uint32_t counts[7] = {
        static_cast<std::uint32_t>(c.regions.size()),     static_cast<std::uint32_t>(c.roadBlocks.size()),
        static_cast<std::uint32_t>(c.signBlocks.size()),  static_cast<std::uint32_t>(c.adminBlocks.size()),
        static_cast<std::uint32_t>(c.tableE.size()),      c.signBlocks.empty() ? 0u : 1u,
        static_cast<std::uint32_t>(c.routeCells.size())};
    for (auto v : counts) data.U32(v);
    if (c.headerWord) data.U32(200);
    std::uint32_t tablePos[7];
    std::uint32_t pos = data.Size();
    // Table positions are computed ahead from 16 bytes per entry, so the entry calls below must
    // run in table order and match the counts. With the header word and two regions, the tables
    // start at 32 and 64.
    for (int t = 0; t < 7; ++t) {
        tablePos[t] = pos;
        pos += counts[t] * 16;
    }
    std::vector<std::size_t> offsetFields[7];
    // Writes the key and reserves offset and length, to be filled in by block.
    auto entry = [&](int table, const std::string& key) {
        data.Text(key, 8);
        offsetFields[table].push_back(data.s.size());
        data.U32(0);
        data.U32(0);
    };
    for (const auto& r : c.regions) entry(0, r.key);
    for (const auto& b : c.roadBlocks) entry(1, b.key);
    for (const auto& b : c.signBlocks) entry(2, b.key);
    for (const auto& b : c.adminBlocks) entry(3, b.key);
    for (const auto& k : c.tableE) entry(4, k);
    if (!c.signBlocks.empty()) entry(5, "BOUNDS00");
    for (const auto& r : c.routeCells) entry(6, r.key);

    // Runs put, then patches the entry with the same table and index. Blocks must therefore be
    // visited in the order their entries were added.
    auto block = [&](int table, std::size_t i, auto&& put) {
        std::uint32_t start = data.Size();
        put();
        data.Patch32(offsetFields[table][i], start);
        data.Patch32(offsetFields[table][i] + 4, data.Size() - start);
    };
    for (std::size_t i = 0; i < c.regions.size(); ++i) block(0, i, [&] { PutRegion(data, c.regions[i], mode); });
    for (std::size_t i = 0; i < c.roadBlocks.size(); ++i)
        block(1, i, [&] { PutRoadBlock(data, c.roadBlocks[i], mode); });
    for (std::size_t i = 0; i < c.signBlocks.size(); ++i)
        block(2, i, [&] { PutSignBlock(data, c.signBlocks[i], mode); });
    for (std::size_t i = 0; i < c.adminBlocks.size(); ++i)
        block(3, i, [&] { PutAdminBlock(data, c.adminBlocks[i], mode); });
    for (std::size_t i = 0; i < c.tableE.size(); ++i) block(4, i, [&] { data.U32(0xE0E0E0E0u); });
    if (!c.signBlocks.empty())
        block(5, 0, [&] {
            for (const auto& b : c.signBlocks) {
                data.XY(b.centre);
                data.XY(b.corner1);
                data.XY(b.corner2);
            }
        });
    for (std::size_t i = 0; i < c.routeCells.size(); ++i)
        block(6, i, [&] { PutRouteCell(data, c.routeCells[i], mode); });

    // File header, prologue, data part, bus-line segment.
    std::uint32_t headerLength = 4 + 8 * n + 4 + 32;
    std::uint32_t prologueStart = headerLength;
    Bytes prologue;
    prologue.Zero(16);
    prologue.U32(2);
    prologue.Zero(16);
    prologue.U32(1);
    prologue.Zero(12);
    // The extra 4 counts the field that holds this very value, so the data begins right after the
    // prologue. With 11 segments that is 128 + 56 = 184.
    std::uint32_t dataBase = prologueStart + prologue.Size() + 4;
    prologue.U32(dataBase);
    std::uint32_t dataEnd = dataBase + data.Size();
    std::string bus = c.busLines.empty() ? std::string() : BusSegment(c.busLines);
    std::uint32_t busStart = dataEnd, busEnd = dataEnd + static_cast<std::uint32_t>(bus.size());
    // The bus entry is the last of 11, or third from last from 13 upwards: 13 gives index 10, 20
    // gives 17. For other counts -1 matches no index.
    int busEntry = n == 11 ? 10 : (n >= 13 ? n - 3 : -1);

    Bytes head;
    head.U32(static_cast<std::uint32_t>(n));
    for (int i = 0; i < n; ++i) {
        // Entry 0 spans the prologue; all entries but the bus one span the whole data part.
        // Without bus lines that entry is an empty range at the end of the data.
        if (i == 0) {
            head.U32(prologueStart);
            head.U32(dataBase);
        } else if (i == busEntry) {
            head.U32(busStart);
            head.U32(busEnd);
        } else {
            head.U32(dataBase);
            head.U32(dataEnd);
        }
    }
    // The checksum adds up the bytes of the count and the offset table. It is taken before the
    // version text is appended, so changing the version leaves it unchanged.
    std::uint32_t sum = 0;
    for (unsigned char ch : head.s) sum += ch;
    head.U32(sum);
    head.Text(c.version, 32);
    std::string file = head.s + prologue.s + data.s + bus;
    if (info) {
        // dataBase and busOffset count from the start of the file, but tablePos counts from the
        // start of the data part.
        info->dataBase = dataBase;
        info->busOffset = bus.empty() ? 0 : busStart;
        std::copy(std::begin(tablePos), std::end(tablePos), info->tablePos);
    }
    return file;
}

// Replaces an existing file. Since info is filled before the file is opened, it is set even when
// this returns false. A failed open makes the write do nothing, so the one test at the end covers
// both.
bool WriteMapFile(const MapContent& content, const std::string& fsPath, WriteInfo* info) {
    std::string bytes = BuildMapFile(content, info);
    std::ofstream out(fsPath, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace mapgen
