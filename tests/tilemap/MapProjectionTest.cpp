#include "MapProjection.h"
#include "TileMapFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

TEST(MapProjection, TableHasTheStatedRows) {
    const auto& t = CMapProjection().Table();
    ASSERT_EQ(t.size(), 2512u);
    EXPECT_EQ(t[0].y, 16776960);
    EXPECT_EQ(t[0].lat, 0.0);
    EXPECT_EQ(t[1].y, 16776960 - 41472);
    EXPECT_EQ(t[2510].y, 12288);
    EXPECT_DOUBLE_EQ(t[2510].lat, 85.039505);
    EXPECT_EQ(t[2511].y, 0);
    EXPECT_EQ(t[2511].lat, 90.0);
    int stepAt45 = 0;
    for (std::size_t i = 1; i < t.size(); ++i) {
        ASSERT_LT(t[i].y, t[i - 1].y) << i;
        ASSERT_EQ(t[i].y % 256, 0) << i;
        ASSERT_GT(t[i].lat, t[i - 1].lat) << i;
        if (t[i].lat > 45 && !stepAt45) stepAt45 = t[i - 1].y - t[i].y;
    }
    // Dense through the served latitudes: about 4096 zoom-0 pixels a row.
    EXPECT_GE(stepAt45, 3584);
    EXPECT_LE(stepAt45, 4608);
}

TEST(MapProjection, WorkedExamples) {
    CMapProjection p;
    EXPECT_EQ(p.getXbyLng(121.356364), 28088455);
    EXPECT_EQ(p.getXbyLng(121.5), 28101842);
    EXPECT_EQ(p.getYbyLat(0.0), 16777221);
    EXPECT_EQ(p.getLatbyY(16777221), 0.0);
    EXPECT_NEAR(p.getLngbyX(28088455), 121.356364, 1e-12);
    // An exact table row gives the same Y by the hit as by interpolation.
    const auto& row = p.Table()[1200];
    EXPECT_EQ(p.getYbyLat(row.lat), row.y + 261);
    EXPECT_EQ(p.getLatbyY(row.y + 261), row.lat);
}

TEST(MapProjection, ConversionsRoundTripWithinAPixel) {
    CMapProjection p;
    for (double lat = 1; lat < 80; lat += 3.7) {
        const LONG y = p.getYbyLat(lat);
        EXPECT_NEAR(p.getYbyLat(p.getLatbyY(y)), y, 1) << lat;
    }
    for (double lng = 73; lng < 141; lng += 5.3) EXPECT_NEAR(p.getLngbyX(p.getXbyLng(lng)), lng, 2e-5);
}

TEST(MapProjection, ArgumentsOutsideTheTableExtrapolate) {
    CMapProjection p;
    EXPECT_GT(p.getYbyLat(-5.0), 16777221);
    EXPECT_LT(p.getYbyLat(95.0), 261);
    EXPECT_LT(p.getLatbyY(17000000), 0.0);
    EXPECT_GT(p.getLatbyY(-100), 90.0);
    // Nothing a file or a caller passes is undefined.
    EXPECT_EQ(p.getXbyLng(1e300), 2147483647);
    EXPECT_EQ(p.getXbyLng(std::nan("")), 0);
    // The northmost Y a caller can pass lies further north than any nearer one, and
    // is a number.
    const double farNorth = p.getLatbyY(-2147483647 - 1);
    EXPECT_TRUE(std::isfinite(farNorth));
    EXPECT_GT(farNorth, p.getLatbyY(-100));
}

TEST(MapProjection, DistanceTakesTheShorterWayRound) {
    EXPECT_EQ(CMapProjection::getDistance(179, 0, -179, 0), 222639);
    EXPECT_EQ(CMapProjection::getDistance(1, 0, 3, 0), 222639);
    EXPECT_EQ(CMapProjection::getDistance(121.47, 31.2316, 121.47, 31.2316), 0);
}

// PROJ's Web Mercator northings, scaled to zoom-0 pixels and moved by the table's
// 261 pixels, must agree with the table lookup within its interpolation error.
TEST(MapProjection, AgreesWithProj) {
    std::ifstream points(FixturePath("points.txt")), mercator(FixturePath("mercator.txt"));
    ASSERT_TRUE(points && mercator) << "fixtures missing";
    CMapProjection p;
    const double pixelsPerMetre = 33554432.0 / (2 * 3.14159265358979323846 * 6378137.0);
    int checked = 0;
    double lat, lng, east, north, height;
    while (points >> lat >> lng && mercator >> east >> north >> height) {
        const double y = 16776960 + 261 - north * pixelsPerMetre;
        const double tolerance = lat < 80 ? 4 : 16;
        EXPECT_NEAR(p.getYbyLat(lat), y, tolerance) << lat;
        EXPECT_NEAR(p.getLatbyY(LONG(std::lround(y))), lat, 2e-4) << lat;
        const double x = (east * pixelsPerMetre) + 16777216;
        // The linear constants differ from PROJ's in the sixth digit and the origin
        // by a few pixels: about 8 pixels at the western edge of the served area.
        EXPECT_NEAR(p.getXbyLng(lng), x, 12) << lng;
        ++checked;
    }
    EXPECT_EQ(checked, 84);
}
