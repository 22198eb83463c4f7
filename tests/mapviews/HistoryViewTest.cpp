// The track playback window on a clock of the test's own, with the picture-map
// control built beside the tests: the request for the chosen vehicle, points and
// the end of the transfer, the steps of the timer to the end of the track, seeking,
// an empty answer, a restart; and where the drawn track lands at two zoom levels.
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "GdiObjects.h"
#include "HistoryView.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "SocketManager.h"
#include "TempFolder.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"
#include "FixedClock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The window's own visibility flag (the host window itself is never shown).
bool Shown(CWnd& w) { return (w.GetStyle() & WS_VISIBLE) != 0; }

class CClockHistoryView : public CHistoryView {
public:
    std::map<UINT_PTR, UINT> timers;
    std::vector<std::string> boxes;

    void PostNcDestroy() override {}
    UINT_PTR StartViewTimer(UINT_PTR id, UINT ms) override {
        timers[id] = ms;
        return id;
    }
    void StopViewTimer(UINT_PTR id) override { timers.erase(id); }
    void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
    bool Running() const { return timers.count(kStepTimer) != 0; }
    // One tick of the step timer, as the window's clock would give it.
    void Tick() {
        if (Running()) OnTimer(kStepTimer);
    }
};

class HistoryViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        // The control's tile cache lies in a folder of this program's own.
        static TempFolder cache;
        setenv("XDG_CACHE_HOME", cache.Path().c_str(), 1);
    }
    void SetUp() override {
        m_app = std::make_unique<COrvekApp>();
        m_host = std::make_unique<CTestMapHost>();
        ASSERT_TRUE(m_host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 640, 480}, nullptr, 0));
        m_app->m_pMainWnd = m_host.get();
        m_host->AddCar("10000001", "沪A10000", 121.5, 31.25);
        SetPlaybackPlate("沪A10000");
        g_nHistoryRequester = 0;
    }
    void TearDown() override {
        if (m_view && m_view->GetSafeHwnd()) m_view->DestroyWindow();
        m_view.reset();
        SetPlaybackPlate("");
        g_nHistoryRequester = 0;
        m_app->m_pMainWnd = nullptr;
        m_host->DestroyWindow();
        m_host.reset();
        m_app.reset();
    }
    // The window as the frame makes it; its request runs from the message loop.
    void Open() {
        m_view = std::make_unique<CClockHistoryView>();
        ASSERT_TRUE(m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 400}, m_host.get(), 1));
        PumpFor(50);
    }
    // n points going east from (121.5, 31.25), each as the link sends it.
    void Deliver(int n, double step = 0.002) {
        for (int k = 0; k < n; ++k) {
            CCarInfo car;
            car.m_strPlate = "沪A10000";
            car.m_dRawLng = 121.5 + step * k;
            car.m_dRawLat = 31.25;
            car.m_nDirection = 90;
            car.m_strStateText = "行驶";
            m_view->SendMessage(WM_HISTORY_POINT, reinterpret_cast<WPARAM>(&car), 0);
            car.m_dRawLng = 0;  // the record is the link's: the window keeps a copy
        }
        m_view->SendMessage(WM_HISTORY_END, 0, 0);
    }
    std::unique_ptr<COrvekApp> m_app;
    std::unique_ptr<CTestMapHost> m_host;
    std::unique_ptr<CClockHistoryView> m_view;
};

TEST_F(HistoryViewTest, OpeningRequestsTodayOfThePlaybackVehicleAndWaits) {
    const FixedClock clock(2026, 12, 17, 23, 59, 58);
    Open();
    ASSERT_EQ(m_host->ranges.size(), 1u);
    const auto& req = m_host->ranges[0];
    EXPECT_EQ(req[0], "沪A10000");
    // Today from midnight to the moment the window opened, every point.
    EXPECT_EQ(req[1], "20261217000000");
    EXPECT_EQ(req[2], "20261217235958");
    EXPECT_EQ(req[3], "0");
    EXPECT_EQ(g_nHistoryRequester.load(), 1);  // the link's end comes to this window
    EXPECT_TRUE(m_view->IsWaiting());
    EXPECT_TRUE(m_view->IsMapReady());
    EXPECT_FALSE(Shown(m_view->PlaybackBar()));
    EXPECT_TRUE(m_view->boxes.empty());
}

TEST_F(HistoryViewTest, NoVehicleOrARefusedRequestLeavesTheWindowEmpty) {
    SetPlaybackPlate("");
    Open();
    EXPECT_TRUE(m_host->ranges.empty());
    EXPECT_EQ(m_view->boxes, std::vector<std::string>{"车牌号为空!"});
    EXPECT_FALSE(m_view->IsWaiting());
    m_view->DestroyWindow();

    SetPlaybackPlate("沪A10000");
    m_host->acceptRanges = FALSE;
    Open();
    EXPECT_EQ(m_host->ranges.size(), 1u);
    EXPECT_FALSE(m_view->IsWaiting());  // nothing was sent: nothing to wait for
    EXPECT_TRUE(m_view->boxes.empty());
}

TEST_F(HistoryViewTest, PointsExtendTheSliderAndTheEndShowsThePanelAtTheStart) {
    Open();
    Deliver(3);
    EXPECT_FALSE(m_view->IsWaiting());
    EXPECT_EQ(m_view->GetPointCount(), 3);
    EXPECT_EQ(m_view->PlaybackBar().GetRangeMax(), 2);
    EXPECT_EQ(m_view->PlaybackBar().GetPos(), 0);
    EXPECT_TRUE(Shown(m_view->PlaybackBar()));
    RECT panel;
    m_view->PlaybackBar().GetWindowRect(&panel);
    m_view->ScreenToClient(&panel);
    EXPECT_EQ(panel.bottom, 400);
    EXPECT_EQ(panel.bottom - panel.top, 32);
    EXPECT_EQ(panel.right - panel.left, 600);
    EXPECT_FALSE(m_view->Running());  // playback waits for the user
    EXPECT_EQ(m_view->m_vecTrack[1]->dLng1, 121.502);
    EXPECT_EQ(m_view->m_vecTrack[2]->nIndex, 2);
}

// Each tick: the slider shows the index before the step, the vehicle the one after;
// past the end one tick without a vehicle, then the timer stops on the last point.
TEST_F(HistoryViewTest, TicksStepToTheEndAndStopOnTheLastPoint) {
    struct Case {
        int points, from;
        std::vector<int> index;  // shown index after each tick
        std::vector<int> slider;
    };
    const Case cases[] = {
        {3, 0, {1, 2, 3, 2}, {0, 1, 2, 2}},
        {1, 0, {1, 0}, {0, 0}},     // one point: no vehicle, then back on it
        {4, 3, {4, 3}, {3, 3}},     // play pressed at the last point
        {4, 1, {2, 3, 4, 3}, {1, 2, 3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.points << " points from " << c.from);
        Open();
        Deliver(c.points);
        m_view->StartPlayback(c.from);
        ASSERT_TRUE(m_view->Running());
        EXPECT_EQ(m_view->timers[CHistoryView::kStepTimer], 500u);
        std::vector<int> index, slider;
        for (int guard = 0; guard < 10 && m_view->Running(); ++guard) {
            m_view->Tick();
            index.push_back(m_view->GetCurIndex());
            slider.push_back(m_view->PlaybackBar().GetPos());
        }
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(slider, c.slider);
        EXPECT_FALSE(m_view->Running());
        m_view->DestroyWindow();
    }
}

TEST_F(HistoryViewTest, PauseAndSliderStopThePlaybackWhereTheUserChose) {
    Open();
    Deliver(10);
    // The panel's own buttons and slider reach the window.
    m_view->PlaybackBar().SetPos(2);
    m_view->PlaybackBar().SendMessage(WM_COMMAND, MAKEWPARAM(CPlaybackPanel::ID_PLAY, BN_CLICKED), 0);
    ASSERT_TRUE(m_view->Running());
    EXPECT_EQ(m_view->GetCurIndex(), 2);
    m_view->Tick();
    m_view->PlaybackBar().SendMessage(WM_COMMAND, MAKEWPARAM(CPlaybackPanel::ID_PAUSE, BN_CLICKED), 0);
    EXPECT_FALSE(m_view->Running());
    EXPECT_EQ(m_view->GetCurIndex(), 3);
    m_view->StartPlayback(3);
    m_view->PlaybackBar().SendMessage(WM_SLIDER_POS, 0, 7);
    EXPECT_FALSE(m_view->Running());
    EXPECT_EQ(m_view->GetCurIndex(), 7);
    EXPECT_EQ(m_view->PlaybackBar().GetPos(), 7);
}

TEST_F(HistoryViewTest, AnEmptyAnswerSaysSoOnceAndKeepsThePanelHidden) {
    Open();
    Deliver(0);
    EXPECT_EQ(m_view->boxes, std::vector<std::string>{"车辆选择回放时间内没有数据记录"});
    EXPECT_FALSE(Shown(m_view->PlaybackBar()));
    EXPECT_FALSE(m_view->IsWaiting());
}

TEST_F(HistoryViewTest, ARestartClearsTheTrackAndAsksAgainWhileTheTimerRunsOn) {
    Open();
    Deliver(5);
    m_view->StartPlayback(0);
    m_view->Tick();
    SetPlaybackPlate("沪A20000");
    m_host->AddCar("10000002", "沪A20000", 121.6, 31.3);
    g_nHistoryRequester = 0;
    m_view->RestartHistory();
    EXPECT_EQ(m_view->GetPointCount(), 0);
    EXPECT_EQ(m_view->GetTrackSize(), 0u);
    EXPECT_EQ(g_nHistoryRequester.load(), 1);
    PumpUntil([&] { return m_host->ranges.size() == 2; }, 1000);
    ASSERT_EQ(m_host->ranges.size(), 2u);
    EXPECT_EQ(m_host->ranges[1][0], "沪A20000");
    EXPECT_EQ(m_host->ranges[1][1], m_host->ranges[0][1]);  // the same range again
    // Ticks on an empty track move nothing.
    EXPECT_TRUE(m_view->Running());
    m_view->Tick();
    m_view->Tick();
    EXPECT_EQ(m_view->GetCurIndex(), 0);
    // New points are stepped through by the running timer.
    Deliver(2);
    m_view->Tick();
    EXPECT_EQ(m_view->GetCurIndex(), 1);
}

// The track drawn into the map's layer: each point's arrow lies at the layer pixel
// of its position at the layer's origin and zoom, and the distance between two
// points halves with each zoom step.
TEST_F(HistoryViewTest, DrawnPointsLandOnTheirPixelsAtTwoZoomLevels) {
    Open();
    ASSERT_TRUE(m_view->IsMapReady());
    Deliver(4, 0.01);
    m_view->StartPlayback(0);
    m_view->Tick();  // the vehicle is on point 1
    const COLORREF blue = RGB(0, 0, 255);
    int spans[2] = {0, 0};
    const short shifts[2] = {4, 5};
    for (int z = 0; z < 2; ++z) {
        const short shift = shifts[z];
        SCOPED_TRACE(testing::Message() << "zoom shift " << shift);
        // The layer's origin 100 pixels west and north of the first point.
        const POINT first0 = m_view->LayerPoint(121.5, 31.25, 0, 0, 0);
        const LONG x0 = first0.x - (100L << shift), y0 = first0.y - (100L << shift);
        CDC screen;
        screen.CreateCompatibleDC(nullptr);
        CBitmap bmp;
        bmp.CreateCompatibleBitmap(&screen, 800, 300);
        CDC dc;
        dc.CreateCompatibleDC(&screen);
        CBitmap* old = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 800, 300, RGB(255, 255, 255));
        m_view->OnMemDCDraw(0, &dc, x0, y0, shift, 800, 300);
        std::vector<POINT> pts;
        for (int k = 0; k < 4; ++k) pts.push_back(m_view->LayerPoint(121.5 + 0.01 * k, 31.25, x0, y0, shift));
        EXPECT_EQ(pts[0].x, 100);
        EXPECT_EQ(pts[0].y, 100);
        for (int k : {0, 2, 3}) EXPECT_EQ(dc.GetPixel(pts[k]), blue) << "point " << k;
        // The line between points, and nothing far off the track.
        EXPECT_EQ(dc.GetPixel((pts[2].x + pts[3].x) / 2, pts[2].y), blue);
        EXPECT_EQ(dc.GetPixel(pts[0].x, pts[0].y + 40), RGB(255, 255, 255));
        // The vehicle covers point 1 (not the track's blue at its centre).
        EXPECT_NE(dc.GetPixel(pts[1]), blue);
        spans[z] = pts[3].x - pts[0].x;
        dc.SelectObject(old);
    }
    EXPECT_GT(spans[0], 40);
    EXPECT_NEAR(spans[0], 2 * spans[1], 2);
}

}  // namespace
