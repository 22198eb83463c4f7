// Region coverage of the view on a generated city.
#include <gtest/gtest.h>

#include "GbkText.h"
#include "MapFixture.h"

namespace {
std::set<std::string> Loaded(const CKorbexEngine& e) {
    std::set<std::string> keys;
    e.m_mapViewRegions.ForEach([&](const std::string& k, const CMapRegion&) {
        keys.insert(k);
        return true;
    });
    return keys;
}
}  // namespace

TEST(RegionCoverage, RegionAtPicksTheLevelAndSkipsFineRegions) {
    LoadedCity c;
    auto p = c.Crossing(3, 3);  // inside the first level-6 sheet and the fine region
    auto r = c.engine->RegionAt(p.x, p.y, 6, g_mapRegions);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->key, "F1000000");
    EXPECT_FALSE(c.engine->m_bFineChosen);
    c.engine->m_bPreferFine = 1;
    r = c.engine->RegionAt(p.x, p.y, 6, g_mapRegions);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->key, "F1FFFF00");
    EXPECT_TRUE(c.engine->m_bFineChosen);
    c.engine->m_bPreferFine = 0;
    r = c.engine->RegionAt(p.x, p.y, 3, g_mapRegions);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->key[0], 'C');
    // Within 50 units of a sheet edge a point is in no sheet of that level.
    auto edge = c.city.content.regions.front().corners[0];
    EXPECT_FALSE(c.engine->RegionAt(edge.x + 49, edge.y - 1000, 6, g_mapRegions));
    EXPECT_TRUE(c.engine->RegionAt(edge.x + 50, edge.y - 1000, 6, g_mapRegions));
    EXPECT_FALSE(c.engine->RegionAt(p.x, p.y, 0, g_mapRegions));
}

TEST(RegionCoverage, ViewInsideOneRegionLoadsOnlyIt) {
    LoadedCity c;
    auto p = c.Crossing(4, 4);
    c.engine->m_nHalfWidth = 1000;
    c.engine->m_nHalfHeight = 800;
    ASSERT_TRUE(c.engine->CenterViewOn(p.x, p.y));
    EXPECT_EQ(Loaded(*c.engine), (std::set<std::string>{"F1000000"}));
}

TEST(RegionCoverage, WideViewLoadsEveryCoveringRegionOnce) {
    LoadedCity c;
    auto p = c.Crossing(20, 20);  // the centre sheet (2, 2)
    c.engine->m_nHalfWidth = 11000;  // reaches into sheets 1..3 both ways
    c.engine->m_nHalfHeight = 11000;
    ASSERT_TRUE(c.engine->CenterViewOn(p.x, p.y));
    // Keys are "F1" + two base-33 digits per axis + "00".
    std::set<std::string> expected;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) expected.insert(StrFormat("F10%d0%d00", i, j));
    EXPECT_EQ(Loaded(*c.engine), expected);
    EXPECT_EQ(c.engine->m_mapViewRegions.GetCount(), 9u);

    // The road cells follow the loaded set and keep cells already read.
    c.engine->LoadRoadCells();
    EXPECT_EQ(c.engine->m_lstRoadCells.size(), 9u);
    const CRoadCell* kept = c.engine->m_lstRoadCells.front().get();
    c.engine->LoadRoadCells();
    bool stillThere = false;
    for (auto& cell : c.engine->m_lstRoadCells) stillThere |= cell.get() == kept;
    EXPECT_TRUE(stillThere);
}

TEST(RegionCoverage, ViewAtTheCityEdgeLoadsWhatExists) {
    LoadedCity c;
    auto p = c.Crossing(0, 0);
    c.engine->m_nHalfWidth = 12000;
    c.engine->m_nHalfHeight = 3000;
    ASSERT_TRUE(c.engine->CenterViewOn(p.x, p.y));
    EXPECT_EQ(Loaded(*c.engine), (std::set<std::string>{"F1000000", "F1010000"}));
}

TEST(RegionCoverage, ReloadAfterPanAndNamesOfRegions) {
    LoadedCity c;
    auto p = c.Crossing(4, 4);
    c.ViewAt(p.x, p.y);
    EXPECT_FALSE(c.engine->m_strCounty.empty());
    int minX, maxY, maxX, minY;
    std::string link = c.engine->RegionNameAt(p.x, p.y, c.engine->m_mapViewRegions, &minX, &maxY, &maxX, &minY);
    EXPECT_EQ(link, "61000000");
    EXPECT_LT(minX, p.x);
    EXPECT_GT(maxY, p.y);
    int cx, cy;
    EXPECT_TRUE(c.engine->RegionCenterByKey("F1000000", c.engine->m_mapViewRegions, &cx, &cy));
    EXPECT_FALSE(c.engine->RegionCenterByKey("F1010100", c.engine->m_mapViewRegions, &cx, &cy));
    // Pan eight crossings east: the view's centre is now in the next sheet.
    c.engine->m_rcView.left += 8000;
    c.engine->m_rcView.right += 8000;
    EXPECT_TRUE(c.engine->ReloadViewRegions(c.engine->m_mapViewRegions));
    EXPECT_TRUE(Loaded(*c.engine).count("F1010000"));
}
