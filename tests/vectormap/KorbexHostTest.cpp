// Korbex as Orvek meets it: libKorbex.so created by class id through the wrapper
// CKorbex, hidden, pointed at a map file and asked the names of a position.
#include <gtest/gtest.h>

#include <filesystem>

#include "CityGenerator.h"
#include "Korbex.h"
#include "MapWriter.h"
#include "Paths.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

namespace {

// ddmm.mmmm of map units (1/100 arc-second).
double Ddmm(int units) { return (units / 360000) * 100 + (units % 360000) / 6000.0; }

}  // namespace

TEST(KorbexHost, HiddenControlNamesAPositionThroughTheWrapper) {
    EnsureUi();
    TempFolder folder;
    mapgen::CityOptions o;
    o.grid = 16;
    const mapgen::City city = mapgen::GenerateCity(o);
    mapgen::WriteMapFile(city.content, folder.Path() + "/Map.bin");

    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0));
    CKorbex map;
    ASSERT_TRUE(map.Create("VirKorbex", WS_CHILD | WS_DISABLED, RECT{0, 0, 0, 0}, &frame, 37428));
    // Before the host sets it: the current folder's Map\Map.bin.
    EXPECT_EQ(map.GetMapFile(), paths::FromFsPath(std::filesystem::current_path()) + "\\Map\\Map.bin");
    EXPECT_EQ(map.GetPort(), 8089);
    map.SetMapFile((folder.Path() + "/Map.bin").c_str());
    EXPECT_TRUE(map.InitKorbex());
    map.IMapWinResize(0, 0);
    std::string engine, data;
    map.IGetVersion(&engine, &data);
    EXPECT_EQ(engine, "V9.0G(R)");
    EXPECT_EQ(data, city.content.version);

    // A position beside a street: its road, a sign near it and its county.
    const mapgen::Pt p = city.crossings[8 * 16 + 8];
    short level = 0;
    const std::string road = map.IMapFindRoad(Ddmm(p.x + 200), Ddmm(p.y + 20), &level);
    EXPECT_FALSE(road.empty());
    EXPECT_GE(level, 1);
    EXPECT_FALSE(map.IMapFindSign(Ddmm(p.x), Ddmm(p.y), 0).empty());
    std::string province, cityName, county;
    EXPECT_TRUE(map.IGetRegionByNE(Ddmm(p.x), Ddmm(p.y), &province, &cityName, &county));
    EXPECT_EQ(province, "广东省");
    EXPECT_EQ(cityName, "广州市");
    EXPECT_FALSE(county.empty());
    // Far from every road: an empty name and level 3.
    EXPECT_EQ(map.IMapFindRoad(Ddmm(p.x + 3000000), Ddmm(p.y), &level), "");
    EXPECT_EQ(level, 3);
    frame.DestroyWindow();
}
