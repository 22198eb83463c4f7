/*
 * Checks the arithmetic that holds a map view in place: centring, limits per level, zooming about
 * a focus point and refusing unknown levels. X and Y are the top-left corner in pixels of the
 * current level, and each higher level halves them. The size enters the centre, the clamping and
 * the focus, so OnSize comes before the checks that depend on it.
 */
#include "MapView.h"

#include <gtest/gtest.h>

TEST(MapView, NewViewCentresOnTheDefaultPlaceAfterTheFirstSize) {
    CMapView v;
    EXPECT_EQ(v.X(), 28098973);
    EXPECT_EQ(v.Y(), 13710336);
    v.OnSize(800, 600);
    EXPECT_NEAR(v.getCenterLng(), 121.4692, 1e-4);
    EXPECT_NEAR(v.getCenterLat(), 31.2316, 1e-4);
    // Resizing keeps the centre.
    const LONG cx = v.getCenterX(), cy = v.getCenterY();
    v.OnSize(1000, 401);
    // A new view has no width, so its corner is the centre itself. The first size moves it left by
    // 800 / 2 = 400, the second by (1000 - 800) / 2 = 100.
    EXPECT_EQ(v.X(), 28098973 - 400 - 100);
    EXPECT_NEAR(v.getCenterX(), cx, 1);
    EXPECT_NEAR(v.getCenterY(), cy, 1);
}

TEST(MapView, BoundsPerLevel) {
    // Up to level 11 the bounds are the level 11 range doubled per level: at level 10, 2 * 11520 =
    // 23040 and 2 * 14592 - 1 = 29183. From level 12 on they cover the whole square of 2^25 level
    // 0 pixels: 2^25 >> 12 = 8192.
    struct Case {
        int zoom;
        CMapView::Bounds b;
    } cases[] = {
        {11, {11520, 14591, 5120, 8191}},
        {10, {23040, 29183, 10240, 16383}},
        {0, {11520 << 11, (14592 << 11) - 1, 5120 << 11, (8192 << 11) - 1}},
        {12, {0, 8191, 0, 8191}},
        {15, {0, 1023, 0, 1023}},
    };
    for (const Case& c : cases) {
        const CMapView::Bounds b = CMapView::BoundsOf(c.zoom);
        EXPECT_EQ(b.minX, c.b.minX) << c.zoom;
        EXPECT_EQ(b.maxX, c.b.maxX) << c.zoom;
        EXPECT_EQ(b.minY, c.b.minY) << c.zoom;
        EXPECT_EQ(b.maxY, c.b.maxY) << c.zoom;
    }
}

TEST(MapView, ClampRulesApplyInOrder) {
    CMapView v;
    v.OnSize(400, 300);
    ASSERT_TRUE(v.Init(0, 0, 11));
    EXPECT_EQ(v.X(), 11520);
    EXPECT_EQ(v.Y(), 5120);
    ASSERT_TRUE(v.Init(100000, 100000, 11));
    EXPECT_EQ(v.X(), 14591 - 400);
    EXPECT_EQ(v.Y(), 8191 - 300);
    // A view wider than the bounds sits at maxX - width.
    v.OnSize(2000, 300);
    v.Init(0, 0, 15);
    // The lower limit is applied first and the upper one last, so the upper one wins and the
    // corner goes negative: 1023 - 2000 = -977.
    EXPECT_EQ(v.X(), 1023 - 2000);
    // The western and eastern limits at level 0, in degrees.
    CMapView w;
    w.OnSize(100, 100);
    w.setCenter(60.0, 30.0);
    EXPECT_NEAR(w.getLngbyViewX(0), 73.1249, 1e-3);
    w.setCenter(150.0, 30.0);
    // The view is 100 wide, so centre + 50 is its right edge, which must stop at the eastern
    // limit.
    EXPECT_NEAR(w.getLngbyX(w.getCenterX() + 50), w.getLngbyX(14592 << 11) , 2e-4);
}

TEST(MapView, ZoomStepsKeepTheFocusPoint) {
    CMapView v;
    v.OnSize(800, 600);
    v.Init(28098973 >> 5, 13710336 >> 5, 5);
    const double lng = v.getLngbyViewX(100), lat = v.getLatbyViewY(200);
    v.SetFocus(100, 200);
    ASSERT_TRUE(v.StepZoom(1));
    EXPECT_EQ(v.getZoom(), 4);
    EXPECT_NEAR(v.getLngbyViewX(100), lng, 1e-4);
    EXPECT_NEAR(v.getLatbyViewY(200), lat, 1e-4);
    v.SetFocus(100, 200);
    ASSERT_TRUE(v.StepZoom(0));
    EXPECT_EQ(v.getZoom(), 5);
    EXPECT_NEAR(v.getLngbyViewX(100), lng, 1e-4);

    v.Init(v.X() << 5, v.Y() << 5, 0);
    const LONG x = v.X(), y = v.Y();
    // A refused step at either end of the levels must also leave the position alone.
    EXPECT_FALSE(v.ZoomIn());
    EXPECT_EQ(v.X(), x);
    EXPECT_EQ(v.Y(), y);
    v.setZoom(15);
    const LONG x15 = v.X();
    EXPECT_FALSE(v.ZoomOut());
    EXPECT_EQ(v.X(), x15);
    EXPECT_EQ(v.getZoom(), 15);
}

TEST(MapView, SetCenterAndZoomKeepThePlace) {
    CMapView v;
    v.OnSize(640, 480);
    for (int z : {0, 3, 8, 11}) {
        v.setZoom(z);
        v.setCenter(116.4, 39.9);
        // A level 0 pixel is 360 / 2^25, about 1.07e-5 degrees, and doubles with each level, so
        // the tolerance is about one pixel of level z.
        EXPECT_NEAR(v.getCenterLng(), 116.4, 1.1e-5 * (1 << z)) << z;
        EXPECT_NEAR(v.getCenterLat(), 39.9, 1.1e-5 * (1 << z)) << z;
        EXPECT_EQ(v.getViewXbyLng(116.4), 320);
    }
    v.InitMap(121.5, 31.25, 2);
    EXPECT_EQ(v.getZoom(), 2);
    EXPECT_NEAR(v.getCenterLng(), 121.5, 1e-4);
}

TEST(MapView, LevelsOutsideTheTableAreRefused) {
    CMapView v;
    v.OnSize(100, 100);
    v.Init(28098973, 13710336, 0);
    const LONG x = v.X();
    // Valid levels run from 0 to 15. A refused call must change neither position nor level, which
    // the last two checks confirm.
    EXPECT_FALSE(v.Init(0, 0, 16));
    EXPECT_FALSE(v.setZoom(-1));
    EXPECT_FALSE(v.InitMap(121, 31, 99));
    EXPECT_EQ(v.X(), x);
    EXPECT_EQ(v.getZoom(), 0);
}
