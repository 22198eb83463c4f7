#include "LocalTileCache.h"
#include "PhotoTiles.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(PhotoTilesTest, ThePhotoIsCutInto27By20TilesAtLevelZeroAndOneAtLevelSix) {
    EXPECT_EQ(CPhotoTiles::Columns(0), 27);
    EXPECT_EQ(CPhotoTiles::Rows(0), 20);
    EXPECT_EQ(CPhotoTiles::Columns(6), 1);
    EXPECT_EQ(CPhotoTiles::Rows(6), 1);

    // Without the photo folder the loader visits the same grid and finds nothing.
    TempFolder program;
    CLocalTileCache cache;
    CPhotoTiles::Start(cache, program.Path());
    cache.WaitLoaded();
    for (int zoom = 0; zoom <= 6; ++zoom)
        EXPECT_EQ(cache.CellsTried(zoom), CPhotoTiles::Columns(zoom) * CPhotoTiles::Rows(zoom)) << zoom;
    EXPECT_EQ(cache.PictureCount(), 0u);
    EXPECT_EQ(cache.GetEffect(), 1) << "the effect pictures at first";
    CPhotoTiles::ToggleEffect(cache);
    EXPECT_EQ(cache.GetEffect(), 0);
    CPhotoTiles::ToggleEffect(cache);
    EXPECT_EQ(cache.GetEffect(), 1);
}
