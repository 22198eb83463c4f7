// The geographic-information view in a real web view with our own map pages,
// loaded from a copy of the program folder, over the tile stand-in's demo city.
#include "CarInfo.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "TempFolder.h"
#include "TileServer.h"
#include "WebGisView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr double kLng = 121.47012, kLat = 31.23126;

class WebMapPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        EnsureUi();
    }
    void SetUp() override {
        ASSERT_TRUE(m_tiles.Start(0));
        // The program folder: the pages as the build packs them, and the settings.
        std::filesystem::copy(ORVEK_PROGRAM_DIR "/mapabc", m_dir.Path() + "/mapabc",
                              std::filesystem::copy_options::recursive);
        m_dir.Write("config.dat", "[MapSelect]\r\nTileUrl=http://127.0.0.1:" + std::to_string(m_tiles.GetPort()) +
                                      "/demo/{z}/{x}/{y}.gif\r\n");
        AfxSetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT type) {
            m_boxes.push_back(text + "|" + caption + "|" + std::to_string(type & 0xF0));
            return IDOK;
        });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_app->m_strMapPage = "mapabc\\mapabc.html";
        m_host = std::make_unique<CTestMapHost>();
        ASSERT_TRUE(m_host->CreateEx(0, nullptr, "地理信息", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600},
                                     nullptr, 0));
        m_app->m_pMainWnd = m_host.get();
        m_view = new CWebGisView;  // a view: it deletes itself with its window
        RECT rc;
        m_host->GetClientRect(&rc);
        ASSERT_TRUE(m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, m_host.get(), AFX_IDW_PANE_FIRST));
        m_view->OnInitialUpdate();
        ASSERT_TRUE(PumpUntil([] { return CWebGisView::s_bPageReady != FALSE; }, 30000)) << "the page never got ready";
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        if (m_host) m_host->DestroyWindow();
        m_host.reset();
        m_app.reset();
        AfxSetMessageBoxHook(nullptr);
        m_tiles.Stop();
        CWebGisView::s_bPageReady = FALSE;
    }
    // The bounds centre, in degrees.
    double CentreLng() const { return (m_view->m_dX0 + m_view->m_dX1) / 2 / m_view->m_nScale; }
    double CentreLat() const { return (m_view->m_dY0 + m_view->m_dY1) / 2 / m_view->m_nScale; }

    TempFolder m_dir;
    CTileServer m_tiles;
    std::unique_ptr<COrvekApp> m_app;
    std::unique_ptr<CTestMapHost> m_host;
    CWebGisView* m_view = nullptr;
    std::vector<std::string> m_boxes;
};

TEST_F(WebMapPageTest, PagesLoadOfflineAndHookTheMapWindow) {
    EXPECT_NE(m_view->m_hMapWnd, nullptr);
    EXPECT_EQ(m_view->m_hOverlayWnd, m_view->m_hMapWnd);
    RECT rc;
    m_view->GetClientRect(&rc);
    EXPECT_EQ(m_view->m_rcMap.right, rc.right);
    EXPECT_EQ(m_view->m_rcMap.bottom, rc.bottom);
    // The page centred itself on the view's centre, at the application's zoom.
    EXPECT_NEAR(CentreLng(), kLng, 1e-3);
    EXPECT_NEAR(CentreLat(), kLat, 1e-3);
    // Everything but the tiles came from the program folder.
    ASSERT_TRUE(PumpUntil([this] { return m_tiles.RequestCount("/demo/14/") > 0; }, 10000));
    EXPECT_EQ(m_tiles.RequestCount("/"), m_tiles.RequestCount("/demo/"));
}

TEST_F(WebMapPageTest, PageCallMovesTheMapAndTheEventBringsTheNewBounds) {
    const double before = m_view->m_dX0;
    m_view->SetCenterAndZoom(121.55, 31.28, "地理信息");
    // "endMove" reaches the view, whose redraw reads the page's bounds again.
    ASSERT_TRUE(PumpUntil([this] { return std::fabs(CentreLng() - 121.55) < 1e-3; }, 10000));
    EXPECT_NE(m_view->m_dX0, before);
    EXPECT_NEAR(CentreLat(), 31.28, 1e-3);
    std::string reply;
    ASSERT_TRUE(m_view->CHtmlView::CallPageFunction("GetMapLngLat", {}, &reply));
    EXPECT_EQ(reply.back(), '&');
    EXPECT_NE(reply.find("level=14&"), std::string::npos);
}

TEST_F(WebMapPageTest, OverlayLandsOnThePagesOwnMarker) {
    m_host->AddTickedArea("A1", {{kLng - 0.01, kLat + 0.01}, {kLng + 0.01, kLat + 0.01}, {kLng + 0.01, kLat - 0.01},
                                 {kLng - 0.01, kLat - 0.01}});
    auto car = m_host->AddCar("1", "沪A00001", kLng + 0.002, kLat - 0.001);
    // The page puts its marker on the centre it is given; so does the vehicle below.
    m_view->SetCenterAndZoom(car->m_dLng2, car->m_dLat2, "沪A00001");
    ASSERT_TRUE(PumpUntil([this] { return m_view->m_vecCars.size() == 1; }, 10000));
    POINT pt{};
    m_view->CarToScreen(car.get(), &pt);
    std::string marker;
    ASSERT_TRUE(PumpUntil([&] { return m_view->CHtmlView::CallPageFunction("orvekMarkerPoint", {}, &marker) &&
                                       !marker.empty(); }, 5000));
    const int mx = std::atoi(marker.c_str()), my = std::atoi(marker.c_str() + marker.find(',') + 1);
    EXPECT_LE(std::abs(pt.x - mx), 1) << marker;
    EXPECT_LE(std::abs(pt.y - my), 1) << marker;
    // On the screen the overlay's vehicle mark covers that point.
    CWnd* map = CWnd::FromHandle(m_view->m_hMapWnd);
    ASSERT_NE(map, nullptr);
    PumpFor(200);
    CBitmap shot;
    ASSERT_TRUE(map->CaptureClient(shot));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&shot);
    EXPECT_EQ(dc.GetPixel(pt.x - 3, pt.y + 3), RGB(0, 160, 60));
    // Where nothing is drawn the map window lets the page show through.
    EXPECT_EQ(m_view->m_dcOverlay->GetPixel(pt.x + 200, pt.y + 150), 0xEEEEEEu);

    // A double click on the vehicle, on the map window, opens the vehicle's window.
    ::SendMessage(m_view->m_hMapWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(pt.x + 1, pt.y + 1));
    ASSERT_EQ(m_host->opened.size(), 1u);
    EXPECT_EQ(m_host->opened[0].first, "沪A00001");
    EXPECT_TRUE(m_host->opened[0].second);
}

TEST_F(WebMapPageTest, PageAlertBecomesOurMessageBox) {
    ASSERT_TRUE(m_view->ExecScript("alert('地图错误')"));
    ASSERT_TRUE(PumpUntil([this] { return !m_boxes.empty(); }, 5000));
    EXPECT_EQ(m_boxes[0], "地图错误|自定义浏览器|" + std::to_string(MB_ICONERROR));
}

}  // namespace
