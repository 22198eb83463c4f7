// Coordinates, distances, levels, zooming and the transform.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "KorbexEngine.h"
#include "MapCoords.h"

TEST(Coordinates, DdmmAndMapUnits) {
    // The input is degrees * 100 + minutes, and a degree has 360000 units, a minute 6000. So
    // 11630.5 is 116 * 360000 + 30.5 * 6000 = 41943000.
    EXPECT_EQ(DdmmToMapUnits(11630.5), 41943000);
    EXPECT_DOUBLE_EQ(MapUnitsToDdmm(41943000), 11630.5);
    EXPECT_EQ(DdmmToMapUnits(2300.0), 23 * 360000);
    EXPECT_NEAR(MapUnitsToDegrees(360000), 1.0, 1e-12);
    // Unsigned reading of the unit value.
    EXPECT_GT(MapUnitsToDdmm(-1), 1e6);
}

TEST(Coordinates, ScrambleZYIsExactlyUndone) {
    // A fixed seed makes a failing pair come back on every run.
    std::mt19937 rng(7);
    // The extremes of int are included because the scrambling must be undone bit for bit even
    // where the arithmetic wraps round.
    const int fixed[][2] = {{0, 0}, {-1, -1}, {INT32_MAX, INT32_MIN}, {41943000, 8280000}};
    for (auto& p : fixed) {
        int zx, zy, x, y;
        ScrambleZY(p[0], p[1], &zx, &zy, true);
        ScrambleZY(zx, zy, &x, &y, false);
        EXPECT_EQ(x, p[0]);
        EXPECT_EQ(y, p[1]);
    }
    for (int i = 0; i < 10000; ++i) {
        int a = static_cast<int>(rng()), b = static_cast<int>(rng()), zx, zy, x, y;
        ScrambleZY(a, b, &zx, &zy, true);
        ScrambleZY(zx, zy, &x, &y, false);
        // ASSERT stops at the first bad pair instead of reporting up to 10000 of them.
        ASSERT_EQ(x, a);
        ASSERT_EQ(y, b);
    }
}

TEST(Coordinates, DistanceAndBearing) {
    double bearing = -1;
    // A longitude of 0 counts as no position: the result is a fixed 60000 km, larger than any real
    // distance, and the bearing is left alone. DistanceMeters gives the same in metres.
    EXPECT_EQ(GeoDistanceKm(0, 23, 113, 23, &bearing), 60000.0);
    EXPECT_EQ(bearing, -1);  // unchanged
    EXPECT_EQ(DistanceMeters(0, 1, 2, 3), 60000000.0);
    double km = GeoDistanceKm(113, 23, 113.01, 23, &bearing);
    // Equal latitudes give bearing 0 even though the second point lies due east.
    EXPECT_EQ(bearing, 0.0);  // same latitude
    EXPECT_NEAR(km, 1.025, 0.01);
    // North-east with |dx| = |dy|: 45; due south: 180; nearly due west: about 270.
    double lat = 23, k = 0.01745329277777778;
    // ec is an earth radius interpolated for the latitude, ed the radius of the parallel there.
    // Scaling the latitude step by ed / ec makes the northward distance equal to the eastward one,
    // hence 45 degrees.
    double ec = 6356725 + (6378137 - 6356725) * (90 - lat) / 90, ed = ec * std::cos(lat * k);
    GeoDistanceKm(113, lat, 113 + 0.01, lat + 0.01 * ed / ec, &bearing);
    EXPECT_NEAR(bearing, 45.0, 1e-6);
    GeoDistanceKm(113, 23, 113, 22.9, &bearing);
    EXPECT_DOUBLE_EQ(bearing, 180.0);
    // The tiny difference in latitude avoids the equal-latitude case above, which would give 0.
    GeoDistanceKm(113, 23, 112.9, 23.000001, &bearing);
    EXPECT_NEAR(bearing, 270.0, 0.01);
}

TEST(Coordinates, SolveAffineMapsThePointsAndRefusesCollinearOnes) {
    DPoint P[3] = {{0, 0}, {0, 480}, {640, 480}};
    DPoint Q[3] = {{1000, 9000}, {1000, 3000}, {9000, 3000}};
    Affine t{};
    // The transform leads from the second set of points to the first, here from map to screen with
    // y turned over. The midpoint (5000, 6000) gives 4000 / 8000 * 640 = 320 and 3000 / 6000 * 480
    // = 240.
    ASSERT_TRUE(SolveAffine(P, Q, t));
    int x, y;
    ApplyAffine(t, 9000, 3000, &x, &y);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
    ApplyAffine(t, 5000, 6000, &x, &y);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 240);
    DPoint flat[3] = {{0, 0}, {0, 0}, {640, 0}};
    Affine kept = t;
    EXPECT_FALSE(SolveAffine(Q, flat, t));
    // On failure the output must stay as it was, so the caller can go on with the last good
    // transform.
    EXPECT_EQ(t, kept);
}

TEST(Coordinates, Rectangles) {
    ViewRect r = NormalizeRect(10, 50, 0, 20);
    EXPECT_EQ(r, (ViewRect{0, 20, 10, 50}));
    EXPECT_TRUE(IsEmptyRect(IntersectViewRects({0, 0, 10, 10}, {11, 0, 20, 10})));
    // Rectangles that share just a corner still intersect, because the edges belong to them.
    EXPECT_FALSE(IsEmptyRect(IntersectViewRects({0, 0, 10, 10}, {10, 10, 20, 20})));
    EXPECT_EQ(LargerRect({0, 0, 10, 10}, {0, 0, 5, 20}), (ViewRect{0, 0, 5, 20}));
    EXPECT_TRUE(PtInClient(0, 0, {0, 0, 640, 480}));
    EXPECT_FALSE(PtInClient(641, 0, {0, 0, 640, 480}));
}

TEST(View, LevelChoiceTable) {
    struct Case {
        int halfW, halfH;
        int before, after;
    } cases[] = {
        {22200, 16050, 3, 3},     {22201, 16051, 3, 6},       {44501, 31001, 6, 5},   {82001, 58001, 6, 4},
        {161501, 113001, 6, 3},   {665001, 470001, 6, 2},     {6400001, 4900001, 6, 1},
        {6400001, 100, 4, 4},  // both conditions must hold
    };
    for (const auto& c : cases) {
        ResetKorbexProcessState();
        CKorbexEngine e;
        e.m_nLevel = static_cast<BYTE>(c.before);
        // The return value tells whether the level changed, not whether the call succeeded.
        EXPECT_EQ(e.ChooseLevel(c.halfW, c.halfH), c.before != c.after);
        EXPECT_EQ(e.m_nLevel, c.after) << c.halfW;
    }
    // No level is set here: a new engine starts at 6, and the lock must keep it there.
    CKorbexEngine e;
    g_bLevelLock = true;
    EXPECT_FALSE(e.ChooseLevel(6400001, 4900001));
    EXPECT_EQ(e.m_nLevel, 6);
    g_bLevelLock = false;
}

TEST(View, ZoomLimits) {
    ResetKorbexProcessState();
    CKorbexEngine e;
    e.m_nHalfWidth = 19;
    e.m_nHalfHeight = 15;
    EXPECT_FALSE(e.ZoomViewIn());
    EXPECT_EQ(e.m_nHalfWidth, 19);
    e.m_nHalfWidth = e.m_nHalfHeight = 20;
    // Zooming in halves the extent, and 20 is the smallest value accepted; 19 was refused above
    // without a change.
    EXPECT_TRUE(e.ZoomViewIn());
    EXPECT_EQ(e.m_nHalfWidth, 10);
    e.m_nHalfWidth = 12800000;
    e.m_nHalfHeight = 9800000;
    EXPECT_TRUE(e.ZoomViewOut());
    EXPECT_EQ(e.m_nHalfWidth, 25600000);
    e.m_nHalfWidth = 12800001;
    EXPECT_FALSE(e.ZoomViewOut());
    EXPECT_EQ(e.m_nHalfWidth, 12800001);
    // With the level lock on the extent changes and the level does not.
    g_bLevelLock = true;
    e.m_nLevel = 6;
    // Doubled to 6000000, the extent passes the 665001 by 470001 row of the level table, so
    // without the lock the level would not stay 6.
    e.m_nHalfWidth = 3000000;
    e.m_nHalfHeight = 3000000;
    EXPECT_TRUE(e.ZoomViewOut());
    EXPECT_EQ(e.m_nLevel, 6);
    g_bLevelLock = false;
}

TEST(View, TransformRoundTripAndPan) {
    ResetKorbexProcessState();
    CKorbexEngine e;
    // Top is greater than bottom because map y grows northward. The view is 8000 by 6000 units, so
    // 800 by 600 pixels make 10 units to a pixel.
    e.m_rcView = {40000000, 8300000, 40008000, 8294000};
    e.SetDrawArea(800, 600);
    short sx, sy;
    e.MapToScreen(40004000, 8297000, &sx, &sy);
    EXPECT_EQ(sx, 400);
    EXPECT_EQ(sy, 300);
    int x, y;
    e.ScreenToMap(800, 600, &x, &y);
    EXPECT_EQ(x, 40008000);
    EXPECT_EQ(y, 8294000);
    // An empty drawing area keeps the transform instead of dividing by zero.
    e.m_rcDrawn = {0, 0, 0, 0};
    EXPECT_FALSE(e.SetupTransform());
    e.MapToScreen(40004000, 8297000, &sx, &sy);
    EXPECT_EQ(sx, 400);
    e.m_rcDrawn = {0, 0, 800, 600};
    e.PanView(100, 100, 110, 90);  // the map follows the pointer
    // The pointer goes 10 pixels right and 10 up. At 10 units to a pixel the view moves 100 units
    // west and 100 south.
    EXPECT_EQ(e.m_rcView.left, 40000000 - 100);
    EXPECT_EQ(e.m_rcView.top, 8300000 - 100);
    EXPECT_TRUE(e.m_bRebuild);
    // The edges belong to the view; one unit further left is outside.
    EXPECT_TRUE(e.PtInView(e.m_rcView.left, e.m_rcView.bottom));
    EXPECT_FALSE(e.PtInView(e.m_rcView.left - 1, e.m_rcView.bottom));
}
