/*
 * Writes small tile pictures into a temporary folder under the names a local tile cache looks for,
 * loads them and checks which were kept and where they are painted. The pictures must be in place
 * before StartLoad, and WaitLoaded must return before counts are read or anything is drawn.
 * Painting is judged by one pixel of a 600 by 600 memory bitmap.
 */
#include "LocalTileCache.h"
#include "TempFolder.h"
#include "TileMapFixtures.h"
#include "platform/UiTestSupport.h"

#include "DC.h"
#include "GdiObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

class LocalTileCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        std::filesystem::create_directories(tmp.Path() + "/normal");
        std::filesystem::create_directories(tmp.Path() + "/effect");
        dc.CreateCompatibleDC(nullptr);
        bitmap.CreateBitmap(600, 600, 1, 32, nullptr);
        old = dc.SelectObject(&bitmap);
    }
    // The DC's first bitmap goes back before the members are destroyed: bitmap dies before dc, and
    // GDI does not delete a bitmap that is still selected.
    void TearDown() override { dc.SelectObject(old); }
    // A picture whose first pixel is red and the rest black.
    void Put(const std::string& sub, const std::string& name) {
        std::ofstream(tmp.Path() + "/" + sub + "/" + name, std::ios::binary) << TinyTileGif();
    }
    // Draws at the area's corner and answers the top-left pixel.
    COLORREF DrawnCorner(CLocalTileCache& cache, short zoom) {
        // The white fill makes any other colour at the corner the work of the cache.
        dc.FillSolidRect(0, 0, 600, 600, kWhite);
        cache.Draw(&dc, CLocalTileCache::kLeft, CLocalTileCache::kTop, zoom, 600, 600);
        return dc.GetPixel(0, 0);
    }
    TempFolder tmp;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
};

}  // namespace

TEST_F(LocalTileCacheTest, LoaderTriesEveryCellOfTheAreaAndKeepsWhatDecodes) {
    Put("normal", "map6_0_0.gif");
    Put("normal", "map0_128_64.gif");
    Put("effect", "map3_effect_0_0.gif");
    std::ofstream(tmp.Path() + "/normal/map5_0_0.gif") << "not a picture";
    CLocalTileCache cache;
    cache.StartLoad(tmp.Path(), 0, CLocalTileCache::kLeft, CLocalTileCache::kRight, CLocalTileCache::kTop,
                    CLocalTileCache::kBottom, nullptr);
    cache.WaitLoaded();
    // Both ends of the area count. Level 0 has cells 0 to 128 across and 0 to 64 down; at level 6
    // these shrink to 128 >> 6 = 2 and 64 >> 6 = 1, hence 3 * 2.
    EXPECT_EQ(cache.CellsTried(0), 129 * 65);
    EXPECT_EQ(cache.CellsTried(6), 3 * 2);
    EXPECT_EQ(cache.PictureCount(), 3u) << "the undecodable file is skipped";
    EXPECT_EQ(CLocalTileCache::NormalName(3, 1, 2), "map3_1_2.gif");
    EXPECT_EQ(CLocalTileCache::EffectName(3, 1, 2), "map3_effect_1_2.gif");
}

TEST_F(LocalTileCacheTest, DrawsTheCellsOfItsLevelsOnlyWhereTheAreaMeetsTheDC) {
    // Level 7 gets its pictures too, so a white corner there shows a refused level and not a
    // missing file.
    for (int z = 0; z <= 7; ++z) {
        Put("normal", CLocalTileCache::NormalName(z, 0, 0));
        Put("effect", CLocalTileCache::EffectName(z, 0, 0));
    }
    CLocalTileCache plain, effect;
    plain.StartLoad(tmp.Path(), 0, CLocalTileCache::kLeft, CLocalTileCache::kRight, CLocalTileCache::kTop,
                    CLocalTileCache::kBottom, nullptr);
    effect.StartLoad(tmp.Path(), 1, CLocalTileCache::kLeft, CLocalTileCache::kRight, CLocalTileCache::kTop,
                     CLocalTileCache::kBottom, nullptr);
    plain.WaitLoaded();
    effect.WaitLoaded();
    EXPECT_NE(DrawnCorner(plain, 6), kWhite);
    EXPECT_EQ(DrawnCorner(plain, 7), kWhite) << "nothing above level 6";
    // The effect flag chooses the effect pictures up to level 3.
    std::filesystem::remove(tmp.Path() + "/effect/map3_effect_0_0.gif");
    CLocalTileCache noEffect3;
    noEffect3.StartLoad(tmp.Path(), 1, CLocalTileCache::kLeft, CLocalTileCache::kRight, CLocalTileCache::kTop,
                        CLocalTileCache::kBottom, nullptr);
    noEffect3.WaitLoaded();
    EXPECT_EQ(DrawnCorner(noEffect3, 3), kWhite) << "level 3 wants the effect picture";
    EXPECT_NE(DrawnCorner(noEffect3, 4), kWhite) << "level 4 the normal one";
    EXPECT_NE(DrawnCorner(effect, 3), kWhite);
    // An area wholly right of the DC draws nothing.
    dc.FillSolidRect(0, 0, 600, 600, kWhite);
    // A level 6 pixel covers 64 level 0 pixels, so this origin puts the area's left edge at x =
    // 700, beyond the 600 pixels of the DC.
    plain.Draw(&dc, CLocalTileCache::kLeft - (700 << 6), CLocalTileCache::kTop, 6, 600, 600);
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
}
