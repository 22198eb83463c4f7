// The map page configuration (request addresses against the simulator's web
// services, unpacking the page package), the map-bar view's event addresses, the
// coordinate-conversion pool, the tree's ticks and positions, the rental texts.
#include "CarInfo.h"
#include "CoordConvertPool.h"
#include "DemoCity.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "GbkText.h"
#include "HttpClient.h"
#include "Log.h"
#include "MapBarView.h"
#include "MapabcConfig.h"
#include "MonitorSim.h"
#include "OrvekApp.h"
#include "RentStateText.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

class MapConfigTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    void SetUp() override {
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_dir.Write("config.dat", "[GisServer]\r\nOfficial=http://127.0.0.1:1\r\nVelnor=http://127.0.0.1:2/gis\r\n"
                                  "RegeoKey=0123456789abcdef0123456789abcdef\r\nSearchPort=28080\r\n"
                                  "SearchKey=" + std::string(80, 'a') + "\r\n");
    }
    TempFolder m_dir;
    std::unique_ptr<COrvekApp> m_app;
};

TEST_F(MapConfigTest, RequestAddressesOfBothServers) {
    auto config = std::make_unique<CMapabcConfig>();
    CMapabcConfig* c = config.get();
    m_app->SetMapabcConfig(std::move(config));
    // The official server: the query in its fixed order.
    EXPECT_FALSE(m_app->SetGisServer(CMapabcConfig::kOfficialServer));  // it has no page package
    std::string url = "unchanged";
    ASSERT_TRUE(c->GetRegeoUrl(&url, "121.470120,31.231260"));
    EXPECT_EQ(url, "http://127.0.0.1:1/v3/geocode/regeo?output=json&location=121.470120,31.231260"
                   "&key=0123456789abcdef0123456789abcdef&radius=0&extensions=all");
    // The platform's server: its search service, the request document percent-encoded.
    m_app->SetGisServer(CMapabcConfig::kPlatformServer);
    ASSERT_TRUE(c->GetRegeoUrl(&url, "121.470120,31.231260"));
    EXPECT_EQ(url.rfind("http://127.0.0.1:28080/sisserver?config=SPAS&gps=1&enc=GB2312&a_k=" + std::string(80, 'a') +
                            "&spatialXml=%3C%3Fxml%20version%3D%221.0%22",
                        0),
              0u)
        << url;
    EXPECT_NE(url.find("%3Cspatial_request%20method%3D%22searchPoint%22%3E121.470120,31.231260%3CpoiNumber%3E10"),
              std::string::npos);
    EXPECT_EQ(url.find_first_of(" <>\"?", url.find("spatialXml=")), std::string::npos);
    // Any other address: refused, the URL unchanged.
    c->m_strMapabcAddr = "http://elsewhere";
    url = "unchanged";
    EXPECT_FALSE(c->GetRegeoUrl(&url, "1,2"));
    EXPECT_EQ(url, "unchanged");
}

// With no address service selected, the over-speed list still asks for every
// row it fills: the log holds the refusal once, not once per row, so it neither
// fills the disk nor turns over and loses what came before.
TEST_F(MapConfigTest, AnUnknownAddressIsLoggedOnceUntilTheAddressIsSetAgain) {
    m_dir.Write("log.ini", "[Log]\r\nFile=regeo.log\r\nLevel=2\r\n");
    ASSERT_TRUE(CLog::SetConfigFilePath(m_dir.File("log.ini")));
    auto config = std::make_unique<CMapabcConfig>();
    CMapabcConfig* c = config.get();
    m_app->SetMapabcConfig(std::move(config));
    m_app->SetGisServer(CMapabcConfig::kOfficialServer);  // lists the servers' addresses
    auto refusals = [&] {
        CLog::Flush();
        const std::string log = gbk::FromUtf8(m_dir.Read("regeo.log"));
        int n = 0;
        for (std::size_t at = log.find("没有找到匹配字符串"); at != std::string::npos; at = log.find("没有找到匹配字符串", at + 1)) ++n;
        return n;
    };
    struct Step {
        const char* address;  // set before the asks; nullptr keeps the one before
        int asks;
        bool known;
        int refusalsAfter;
    };
    const Step steps[] = {
        {"http://elsewhere", 500, false, 1},
        {nullptr, 500, false, 1},
        {"http://127.0.0.1:1", 3, true, 1},  // the official server: no refusal
        {"", 200, false, 2},                 // no server at all, once more
        {"http://other", 1, false, 3},
    };
    for (const Step& step : steps) {
        if (step.address) c->SetMapabcAddr(step.address);
        for (int i = 0; i < step.asks; ++i) {
            std::string url;
            EXPECT_EQ(c->GetRegeoUrl(&url, "1,2") != FALSE, step.known);
        }
        EXPECT_EQ(refusals(), step.refusalsAfter) << (step.address ? step.address : "(kept)");
    }
}

TEST_F(MapConfigTest, SimulatorAnswersBothRequestFormsForTheDemoCity) {
    SimConfig sim;
    sim.port = 0;
    sim.httpPort = 0;
    sim.fleetSize = 1;
    CMonitorSim server(sim);
    ASSERT_TRUE(server.Start());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.GetHttpPort());
    m_dir.Write("config.dat", "[GisServer]\r\nOfficial=" + base + "\r\nVelnor=" + base + "/x\r\nSearchPort=" +
                                  std::to_string(server.GetHttpPort()) + "\r\n");
    auto config = std::make_unique<CMapabcConfig>();
    CMapabcConfig* c = config.get();
    m_app->SetMapabcConfig(std::move(config));
    // A position on 人民路 (street 20 east-west) near 凤凰二街.
    const double lng = CDemoCity::NorthSouthLng(49) + 0.0004, lat = CDemoCity::EastWestLat(27);
    std::string expectRoad, ew, ns;
    ASSERT_TRUE(CDemoCity::Describe(lng, lat, expectRoad, ew, ns));

    m_app->SetGisServer(CMapabcConfig::kOfficialServer);
    std::string province, address, crossroad, unused;
    m_app->GetAddress(lng, lat, province, address, crossroad, unused);
    EXPECT_EQ(province, "上海市");
    EXPECT_EQ(address, "上海市" + expectRoad);
    EXPECT_EQ(crossroad, ew + "—" + ns);

    m_app->SetGisServer(CMapabcConfig::kPlatformServer);
    std::string url;
    ASSERT_TRUE(c->GetRegeoUrl(&url, "121.500000,31.200000"));
    CHttpClient client;
    HttpReply reply;
    ASSERT_TRUE(client.Get(url, reply));
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("<roadList><Road><name>"), std::string::npos);
    server.Stop();
}

TEST_F(MapConfigTest, PlatformServerUnpacksItsPackageIntoTheProgramFolder) {
    // The package made by the outside zip tool.
    TempFolder src;
    std::filesystem::create_directories(src.Path() + "/pages/mapabc");
    src.Write("pages/mapabc/mapabc.html", "<html>new</html>");
    const std::string zip = m_dir.File("mapabc_60.zip");
    ASSERT_EQ(std::system(("cd '" + src.Path() + "/pages' && zip -q -r '" + zip + "' mapabc").c_str()), 0);
    auto config = std::make_unique<CMapabcConfig>();
    CMapabcConfig* c = config.get();
    m_app->SetMapabcConfig(std::move(config));
    m_dir.Write("config.dat", "[GisServer]\r\nOfficial=http://a\r\nVelnor=HTTP://B\r\n");
    EXPECT_FALSE(m_app->SetGisServer(CMapabcConfig::kOfficialServer));
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("mapabc/mapabc.html")));
    EXPECT_FALSE(c->InitConfig(m_dir.File("config.dat").c_str()));
    // Addresses compare without regard to case.
    c->m_strMapabcAddr = "http://b";
    EXPECT_TRUE(m_app->SetGisServer(CMapabcConfig::kPlatformServer));
    EXPECT_EQ(m_dir.Read("mapabc/mapabc.html"), "<html>new</html>");
}

TEST(MapBarView, EventAddressesAreCaughtAndProjectedInSixtyFourBits) {
    EnsureUi();
    CMapBarView view;
    BOOL cancel = FALSE;
    view.OnBeforeNavigate2("http://127.0.0.1:8091/mapabc.html", 0, "", "", "", &cancel);
    EXPECT_FALSE(cancel);
    view.OnBeforeNavigate2("http://containevent/?cmd=startZoom&level=3", 0, "_frame", "", "", &cancel);
    EXPECT_TRUE(cancel);
    // A key in capitals is not found: the event carries no command and no bounds.
    cancel = FALSE;
    view.OnBeforeNavigate2("http://containevent/?CMD=move&map_w=800&map_h=600&x0=100&y0=40&x1=110&y1=30", 0, "", "",
                           "", &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(view.m_nMapW, 800);
    // A map ten degrees wide: 32-bit arithmetic would wrap here.
    view.OnBeforeNavigate2("http://containevent/?cmd=MOVE&level=5&map_w=1920&map_h=1080&x0=100&y0=40&x1=110&y1=30",
                           0, "", "", "", &cancel);
    EXPECT_EQ(view.m_nLevel, 5);
    EXPECT_EQ(view.m_nSpanX, 10000000);
    struct Case {
        double lng, lat;
        LONG x, y;
    } cases[] = {{105, 35, 960, 540}, {100, 40, 0, 0}, {109.5, 30.5, 1824, 1026}, {99, 41, -192, -108}};
    for (const Case& c : cases) {
        const POINT p = view.Project(c.lng, c.lat);
        EXPECT_EQ(p.x, c.x) << c.lng;
        EXPECT_EQ(p.y, c.y) << c.lat;
    }
    // Bounds that are no degrees, and positions of no place, change nothing: scaled,
    // they would not fit the 64-bit integers.
    for (const char* bound : {"1e300", "-1e19", "inf", "nan"}) {
        view.OnBeforeNavigate2(("http://containevent/?cmd=move&map_w=1920&map_h=1080&x0=" + std::string(bound) +
                                "&y0=40&x1=110&y1=30").c_str(),
                               0, "", "", "", &cancel);
        EXPECT_EQ(view.m_nX0, 100000000) << bound;
        EXPECT_EQ(view.m_nSpanX, 10000000) << bound;
    }
    for (const auto& [lng, lat] : {std::pair{1e300, 35.0}, std::pair{105.0, -1e19}}) {
        const POINT p = view.Project(lng, lat);
        EXPECT_EQ(p.x, -1) << lng;
        EXPECT_EQ(p.y, -1) << lat;
    }
    // Without a main window the overlay is not drawn, and the view was never hooked.
    EXPECT_FALSE(view.m_bHooked);
}

TEST(RentStateText, StatesOneToFiveHaveTexts) {
    const std::pair<int, const char*> cases[] = {{1, "待租"}, {2, "合同"}, {3, "公务"}, {4, "事故"}, {5, "修理"},
                                                 {0, ""},     {6, ""},     {255, ""}};
    for (auto [state, text] : cases) {
        CCarInfo car;
        car.m_byRentState = static_cast<BYTE>(state);
        EXPECT_EQ(GetRentStateText(car), text) << state;
    }
    EXPECT_EQ(GetRentStateText(CCarInfo()), "");
}

TEST(CoordConvertPool, StopClosesEmptiesAndWaitsForWorkers) {
    CCoordConvertPool::Stop();
    CCoordConvertPool::Stop();  // twice is harmless
    EXPECT_FALSE(CCoordConvertPool::IsPointQueueOpen());
    int point = 0;
    EXPECT_FALSE(CCoordConvertPool::QueuePoint(&point));  // closed: nothing taken
    CCoordConvertPool::OpenPointQueue();
    EXPECT_TRUE(CCoordConvertPool::QueuePoint(&point));
    EXPECT_TRUE(CCoordConvertPool::QueuePoint(&point));
    // The vehicle queue belongs to the process and outlives the test (and Stop):
    // the vehicle lives as long, and the count is taken against what was there.
    static CCarInfo car;
    const int carsBefore = CCoordConvertPool::CarCount();
    CCoordConvertPool::QueueCar(&car);
    std::atomic<bool> finished {false};
    CCoordConvertPool::StartWorker([&finished] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        finished = true;
    });
    EXPECT_EQ(CCoordConvertPool::PointCount(), 2);
    CCoordConvertPool::Stop();
    EXPECT_TRUE(finished);  // Stop waited for the worker
    EXPECT_FALSE(CCoordConvertPool::IsPointQueueOpen());
    EXPECT_EQ(CCoordConvertPool::PointCount(), 0);
    EXPECT_EQ(CCoordConvertPool::WorkerCount(), 0);
    EXPECT_EQ(CCoordConvertPool::CarCount(), carsBefore + 1);  // the vehicle queue stays
}

TEST(GisTreeSelection, CheckedListsFollowTheItemHandles) {
    CGisTreeSelection tree;
    auto item = [](std::intptr_t n) { return reinterpret_cast<HTREEITEM>(n); };
    tree.m_mapItemId = {{item(30), "A2"}, {item(10), "A1"}, {item(20), "L1"}, {item(40), "S1"}, {item(50), "X"}};
    tree.m_mapItemType = {{item(30), "1"}, {item(10), "1"}, {item(20), "2"}, {item(40), "3"}, {item(50), "9"}};
    // Ticked in another order than the handles; one item without an ID.
    for (std::intptr_t n : {30, 40, 10, 20, 50, 60}) tree.m_mapChecked[item(n)] = 1;
    tree.UpdateCheckedLists(false);
    EXPECT_TRUE(tree.m_arrCheckedAreas.empty());  // no main frame: nothing happens
    tree.UpdateCheckedLists();
    EXPECT_EQ(tree.m_arrCheckedAreas, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_EQ(tree.m_arrCheckedLines, (std::vector<std::string>{"L1"}));
    EXPECT_EQ(tree.m_arrCheckedStations, (std::vector<std::string>{"S1"}));
    tree.m_mapChecked.clear();
    tree.UpdateCheckedLists();
    EXPECT_TRUE(tree.m_arrCheckedAreas.empty() && tree.m_arrCheckedLines.empty() && tree.m_arrCheckedStations.empty());

    CGisLayerData data;
    GisArea area;
    area.polygons.push_back(GisPolygon{"A", 0, {GisPoint{121.1, 31.1, 121.2, 31.3}}});
    data.m_mapAreaInfo["A1"] = area;
    data.m_mapAreaInfo["A2"] = GisArea{};  // no shapes
    GisBusLine line;
    GisLinePoint p;
    p.LongitudeOffset = 121.6;
    p.LatitudeOffset = 31.05;
    line.points.push_back(p);
    data.m_mapBusLine["L1"] = line;
    EXPECT_FALSE(tree.GetLngLat(item(10), nullptr, false));
    EXPECT_FALSE(tree.GetLngLat(item(10), &data, true));  // a class node
    EXPECT_EQ(tree.m_dLng, 0);
    ASSERT_TRUE(tree.GetLngLat(item(10), &data, false));
    EXPECT_DOUBLE_EQ(tree.m_dLng, 121.2);
    EXPECT_DOUBLE_EQ(tree.m_dLat, 31.3);
    EXPECT_TRUE(tree.GetLngLat(item(40), &data, false));  // a station: unchanged
    EXPECT_TRUE(tree.GetLngLat(item(30), &data, false));  // no points: unchanged
    EXPECT_DOUBLE_EQ(tree.m_dLng, 121.2);
    ASSERT_TRUE(tree.GetLngLat(item(20), &data, false));
    EXPECT_DOUBLE_EQ(tree.m_dLng, 121.6);
    EXPECT_DOUBLE_EQ(tree.m_dLat, 31.05);
}

}  // namespace
