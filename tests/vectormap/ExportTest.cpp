// Sign export: degree files, sorted files with their minute-cell index, merged index.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "MapFixture.h"

namespace {
// Reads four bytes, lowest first. Each goes through unsigned char because a signed char of 0x80 or
// more would spread ones into the higher bits, and the top byte is widened before its shift so
// that it cannot reach an int's sign bit. Nothing checks the range, so assert the file's size
// before calling.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8) |
           (static_cast<unsigned char>(s[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24);
}
// Only x (bytes 0 to 3) and y (bytes 4 to 7) are filled, lowest byte first; the other 130 bytes
// stay zero.
std::string Record(std::uint32_t x, std::uint32_t y) {
    std::string r(138, '\0');
    for (int i = 0; i < 4; ++i) {
        r[i] = static_cast<char>(x >> (8 * i));
        r[4 + i] = static_cast<char>(y >> (8 * i));
    }
    return r;
}
// The count takes four bytes but only the lowest is set, so this helper holds for at most 255
// records.
std::string DegreeFile(std::vector<std::string> records) {
    std::string s(4, '\0');
    s[0] = static_cast<char>(records.size());
    for (auto& r : records) s += r;
    return s;
}
}  // namespace

// Degrees are padded to three digits, longitude before latitude. Commands 4 and 11 must succeed
// without writing a file, and the later one stays as the label mode.
TEST(SignExport, FileNamesAndCommands) {
    EXPECT_EQ(CKorbexEngine::DegreeFileName("w/", 113, 23), "w/g113_023.phe");
    EXPECT_EQ(CKorbexEngine::DegreeFileName("w/", 5, 0), "w/g005_000.phe");
    CKorbexEngine e;
    TempFolder folder;
    e.m_strExportFolder = folder.Path() + "/";
    EXPECT_TRUE(e.GetRailwayRPH(4));
    EXPECT_TRUE(e.GetRailwayRPH(11));
    EXPECT_EQ(e.m_nSignLabelMode, 11);
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(SignExport, MinuteCellIndexOfASortedFile) {
    TempFolder folder;
    CKorbexEngine e;
    e.m_strExportFolder = folder.Path() + "/";
    // A degree is 360000 units, so a minute cell is 6000 units wide and both bases lie exactly on
    // a cell corner.
    const std::uint32_t bx = 113 * 360000, by = 22 * 360000;
    // Two records in one minute cell, given out of order.
    folder.Write("g113_022.phe", DegreeFile({Record(bx + 10, by + 5), Record(bx + 3, by + 7)}));
    // Two records with the same cell x and different cell y.
    folder.Write("g114_022.phe", DegreeFile({Record(bx + 360000 + 1, by + 6001), Record(bx + 360000 + 2, by + 1)}));
    e.SortDegreeFiles();
    std::string sorted = folder.Read("g113_022.phe.daa");
    ASSERT_EQ(sorted.size(), 4u + 2 * 138);
    EXPECT_EQ(Le32(sorted, 0), 2u);
    // Records are ordered by x: bx + 3 comes before bx + 10 although its y is larger.
    EXPECT_EQ(Le32(sorted, 4), bx + 3);
    std::string index = folder.Read("g113_022.phe.fen");
    ASSERT_EQ(index.size(), 4u + 16);
    EXPECT_EQ(Le32(index, 0), 1u);
    EXPECT_EQ(Le32(index, 4), bx);
    EXPECT_EQ(Le32(index, 8), by);
    EXPECT_EQ(Le32(index, 12), 0u);
    // An index entry is cell x, cell y, begin and end. The offsets count from the first record,
    // past the leading count, and the end is exclusive: two records give 0 to 276.
    EXPECT_EQ(Le32(index, 16), 276u);
    index = folder.Read("g114_022.phe.fen");
    ASSERT_EQ(index.size(), 4u + 2 * 16);
    EXPECT_EQ(Le32(index, 0), 2u);
    // y = by + 6001 rounds down to the cell at by + 6000. This cell comes before the one at by
    // because its record has the smaller x, so entries follow the order of the records and not the
    // cell's y.
    EXPECT_EQ(Le32(index, 8), by + 6000);
    EXPECT_EQ(Le32(index, 16), 138u);
    EXPECT_EQ(Le32(index, 24), by);
    EXPECT_EQ(Le32(index, 28), 138u);
    EXPECT_EQ(Le32(index, 32), 276u);

    e.MergeDegreeFiles();
    std::string spu = folder.Read("telephone.spu");
    // The merged file is a count, 16 bytes per degree file, 16 bytes per cell, then the records.
    // Here base = 4 + 5 * 16 = 84 and the size is 84 + 552 = 636.
    const std::uint32_t n = 2, cells = 3, base = 4 + (n + cells) * 16;
    ASSERT_EQ(spu.size(), base + 4 * 138);
    EXPECT_EQ(Le32(spu, 0), n);
    EXPECT_EQ(Le32(spu, 4), 113u * 360000);
    // A degree entry gives the byte range of its cells, now counted from the start of the file: 36
    // to 52 for the first, 52 to 84 for the second.
    EXPECT_EQ(Le32(spu, 12), 4 + n * 16);
    EXPECT_EQ(Le32(spu, 16), 4 + n * 16 + 16);
    EXPECT_EQ(Le32(spu, 20), 114u * 360000);
    EXPECT_EQ(Le32(spu, 28), 4 + n * 16 + 16);
    EXPECT_EQ(Le32(spu, 32), 4 + n * 16 + 48);
    // Cell entries point at records in the merged file.
    std::size_t cellAt = 4 + n * 16;
    EXPECT_EQ(Le32(spu, cellAt + 8), base);
    EXPECT_EQ(Le32(spu, cellAt + 12), base + 276);
    EXPECT_EQ(Le32(spu, cellAt + 16 + 8), base + 276);
    // The third cell ended at 276 within its own file; the 276 bytes of the first file's records
    // and the base are added, which gives 636.
    EXPECT_EQ(Le32(spu, cellAt + 32 + 12), base + 276 + 276);
    EXPECT_EQ(Le32(spu, base), bx + 3);
    EXPECT_EQ(Le32(spu, base + 276 + 4), by + 6001);
}

TEST(SignExport, MergeListsTheDegreeFilesInOrderAndNothingThatOnlyLooksLikeOne) {
    TempFolder folder;
    CKorbexEngine e;
    e.m_strExportFolder = folder.Path() + "/";
    // Only the first three names fit. The others fail by a degree of 360, a missing digit, a hex
    // digit, the wrong first letter, a further suffix or the wrong separator.
    for (const char* name : {"g114_000.phe", "g113_359.phe", "g113_002.phe", "g360_000.phe", "g113_360.phe",
                             "g113_02.phe", "g113_0x2.phe", "h113_002.phe", "g113_002.phe.bak", "g113-002.phe"})
        folder.Write(name, DegreeFile({}));
    e.SortDegreeFiles();
    e.MergeDegreeFiles();
    const std::string spu = folder.Read("telephone.spu");
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expect = {{113, 2}, {113, 359}, {114, 0}};
    // Files without records still get a degree entry but no cells, so the size is 4 + 3 * 16 = 52.
    ASSERT_EQ(spu.size(), 4 + 16 * expect.size());
    EXPECT_EQ(Le32(spu, 0), expect.size());
    for (std::size_t i = 0; i < expect.size(); ++i) {
        EXPECT_EQ(Le32(spu, 4 + 16 * i), expect[i].first * 360000) << i;
        EXPECT_EQ(Le32(spu, 8 + 16 * i), expect[i].second * 360000) << i;
    }
}

TEST(SignExport, ExportsTheSignsOfEveryCounty) {
    LoadedCity c;
    c.engine->m_strExportFolder = c.folder.Path() + "/wap/";
    // The folder must exist beforehand; without it nothing is written.
    EXPECT_TRUE(c.engine->GetRailwayRPH(2));
    EXPECT_FALSE(std::filesystem::exists(c.folder.Path() + "/wap"));
    std::filesystem::create_directories(c.folder.Path() + "/wap");
    EXPECT_TRUE(c.engine->GetRailwayRPH(2));
    std::size_t expected = 0;
    // Categories 6, 14, 15 and 17 are left out of the export, so the expected count must skip them
    // too.
    for (const auto& b : c.city.content.signBlocks)
        for (int cat = 1; cat <= 17; ++cat)
            if (cat != 6 && cat != 14 && cat != 15 && cat != 17) expected += b.categories[cat].size();
    std::string phe = c.folder.Read("wap/g113_023.phe");
    ASSERT_EQ(phe.size(), 4 + expected * 138);
    EXPECT_EQ(Le32(phe, 0), expected);
    std::size_t withRoad = 0;
    for (std::size_t i = 0; i < expected; ++i) {
        std::string rec = phe.substr(4 + i * 138, 138);
        // Three characters fill six bytes, so these literals must be compiled at two bytes per
        // character, as in GBK; in UTF-8 they would be nine bytes long and never match.
        EXPECT_EQ(rec.substr(8, 6), "广东省");
        EXPECT_EQ(rec.substr(20, 6), "广州市");
        EXPECT_NE(rec[32], 0);
        EXPECT_EQ(rec.substr(84, 24), std::string(24, '\0'));
        EXPECT_NE(rec[108], 0);
        withRoad += rec[44] != 0;
    }
    EXPECT_GT(withRoad, expected / 2);
    // Order matters: command 2 has written the degree file, and after 3 and 5 the merged file
    // holds the same number of records.
    EXPECT_TRUE(c.engine->GetRailwayRPH(3));
    EXPECT_TRUE(c.engine->GetRailwayRPH(5));
    std::string spu = c.folder.Read("wap/telephone.spu");
    ASSERT_GT(spu.size(), 4u);
    EXPECT_EQ(Le32(spu, 0), 1u);
    std::uint32_t cellsStart = Le32(spu, 12), cellsEnd = Le32(spu, 16);
    std::uint32_t recordsAt = cellsEnd;
    EXPECT_EQ(spu.size(), recordsAt + expected * 138);
    EXPECT_EQ(Le32(spu, cellsStart + 8), recordsAt);
    // The end offset is the last field of a cell entry, so the final cell's end sits in the four
    // bytes just before the records.
    EXPECT_EQ(Le32(spu, cellsEnd - 4), recordsAt + expected * 138);
}
