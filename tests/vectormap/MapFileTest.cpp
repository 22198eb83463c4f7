// The map-file reader against maps written by the independent writer of tools/mapgen.
#include <gtest/gtest.h>

#include <cstring>

#include "Log.h"
#include "MapFixture.h"

namespace {

// The file lands inside the caller's temporary folder and the path comes back in one expression,
// so a call can sit directly in Open. The caller declares the folder before the reader, so it
// outlives the open file.
std::string WriteBytes(TempFolder& folder, const std::string& bytes, const char* name = "Map.bin") {
    folder.Write(name, bytes);
    return folder.File(name);
}

// Overwrites four bytes in place, lowest byte first, so 0x7FFFFFF0 becomes F0 FF FF 7F. The string
// does not grow and nothing checks the position, so at + 3 must lie inside it.
void PutLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Keeps just the content part of a grid-12 city. It comes back by value, so a test can change
// segments, blocks or points before BuildMapFile turns it into bytes.
mapgen::MapContent SmallMap(int nameMode = 1) {
    mapgen::CityOptions o;
    o.grid = 12;
    o.nameMode = nameMode;
    return mapgen::GenerateCity(o).content;
}

}  // namespace

// The writer's content is the expected value: each region is looked up by its key and compared
// field by field, once per name mode.
TEST(MapFileReader, ReadsEveryRegionWithItsFields) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ResetKorbexProcessState();
        TempFolder folder;
        mapgen::MapContent content = SmallMap(mode);
        CMapFile file;
        ASSERT_TRUE(file.Open(WriteBytes(folder, mapgen::BuildMapFile(content))));
        ASSERT_TRUE(file.LoadHeader());
        // The kind comes back as the character itself, '0' or '1', not as the number 0 or 1.
        EXPECT_EQ(file.ReadMapKind(), mode ? '1' : '0');
        // The name mode is process-wide state. With a bare CMapFile no engine applies the kind
        // byte, so the test sets the mode to match the map before the regions are read.
        g_nNameMode = mode;
        EXPECT_EQ(file.m_strMapVersion, "GEN-CITY-1.0");
        CRegionMap regions;
        ASSERT_EQ(file.LoadRegions(regions, 0), static_cast<int>(content.regions.size()));
        for (const auto& want : content.regions) {
            const CMapRegion* got = regions.Lookup(want.key);
            ASSERT_NE(got, nullptr) << want.key;
            // The expected name is cut to 64 bytes in mode 1 and to 8 in mode 0, so a longer
            // generated name still compares equal to what the reader keeps.
            EXPECT_EQ(got->name, want.name.substr(0, mode ? 64 : 8));
            EXPECT_EQ(got->valueA, want.valueA);
            EXPECT_EQ(got->valueB, want.valueB);
            EXPECT_EQ(got->routeKey, want.routeKey);
            for (int g = 0; g < 4; ++g) {
                for (int k = 0; k < 8; ++k) EXPECT_EQ(got->groups[g].keys[k], want.neighbours[g][k]);
                EXPECT_EQ(got->groups[g].value1, 7);  // the values after the last key
                EXPECT_EQ(got->groups[g].value2, 21);
            }
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(got->corners[c].x, want.corners[c].x);
                EXPECT_EQ(got->corners[c].y, want.corners[c].y);
            }
            EXPECT_EQ(got->box[3], 1024);
            ASSERT_EQ(got->boundary.size(), want.boundary.size());
            // This stops the test when the sizes differ. Past it, a non-empty expected list means
            // the loaded list has a front element to read.
            ASSERT_EQ(got->subRegions.size(), want.subRegions.size());
            if (!want.subRegions.empty()) {
                EXPECT_EQ(got->subRegions.front().key, want.subRegions.front().key);
                EXPECT_EQ(got->subRegions.front().name, want.subRegions.front().name);
                EXPECT_EQ(got->subRegions.front().corners[2].x, want.subRegions.front().corners[2].x);
            }
        }
    }
}

// One block of each on-demand kind is read by key from a single open file, in both name modes,
// then compared with the content it was written from.
TEST(MapFileReader, ReadsRoadBlocksSignsNamesBoundsAndRouteCells) {
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        ResetKorbexProcessState();
        // Both process-wide modes are set before any read, since this test also reads a route cell
        // and not just names.
        g_nNameMode = g_nRouteNameMode = mode;
        TempFolder folder;
        mapgen::MapContent content = SmallMap(mode);
        CMapFile file;
        ASSERT_TRUE(file.Open(WriteBytes(folder, mapgen::BuildMapFile(content))));
        ASSERT_TRUE(file.LoadHeader());

        const auto& block = content.roadBlocks.front();
        std::list<CRoad> roads;
        std::list<CAreaPolyline> areas;
        ASSERT_TRUE(file.ReadRoadBlock(roads, areas, block.key));
        ASSERT_EQ(roads.size(), block.roads.size());
        ASSERT_EQ(areas.size(), block.areas.size());
        EXPECT_EQ(areas.front().points.size(), 4u);
        const CRoad& r = roads.front();
        const auto& w = block.roads.front();
        EXPECT_EQ(r.letter, w.letter);
        EXPECT_EQ(r.number, w.number);
        EXPECT_EQ(r.roadType, w.type);
        const CRoadSegment& seg = r.segments.front();
        EXPECT_EQ(seg.name, w.segments[0].name);
        EXPECT_EQ(seg.direction, w.segments[0].direction);
        EXPECT_EQ(seg.roadLevel, w.segments[0].roadLevel);
        EXPECT_EQ(seg.nameLevel, w.segments[0].nameLevel);
        EXPECT_EQ(seg.tail[0], w.segments[0].tail[0]);
        // Vertices 1 and 2 are indexed below, so a wrong count has to end the test here.
        ASSERT_EQ(seg.vertices.size(), 3u);
        EXPECT_EQ(seg.vertices[2].x, w.segments[0].vertices[2].p.x);
        EXPECT_EQ(seg.vertices[2].y, w.segments[0].vertices[2].p.y);
        EXPECT_EQ(seg.vertices[1].value, 0x1234);
        // The vertex carries its segment's name and its road's letter, so code holding a single
        // vertex can tell which road it belongs to.
        EXPECT_EQ(seg.vertices[1].roadName, seg.name);
        EXPECT_EQ(seg.vertices[1].roadLetter, w.letter);
        std::list<CRoad> only;
        ASSERT_TRUE(file.ReadRoadsOnly(only, block.key));
        EXPECT_EQ(only.size(), roads.size());
        // An unknown key returns false and leaves the road list empty, so roads of the block read
        // before do not survive as if they belonged to the new key.
        EXPECT_FALSE(file.ReadRoadBlock(roads, areas, "NOSUCH00"));
        EXPECT_TRUE(roads.empty());

        const auto& sb = content.signBlocks.front();
        std::list<CMapSign> signs;
        std::list<CMapBusLine> lines;
        ASSERT_TRUE(file.ReadSigns(signs, lines, sb.key, TRUE));
        std::size_t expected = 0;
        // Categories run from 1 to 17 and index 0 is not counted. The sign list is flat, so its
        // size must be the sum over all of them.
        for (int c = 1; c <= 17; ++c) expected += sb.categories[c].size();
        EXPECT_EQ(signs.size(), expected);
        const CMapSign& first = signs.front();
        EXPECT_EQ(first.category, 1);
        EXPECT_EQ(first.name, sb.categories[1][0].name);
        EXPECT_EQ(first.regionKey, sb.key);
        EXPECT_EQ(first.valueC, sb.categories[1][0].valueC);
        for (const auto& s : signs) {
            if (s.category == 3) {
                // The low byte is masked off before the comparison: 0xC0FFEE12 and 0xC0FFEE00
                // would both pass, while a change in the upper three bytes fails.
                EXPECT_EQ(s.valueD & 0xFFFFFF00u, 0xC0FFEE00u);
            }
            if (s.category == 14) {
                EXPECT_EQ(s.name, mode == 0 ? std::string("加油站") : std::string());
            }
        }
        // Categories 10 and 9 are stored in that order.
        auto pos10 = std::find_if(signs.begin(), signs.end(), [](const CMapSign& s) { return s.category == 10; });
        auto pos9 = std::find_if(signs.begin(), signs.end(), [](const CMapSign& s) { return s.category == 9; });
        // List iterators have no less-than, so the positions are compared as steps from the start
        // of the list.
        EXPECT_LT(std::distance(signs.begin(), pos10), std::distance(signs.begin(), pos9));
        if (mode == 1) {
            // The block's bus line is expected in mode 1; in mode 0 the same call must leave the
            // line list empty.
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines.front().lineName, sb.busLines[0].name);
            EXPECT_EQ(lines.front().code, sb.busLines[0].code);
            ASSERT_EQ(lines.front().stations.size(), 5u);
            EXPECT_EQ(lines.front().stations[4].x, sb.busLines[0].stations[4].p.x);
            EXPECT_EQ(lines.front().stations[4].stationValue, 4);
        } else {
            EXPECT_TRUE(lines.empty());
        }
        std::size_t before = signs.size();
        ASSERT_TRUE(file.ReadSigns(signs, lines, sb.key, FALSE));  // appends
        // The second read adds the same signs again behind the first ones, so a caller that wants
        // one block alone must pass an empty list.
        EXPECT_EQ(signs.size(), 2 * before);

        std::list<CAdminArea> admin;
        ASSERT_TRUE(file.LoadAdminAreas(admin));
        // There are three records besides one per sign block. The checks on the first and last
        // record also fix the order: the country comes first, the last sign block's area last.
        ASSERT_EQ(admin.size(), 3 + content.signBlocks.size());
        EXPECT_EQ(admin.front().name, "中国");
        EXPECT_EQ(admin.back().kind, 4);
        EXPECT_EQ(admin.back().countyKey, content.signBlocks.back().key);

        CKeyMap<CBlockBounds> bounds;
        ASSERT_TRUE(file.LoadBlockBounds(bounds));
        // The bounds are keyed like the sign blocks, so one key leads to both the signs and their
        // rectangle.
        const CBlockBounds* b = bounds.Lookup(sb.key);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->centre.x, sb.centre.x);
        EXPECT_EQ(b->corner2.y, sb.corner2.y);

        const auto& rc = content.routeCells.front();
        CRouteCell cell;
        ASSERT_TRUE(file.ReadRouteCell(rc.key, &cell));
        ASSERT_EQ(cell.crossingsA.size(), rc.crossingsA.size());
        EXPECT_EQ(cell.crossingsB.size(), 1u);
        EXPECT_EQ(cell.nodes.size(), 1u);
        EXPECT_EQ(cell.neighbours[3].size(), 1u);
        // Crossing 3 is used rather than crossing 0 because its link values show the group number:
        // a reader one group off would give 2 or 4 below instead of 3.
        const CCrossing& c = cell.crossingsA[3];
        EXPECT_EQ(c.x, rc.crossingsA[3].p.x);
        EXPECT_EQ(c.key, rc.crossingsA[3].key);
        EXPECT_EQ(c.slots[0].letter, rc.crossingsA[3].slots[0].letter);
        EXPECT_EQ(c.slots[0].cost, rc.crossingsA[3].slots[0].cost);
        EXPECT_EQ(c.slots[0].target.x, rc.crossingsA[3].slots[0].target.x);
        EXPECT_EQ(c.linkValues[0], 3);  // the k-th group of link values
        EXPECT_EQ(cell.crossingsB[0].linkValues[0], 9);  // the group after those of list A
        // The index array is addressed by letter, with 'A' at 0 and 'C' at 2.
        EXPECT_EQ(cell.indexA[rc.crossingsA[0].slots[0].letter - 'A'], 1);
        EXPECT_FALSE(file.ReadRouteCell("NOSUCH00", &cell));
    }
}

// LoadHeader alone fills the bus lines; no further read call is needed before they are compared.
TEST(MapFileReader, ReadsBusLineSegmentWithPackedPoints) {
    ResetKorbexProcessState();
    TempFolder folder;
    mapgen::MapContent content = SmallMap();
    // A point that needs the high bits of the packed form.
    content.busLines[0].up.points[1] = {(3 << 24) | 0x123456, (1 << 24) | 0x654321};
    CMapFile file;
    ASSERT_TRUE(file.Open(WriteBytes(folder, mapgen::BuildMapFile(content))));
    ASSERT_TRUE(file.LoadHeader());
    ASSERT_EQ(file.m_vecBusLines.size(), 3u);
    const CBusLine& line = *file.m_vecBusLines[0];
    EXPECT_EQ(line.name, content.busLines[0].name);
    EXPECT_EQ(line.numberA, 200);
    EXPECT_EQ(line.upAttr, 1);
    EXPECT_EQ(line.downValue, 22);
    ASSERT_EQ(line.upPoints.size(), content.busLines[0].up.points.size());
    // The value is 0x03123456, or 51524694. A reader that kept just the low 24 bits would return
    // 0x123456, or 1193046, and fail.
    EXPECT_EQ(line.upPoints[1].x, (3 << 24) | 0x123456);
    EXPECT_EQ(line.upPoints[1].y, (1 << 24) | 0x654321);
    // Stop names are attached to route points: point 0 takes the name of stop 0, point 1 is no
    // stop and stays unnamed, and on the way down point 2 takes the name of stop 1.
    EXPECT_EQ(line.upPoints[0].name, content.busLines[0].up.stops[0].name);
    EXPECT_EQ(line.upPoints[0].stopFlag, 1);
    EXPECT_TRUE(line.upPoints[1].name.empty());
    EXPECT_EQ(line.downPoints[2].name, content.busLines[0].down.stops[1].name);
}

// The header rules: segment count, checksum, header word, kind byte, bus-line entry.
TEST(MapFileReader, HeaderRules) {
    struct Case {
        const char* what;
        int segments;
        bool headerWord;
        int checksumDelta;
        // False means the reader must fall back to a data base of 0; true means it must find the
        // offset the writer reported.
        bool dataBaseKept;
        bool busLines;
    };
    const Case cases[] = {
        {"N 11 with bus entry at 84", 11, true, 0, true, true},
        {"N 12 has no bus segment", 12, true, 0, true, false},
        {"N 13 bus entry N-3", 13, true, 0, true, true},
        {"N 20 accepted", 20, true, 0, true, true},
        {"checksum off by one", 11, true, 1, false, false},
        {"28-byte data header", 11, false, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ResetKorbexProcessState();
        TempFolder folder;
        mapgen::MapContent content = SmallMap();
        content.segmentCount = c.segments;
        content.headerWord = c.headerWord;
        mapgen::WriteInfo info;
        std::string bytes = mapgen::BuildMapFile(content, &info);
        if (c.checksumDelta) {
            // The checksum follows the 4-byte segment count and the 8-byte segment entries. With
            // 11 segments that is 4 + 88 = 92.
            std::size_t at = 4 + 8 * c.segments;
            // Each byte goes through unsigned char, because a plain char of 0xFF may be signed and
            // would fill the upper bits with ones. The top byte is widened first so that the shift
            // by 24 cannot reach the sign bit of an int.
            std::uint32_t sum = static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8) |
                                (static_cast<unsigned char>(bytes[at + 2]) << 16) |
                                (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24);
            PutLe32(bytes, at, sum + c.checksumDelta);
        }
        CMapFile file;
        ASSERT_TRUE(file.Open(WriteBytes(folder, bytes)));
        // The result is not asserted, since the cases differ in outcome; the data base and the bus
        // lines left in the reader are checked instead.
        file.LoadHeader();
        EXPECT_EQ(file.m_nDataBase, c.dataBaseKept ? info.dataBase : 0u);
        // Checked apart from the data base, because the two are independent: with 12 segments the
        // data base is kept although no bus lines are loaded.
        EXPECT_EQ(!file.m_vecBusLines.empty(), c.busLines);
        if (c.dataBaseKept) {
            EXPECT_EQ(file.m_nCount[0], content.regions.size());
            // The seven 4-byte table counts take 28 bytes. The optional extra word moves the first
            // table to 32. The position is relative to the data base, not to the start of the
            // file.
            EXPECT_EQ(file.m_nTablePos[0], c.headerWord ? 32u : 28u);
            EXPECT_EQ(file.ReadMapKind(), '1');
        }
    }
    // N = 21 breaks the rule: the data part is taken to start at 0.
    TempFolder folder;
    std::string bytes(64, '\0');
    PutLe32(bytes, 0, 21);
    CMapFile file;
    // CheckHeader is called directly, so the segment-count rule is tested without loading any
    // tables.
    ASSERT_TRUE(file.Open(WriteBytes(folder, bytes)));
    EXPECT_FALSE(file.CheckHeader());
    EXPECT_EQ(file.m_nDataBase, 0u);
}

// '0' selects mode 0, while '1' and '9' select mode 1. '/', the character just below '0', changes
// nothing, which is why it is tried from both starting modes.
TEST(MapFileReader, KindByteSetsNameModes) {
    struct Case {
        int kind;
        int before;
        int after;
    } cases[] = {{'0', 1, 0}, {'1', 0, 1}, {'9', 0, 1}, {'/', 1, 1}, {'/', 0, 0}};
    for (const auto& c : cases) {
        CKorbexEngine engine;
        g_nNameMode = g_nRouteNameMode = c.before;
        engine.ApplyMapKind(c.kind);
        EXPECT_EQ(g_nNameMode, c.after) << static_cast<char>(c.kind);
        EXPECT_EQ(g_nRouteNameMode, c.after);
    }
}

TEST(MapFileReader, DuplicateKeysFollowTheirRules) {
    ResetKorbexProcessState();
    TempFolder folder;
    mapgen::MapContent content = SmallMap();
    // Table C twice with one key: ReadSigns takes the first; table G twice: the last.
    content.signBlocks.push_back(content.signBlocks.front());
    // The second copy has no category 1 signs, so a count of zero would show that the later entry
    // was taken, and a doubled list is ruled out by the exact count.
    content.signBlocks.back().categories[1].clear();
    content.routeCells.push_back(content.routeCells.front());
    // The last copy is cut to one crossing, so a size of 1 can only come from the last entry.
    content.routeCells.back().crossingsA.resize(1);
    g_nNameMode = g_nRouteNameMode = 1;
    CMapFile file;
    ASSERT_TRUE(file.Open(WriteBytes(folder, mapgen::BuildMapFile(content))));
    ASSERT_TRUE(file.LoadHeader());
    std::list<CMapSign> signs;
    std::list<CMapBusLine> lines;
    ASSERT_TRUE(file.ReadSigns(signs, lines, content.signBlocks.front().key, TRUE));
    EXPECT_EQ(std::count_if(signs.begin(), signs.end(), [](const CMapSign& s) { return s.category == 1; }),
              static_cast<long>(content.signBlocks.front().categories[1].size()));
    CRouteCell cell;
    ASSERT_TRUE(file.ReadRouteCell(content.routeCells.front().key, &cell));
    EXPECT_EQ(cell.crossingsA.size(), 1u);
}

// An empty folder is not an error: LoadMap still succeeds and fills the process-wide regions with
// the built-in set.
TEST(MapFileReader, BuiltInRegionsWithoutMapFile) {
    ResetKorbexProcessState();
    TempFolder folder;
    CKorbexEngine engine;
    engine.SetMapFolder(folder.Path());
    ASSERT_TRUE(engine.LoadMap());
    ASSERT_EQ(g_mapRegions.GetCount(), 6u);
    for (int i = 0; i < 6; ++i) {
        // The built-in keys are single control characters, from code 17 for i = 0 to code 22 for i
        // = 5, not readable text.
        const CMapRegion* r = g_mapRegions.Lookup(std::string(1, static_cast<char>(17 + i)));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->box[2], 864);
        // Corner 0 has the smallest x and the largest y, and corner 2 is opposite, so y grows
        // upwards. The engine's origin below is the x of corner 0.
        EXPECT_EQ(r->corners[0].x, 26107192);
        EXPECT_EQ(r->corners[0].y, 20445305);
        EXPECT_EQ(r->corners[2].x, 50311083);
        EXPECT_EQ(r->corners[2].y, 3453256);
    }
    EXPECT_EQ(engine.m_MapFile.m_strMapVersion, "G2.6");
    EXPECT_EQ(engine.m_ptOrigin.x, 26107192);
    EXPECT_STREQ(g_strCtrlVersion, "V9.0G(R)");

    // A second control with a map reads its indexes and names but not the regions.
    mapgen::WriteMapFile(SmallMap(), folder.Path() + "/Map.bin");
    // The engine looks for Map/Map.bin under its folder, and the directory must exist before the
    // file can be moved into it.
    std::filesystem::create_directories(folder.Path() + "/Map");
    std::filesystem::rename(folder.Path() + "/Map.bin", folder.Path() + "/Map/Map.bin");
    // The process state is deliberately not reset here: the six regions of the first engine are
    // still in g_mapRegions when this one loads.
    CKorbexEngine second;
    second.SetMapFolder(folder.Path());
    second.LoadMap();
    EXPECT_EQ(g_mapRegions.GetCount(), 6u);
    EXPECT_FALSE(second.m_listAdminAreas.empty());
    EXPECT_FALSE(second.m_mapBlockBounds.IsEmpty());
}

// Damaged files: every read fails cleanly or reads what is intact, never past the end.
TEST(MapFileReader, DamagedFilesFailCleanly) {
    mapgen::MapContent content = SmallMap();
    mapgen::WriteInfo info;
    const std::string good = mapgen::BuildMapFile(content, &info);
    struct Damage {
        const char* what;
        // Edits a copy of the intact bytes in place. Some of these functions hold references to
        // the data base and the write info, so both must stay alive until the loop below ends.
        std::function<void(std::string&)> apply;
    };
    const std::uint32_t d = info.dataBase;
    const Damage damages[] = {
        {"empty file", [](std::string& s) { s.clear(); }},
        {"truncated header", [](std::string& s) { s.resize(40); }},
        {"truncated data header", [&](std::string& s) { s.resize(d + 10); }},
        {"truncated in tables", [&](std::string& s) { s.resize(d + 32 + 100); }},
        {"truncated in blocks", [&](std::string& s) { s.resize(s.size() / 2); }},
        {"truncated at the end", [&](std::string& s) { s.resize(s.size() - 7); }},
        {"huge region count", [&](std::string& s) { PutLe32(s, d, 0x7FFFFFFF); }},
        {"huge route count", [&](std::string& s) { PutLe32(s, d + 24, 0xFFFFFFFF); }},
        {"data base past the end", [&](std::string& s) {
             // The sum is 180. Its first 96 bytes are the segment count, eleven 8-byte entries and
             // the checksum, so the position holds for a map of 11 segments.
             std::size_t at = 4 + 8 * 11 + 4 + 32 + 16 + 4 + 16 + 4 + 12;
             PutLe32(s, at, 0xFFFFFF00u);
         }},
        {"block offsets past the end", [&](std::string& s) {
             for (int t = 0; t < 7; ++t)
                 for (std::uint32_t e = 0; e < 3; ++e) {
                     // A table entry is 16 bytes long and its block offset sits at byte 8, so
                     // entry 2 is patched 40 bytes after the table's start.
                     std::size_t at = d + info.tablePos[t] + e * 16 + 8;
                     // An entry must start before the next table, so a short table does not spill
                     // over: with two entries, 0 and 16 lie below the next start at 32, and entry
                     // 2 is skipped.
                     if (at + 4 <= s.size() && info.tablePos[t] + e * 16 < info.tablePos[std::min(t + 1, 6)])
                         PutLe32(s, at, 0xFFFFFFF0u);
                 }
         }},
        {"counts inside blocks", [&](std::string& s) {
             // The first 400 bytes of the data part stay intact, so the header counts still hold.
             // 997 is one more than a multiple of 4, so each write falls one byte further within a
             // word and hits varied fields.
             for (std::size_t at = d + 400; at + 4 < s.size(); at += 997) PutLe32(s, at, 0x0FFFFFFF);
         }},
        {"bus segment offsets", [&](std::string& s) {
             PutLe32(s, info.busOffset, 1000000);
         }},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        ResetKorbexProcessState();
        TempFolder folder;
        std::string bytes = good;
        damage.apply(bytes);
        std::filesystem::create_directories(folder.Path() + "/Map");
        folder.Write("Map/Map.bin", bytes);
        CKorbexEngine engine;
        engine.SetMapFolder(folder.Path());
        // Loading must report success for damaged files too; the engine then works with whatever
        // it could read.
        ASSERT_TRUE(engine.LoadMap());
        // Every on-demand read over every key of the intact file.
        CMapFile& file = engine.m_MapFile;
        // The keys come from the intact content, because the damaged file may no longer list them.
        // The results are ignored: the reads just have to return without running past the data.
        for (const auto& b : content.roadBlocks) {
            std::list<CRoad> roads;
            std::list<CAreaPolyline> areas;
            file.ReadRoadBlock(roads, areas, b.key);
        }
        for (const auto& b : content.signBlocks) {
            std::list<CMapSign> signs;
            std::list<CMapBusLine> lines;
            file.ReadSigns(signs, lines, b.key, TRUE);
        }
        for (const auto& r : content.routeCells) {
            CRouteCell cell;
            file.ReadRouteCell(r.key, &cell);
        }
        int road = 0;
        // A block without roads gives the point 0, 0, so the search still runs and nothing is
        // taken from an empty list.
        engine.FindRoadNear(content.roadBlocks.front().roads.empty() ? 0 : content.roadBlocks.front().roads[0].segments[0].vertices[0].p.x,
                            content.roadBlocks.front().roads.empty() ? 0 : content.roadBlocks.front().roads[0].segments[0].vertices[0].p.y, &road);
        // Either the six built-in regions are there or at most as many as the intact file holds,
        // so an inflated count must not create extra regions.
        EXPECT_LE(g_mapRegions.GetCount(), std::max<std::size_t>(6, content.regions.size()));
    }
}

TEST(MapFileReader, ReadingTheSameBlockTwiceGivesEqualRecords) {
    ResetKorbexProcessState();
    TempFolder folder;
    mapgen::MapContent content = SmallMap();
    CMapFile file;
    ASSERT_TRUE(file.Open(WriteBytes(folder, mapgen::BuildMapFile(content))));
    ASSERT_TRUE(file.LoadHeader());
    g_nNameMode = 1;
    CRegionMap a, b;
    file.LoadRegions(a, 0);
    file.LoadRegions(b, 0);
    a.ForEach([&](const std::string& key, const CMapRegion& r) {
        // The lookup may return null, so the comparison below tests the pointer first and a
        // missing key fails the check instead of crashing it.
        const CMapRegion* o = b.Lookup(key);
        EXPECT_TRUE(o && o->name == r.name && o->boundary.size() == r.boundary.size() && o->routeKey == r.routeKey);
        return true;
    });
}

// A data header whose table counts do not fit the file would place every later table
// on bytes that are not its own. Such a map is damaged: nothing of its tables is used,
// the control goes on as without a map file, and the log names the count.
TEST(MapFileReader, DamagedHeaderCountsMakeAMapWithoutFile) {
    const mapgen::MapContent content = SmallMap();
    mapgen::WriteInfo info;
    const std::string good = mapgen::BuildMapFile(content, &info);
    const std::uint32_t d = info.dataBase;
    // Reads a count from the undamaged bytes, at four bytes per table from the data base, so the
    // cases can raise the real value.
    auto countOf = [&](int table) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(good[d + 4 * table + i])) << (8 * i);
        return v;
    };
    // One entry too many: one entry more than the bytes after the last table hold.
    const std::uint64_t tablesEnd = d + info.tablePos[6] + 16ull * countOf(6);
    // The division rounds down to whole entries: with 1000 bytes left, 62 entries fit, and a 63rd
    // would need 1008.
    const std::uint32_t fitsAfterG = static_cast<std::uint32_t>((good.size() - tablesEnd) / 16);
    // The log names the table at which the tables stop fitting: with one entry too
    // many that is the last one, G, whichever count was raised.
    struct Case {
        const char* what;
        int table;
        std::uint32_t count;
        int named;
    };
    std::vector<Case> cases;
    for (int t = 0; t < 7; ++t) {
        static const char* const names[] = {"A one entry too many", "B one entry too many", "C one entry too many",
                                            "D one entry too many", "E one entry too many", "F one entry too many",
                                            "G one entry too many"};
        // Raising an earlier table pushes all later ones back by the same amount, so table G ends
        // 1 to 16 bytes past the file whichever count was changed.
        cases.push_back({names[t], t, countOf(t) + fitsAfterG + 1, 6});
    }
    cases.push_back({"B far too large", 1, 0x7FFFFFF0u, 1});
    cases.push_back({"A negative", 0, 0xFFFFFFFFu, 0});
    // 0x80000000 entries of 16 bytes are 2 to the power 35, which is 0 in 32 bits. A size check
    // done in 32 bits would take this table for an empty one.
    cases.push_back({"D negative", 3, 0x80000000u, 3});
    cases.push_back({"G negative", 6, 0xFFFFFFF0u, 6});

    TempFolder logFolder;
    logFolder.Write("LogConfigFile.ini", "[Log]\r\nFile=korbex.log\r\nLevel=2\r\n");
    // The log is set up before the first load so that the messages of all cases reach it, and its
    // folder is separate from the map folders, which are made anew for each case.
    ASSERT_TRUE(CLog::SetConfigFilePath(logFolder.File("LogConfigFile.ini")));
    // The last count that still fits: the same file reads whole.
    {
        std::string bytes = good;
        // Offset 24 is the count of table G, 4 * 6. This control case shows that the limit is
        // exact: the cases below fail with one entry more.
        PutLe32(bytes, d + 24, countOf(6) + fitsAfterG);
        TempFolder folder;
        CMapFile file;
        ASSERT_TRUE(file.Open(WriteBytes(folder, bytes)));
        EXPECT_TRUE(file.LoadHeader());
        EXPECT_EQ(file.m_nCount[6], countOf(6) + fitsAfterG);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        PutLe32(bytes, d + 4 * c.table, c.count);
        ResetKorbexProcessState();
        TempFolder folder;
        std::filesystem::create_directories(folder.Path() + "/Map");
        folder.Write("Map/Map.bin", bytes);
        CKorbexEngine engine;
        engine.SetMapFolder(folder.Path());
        ASSERT_TRUE(engine.LoadMap());

        // As without a map file: the six built-in regions, the built-in origin, the
        // default version; no index, no bounds, no names, no bus lines.
        EXPECT_FALSE(engine.m_MapFile.IsOpen());
        EXPECT_EQ(g_mapRegions.GetCount(), 6u);
        EXPECT_NE(g_mapRegions.Lookup(std::string(1, '\x11')), nullptr);
        EXPECT_EQ(engine.m_ptOrigin.x, 26107192);
        EXPECT_EQ(engine.m_ptOrigin.y, 20445305);
        EXPECT_EQ(engine.m_MapFile.m_strMapVersion, "G2.6");
        EXPECT_TRUE(engine.m_MapFile.m_mapIndexB.IsEmpty());
        EXPECT_TRUE(engine.m_MapFile.m_mapIndexD.IsEmpty());
        EXPECT_TRUE(engine.m_MapFile.m_mapIndexG.IsEmpty());
        EXPECT_TRUE(engine.m_mapBlockBounds.IsEmpty());
        EXPECT_TRUE(engine.m_listAdminAreas.empty());
        EXPECT_TRUE(engine.m_MapFile.m_vecBusLines.empty());
        // The counts are cleared as well, so code that loops over them finds no entries in the
        // rejected file.
        for (std::uint32_t n : engine.m_MapFile.m_nCount) EXPECT_EQ(n, 0u);

        // No lookup reads misplaced entries.
        const auto& v = content.roadBlocks.front().roads[0].segments[0].vertices[0].p;
        int roadClass = 0;
        // The point is a vertex of a road in the intact map, so an empty name shows that the
        // rejected tables are not searched. The class was set to 0 before the call, so the 3 is
        // written by the search itself.
        EXPECT_EQ(engine.FindRoadNear(v.x, v.y, &roadClass), "");
        EXPECT_EQ(roadClass, 3);
        std::string prov, city, county, key;
        EXPECT_FALSE(engine.GetRegionNames(v.x, v.y, &prov, &city, &county, &key));

        // The log is read back from disk, so pending lines must be written out first.
        CLog::Flush();
        std::string log = logFolder.Read("korbex.log");
        char needle[80];
        // The letter comes from the table number, 3 giving D. The count is the damaged one if that
        // table was changed, as in "table B count 2147483632 does not fit"; otherwise it is the
        // named table's own intact count. Negative values appear unsigned.
        std::snprintf(needle, sizeof needle, "table %c count %u does not fit", 'A' + c.named,
                      c.named == c.table ? c.count : countOf(c.named));
        EXPECT_NE(log.find(needle), std::string::npos) << needle;
    }
}
