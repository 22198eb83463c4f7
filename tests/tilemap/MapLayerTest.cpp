/*
 * Drives a map layer through Refresh and Draw with a host that records every request, and checks
 * when the layer asks for a new picture and how that picture lands on the view. Refresh hands the
 * host a DC for an image twice as wide and high as the view; Draw then lays the finished image
 * over the map for the current position and level. Most numbers below follow from the 100 by 80
 * view of the fixture.
 */
#include "MapLayer.h"
#include "platform/UiTestSupport.h"

#include "DC.h"
#include "GdiObjects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 160, 0);

// One request as the host saw it. prefill is pixel (5, 5), read before the host paints, so it
// shows what the layer had put there.
struct Fired {
    short id, zoom, width, height;
    LONG x0, y0;
    bool hadDC;
    COLORREF prefill;
};

// A host that records each request and draws a red square into the layer's image.
struct Host {
    std::vector<Fired> fired;
    RECT square{100, 80, 110, 90};
    // The callable keeps a pointer to this host, so the host must outlive it. It accepts a null
    // DC, which a layer with a view object passes.
    CMapLayer::DrawRequest Request() {
        return [this](short id, CDC* dc, LONG x0, LONG y0, short zoom, short w, short h) {
            fired.push_back({id, zoom, w, h, x0, y0, dc != nullptr, dc ? dc->GetPixel(5, 5) : 0});
            if (dc) dc->FillSolidRect(&square, kRed);
        };
    }
};

class MapLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        layer.Resize(100, 80);
    }
    CMapLayer layer;
    Host host;
};

}  // namespace

TEST(MapLayerAlphaTest, PercentGivesTheLowByteOfItsAlpha) {
    // The alpha is percent * 255 / 100 cut to one byte: 50 gives 127, 101 gives 257 and wraps to
    // 1, 200 gives 510 and wraps to 254.
    const struct {
        LONG percent;
        BYTE alpha;
    } cases[] = {{0, 0}, {50, 127}, {100, 255}, {101, 1}, {200, 254}};
    for (const auto& c : cases) EXPECT_EQ(CMapLayer::AlphaOfPercent(c.percent), c.alpha) << c.percent;
}

TEST_F(MapLayerTest, HostDrawsIntoAPrefilledImageOnlyAfterAFifthOfAMoveALevelOrARequest) {
    ASSERT_TRUE(layer.Refresh(3, false, 1000, 500, 2, false, host.Request()));
    ASSERT_EQ(host.fired.size(), 1u);
    // This reference points into host.fired and must not be used after a later Refresh, which may
    // grow the vector and move its entries.
    const Fired& f = host.fired[0];
    EXPECT_EQ(f.id, 3);
    EXPECT_TRUE(f.hadDC);
    // The image starts half a view left of and above the view, in level 0 pixels: (1000 - 50) << 2
    // = 3800 and (500 - 40) << 2 = 1840.
    EXPECT_EQ(f.x0, (1000 - 50) << 2);
    EXPECT_EQ(f.y0, (500 - 40) << 2);
    EXPECT_EQ(f.zoom, 2);
    EXPECT_EQ(f.width, 200);
    EXPECT_EQ(f.height, 160);
    EXPECT_EQ(f.prefill, CMapLayer::kDefaultTransparent);
    EXPECT_EQ(layer.FrontPixel(105, 85), kRed) << "the drawing reaches the front image";
    EXPECT_EQ(layer.FrontPixel(50, 50), CMapLayer::kDefaultTransparent);

    // A fifth of the view is 20 across and 16 down, so moves of 19 and 15 stay quiet. The rows run
    // in order on one layer: the fourth leaves the drawing at 1020, so the last two fire for the
    // force flag and the level alone.
    const struct {
        LONG x, y;
        int level;
        bool force, fires;
        const char* what;
    } steps[] = {
        {1000, 500, 2, false, false, "still"},
        {1019, 500, 2, false, false, "less than a fifth across"},
        {1000, 515, 2, false, false, "less than a fifth down"},
        {1020, 500, 2, false, true, "a fifth across"},
        {1020, 500, 2, true, true, "a queued redraw"},
        {1020, 500, 3, false, true, "another level"},
    };
    for (const auto& s : steps) {
        const std::size_t before = host.fired.size();
        EXPECT_EQ(layer.Refresh(3, s.force, s.x, s.y, s.level, false, host.Request()), s.fires) << s.what;
        EXPECT_EQ(host.fired.size(), before + (s.fires ? 1 : 0)) << s.what;
    }
}

TEST_F(MapLayerTest, ViewObjectLayerReportsItsAnimationWhenStillAndWaitsWhileTheButtonIsDown) {
    layer.SetViewObject(7);
    // True does not mean that the host was called: here the request is still waiting, and further
    // down a running animation alone gives true.
    EXPECT_TRUE(layer.Refresh(0, false, 1000, 500, 2, true, host.Request()));
    EXPECT_TRUE(host.fired.empty()) << "not while the left button is down";
    EXPECT_TRUE(layer.Refresh(0, false, 1000, 500, 2, false, host.Request()));
    ASSERT_EQ(host.fired.size(), 1u);
    EXPECT_FALSE(host.fired[0].hadDC);
    layer.SetAnimation(false);
    EXPECT_FALSE(layer.Refresh(0, false, 1000, 500, 2, false, host.Request()));
    layer.SetAnimation(true);
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(layer.Refresh(0, false, 1000, 500, 2, false, host.Request()));
    EXPECT_EQ(host.fired.size(), 1u);
}

TEST_F(MapLayerTest, DrawingLeavesTheTransparentColourOutShiftsScalesAndBlends) {
    ASSERT_TRUE(layer.Refresh(0, false, 1000, 500, 2, false, host.Request()));
    CDC view;
    view.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateBitmap(100, 80, 1, 32, nullptr);
    CBitmap* old = view.SelectObject(&bitmap);

    // Same place: image (100, 80) is view (50, 40).
    view.FillSolidRect(0, 0, 100, 80, kGreen);
    layer.Draw(view, 1000, 500, 2);
    EXPECT_EQ(view.GetPixel(50, 40), kRed);
    EXPECT_EQ(view.GetPixel(59, 49), kRed);
    // The square's right and bottom edges are exclusive: image (110, 90) is view (60, 50) and
    // already shows the map.
    EXPECT_EQ(view.GetPixel(60, 50), kGreen);
    EXPECT_EQ(view.GetPixel(5, 5), kGreen);

    // Moved 10 pixels right and down: the drawing shifts the other way.
    view.FillSolidRect(0, 0, 100, 80, kGreen);
    layer.Draw(view, 1010, 510, 2);
    EXPECT_EQ(view.GetPixel(40, 30), kRed);
    EXPECT_EQ(view.GetPixel(50, 40), kGreen);

    // One level more detail about the same centre: twice the size.
    view.FillSolidRect(0, 0, 100, 80, kGreen);
    // At level 1 the image starts at 2 * 950 = 1900 and the square at 1900 + 2 * 100 = 2100. With
    // the view at 2050 that is x = 50, and the doubled width ends it before 70.
    layer.Draw(view, 2 * 1000 + 50, 2 * 500 + 40, 1);
    EXPECT_EQ(view.GetPixel(51, 41), kRed);
    EXPECT_EQ(view.GetPixel(69, 59), kRed);
    EXPECT_EQ(view.GetPixel(71, 61), kGreen);

    // Half opaque: the square is blended over the map, the rest stays as it was.
    layer.SetProperty(CMapLayer::kDefaultTransparent, 50);
    view.FillSolidRect(0, 0, 100, 80, kGreen);
    layer.Draw(view, 1000, 500, 2);
    const COLORREF blended = view.GetPixel(55, 45);
    // With alpha 127 red becomes about 255 * 127 / 255 = 127 and green about 160 * 128 / 255 = 80;
    // the tolerance allows for rounding.
    EXPECT_NEAR(GetRValue(blended), 127, 2);
    EXPECT_NEAR(GetGValue(blended), 80, 2);
    EXPECT_EQ(view.GetPixel(5, 5), kGreen);
    view.SelectObject(old);
}
