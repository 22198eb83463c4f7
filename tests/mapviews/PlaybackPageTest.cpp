// A replay in a vehicle map window over a real map page: the replayed vehicle and
// the played track's arrows land on the pixels where the page itself puts those
// positions, at two zoom levels.
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "SpeedColorTable.h"
#include "TempFolder.h"
#include "TileServer.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kLng = 121.47012, kLat = 31.23126;

class PlaybackPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        EnsureUi();
    }
    void SetUp() override {
        ResetSpeedColorTable();
        ASSERT_TRUE(m_tiles.Start(0));
        std::filesystem::copy(ORVEK_PROGRAM_DIR "/mapabc", m_dir.Path() + "/mapabc",
                              std::filesystem::copy_options::recursive);
        m_dir.Write("config.dat", "[MapSelect]\r\nTileUrl=http://127.0.0.1:" + std::to_string(m_tiles.GetPort()) +
                                      "/demo/{z}/{x}/{y}.gif\r\n");
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_app->m_strMapPage = "mapabc\\mapabc.html";
        m_app->m_nMapZoom = 15;
        m_host = std::make_unique<CTestMapHost>();
        ASSERT_TRUE(m_host->CreateEx(0, nullptr, "沪A10000", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600},
                                     nullptr, 0));
        m_app->m_pMainWnd = m_host.get();
        m_host->AddCar("10000001", "沪A10000", kLng, kLat);
        m_view = new COrvekView;  // a view: it deletes itself with its window
        RECT rc;
        m_host->GetClientRect(&rc);
        ASSERT_TRUE(m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, m_host.get(), AFX_IDW_PANE_FIRST));
        m_view->OnInitialUpdate();
        ASSERT_TRUE(PumpUntil([this] { return m_view->m_bPageReady != FALSE; }, 30000)) << "the page never got ready";
        // Without a document the window has no title: it is named as the frame does.
        m_view->SetMonitorCar("沪A10000");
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
    POINT PageMarker() {
        std::string marker;
        EXPECT_TRUE(PumpUntil([&] { return m_view->CHtmlView::CallPageFunction("orvekMarkerPoint", {}, &marker) &&
                                           !marker.empty(); }, 5000));
        return POINT{std::atoi(marker.c_str()), std::atoi(marker.c_str() + marker.find(',') + 1)};
    }

    TempFolder m_dir;
    CTileServer m_tiles;
    std::unique_ptr<COrvekApp> m_app;
    std::unique_ptr<CTestMapHost> m_host;
    COrvekView* m_view = nullptr;
    std::vector<std::string> m_boxes;
};

TEST_F(PlaybackPageTest, ReplayedPointsLandOnThePagesPixelsAtTwoZooms) {
    // Eight points eastwards along a street, 0.001 degree apart, at speeds of three bands.
    m_view->SendMessage(WM_HISTORY_MODE, 1, 0);
    const int speeds[] = {20, 60, 90, 20, 60, 90, 20, 60};
    for (int k = 0; k < 8; ++k) {
        CCarInfo car;
        car.m_strPlate = "沪A10000";
        car.m_dLng2 = car.m_dRawLng = car.m_dWebLng = kLng + 0.001 * k;
        car.m_dLat2 = car.m_dRawLat = car.m_dWebLat = kLat;
        car.m_nSpeed = static_cast<std::int16_t>(speeds[k]);
        car.m_nDirection = 90;
        car.m_strStateText = "正常";
        m_view->SendMessage(WM_MONITOR_CAR_UPDATE, reinterpret_cast<WPARAM>(&car), 1);
    }
    m_view->SendMessage(WM_HISTORY_END, 0, 0);
    ASSERT_TRUE(m_view->m_bTrackReady);
    // The playback panel lies over the page: a click on it reaches the panel, not the map.
    ASSERT_TRUE(m_view->m_PlaybackBar.IsWindowVisible());
    CRect panel;
    m_view->m_PlaybackBar.GetWindowRect(&panel);
    for (const CPoint at : {CPoint(panel.left + 20, panel.CenterPoint().y), panel.CenterPoint()}) {
        CWnd* under = CWnd::WindowFromPoint(at);
        EXPECT_TRUE(under == &m_view->m_PlaybackBar || (under != nullptr && m_view->m_PlaybackBar.IsChild(under)))
            << "the page lies over the playback panel at " << at.x << "," << at.y;
    }
    // Stop at point 6 and put the page's own marker on it.
    m_view->PausePlaybackAt(6);
    const TrackPoint* shown = m_view->m_vecTrack[6].get();
    ASSERT_EQ(m_view->m_pCurPoint, shown);
    for (int zoom : {15, 17}) {
        SCOPED_TRACE(zoom);
        m_view->m_nZoom = static_cast<short>(zoom);
        m_view->CenterMapOn(shown->dLng2, shown->dLat2);
        ASSERT_TRUE(PumpUntil([&] {
            POINT pt;
            m_view->TrackPointToScreen(shown, &pt);
            return m_view->GetLngLatBounds() && std::abs(pt.x - 400) < 30 && m_view->m_nZoom == zoom;
        }, 10000));
        // The page may still be gliding to the new centre: wait until its marker has
        // stood still between two looks and the view, drawn on the page's bounds of
        // that moment, puts the point where the marker is.
        POINT marker{}, pt{};
        ASSERT_TRUE(PumpUntil([&] {
            const POINT before = PageMarker();
            PumpFor(150);
            m_view->RedrawMap();
            marker = PageMarker();
            m_view->TrackPointToScreen(shown, &pt);
            return before.x == marker.x && before.y == marker.y && std::abs(pt.x - marker.x) <= 1 &&
                   std::abs(pt.y - marker.y) <= 1;
        }, 20000)) << "marker " << marker.x << "," << marker.y << " point " << pt.x << "," << pt.y;
        CDC* overlay = m_view->m_dcOverlay.get();
        // The vehicle: the view's own mark (a disc) on the point.
        EXPECT_EQ(overlay->GetPixel(marker.x - 3, marker.y + 3), RGB(0, 160, 60));
        // The played points before it: an arrow in the colour of each point's speed,
        // as far from the vehicle as the page's scale puts them.
        int checked = 0;
        for (int k = 1; k <= 5; ++k) {
            POINT at;
            m_view->TrackPointToScreen(m_view->m_vecTrack[static_cast<std::size_t>(k)].get(), &at);
            EXPECT_EQ(at.y, pt.y);
            EXPECT_LT(at.x, pt.x);
            if (at.x < 8) continue;  // off the map at the closer zoom
            EXPECT_EQ(overlay->GetPixel(at.x, at.y), SpeedColor(speeds[k])) << k;
            ++checked;
        }
        EXPECT_GE(checked, 3);
        // Beyond the replayed point no arrow is drawn.
        POINT after;
        m_view->TrackPointToScreen(m_view->m_vecTrack[7].get(), &after);
        EXPECT_NE(overlay->GetPixel(after.x, after.y), SpeedColor(speeds[7]));
    }
    // The page went on drawing what it had; no message box.
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
