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

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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

// What the transfer of a replay left (cancelled) still delivers, points or its end,
// changes nothing of the live window: no point joins its trail, no replay starts,
// no box says the range held nothing.
TEST_F(PlaybackTest, ATransferThatOutlivesItsReplayLeavesTheLiveWindowAlone) {
    for (const int points : {0, 3}) {
        SCOPED_TRACE(points);
        m_view->boxes.clear();
        m_view->OnPlaybackMode(1, 0);
        m_view->OnPlaybackMode(2, 0);
        m_view->OnCarDataArrived(0, 0);  // live again, with its position
        const std::size_t trail = m_view->m_vecTrail.size();
        for (int k = 0; k < points; ++k) {
            CCarInfo car;
            car.m_strPlate = "沪A10000";
            car.m_dLng2 = 121.6 + 0.001 * k;
            car.m_dLat2 = 31.3;
            m_view->MonitorCarUpdate(car, TRUE);
        }
        EXPECT_EQ(m_view->m_vecTrail.size(), trail);
        EXPECT_TRUE(m_view->m_vecTrack.empty());
        m_view->OnHistoryEnd(0, 0);
        EXPECT_FALSE(m_view->m_bTrackReady);
        EXPECT_FALSE(m_view->panel);
        EXPECT_FALSE(m_view->Running(106));
        EXPECT_TRUE(m_view->boxes.empty()) << m_view->boxes.front();
    }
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

// The stop tips as the replay drew them before it kept them per track: the whole
// played track walked at every step. The reference for the kept ones.
std::vector<std::pair<int, std::string>> WalkedStopTips(const std::vector<std::unique_ptr<TrackPoint>>& track,
                                                        int maxIndex) {
    auto dashed = [](const std::string& date) {
        return date.size() < 8 ? date : date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    };
    std::vector<std::pair<int, std::string>> tips;
    const TrackPoint* prev = nullptr;
    long long stopSeconds = 0;
    std::vector<std::string> states;
    for (std::size_t i = 0; i < track.size(); ++i) {
        const TrackPoint& p = *track[i];
        if (maxIndex > 0 && p.nIndex > maxIndex) break;
        if (prev) {
            const bool prevStopped = prev->strState != "正常", stopped = p.strState != "正常";
            if (prevStopped && stopped) {
                stopSeconds += COrvekView::RecordSeconds(p.strGpsDate, p.strGpsTime) -
                               COrvekView::RecordSeconds(prev->strGpsDate, prev->strGpsTime);
                if (stopSeconds > 0) {
                    if (std::find(states.begin(), states.end(), p.strState) == states.end()) states.push_back(p.strState);
                } else {
                    states.clear();
                    if (prev->strState == p.strState) {
                        states.push_back(prev->strState);
                        states.push_back(p.strState);
                    }
                }
            } else if (prevStopped && !stopped) {
                if (stopSeconds > 600) {
                    std::string joined;
                    for (std::size_t k = 0; k < states.size(); ++k) joined += (k ? "_" : "") + states[k];
                    char text[512];
                    std::snprintf(text, sizeof text,
                                  "车牌:%s\r\n状态:%s\r\n停留时间:%d分钟\r\n日期:%s\r\n时间:%s\r\n分公司:%s",
                                  p.strPlate.c_str(), joined.c_str(), static_cast<int>(stopSeconds / 60),
                                  dashed(p.strGpsDate).c_str(), p.strGpsTime.c_str(), p.strCompany.c_str());
                    tips.emplace_back(static_cast<int>(i), text);
                }
                stopSeconds = 0;
                states.clear();
            } else {
                stopSeconds = 0;
                states.clear();
            }
        }
        prev = &p;
    }
    return tips;
}

// A replay shows at every step the stop tips and the point list that walking the
// whole played track gives: stops across midnight, of mixed states, with times
// that stand still or go back, exactly ten minutes, and one still going at the end;
// forward, after a seek back, and for a second track in the same window.
TEST_F(PlaybackTest, ReplayShowsTheStopTipsAndListOfTheWalkedTrack) {
    struct Run {
        const char* state;
        int points, step;  // seconds from one point to the next
    };
    const std::vector<Run> first = {
        {"正常", 5, 30},  {"熄火", 25, 30}, {"正常", 3, 20}, {"停车", 10, 30}, {"正常", 2, 30},
        {"熄火", 4, 300}, {"停车", 4, 300}, {"正常", 3, 30}, {"熄火", 3, 0},   {"熄火", 30, 40},
        {"正常", 2, 30},  {"停车", 4, -100}, {"停车", 8, 200}, {"正常", 1, 30}, {"熄火", 11, 60},
        {"正常", 2, 30},  {"报警", 6, 150}, {"熄火", 6, 150}, {"报警", 3, 150}, {"正常", 2, 10},
        {"熄火", 20, 90},
    };
    const std::vector<Run> second = {{"熄火", 12, 100}, {"正常", 4, 30}, {"停车", 3, 400}, {"正常", 3, 30}};
    auto load = [&](const std::vector<Run>& runs, int start) {
        m_view->OnPlaybackMode(1, 0);
        int seconds = start;
        for (const Run& run : runs)
            for (int k = 0; k < run.points; ++k, seconds += run.step) {
                CCarInfo car;
                car.m_strPlate = "沪A10000";
                car.m_dLng2 = 121.45 + 0.0005 * m_view->m_nPointCount;
                car.m_dLat2 = 31.25;
                car.m_strStateText = run.state;
                char date[16], time[16];
                std::snprintf(date, sizeof date, "202405%02d", 1 + seconds / 86400);
                std::snprintf(time, sizeof time, "%02d:%02d:%02d", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
                car.m_strGpsDate = date;
                car.m_strGpsTime = time;
                car.m_strCompanyName = "一分";
                m_view->MonitorCarUpdate(car, TRUE);
            }
        m_view->OnHistoryEnd(0, 0);
    };
    // A window of its own for the overlay (no page: the overlay is drawn alone).
    ASSERT_TRUE(m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, m_host.get(), AFX_IDW_PANE_FIRST));
    m_view->SetPlaybackInterval(200);
    m_view->SetLngLatVal("level=15&map_w=400&map_h=200&x0=121.40&y0=31.30&x1=121.60&y1=31.20&");
    m_view->m_bBoundsKnown = TRUE;
    m_view->CreateOverlayBuffer(400, 200);
    m_view->m_rcClient = RECT{0, 0, 400, 200};
    m_view->m_bReloadSpeedColors = 0;
    ASSERT_EQ(m_view->m_nTrackStyle, 2);  // the style that shows stop tips
    std::size_t tipsSeen = 0;
    auto check = [&] {
        const auto& view = *m_view;
        const std::size_t end = view.TrackDrawEnd();
        ASSERT_EQ(view.m_stopTips.Scanned(), end) << "the step drew no tips";
        const auto& kept = view.m_stopTips.Tips();
        const std::vector<std::pair<int, std::string>> shown(kept.begin(),
                                                             kept.begin() + view.m_stopTips.CountBefore(end));
        ASSERT_EQ(shown, WalkedStopTips(view.m_vecTrack, view.m_nMaxDrawIndex)) << "at " << view.m_nCurIndex;
        tipsSeen = std::max(tipsSeen, shown.size());
        // The list: the points played up to the shown one, at most a window's worth
        // (the first step shows point 1).
        std::vector<int> want, got;
        for (int i = std::max(1, view.m_nCurIndex - view.m_nWindowSize + 1); i <= view.m_nCurIndex; ++i) want.push_back(i);
        for (const auto& p : view.m_lstWindow) {
            got.push_back(p->nIndex);
            const TrackPoint& t = *view.m_vecTrack[static_cast<std::size_t>(p->nIndex)];
            ASSERT_EQ(std::tie(p->strState, p->strGpsDate, p->strGpsTime, p->nSpeed),
                      std::tie(t.strState, t.strGpsDate, t.strGpsTime, t.nSpeed));
        }
        ASSERT_EQ(got, want) << "at " << view.m_nCurIndex;
    };
    auto playToEnd = [&] {
        while (m_view->Running(106)) {
            m_view->Advance(200);
            check();
            if (HasFatalFailure()) return;
        }
    };
    // From 23:20 on the first day: the stop of 熄火 and 停车 goes over midnight.
    load(first, 23 * 3600 + 20 * 60);
    playToEnd();
    EXPECT_EQ(m_view->m_nCurIndex, m_view->m_nPointCount - 1);
    EXPECT_EQ(tipsSeen, 5u);
    // Back to the middle and on again: the tips stay those of the furthest point.
    m_view->SeekPlayback(40);
    m_view->StartPlayback(40, 0);
    m_view->Advance(200 * 5);
    EXPECT_EQ(m_view->m_nMaxDrawIndex, m_view->m_nPointCount - 1);
    // A second track in the same window, over midnight too.
    tipsSeen = 0;
    load(second, 23 * 3600 + 50 * 60);
    playToEnd();
    EXPECT_EQ(tipsSeen, 2u);
    m_view->DestroyWindow();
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
