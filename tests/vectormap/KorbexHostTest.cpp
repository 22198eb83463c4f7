// Korbex as Orvek meets it: libKorbex.so created by class id through the wrapper
// CKorbex, hidden, pointed at a map file and asked the names of a position.
#include "platform/ControlModuleChecks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "CityGenerator.h"
#include "Korbex.h"
#include "MapWriter.h"
#include "OlePropertyPage.h"
#include "ResourceData.h"
#include "Paths.h"
#include "TempFolder.h"
#include "VirKorbexSetup.h"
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
    // No region there: the out-texts stay as the caller set them.
    province = "省", cityName = "市", county = "县";
    EXPECT_FALSE(map.IGetRegionByNE(Ddmm(p.x + 30000000), Ddmm(p.y + 30000000), &province, &cityName, &county));
    EXPECT_EQ(province + cityName + county, "省市县");
    frame.DestroyWindow();
}

// The property frame over the control of the wrapper: the page shows the control's
// four properties; a port typed and applied reaches the control, Cancel afterwards
// keeps what was applied.
TEST(KorbexHost, PropertyPageShowsAndSetsTheControlsProperties) {
    EnsureUi();
    ASSERT_TRUE(CResourceData::Get().LoadFile(KORBEX_RC));
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0));
    CKorbex map;
    ASSERT_TRUE(map.Create("Korbex", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &frame, 1));
    map.SetMapFile("D:\\maps\\city.bin");
    map.SetURL("http://maps.example.com/k");

    struct Shown {
        std::string host, port, url, mapFile;
        bool applyEnabledBefore = true, applyEnabledAfterTyping = false;
    } shown;
    std::atomic<bool> done{false};
    std::thread user([&] {
        for (int i = 0; i < 300 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const LRESULT acted = RunOnUiThread([&]() -> LRESULT {
                CWnd* sheet = CWnd::FindWindow(nullptr, "Korbex 属性");
                if (!sheet) return 0;
                COlePropertyPage* page = nullptr;
                for (CWnd* w = sheet->GetWindow(GW_CHILD); w && !page; w = w->GetWindow(GW_HWNDNEXT))
                    page = dynamic_cast<COlePropertyPage*>(w);
                if (!page) return 0;
                page->GetDlgItemText(201, shown.host);
                page->GetDlgItemText(202, shown.port);
                page->GetDlgItemText(203, shown.url);
                page->GetDlgItemText(204, shown.mapFile);
                shown.applyEnabledBefore = sheet->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled() != FALSE;
                page->SetDlgItemText(202, "8090");
                shown.applyEnabledAfterTyping = sheet->GetDlgItem(ID_APPLY_NOW)->IsWindowEnabled() != FALSE;
                sheet->SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), 0);
                sheet->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
                return 1;
            });
            if (acted) break;
        }
    });
    const INT_PTR result = OleShowControlPropertyPages(&map, "Korbex");
    done = true;
    user.join();
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shown.host, "map.example.com");
    EXPECT_EQ(shown.port, "8089");
    EXPECT_EQ(shown.url, "http://maps.example.com/k");
    EXPECT_EQ(shown.mapFile, "D:\\maps\\city.bin");
    EXPECT_FALSE(shown.applyEnabledBefore);
    EXPECT_TRUE(shown.applyEnabledAfterTyping);
    EXPECT_EQ(map.GetPort(), 8090);
    EXPECT_EQ(map.GetURL(), "http://maps.example.com/k");
    frame.DestroyWindow();
}

// The frame's hidden map: "VirKorbex", id 37428, hidden, disabled and without a
// rectangle; an empty map path becomes the program folder's Map\Map.bin, from which
// positions are named and whose version the about text names; without a map there
// the versions are the engine's and "G2.6". (The map comes first: the regions of the
// first control of a process stay for the others.)
TEST(KorbexHost, HiddenMapOfTheFrameWithItsDefaultPathAndVersionText) {
    EnsureUi();
    TempFolder withMap, withoutMap;
    mapgen::CityOptions o;
    o.grid = 12;
    const mapgen::City city = mapgen::GenerateCity(o);
    std::filesystem::create_directories(withMap.Path() + "/Map");
    mapgen::WriteMapFile(city.content, withMap.Path() + "/Map/Map.bin");
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0));
    {
        const std::string programFolder = paths::FromFsPath(withMap.Path());
        CKorbex map;
        std::string mapPath, version;
        ASSERT_TRUE(CreateHiddenKorbex(map, &frame, programFolder, mapPath, version));
        EXPECT_EQ(mapPath, programFolder + "/Map/Map.bin");  // as it goes into config.dat
        EXPECT_EQ(map.GetMapFile(), mapPath);
        EXPECT_EQ(version, "公路数据库引擎版本:V9.0G(R)\r\n公路数据库版本:" + city.content.version);
        EXPECT_EQ(frame.GetDlgItem(37428), &map);
        EXPECT_EQ(map.GetWindowText(), "VirKorbex");
        EXPECT_FALSE(map.IsWindowVisible());
        EXPECT_FALSE(map.IsWindowEnabled());
        RECT rc{1, 1, 1, 1};
        map.GetWindowRect(&rc);
        EXPECT_EQ(rc.right - rc.left, 0);
        EXPECT_EQ(rc.bottom - rc.top, 0);
        const mapgen::Pt p = city.crossings[6 * 12 + 6];
        short level = 0;
        EXPECT_FALSE(map.IMapFindRoad(Ddmm(p.x + 200), Ddmm(p.y + 20), &level).empty());
        map.DestroyWindow();
        // What an older run wrote, with the original's separators: the map is read
        // all the same, and the setting gets this machine's separator.
        CKorbex older;
        std::string stored = programFolder + "\\Map\\Map.bin";
        ASSERT_TRUE(CreateHiddenKorbex(older, &frame, programFolder, stored, version));
        EXPECT_EQ(stored, programFolder + "/Map/Map.bin");
        EXPECT_EQ(version, "公路数据库引擎版本:V9.0G(R)\r\n公路数据库版本:" + city.content.version);
        EXPECT_FALSE(older.IMapFindRoad(Ddmm(p.x + 200), Ddmm(p.y + 20), &level).empty());
        older.DestroyWindow();
    }
    const std::string programFolder = paths::FromFsPath(withoutMap.Path());
    CKorbex map;
    std::string mapPath, version;
    ASSERT_TRUE(CreateHiddenKorbex(map, &frame, programFolder, mapPath, version));
    EXPECT_EQ(mapPath, programFolder + "/Map/Map.bin");
    EXPECT_EQ(version, "公路数据库引擎版本:V9.0G(R)\r\n公路数据库版本:G2.6");
    // A setting that names a map is kept as it is.
    CKorbex named;
    std::string given = "D:\\elsewhere\\Map.bin";
    ASSERT_TRUE(CreateHiddenKorbex(named, &frame, programFolder, given, version));
    EXPECT_EQ(given, "D:\\elsewhere\\Map.bin");
    EXPECT_EQ(named.GetMapFile(), given);
    frame.DestroyWindow();
}

TEST(KorbexHost, RegistersAndUnregistersItsClassesThroughItsExports) {
    EnsureUi();
    ExpectRegistrationExports("libKorbex.so", "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}",
                              "{F6E031AF-FFC6-4D5E-8AA7-AF19127F8F7B}");
}
