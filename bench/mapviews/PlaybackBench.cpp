// A 100,000-point track replayed at the fastest pace (10 points a second, fast
// forward: a step every 50 ms) from point 90,000 on, every point on the map: the
// steps drawn against the step timer's ticks (dropped frames), the drawing time of
// a step, and the longest wait of a message posted to the interface thread every
// 10 ms meanwhile. Reference in the same run: the same points drawn as one plain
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
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPoints = 100000, kW = 1280, kH = 860;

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

    Scene() {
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
        // A snake over the whole map: 100 rows of 1000 points, speeds through every band.
        view->SendMessage(WM_HISTORY_MODE, 1, 0);
        for (int k = 0; k < kPoints; ++k) {
            const int row = k / 1000, col = row % 2 ? 999 - k % 1000 : k % 1000;
            CCarInfo car;
            car.m_strPlate = "沪A1";
            car.m_dLng2 = car.m_dRawLng = car.m_dWebLng = 121.405 + 0.00015 * col;
            car.m_dLat2 = car.m_dRawLat = car.m_dWebLat = 31.275 - 0.00093 * row;
            car.m_nSpeed = static_cast<std::int16_t>((k * 3) % 220);
            car.m_nDirection = static_cast<std::int16_t>(row % 2 ? 270 : 90);
            car.m_strStateText = (k / 500) % 7 == 3 ? "熄火" : "正常";
            car.m_strGpsDate = "20240501";
            const int s = k;
            char time[16];
            std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
            car.m_strGpsTime = time;
            view->MonitorCarUpdate(car, TRUE);
        }
        view->SetPlaybackInterval(100);
        view->SendMessage(WM_HISTORY_END, 0, 0);
        view->PausePlaybackAt(90000);
    }
    ~Scene() {
        app->m_pMainWnd = nullptr;
        view->DestroyWindow();
        delete view;
        host->DestroyWindow();
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

void BM_ReplayFastestPace(benchmark::State& state) {
    Scene& scene = TheScene();
    CBenchView* v = scene.view;
    CProbeWnd probe;
    probe.CreateEx(0, nullptr, "probe", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
    for (auto _ : state) {
        v->PausePlaybackAt(90000);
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
        v->StartPlayback(90000, 1);
        const auto until = start + std::chrono::seconds(5);
        while (Clock::now() < until) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        v->PausePlaybackAt(v->m_nCurIndex);
        stop = true;
        poster.join();
        PumpFor(50);
        const double ticks = seconds * 1000.0 / 50.0;
        const double drawn = static_cast<double>(v->m_nDrawnSteps - before);
        state.counters["ticks"] = ticks;
        state.counters["steps drawn"] = drawn;
        state.counters["dropped"] = std::max(0.0, ticks - drawn);
        state.counters["max UI wait ms"] = probe.maxWaitUs.load() / 1000.0;
    }
    probe.DestroyWindow();
}
BENCHMARK(BM_ReplayFastestPace)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OneStepDrawing(benchmark::State& state) {
    CBenchView* v = TheScene().view;
    int index = 95000;
    for (auto _ : state) v->DrawPlaybackCar(v->m_vecTrack[static_cast<std::size_t>(index++)].get(), FALSE);
    state.counters["points drawn"] = static_cast<double>(index);
}
BENCHMARK(BM_OneStepDrawing)->Unit(benchmark::kMillisecond);

void BM_ReferencePlainPolyline(benchmark::State& state) {
    CBenchView* v = TheScene().view;
    std::vector<POINT> pts;
    for (int k = 0; k < 95000; ++k) {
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
}
BENCHMARK(BM_ReferencePlainPolyline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
