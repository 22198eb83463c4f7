// A track of N points (1,000, 100,000 and 1,000,000, or the count given as the first
// argument) replayed at the fastest pace (10 points a second, fast forward: a step
// every 50 ms) from 90 % of the track on, every point on the map: the steps drawn
// against the step timer's ticks (dropped frames), the drawing time of a step, and
// the longest wait of a message posted to the interface thread every 10 ms
// meanwhile. The track has ten stops of more than ten minutes (ten stop tips) at
// every size. Reference in the same run: 95 % of the points drawn as one plain
// polyline into the same overlay.
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MapViewTestHost.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kW = 1280, kH = 860;

// The view with the page's bounds fixed (no page: the overlay is drawn alone).
class CBenchView : public COrvekView {
public:
    BOOL GetLngLatBounds() override { return TRUE; }
    void RedrawMap() override {}
    void PostNcDestroy() override {}
    void ShowMessageBox(const std::string&) override {}
};

// Takes a posted message and notes how long it waited.
class CProbeWnd : public CWnd {
public:
    std::atomic<long long> maxWaitUs {0};
    std::atomic<long long> received {0};
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_USER + 77) {
            const long long sent = static_cast<long long>(wParam);
            const long long now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
            maxWaitUs = std::max(maxWaitUs.load(), now - sent);
            ++received;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct Scene {
    std::unique_ptr<COrvekApp> app;
    std::unique_ptr<CTestMapHost> host;
    CBenchView* view = nullptr;
    int points = 0;

    explicit Scene(int n) : points(n) {
        EnsureUi();
        app = std::make_unique<COrvekApp>();
        host = std::make_unique<CTestMapHost>();
        host->CreateEx(0, nullptr, "沪A1", WS_OVERLAPPEDWINDOW, RECT{0, 0, kW, kH}, nullptr, 0);
        app->m_pMainWnd = host.get();
        host->AddCar("1", "沪A1", 121.48, 31.23);
        view = new CBenchView;
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, kW, kH}, host.get(), AFX_IDW_PANE_FIRST);
        view->SetLngLatVal("level=15&map_w=1280&map_h=860&x0=121.40&y0=31.28&x1=121.56&y1=31.18&");
        view->CreateOverlayBuffer(kW, kH);
        view->m_rcClient = RECT{0, 0, kW, kH};
        view->m_bPageReady = TRUE;
        // A snake over the whole map: rows of 1000 points, speeds through every band,
        // a short stop every 3,500 points and ten long ones, a point a second.
        view->SendMessage(WM_HISTORY_MODE, 1, 0);
        const int rows = (n + 999) / 1000;
        const double rowStep = 0.093 / rows;
        const int longStop = std::max(1, n / 10);
        for (int k = 0; k < n; ++k) {
            const int row = k / 1000, col = row % 2 ? 999 - k % 1000 : k % 1000;
            CCarInfo car;
            car.m_strPlate = "沪A1";
            car.m_dLng2 = car.m_dRawLng = car.m_dWebLng = 121.405 + 0.00015 * col;
            car.m_dLat2 = car.m_dRawLat = car.m_dWebLat = 31.275 - rowStep * row;
            car.m_nSpeed = static_cast<std::int16_t>((k * 3) % 220);
            car.m_nDirection = static_cast<std::int16_t>(row % 2 ? 270 : 90);
            const bool longStopped = k % longStop >= longStop / 2 && k % longStop < longStop / 2 + 20;
            car.m_strStateText = longStopped || (k / 500) % 7 == 3 ? "熄火" : "正常";
            const int s = k + (k / longStop) * 1200 + std::clamp(k % longStop - longStop / 2, 0, 20) * 60;
            char date[16], time[16];
            std::snprintf(date, sizeof date, "202405%02d", 1 + s / 86400);
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
            car.m_strGpsDate = date;
            car.m_strGpsTime = time;
            view->MonitorCarUpdate(car, TRUE);
        }
        view->SetPlaybackInterval(100);
        view->SendMessage(WM_HISTORY_END, 0, 0);
        view->PausePlaybackAt(n * 9 / 10);
    }
    ~Scene() {
        app->m_pMainWnd = nullptr;
        view->DestroyWindow();
        delete view;
        host->DestroyWindow();
    }
};

// One scene at a time: a million points take about a gigabyte. Made after the
// window layer, so it goes before main returns.
std::unique_ptr<Scene> g_scene;

Scene& TheScene(int n) {
    if (!g_scene || g_scene->points != n) {
        g_scene.reset();
        g_scene = std::make_unique<Scene>(n);
    }
    return *g_scene;
}

void BM_ReplayFastestPace(benchmark::State& state, int n) {
    Scene& scene = TheScene(n);
    const int from = n * 9 / 10;
    CBenchView* v = scene.view;
    CProbeWnd probe;
    probe.CreateEx(0, nullptr, "probe", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
    for (auto _ : state) {
        v->PausePlaybackAt(from);
        const long long before = v->m_nDrawnSteps;
        std::atomic<bool> stop {false};
        std::thread poster([&] {
            while (!stop) {
                const long long now =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
                ::PostMessage(probe.m_hWnd, WM_USER + 77, static_cast<WPARAM>(now), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        probe.maxWaitUs = 0;
        const auto start = Clock::now();
        v->StartPlayback(from, 1);
        const auto until = start + std::chrono::seconds(5);
        // The longest stretch the interface thread spent on what was waiting for it
        // (steps, the probe's messages): the stall a user would feel.
        double longestPump = 0;
        while (Clock::now() < until) {
            const auto pump = Clock::now();
            PumpWaitingMessages();
            longestPump = std::max(longestPump, std::chrono::duration<double, std::milli>(Clock::now() - pump).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The probe stops before the replay is paused: a pause refills the trail of
        // every point before it, which is no step.
        stop = true;
        poster.join();
        PumpWaitingMessages();
        const double maxWaitMs = probe.maxWaitUs.load() / 1000.0;
        v->PausePlaybackAt(v->m_nCurIndex);
        PumpFor(50);
        // The first tick comes one period after the start; one due in the last
        // millisecond may not have been taken yet.
        const double ticks = std::floor(seconds * 1000.0 / 50.0 - 0.02);
        const double drawn = static_cast<double>(v->m_nDrawnSteps - before);
        state.counters["ticks"] = ticks;
        state.counters["steps drawn"] = drawn;
        state.counters["dropped"] = std::max(0.0, ticks - drawn);
        state.counters["max UI wait ms"] = maxWaitMs;
        state.counters["longest pump ms"] = longestPump;
    }
    probe.DestroyWindow();
}

// Steps forward from the middle of the track, each drawing one new point (the
// first, outside the timing, catches the played track up to there).
void BM_OneStepDrawing(benchmark::State& state, int n) {
    CBenchView* v = TheScene(n).view;
    int index = n / 2;
    v->DrawPlaybackCar(v->m_vecTrack[static_cast<std::size_t>(index++)].get(), FALSE);
    for (auto _ : state) v->DrawPlaybackCar(v->m_vecTrack[static_cast<std::size_t>(index++)].get(), FALSE);
    state.counters["points"] = n;
}

void BM_ReferencePlainPolyline(benchmark::State& state, int n) {
    CBenchView* v = TheScene(n).view;
    std::vector<POINT> pts;
    for (int k = 0; k < n * 95 / 100; ++k) {
        POINT pt;
        v->TrackPointToScreen(v->m_vecTrack[static_cast<std::size_t>(k)].get(), &pt);
        pts.push_back(pt);
    }
    CDC* dc = v->m_dcOverlay.get();
    CPen pen(PS_SOLID, 2, RGB(0, 0, 255));
    for (auto _ : state) {
        dc->FillSolidRect(0, 0, kW, kH, RGB(238, 238, 238));
        CPen* old = dc->SelectObject(&pen);
        dc->Polyline(pts.data(), static_cast<int>(pts.size()));
        dc->SelectObject(old);
    }
    state.counters["points"] = n;
}

}  // namespace

// playback_bench [POINTS] [benchmark options]: the cases at 1,000, 100,000 and
// 1,000,000 points, or at POINTS alone.
int main(int argc, char** argv) {
    std::vector<int> counts{1000, 100000, 1000000};
    if (argc > 1 && argv[1][0] != '-') {
        counts = {std::max(1000, std::atoi(argv[1]))};
        --argc;
        ++argv;
    }
    for (int n : counts) {
        const std::string at = "/" + std::to_string(n);
        benchmark::RegisterBenchmark(("BM_ReplayFastestPace" + at).c_str(), BM_ReplayFastestPace, n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
        // Steps from the middle to the end of the track at most.
        benchmark::RegisterBenchmark(("BM_OneStepDrawing" + at).c_str(), BM_OneStepDrawing, n)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(std::min(2000, n / 2 - 1));
        benchmark::RegisterBenchmark(("BM_ReferencePlainPolyline" + at).c_str(), BM_ReferencePlainPolyline, n)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_scene.reset();
    return 0;
}
