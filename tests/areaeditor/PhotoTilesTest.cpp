#include "LocalTileCache.h"
#include "PhotoTiles.h"
#include "TempFolder.h"
#include "TilePicture.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

// The loader decodes its pictures on a thread of its own; the UI is started first,
// as Pandrel starts it before the map, so that the thread is never the first to use
// the window layer (it would take the main thread's place there, and the process's
// exit would free what that ended thread left).
TEST(PhotoTilesTest, ThePhotoIsCutInto27By20TilesAtLevelZeroAndOneAtLevelSix) {
    EnsureUi();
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

// The tile stand-in's photo of the demo city: Pandrel finds every tile it writes,
// and the effect tiles mark what the plain ones do not.
TEST(PhotoTilesTest, TheStandInsPhotoIsFoundTileForTileAndItsEffectTilesDiffer) {
    EnsureUi();
    EXPECT_EQ(CTilePicture::kPhotoLeft, CPhotoTiles::kLeft);
    EXPECT_EQ(CTilePicture::kPhotoTop, CPhotoTiles::kTop);
    EXPECT_EQ(CTilePicture::kPhotoWidth, CPhotoTiles::kWidth);
    EXPECT_EQ(CTilePicture::kPhotoHeight, CPhotoTiles::kHeight);
    // The photo's top-left corner, 3 x 2 tiles at the finest level, is enough to
    // show that the names agree.
    TempFolder program;
    const int written = CTilePicture::WritePhoto(program.Path() + "/" + CPhotoTiles::kFolder, CPhotoTiles::kLeft,
                                                 CPhotoTiles::kTop, 700, 400);
    int expected = 0;
    for (int zoom = 0; zoom <= 6; ++zoom) expected += ((700 >> zoom) / 256 + 1) * ((400 >> zoom) / 256 + 1) * (zoom <= 3 ? 2 : 1);
    EXPECT_EQ(written, expected);
    CLocalTileCache cache;
    CPhotoTiles::Start(cache, program.Path());
    cache.WaitLoaded();
    EXPECT_EQ(cache.PictureCount(), std::size_t(expected));

    int differing = 0;
    for (int c = 0; c < CPhotoTiles::Columns(2); c += 2)
        for (int r = 0; r < CPhotoTiles::Rows(2); r += 2)
            differing += CTilePicture::MakePhotoGif(2, c, r, CPhotoTiles::kLeft, CPhotoTiles::kTop, false) !=
                         CTilePicture::MakePhotoGif(2, c, r, CPhotoTiles::kLeft, CPhotoTiles::kTop, true);
    EXPECT_GT(differing, 0);
}
