/*
 * Checks how offsets are unpacked from 32-bit cells, looked up by position in a fine and a coarse
 * grid, and added to or subtracted from longitude/latitude points. MakeGrid builds a loaded grid
 * with a few known cells, so the expected numbers can be traced back to them. The file test writes
 * the same cells out as bytes and reads them back. Lookup positions are whole units of 1/360000
 * degree.
 */
#include "OffsetGrid.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// A synthetic pair of grids holding the three telling cells, zero elsewhere.
COffsetGrid MakeGrid(std::vector<std::int32_t>* fineOut = nullptr, std::vector<std::int32_t>* coarseOut = nullptr) {
    std::vector<std::int32_t> fine(200 * 200, 0), coarse(500 * 500, 0);
    // Cells lie row by row, latitude row times width plus longitude column: this one is row 106,
    // column 179.
    fine[106 * 200 + 179] = 0x0654FD41;
    coarse[306 * 500 + 345] = 0x08D201FE;
    coarse[102 * 500 + 216] = 0x0141FB94;
    // A low half of 0xFFFF is no latitude offset.
    coarse[0] = 0x0005FFFF;
    // The copies must be taken before SetCells, because the moves there give the vectors away.
    if (fineOut) *fineOut = fine;
    if (coarseOut) *coarseOut = coarse;
    COffsetGrid g;
    g.SetCells(std::move(fine), std::move(coarse));
    return g;
}
}  // namespace

TEST(OffsetGrid, DecodesCells) {
    // The high half is a signed dx. A low half above 0x8000 has 0xFFFF, not 0x10000, subtracted:
    // 0xFD41 is 64833, and 64833 - 65535 = -702. 0x8000 itself stays positive.
    struct {
        std::uint32_t cell;
        int dx, dy;
    } cases[] = {
        {0x0654FD41, 1620, -702}, {0x08D201FE, 2258, 510}, {0x0141FB94, 321, -1131},
        {0x0000FFFF, 0, 0},       {0x00008000, 0, 0x8000}, {0xFFFA8001, -6, 0x8001 - 0xFFFF},
    };
    for (const auto& c : cases) {
        const auto o = COffsetGrid::DecodeCell(std::int32_t(c.cell));
        EXPECT_EQ(o.dx, c.dx) << std::hex << c.cell;
        EXPECT_EQ(o.dy, c.dy) << std::hex << c.cell;
    }
}

TEST(OffsetGrid, WorkedExamples) {
    const COffsetGrid g = MakeGrid();
    double p[2] = {121.5, 31.25};
    // 1620 / 360000 = 0.0045 and -702 / 360000 = -0.00195 degrees. Input and output may be the
    // same array.
    g.ApplyOffset(+1, p, p, 1);
    EXPECT_NEAR(p[0], 121.5045, 1e-9);
    EXPECT_NEAR(p[1], 31.24805, 1e-9);
    double q[2] = {121.5, 31.25};
    g.ApplyOffset(-1, q, q, 1);
    EXPECT_NEAR(q[0], 121.4955, 1e-9);
    EXPECT_NEAR(q[1], 31.25195, 1e-9);

    double b[2] = {116.5, 40.0}, out[2];
    g.ApplyOffset(+1, b, out, 1);
    EXPECT_NEAR(out[0], 116.50627222222, 1e-9);
    EXPECT_NEAR(out[1], 40.00141666666, 1e-9);

    const auto o = g.LookupOffset(std::int32_t(100.0 * 360000), std::int32_t(25.0 * 360000));
    EXPECT_EQ(o.dx, 321);
    EXPECT_EQ(o.dy, -1131);

    // Outside both grids: unchanged but for the truncation to 1/360000 degree.
    double far[2] = {60.0000001, 30.0};
    g.ApplyOffset(+1, far, far, 1);
    EXPECT_DOUBLE_EQ(far[0], 60.0);
    EXPECT_DOUBLE_EQ(far[1], 30.0);
}

TEST(OffsetGrid, GridEdgesFollowTruncatingDivision) {
    const COffsetGrid g = MakeGrid();
    // Up to one cell west or south of the coarse origin still falls into cell 0.
    auto o = g.LookupOffset(26008558 - 46067, 6291532 - 26486);
    EXPECT_EQ(o.dx, 5);
    EXPECT_EQ(o.dy, 0);
    // Division truncates toward zero, so 46067 units west still gives column 0, while 46068, a
    // full cell width, gives -1, which is outside.
    o = g.LookupOffset(26008558 - 46068, 6291532);
    EXPECT_EQ(o.dx, 0);
    // Extreme positions are outside, not undefined.
    o = g.LookupOffset(-2147483647 - 1, 2147483647);
    EXPECT_EQ(o.dx, 0);
    double huge[2] = {1e20, -1e20};
    g.ApplyOffset(+1, huge, huge, 1);
    EXPECT_TRUE(std::isfinite(huge[0]));
}

TEST(OffsetGrid, WithoutGridsNothingMoves) {
    COffsetGrid g;
    EXPECT_FALSE(g.IsLoaded());
    double p[2] = {121.5, 31.25};
    g.ApplyOffset(+1, p, p, 1);
    EXPECT_DOUBLE_EQ(p[0], 121.5);
    EXPECT_FALSE(g.LoadFile("/nonexistent/offsetgrid.bin"));
}

TEST(OffsetGrid, ReadsTheGridFileInItsLayout) {
    std::vector<std::int32_t> fine, coarse;
    MakeGrid(&fine, &coarse);
    std::string bytes;
    // Fine cells come first, then coarse, each as four bytes with the lowest first and no header:
    // (40000 + 250000) * 4 = 1160000 bytes.
    for (const auto* cells : {&fine, &coarse})
        for (std::int32_t c : *cells)
            for (int i = 0; i < 4; ++i) bytes += char((std::uint32_t(c) >> (8 * i)) & 0xFF);
    TempFolder tmp;
    tmp.Write("offsetgrid.bin", bytes);
    tmp.Write("short.bin", bytes.substr(0, bytes.size() - 1));
    COffsetGrid g;
    EXPECT_FALSE(g.LoadFile(tmp.File("short.bin")));
    ASSERT_TRUE(g.LoadFile(tmp.File("offsetgrid.bin")));
    const auto o = g.LookupOffset(43740000, 11250000);
    EXPECT_EQ(o.dx, 1620);
    EXPECT_EQ(o.dy, -702);
}
