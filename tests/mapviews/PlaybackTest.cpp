// The replay of a vehicle map window on a clock of the test's own: entering history
// mode, the end of the transfer, the pace of the steps in the three modes, the end
// of the track, the rewind's stop, the watchdog and the empty transfer.
#include "CarInfo.h"
#include "ClientMessages.h"
#include "MapViewFixture.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A view whose timers run on a clock the test advances and whose boxes are recorded.
class CClockView : public COrvekView {
public:
    struct Timer {
        UINT period;
        long long due;
    };
    std::map<UINT_PTR, Timer> timers;
    long long now = 0;
    std::vector<std::string> boxes;
    std::vector<int> slider;
    std::vector<int> shown;  // m_nCurIndex after every step
    int range = -1;
    BOOL panel = FALSE;

    int redraws = 0;
    void RedrawMap() override { ++redraws; }
    void PostNcDestroy() override {}
    UINT_PTR StartViewTimer(UINT_PTR id, UINT ms) override {
        timers[id] = Timer{ms, now + ms};
        return id + 1000;  // ids are the window's to choose
    }
    void StopViewTimer(UINT_PTR id) override { timers.erase(id); }
    void ShowMessageBox(const std::string& text) override { boxes.push_back(text); }
    void PanelSetRange(int n) override { range = n; }
    void PanelSetPos(int pos) override { slider.push_back(pos); }
    void PanelShow(BOOL show) override { panel = show; }

    bool Running(UINT_PTR id) const { return timers.count(id) != 0; }
    UINT Period(UINT_PTR id) const { return timers.at(id).period; }
    // Moves the clock on, firing every timer that falls due, in time order.
    void Advance(long long ms) {
        const long long end = now + ms;
        for (int guard = 0; guard < 100000; ++guard) {
            auto next = timers.end();
            for (auto it = timers.begin(); it != timers.end(); ++it)
                if (it->second.due <= end && (next == timers.end() || it->second.due < next->second.due)) next = it;
            if (next == timers.end()) break;
            now = next->second.due;
            next->second.due += next->second.period;
            const UINT_PTR id = next->first;
            OnTimer(id);
            if (id == 106) shown.push_back(m_nCurIndex);
        }
        now = end;
    }
};

class PlaybackTest : public MapViewFixture<CClockView> {
protected:
    void SetUp() override {
        MapViewFixture::SetUp();
        m_host->AddCar("10000001", "沪A10000", 121.5, 31.25);
        m_view->m_strCarName = "沪A10000";
        m_view->m_bPageReady = TRUE;
    }
    // History mode, n points from the server, the end of the transfer.
    void Replay(int n, int interval = 200) {
        m_view->SetPlaybackInterval(interval);
        m_view->OnPlaybackMode(1, 0);
        for (int k = 0; k < n; ++k) {
            CCarInfo car;
            car.m_strPlate = "沪A10000";
            car.m_dLng2 = 121.5 + 0.001 * k;
            car.m_dLat2 = 31.25;
            car.m_nSpeed = static_cast<std::int16_t>(10 * k);
            m_view->MonitorCarUpdate(car, TRUE);
        }
        m_view->OnHistoryEnd(0, 0);
    }
};

TEST_F(PlaybackTest, ThreePointsPlayOneTwoTwoThenPauseAtTheEnd) {
    Replay(3);
    EXPECT_TRUE(m_view->m_bHistoryMode);
    EXPECT_TRUE(m_view->panel);
    EXPECT_EQ(m_view->range, 2);  // the slider's range follows the points
    ASSERT_TRUE(m_view->Running(106));
    EXPECT_EQ(m_view->Period(106), 200u);
    m_view->Advance(800);
    EXPECT_EQ(m_view->shown, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_FALSE(m_view->Running(106));
    EXPECT_TRUE(m_view->m_bPaused);
    EXPECT_EQ(m_view->m_nPlayTimer, 0u);
    // The slider shows the index before each step: 0 (panel), 0, 1, 2.
    EXPECT_EQ(m_view->slider, (std::vector<int>{0, 0, 1, 2}));
    ASSERT_NE(m_view->m_pCurPoint, nullptr);
    EXPECT_EQ(m_view->m_pCurPoint->nIndex, 2);
    EXPECT_TRUE(m_view->boxes.empty());
}

TEST_F(PlaybackTest, StepPeriodsByMode) {
    struct Case {
        int interval, mode;
        UINT period;
    } cases[] = {{201, 0, 201}, {201, 1, 100}, {201, 2, 100}, {100, 1, 50}, {1000, 0, 1000}};
    Replay(5);
    for (const Case& c : cases) {
        m_view->SetPlaybackInterval(c.interval);
        EXPECT_NE(m_view->StartPlayback(0, c.mode), 0) << c.interval << "/" << c.mode;
        EXPECT_EQ(m_view->Period(106), c.period) << c.interval << "/" << c.mode;
        EXPECT_FALSE(m_view->m_bPaused);
    }
}

TEST_F(PlaybackTest, NothingPlaysBeforeTheTransferEnds) {
    m_view->OnPlaybackMode(1, 0);
    CCarInfo car;
    car.m_strPlate = "沪A10000";
    car.m_dLng2 = 121.5;
    car.m_dLat2 = 31.2;
    m_view->MonitorCarUpdate(car, TRUE);
    EXPECT_EQ(m_view->StartPlayback(0, 0), 0);
    EXPECT_FALSE(m_view->Running(106));
    // Live records do not enter the track meanwhile.
    m_view->MonitorCarUpdate(car, FALSE);
    EXPECT_EQ(m_view->m_nPointCount, 1);
}

TEST_F(PlaybackTest, RewindStopsBeforeTheFirstPoint) {
    Replay(4);
    m_view->StartPlayback(1, 2);
    m_view->Advance(m_view->Period(106) * 4);
    EXPECT_EQ(m_view->shown, (std::vector<int>{0, -1, -1, -1}));
    ASSERT_NE(m_view->m_pCurPoint, nullptr);
    EXPECT_EQ(m_view->m_pCurPoint->nIndex, 0);  // the map keeps the first point
    EXPECT_EQ(m_view->m_nPlayIndex, -1);
    // Playing again goes forward from where the user puts the slider.
    m_view->StartPlayback(2, 0);
    m_view->Advance(200);
    EXPECT_EQ(m_view->m_nCurIndex, 3);
}

TEST_F(PlaybackTest, FastForwardAndPauseAndSeek) {
    Replay(10, 200);
    m_view->StartPlayback(0, 1);
    m_view->Advance(300);  // three steps at 100 ms
    EXPECT_EQ(m_view->m_nCurIndex, 3);
    m_view->PausePlaybackAt(3);
    m_view->Advance(1000);
    EXPECT_EQ(m_view->m_nCurIndex, 3);  // paused: the ticks change nothing
    m_view->SeekPlayback(7);
    EXPECT_TRUE(m_view->m_bPaused);
    EXPECT_EQ(m_view->m_pCurPoint->nIndex, 7);
    m_view->StartPlayback(7, 0);
    m_view->Advance(2000);
    EXPECT_EQ(m_view->m_nCurIndex, 9);
    EXPECT_TRUE(m_view->m_bPaused);
    EXPECT_FALSE(m_view->Running(106));
}

TEST_F(PlaybackTest, EmptyTransferSaysSoOnceAndReturnsToLive) {
    Replay(0);
    EXPECT_EQ(m_view->boxes, (std::vector<std::string>{"车辆选择回放时间内没有数据记录"}));
    EXPECT_FALSE(m_view->m_bHistoryMode);
    EXPECT_FALSE(m_view->m_bTrackReady);
    EXPECT_FALSE(m_view->Running(106));
    EXPECT_FALSE(m_view->Running(999));
    EXPECT_FALSE(m_view->panel);
    // Live again: the vehicle of the window is shown.
    ASSERT_NE(m_view->m_pCarInfo, nullptr);
    EXPECT_EQ(m_view->m_pCarInfo->m_strCarID, "10000001");
}

TEST_F(PlaybackTest, SilentTransferIsGivenUpAfterAMinute) {
    // Without any point (the watchdog runs from the start) and after one.
    for (int points : {0, 1}) {
        m_view->boxes.clear();
        m_view->OnPlaybackMode(1, 0);
        for (int k = 0; k < points; ++k) {
            m_view->Advance(59000);
            CCarInfo car;
            car.m_strPlate = "沪A10000";
            m_view->MonitorCarUpdate(car, TRUE);
        }
        m_view->Advance(59999);
        EXPECT_TRUE(m_view->boxes.empty()) << points;
        m_view->Advance(1);
        EXPECT_EQ(m_view->boxes, (std::vector<std::string>{"回放失败,请重新回放!"})) << points;
        m_view->Advance(120000);
        EXPECT_EQ(m_view->boxes.size(), 1u) << points;
    }
}

TEST_F(PlaybackTest, TimersWaitForTheMap) {
    Replay(3);
    m_view->m_bPageReady = FALSE;
    m_view->Advance(1000);
    EXPECT_EQ(m_view->m_nCurIndex, 0);
    m_view->m_bPageReady = TRUE;
    m_view->Advance(200);
    EXPECT_EQ(m_view->m_nCurIndex, 1);
}

TEST_F(PlaybackTest, LeavingHistoryModeStopsTheReplay) {
    Replay(5);
    m_view->Advance(400);
    m_view->OnPlaybackMode(2, 0);
    EXPECT_FALSE(m_view->m_bHistoryMode);
    EXPECT_FALSE(m_view->m_bTrackReady);
    EXPECT_FALSE(m_view->Running(106));
    EXPECT_FALSE(m_view->panel);
    EXPECT_EQ(m_view->m_nPointCount, 0);
    // Entering again starts from an empty track with the slider at 0..0.
    m_view->range = -1;
    m_view->OnPlaybackMode(1, 0);
    EXPECT_EQ(m_view->range, 0);
    EXPECT_EQ(m_view->m_nMaxDrawIndex, -1);
    EXPECT_TRUE(m_view->m_vecTrack.empty());
}

TEST_F(PlaybackTest, RecordTimeAndStopTips) {
    struct TimeCase {
        const char *date, *time;
        int year, month, day, hour, minute, second;
    } times[] = {
        {"20240315", "08:09:10", 2024, 3, 15, 8, 9, 10}, {"20241315", "07:00:05", 2000, 1, 1, 7, 0, 5},
        {"", "12:00:00", 2000, 1, 1, 12, 0, 0},          {"20240332", "", 2000, 3, 1, 0, 0, 0},
    };
    for (const TimeCase& c : times) {
        const std::time_t t = COrvekView::MakeRecordTime(c.date, c.time);
        std::tm tm{};
        localtime_r(&t, &tm);
        EXPECT_EQ(tm.tm_year + 1900, c.year) << c.date;
        EXPECT_EQ(tm.tm_mon + 1, c.month) << c.date;
        EXPECT_EQ(tm.tm_mday, c.day) << c.date;
        EXPECT_EQ(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec, c.hour * 3600 + c.minute * 60 + c.second) << c.date;
    }
    auto track = [](const std::vector<std::pair<std::string, std::string>>& states) {
        std::vector<std::unique_ptr<TrackPoint>> out;
        for (const auto& [state, time] : states) {
            auto p = std::make_unique<TrackPoint>();
            p->nIndex = static_cast<int>(out.size());
            p->strPlate = "沪A1";
            p->strState = state;
            p->strGpsDate = "20240501";
            p->strGpsTime = time;
            p->strCompany = "一分";
            out.push_back(std::move(p));
        }
        return out;
    };
    // A, B, B ten minutes apart, then moving: B only, 20 minutes.
    auto tips = COrvekView::StopTips(
        track({{"熄火", "10:00:00"}, {"停车", "10:10:00"}, {"停车", "10:20:00"}, {"正常", "10:20:30"}}), -1);
    ASSERT_EQ(tips.size(), 1u);
    EXPECT_EQ(tips[0].first, 3);
    EXPECT_EQ(tips[0].second,
              "车牌:沪A1\r\n状态:停车\r\n停留时间:20分钟\r\n日期:2024-05-01\r\n时间:10:20:30\r\n分公司:一分");
    // Exactly 600 s: no tip; a stop past the drawn index: not looked at.
    EXPECT_TRUE(COrvekView::StopTips(track({{"熄火", "10:00:00"}, {"熄火", "10:10:00"}, {"正常", "10:11:00"}}), -1)
                    .empty());
    EXPECT_TRUE(COrvekView::StopTips(
                    track({{"熄火", "10:00:00"}, {"熄火", "10:30:00"}, {"正常", "10:31:00"}}), 1)
                    .empty());
}

}  // namespace

// A resting cursor within 6 pixels of a track point shows that point's tip during a
// replay; the last of points on the same spot wins; moving off takes it away.
TEST_F(PlaybackTest, HoverTipsFollowTheTrackPointUnderTheCursor) {
    m_view->SetPlaybackInterval(200);
    m_view->OnPlaybackMode(1, 0);
    // 400 x 200 pixels over 0.2 x 0.1 degrees: a point every 40 pixels, the last two
    // on the same spot.
    for (double lng : {121.5, 121.52, 121.54, 121.54}) {
        CCarInfo car;
        car.m_strPlate = "沪A10000";
        car.m_dLng2 = lng;
        car.m_dLat2 = 31.25;
        m_view->MonitorCarUpdate(car, TRUE);
    }
    m_view->OnHistoryEnd(0, 0);
    m_view->m_dX0 = 121.4e7;
    m_view->m_dY0 = 31.3e7;
    m_view->m_dSpanX = 0.2e7;
    m_view->m_dSpanY = 0.1e7;
    m_view->m_nMapW = 400;
    m_view->m_nMapH = 200;
    struct Case {
        int x, y;
        int index;  // -1: no tip
        int redraws;
    };
    const Case cases[] = {
        {200, 100, 0, 1}, {203, 95, 0, 0},  // the same point again: nothing to redraw
        {245, 105, 1, 1}, {247, 100, -1, 1},  // seven pixels off: the tip goes
        {250, 150, -1, 0}, {284, 100, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        m_view->redraws = 0;
        m_view->OnTrackHover(0, MAKELPARAM(c.x, c.y));
        EXPECT_EQ(m_view->m_bHover, c.index >= 0);
        if (c.index >= 0) {
            ASSERT_NE(m_view->m_pHoverPoint, nullptr);
            EXPECT_EQ(m_view->m_pHoverPoint->nIndex, c.index);
        } else {
            EXPECT_EQ(m_view->m_pHoverPoint, nullptr);
        }
        EXPECT_EQ(m_view->redraws, c.redraws);
    }
    // Out of history mode the track's tips are gone.
    m_view->OnPlaybackMode(2, 0);
    m_view->OnTrackHover(0, MAKELPARAM(200, 100));
    EXPECT_FALSE(m_view->m_bHover);
}
