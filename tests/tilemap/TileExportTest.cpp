/*
 * Exports map rectangles to BMP files in a temporary cache folder and checks the result byte by
 * byte. The first test plants one cached tile, saves a rectangle reaching beyond it, then compares
 * header fields and pixels with that tile drawn directly. The second passes rectangles that must
 * yield an empty name and no file.
 */
#include "TileExport.h"
#include "TempFolder.h"
#include "TileMapFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {
std::uint32_t U32(const std::string& s, std::size_t at) {
    const unsigned char* p = Bytes(s) + at;
    // The top byte is widened before its shift, since a value of 128 or more shifted by 24 would
    // overflow a signed int.
    return std::uint32_t(p[0] | p[1] << 8 | p[2] << 16) | std::uint32_t(p[3]) << 24;
}
}  // namespace

TEST(TileExport, WritesCachedTilesBottomUp) {
    TempFolder tmp;
    CTileManager::SetCacheFolder(tmp.Path() + "/");
    ASSERT_TRUE(CTileManager::PrepareCacheFolder());
    // One cached tile at level 2, x 256, y 0.
    const std::string gif = ReadFixture("tile.gif");
    std::filesystem::create_directories(tmp.Path() + "/2/256");
    // The six-byte marker replaces the GIF signature, hence substr(6); the 40-byte tail is left
    // zero.
    tmp.Write("2/256/0.tmp", "MAP09c" + gif.substr(6) + std::string(40, '\0'));
    CTileManager tiles({"h"});

    // A rectangle across the edge of the cached tile, 10 rows high: strips 4, 4, 2.
    const std::string name = CTileExport::SaveBMP(tiles, 250, 3, 270, 13, 2);
    ASSERT_EQ(name, tmp.Path() + "/1000_12_2.bmp");
    const std::string bmp = tmp.Read("1000_12_2.bmp");
    const std::uint32_t w = 20, h = 10;
    // 54 header bytes plus 4 * 20 * 10 gives 854; four-byte pixels need no row padding.
    ASSERT_EQ(bmp.size(), 54 + 4 * w * h);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(U32(bmp, 2), 54 + 4 * w * h);
    EXPECT_EQ(U32(bmp, 10), 54u);
    EXPECT_EQ(U32(bmp, 14), 40u);
    EXPECT_EQ(U32(bmp, 18), w);
    EXPECT_EQ(U32(bmp, 22), h);
    EXPECT_EQ(bmp[28], 32);
    EXPECT_EQ(bmp.substr(30, 24), std::string(24, '\0'));

    CPixelBuffer tile(256, 256);
    tiles.FindTile(2, 256, 0)->Draw(tile, 0, 0, 256, 256, 1);
    for (std::uint32_t row = 0; row < h; ++row) {
        // File rows are bottom-up: file row 0 is map row y1 + h - 1.
        const std::uint32_t mapY = 3 + h - 1 - row;
        for (std::uint32_t col = 0; col < w; ++col) {
            const std::uint32_t px = U32(bmp, 54 + 4 * (row * w + col));
            const std::uint32_t mapX = 250 + col;
            // Columns 0 to 5 lie left of the tile; column 6 is its x 0.
            if (mapX < 256)
                EXPECT_EQ(px, 0u) << "nothing cached there: black, not an earlier strip";
            else
                EXPECT_EQ(px, tile.Pixel(int(mapX - 256), int(mapY))) << row << "," << col;
        }
    }
    int entries = 0;
    // Not recursive, so the planted tile is not counted.
    for (auto& e : std::filesystem::directory_iterator(tmp.Path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 1);
}

TEST(TileExport, RefusesEmptyAndOversizedRectangles) {
    TempFolder tmp;
    CTileManager::SetCacheFolder(tmp.Path() + "/");
    CTileManager tiles({"h"});
    EXPECT_EQ(CTileExport::SaveBMP(tiles, 0, 0, 10, 10, 16), "");
    EXPECT_EQ(CTileExport::SaveBMP(tiles, 10, 0, 10, 10, 1), "");
    EXPECT_EQ(CTileExport::SaveBMP(tiles, 0, 5, 10, 4, 1), "");
    // At four bytes a pixel this needs 6.4 billion bytes, beyond a 32-bit size field.
    EXPECT_EQ(CTileExport::SaveBMP(tiles, 0, 0, 40000, 40000, 1), "");
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp.Path())) entries += e.is_regular_file();
    EXPECT_EQ(entries, 0);
}
