// Naming a place: nearest sign with direction text, nearest road, region names,
// ".duk" files and the keyword search of signs.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

#include "MapFixture.h"
#include "SignKeyword.h"

namespace {
CMapSign MakeSign(const std::string& name, int x, int y, int category, const std::string& key = "E1000000") {
    CMapSign s;
    s.name = name;
    s.x = x;
    s.y = y;
    s.category = static_cast<BYTE>(category);
    s.regionKey = key;
    return s;
}
constexpr int kBase = 8000000;
CRoadSegment Segment(const std::string& name, std::vector<std::pair<int, int>> pts, int level = 2) {
    CRoadSegment seg;
    seg.name = name;
    seg.roadLevel = static_cast<BYTE>(level);
    // Real map units: the box test compares unsigned values.
    for (auto [x, y] : pts) {
        CRoadVertex v;
        v.x = x + kBase;
        v.y = y + kBase;
        seg.vertices.push_back(v);
    }
    return seg;
}
}  // namespace

TEST(SignSearch, DirectionTextsAtTheirBounds) {
    struct Case {
        double bearing;
        const char* prefix;
    } cases[] = {{0, "正北方"},    {22.5, "正北方"},  {22.6, "东北方"},  {67.5, "东北方"},  {90, "正东方"},
                 {135, "东南方"},  {180, "正南方"},   {225, "西南方"},   {270, "正西方"},   {300, "西北方"},
                 {337.4, "西北方"}, {337.5, "正北方"}, {360, "正北方"}};
    for (const auto& c : cases)
        EXPECT_EQ(CKorbexEngine::DirectionText(c.bearing, 120), std::string(c.prefix) + "120米") << c.bearing;
}

TEST(SignSearch, RadiusIsExclusiveAndCategoryFilters) {
    ResetKorbexProcessState();
    CKorbexEngine e;
    const int sx = 40770000, sy = 8298000;
    // The first latitude step at which the sign is 20000 m away or more.
    int y = sy;
    while (DistanceMeters(sx, sy, sx, y) < 20000.0) y += 1000;
    while (DistanceMeters(sx, sy, sx, y - 1) >= 20000.0) --y;
    std::list<CMapSign> signs{MakeSign("远处", sx, sy, 2)};
    std::string text;
    EXPECT_FALSE(e.FindNearestSign(signs, sx, y, 20000, 0, &text, nullptr, nullptr, nullptr));
    ASSERT_TRUE(e.FindNearestSign(signs, sx, y - 1, 20000, 0, &text, nullptr, nullptr, nullptr));
    EXPECT_EQ(text, "远处正北方19999米");

    signs.push_back(MakeSign("加油", sx, sy + 3000, 3));
    signs.push_front(MakeSign("近处", sx, sy + 5000, 2));
    int fx = 0, fy = 0;
    ASSERT_TRUE(e.FindNearestSign(signs, sx, sy + 4000, 20000, 3, &text, nullptr, &fx, &fy));
    EXPECT_EQ(text.substr(0, 4), "加油");
    EXPECT_EQ(fy, sy + 3000);
    ASSERT_TRUE(e.FindNearestSign(signs, sx, sy + 4000, 20000, 0, &text, nullptr, nullptr, nullptr));
    EXPECT_EQ(text.substr(0, 4), "近处");  // first of two equally near
    EXPECT_NE(text.find("正南方"), std::string::npos);
}

TEST(SignSearch, FindSignNearInsideAndOutsideTheView) {
    LoadedCity c;
    const auto& block = c.city.content.signBlocks[4];
    const auto& target = block.categories[12][0];  // a hospital
    // Outside the view: the sign blocks at the point are read.
    int sx = 0, sy = 0;
    bool searched = false;
    // (Exactly on the sign's latitude the bearing would be 0, "正北方".)
    std::string text = c.engine->FindSignNear(target.p.x + 30, target.p.y + 3, 12, &sx, &sy, &searched);
    EXPECT_TRUE(searched);
    EXPECT_EQ(text.substr(0, target.name.size()), target.name);
    EXPECT_NE(text.find("正东方"), std::string::npos);
    EXPECT_EQ(sx, target.p.x);
    // Inside the view the loaded view signs answer.
    c.ViewAt(target.p.x, target.p.y);
    EXPECT_EQ(c.engine->FindSignNear(target.p.x, target.p.y - 30, 12, &sx, &sy).substr(0, target.name.size()),
              target.name);
    // No sign block covers a point far outside the city.
    EXPECT_EQ(c.engine->FindSignNear(1000, 1000, 0, &sx, &sy, &searched), "");
    EXPECT_FALSE(searched);
}

TEST(SignSearch, RegionNamesOfAPoint) {
    LoadedCity c;
    const auto& block = c.city.content.signBlocks[2];
    std::string p, ci, co, key;
    ASSERT_TRUE(c.engine->GetRegionNames(block.centre.x, block.centre.y, &p, &ci, &co, &key));
    EXPECT_EQ(p, "广东省");
    EXPECT_EQ(ci, "广州市");
    EXPECT_EQ(co, "天河区");
    EXPECT_EQ(key, block.key);
    EXPECT_FALSE(c.engine->GetRegionNames(1000, 1000, &p, &ci, &co, &key));

    // A county whose province has no name gives false and leaves the names alone.
    CKorbexEngine e;
    CAdminArea county;
    county.kind = 4;
    county.key = "AD090100";
    county.countyKey = "e1000000";
    county.name = "孤县";
    CAdminArea city;
    city.kind = 3;
    city.key = "AD090100";
    city.name = "孤市";
    e.m_listAdminAreas = {county, city};
    std::string a = "x", b = "y", d = "z";
    EXPECT_FALSE(e.LookupAdminNames("E1000000", &a, &b, &d));
    EXPECT_EQ(a + b + d, "xyz");
    CAdminArea province;
    province.kind = 2;
    province.key = "AD090000";
    province.name = "孤省";
    e.m_listAdminAreas.push_back(province);
    EXPECT_TRUE(e.LookupAdminNames("E1000000", &a, &b, &d));  // compared in upper case
    EXPECT_EQ(a + b + d, "孤省孤市孤县");
    EXPECT_FALSE(e.LookupAdminNames("", &a, &b, &d));
}

TEST(RoadSearch, OffsetsToSegments) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> pts;
        int x, y;
        int expected;
    } cases[] = {
        {"on a vertical segment", {{1000, 0}, {1000, 10000}}, 1000, 5000, 0},
        {"beside a vertical segment", {{1000, 0}, {1000, 10000}}, 1003, 5000, 3},
        {"above a horizontal segment", {{0, 1000}, {10000, 1000}}, 5000, 1040, 40},
        {"beyond both ends", {{0, 1000}, {10000, 1000}}, 10001, 1000, INT_MAX},
        {"slanted, walked along x", {{0, 0}, {1000, 500}}, 600, 300, 0},
        {"slanted, walked along y", {{0, 0}, {500, 1000}}, 100, 200, 0},
        {"slanted, right of it", {{0, 0}, {500, 1000}}, 110, 200, 10},
        {"reversed vertices", {{1000, 500}, {0, 0}}, 600, 310, 10},
        {"second pair nearer", {{0, 0}, {0, 100}, {500, 100}}, 250, 103, 3},
    };
    for (const auto& c : cases) {
        CRoadSegment seg = Segment("路", c.pts);
        EXPECT_EQ(CKorbexEngine::RoadOffset(c.x + kBase, c.y + kBase, seg), c.expected) << c.what;
    }
}

TEST(RoadSearch, NearestNamedRoadWithinTheRadius) {
    ResetKorbexProcessState();
    CKorbexEngine e;
    CRoadCell cell;
    CRoad road;
    road.segments.push_back(Segment("", {{0, 0}, {0, 100000}}));  // unnamed: never found
    road.segments.push_back(Segment("远路", {{300, 0}, {300, 100000}}, 4));
    road.segments.push_back(Segment("近路", {{200, 0}, {200, 100000}}, 1));
    cell.roads.push_back(road);
    std::string name;
    int cls = 99;
    ASSERT_TRUE(e.FindNearestRoad(cell, kBase + 10, kBase + 500, 20000, &name, &cls));
    EXPECT_EQ(name, "近路");
    EXPECT_EQ(cls, 1);
    cls = 99;
    EXPECT_FALSE(e.FindNearestRoad(cell, kBase + 10, kBase + 500, 190, &name, &cls));
    EXPECT_EQ(cls, 99);
}

TEST(RoadSearch, FindRoadNearOnTheCity) {
    LoadedCity c;
    // A horizontal link well inside a level-6 sheet (sheets are 8 crossings wide).
    const mapgen::CityLink* found = nullptr;
    for (const auto& l : c.city.links) {
        const auto& a = c.city.crossings[l.a];
        const auto& b = c.city.crossings[l.b];
        if (a.y == b.y && ((a.x - c.city.origin.x) / 1000) % 8 == 2 && ((a.y - c.city.origin.y) / 1000) % 8 == 3) {
            found = &l;
            break;
        }
    }
    ASSERT_NE(found, nullptr);
    const mapgen::CityLink& link = *found;
    // Halfway to the bend: strictly inside the pair's box (a vertex itself is on its edge).
    mapgen::Pt a = link.geometry[0], b = link.geometry[1];
    mapgen::Pt mid{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
    int cls = 0;
    // Outside the view: the level-6 region at the point is read.
    EXPECT_EQ(c.engine->FindRoadNear(mid.x, mid.y, &cls), link.name);
    EXPECT_EQ(cls, std::clamp(link.routeClass, 1, 5));
    c.ViewAt(mid.x, mid.y);
    EXPECT_EQ(c.engine->FindRoadNear(mid.x, mid.y, &cls), link.name);
    cls = 0;
    EXPECT_EQ(c.engine->FindRoadNear(1000, 1000, &cls), "");
    EXPECT_EQ(cls, 3);
}

TEST(SignFiles, TwoSavesIntoANewDukFile) {
    LoadedCity c;
    auto p = c.Crossing(4, 4);
    c.ViewAt(p.x, p.y);
    auto previous = std::filesystem::current_path();
    std::filesystem::current_path(c.folder.Path());
    const std::string longName = "一二三四五六七八九十一二三四五六";  // 32 bytes
    EXPECT_TRUE(c.engine->SaveSignToDuk("我的标志", "来源", 2, 1, p.x, p.y));
    EXPECT_TRUE(c.engine->SaveSignToDuk(longName, "来源来源来源来源来源来源", 3, 1, p.x + 10, p.y));
    EXPECT_FALSE(c.engine->SaveSignToDuk("无区", "", 1, 1, 1000, 1000));
    std::filesystem::current_path(previous);
    std::string bytes = c.folder.Read("61000000.duk");
    ASSERT_EQ(bytes.size(), 4u + 2 * 86);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes.substr(4, 8), "我的标志");
    EXPECT_EQ(static_cast<unsigned char>(bytes[4 + 30]), static_cast<unsigned>(p.y) & 0xFF);
    EXPECT_EQ(bytes.substr(4 + 38, 6), std::string("x\xFF\0x\xFF\0", 6));
    EXPECT_EQ(bytes[4 + 44], 2);
    EXPECT_EQ(bytes[4 + 46 + 4], '-');
    EXPECT_EQ(bytes.substr(4 + 46, 10), bytes.substr(4 + 56, 10));
    // Long texts are cut on a character boundary and keep their terminating zero.
    EXPECT_EQ(bytes.substr(90, 30), longName.substr(0, 28) + std::string(2, '\0'));
    EXPECT_EQ(bytes.substr(90 + 66, 20), std::string("来源来源来源来源来") + std::string(2, '\0'));
}

TEST(SignKeywordSearch, TwoBytePiecesOfChineseKeywords) {
    std::list<CMapSign> signs{MakeSign("天河城广场", 0, 0, 10), MakeSign("城中天地", 0, 0, 1),
                              MakeSign("天河公园", 0, 0, 4), MakeSign("河城", 0, 0, 14),
                              MakeSign("ABC天城", 0, 0, 2)};
    bool on[18];
    std::fill(std::begin(on), std::end(on), true);
    CSignKeyword k("天城", false);
    auto found = k.FuzzySearch(signs, on);
    // Both characters in any order; one alone is not enough.
    std::vector<std::string> names;
    for (auto* s : found) names.push_back(s->name);
    EXPECT_EQ(names, (std::vector<std::string>{"天河城广场", "城中天地", "ABC天城"}));
    on[14] = false;
    CSignKeyword three("天河城", false);
    found = three.FuzzySearch(signs, on);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front()->name, "天河城广场");  // three pieces before two
    EXPECT_EQ(found.front()->piecesFound, 3);
    // Gas stations are found by the exact search even with their category off.
    CSignKeyword exact("河城", false);
    ASSERT_EQ(exact.ExactSearch(signs).size(), 1u);
    // ASCII-only upper-casing: the keyword "abc" finds "ABC"; a piece never matches
    // across two characters of a name.
    CSignKeyword ascii("abc天", false);
    EXPECT_EQ(ascii.Keyword(), "ABC天");
    CMapSign straddle = MakeSign("\xB0\xA1\xB0\xA1", 0, 0, 1);  // two characters
    CSignKeyword middle("\xA1\xB0\xA1\xB0", false);
    EXPECT_FALSE(middle.Match(straddle));
    EXPECT_EQ(straddle.piecesFound, 0);
    CMapSign english = MakeSign("Tianhe Park", 0, 0, 4);
    EXPECT_TRUE(CSignKeyword("TIANHE", true).Match(english));
    EXPECT_FALSE(CSignKeyword("TIANHE", false).Match(english));
    // Long keywords (64 pieces and more) count and place their pieces alike.
    for (int filler : {62, 63, 70}) {
        std::string keyword;
        for (int i = 0; i < filler; ++i) keyword += "甲";
        CMapSign sign = MakeSign("天河城", 0, 0, 1);
        EXPECT_TRUE(CSignKeyword(keyword + "天城", false).Match(sign)) << filler;
        EXPECT_EQ(sign.piecesFound, 2) << filler;
        EXPECT_EQ(sign.firstPiece, 2 * filler) << filler;
    }
}
