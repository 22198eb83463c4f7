// The alarm lists under load, in real grid windows (no frame, no server):
//   stall_ms       the interface thread's longest turn while a worker sends 1,000
//                  alarms a second (idle, anti-theft, time/area, night driving,
//                  over 5,000 vehicles) and posts over-speed alarms, as the link
//                  does, for 8 s; beside it ref_stall_ms, the same messages to a
//                  window that does nothing;
//   sort_ms        100,000 rows of one page sorted by their time column by the
//                  grid; beside it ref_sort_ms, std::sort of the same texts.
// Run: build/bench/monitor_alarm_pages_bench
#include "AlarmSound.h"
#include "AntiTheftAlarmGrid.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "GbkText.h"
#include "IdleAlarmGrid.h"
#include "IllegalDrivingGrid.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "OverSpeedAlarmGrid.h"
#include "TimeAreaAlarmGrid.h"
#include "WinApp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr UINT WM_BENCH_OVERSPEED = WM_USER + 77;

// Receives the posted over-speed alarms, as the frame does.
class COverSpeedSink : public CWnd {
public:
    COverSpeedAlarmGrid* grid = nullptr;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_BENCH_OVERSPEED && grid) {
            grid->AddAlarm(*reinterpret_cast<const CCarInfo*>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::vector<std::shared_ptr<CCarInfo>> MakeFleet(int count) {
    std::vector<std::shared_ptr<CCarInfo>> cars;
    for (int i = 0; i < count; ++i) {
        auto car = std::make_shared<CCarInfo>();
        car->m_strCarID = StrFormat("%08d", 10000001 + i);
        car->m_strPlate = StrFormat("沪A%05d", i);
        car->m_strCompanyName = "浦东客运";
        car->m_strBranch = i % 2 ? "一队" : "二队";
        car->m_strStateText = "行驶";
        car->m_nSpeed = 95;
        car->m_strGpsDate = "20261217";
        car->m_strGpsTime = "03:00:00";
        car->m_byLiveByte = 1;
        car->m_tmOverSpeedStart = std::time(nullptr);
        CCarInfoAlarms& a = car->EditAlarms();
        a.m_strStopTime1 = a.m_strStopTime2 = a.m_strGuardTime = a.m_strAreaTime1 = a.m_strAreaTime2 =
            StrFormat("202612170%05d", (i * 7919) % 100000);
        a.m_byGuardCode = 0x90;
        cars.push_back(car);
    }
    return cars;
}

// The longest turn of the interface thread while a worker sends and posts
// `perSecond` alarms for `seconds`; the targets are given as window handles.
double LongestTurn(const std::vector<HWND>& targets, HWND overSpeed, const std::vector<std::shared_ptr<CCarInfo>>& cars,
                   int perSecond, int seconds) {
    static const UINT kMessages[] = {WM_ALARM_STOP, WM_ALARM_BUG, WM_ALARM_TIMEAREA, WM_ALARM_ILLEGALDRIVE};
    std::atomic<bool> done {false};
    std::thread worker([&] {
        const auto start = Clock::now();
        const long total = static_cast<long>(perSecond) * seconds;
        for (long n = 0; n < total; ++n) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(n * 1000000 / perSecond));
            const auto& car = cars[static_cast<std::size_t>(n * 31) % cars.size()];
            const std::size_t k = static_cast<std::size_t>(n) % (targets.size() + 1);
            if (k == targets.size()) PostMessageKeep(overSpeed, WM_BENCH_OVERSPEED, reinterpret_cast<WPARAM>(car.get()), 0, car);
            else ::SendMessage(targets[k], kMessages[k], reinterpret_cast<WPARAM>(car.get()), 0);
        }
        done = true;
    });
    // A turn: one pass over the waiting messages (sends, posts, paints); the
    // short sleep between passes is the loop waiting, not a stall.
    double longest = 0;
    while (!done) {
        const auto start = Clock::now();
        PumpWaitingMessages();
        longest = std::max(longest, Ms(Clock::now() - start));
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    worker.join();
    PumpWaitingMessages();
    return longest;
}

}  // namespace

int main(int argc, char* argv[]) {
    CWinApp app("AlarmPagesBench");
    if (!AfxWinInit(argc, argv)) return 1;
    COrvekApp orvek;
    orvek.m_strAppPath = "/nonexistent";
    CAlarmSound::SetPlayHook([](const std::string&) {});
    CWnd parent;
    parent.CreateEx(0, nullptr, "alarms", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1200, 400), nullptr, 0);
    parent.ShowWindow(SW_SHOW);
    CIdleAlarmGrid idle;
    CAntiTheftAlarmGrid theft;
    CTimeAreaAlarmGrid area;
    CIllegalDrivingGrid night;
    COverSpeedAlarmGrid over;
    CListGrid* grids[] = {&idle, &theft, &area, &night, &over};
    UINT id = 100;
    for (CListGrid* g : grids) {
        g->Create(CRect(0, 0, 1180, 380), &parent, id++);
        g->InitGrid();
    }
    COverSpeedSink sink;
    sink.grid = &over;
    sink.CreateEx(0, nullptr, "sink", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    CWnd nothing;
    nothing.CreateEx(0, nullptr, "nothing", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);

    const auto cars = MakeFleet(5000);
    const std::vector<HWND> targets = {idle.GetSafeHwnd(), theft.GetSafeHwnd(), area.GetSafeHwnd(), night.GetSafeHwnd()};
    const std::vector<HWND> none(4, nothing.GetSafeHwnd());
    const double ref = LongestTurn(none, nothing.GetSafeHwnd(), cars, 1000, 8);
    const double stall = LongestTurn(targets, sink.GetSafeHwnd(), cars, 1000, 8);
    std::printf("alarms_per_s=1000 seconds=8 rows idle=%d anti_theft=%d time_area=%d night=%d over_speed=%d\n",
                idle.m_nNextRow - 1, theft.m_nNextRow - 1, area.m_nNextRow - 1, night.m_nNextRow - 1, over.m_nNextRow - 1);
    std::printf("stall_ms=%.1f ref_stall_ms=%.1f\n", stall, ref);

    // 100,000 rows in one page, sorted by their start time.
    CIdleAlarmGrid big;
    big.Create(CRect(0, 0, 1180, 380), &parent, 200);
    big.InitGrid();
    const auto many = MakeFleet(100000);
    for (const auto& car : many) big.SendMessage(WM_ALARM_STOP, reinterpret_cast<WPARAM>(car.get()), 0);
    std::vector<std::string> texts;
    for (int r = 1; r < big.GetRowCount(); ++r) texts.push_back(big.GetItemText(r, 3));
    auto t0 = Clock::now();
    big.SortTextItems(3, TRUE);
    const double sortMs = Ms(Clock::now() - t0);
    t0 = Clock::now();
    std::sort(texts.begin(), texts.end());
    const double refSortMs = Ms(Clock::now() - t0);
    const bool ordered = big.GetItemText(1, 3) <= big.GetItemText(big.GetRowCount() - 1, 3);
    std::printf("rows=%d sort_ms=%.1f ref_sort_ms=%.1f ordered=%d\n", big.GetRowCount() - 1, sortMs, refSortMs, ordered);
    for (CListGrid* g : grids) g->DestroyWindow();
    big.DestroyWindow();
    CAlarmSound::SetPlayHook(nullptr);
    return 0;
}
