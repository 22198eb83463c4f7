// Vehicle map windows following live positions. Twenty open windows get ten
// positions a second each from a thread that plays the server link (it changes the
// table's record, then sends the window the record and waits, as the link does),
// while a message posted to the interface thread every 10 ms notes how long it
// waited: the interface must answer within 50 ms. Reference in the same run: the
// same sends to a window that only takes the message.
// And one window redrawing a track of 100,000 points (its whole overlay: the track,
// the vehicle, its label), against the same points drawn as one plain polyline into
// the same overlay.
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindows = 20, kW = 800, kH = 600;
constexpr UINT WM_PROBE = WM_USER + 77;
constexpr UINT WM_PLAIN = WM_USER + 78;

long long NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A window with the page's bounds fixed: no page, the overlay drawn alone, and its
// own window standing for the page's.
class CBenchView : public COrvekView {
public:
    BOOL GetLngLatBounds() override { return TRUE; }
    void PostNcDestroy() override {}
    void ShowMessageBox(const std::string&) override {}
    void Prepare() {
        SetLngLatVal("level=15&map_w=800&map_h=600&x0=121.40&y0=31.28&x1=121.56&y1=31.18&");
        CreateOverlayBuffer(kW, kH);
        m_rcClient = RECT{0, 0, kW, kH};
        m_bPageReady = TRUE;
        m_hMapWnd = m_hWnd;
    }
};

// Notes the wait of the probes posted to it; takes the reference's plain sends.
class CProbeWnd : public CWnd {
public:
    long long maxWaitUs = 0, received = 0, plain = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PROBE) {
            maxWaitUs = std::max(maxWaitUs, NowUs() - static_cast<long long>(wParam));
            ++received;
            return 0;
        }
        if (message == WM_PLAIN) {
            ++plain;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

struct Scene {
    std::unique_ptr<COrvekApp> app;
    std::unique_ptr<CTestMapHost> host;
    std::vector<CBenchView*> views;
    std::vector<std::shared_ptr<CCarInfo>> cars;

    Scene() {
        EnsureUi();
        app = std::make_unique<COrvekApp>();
        host = std::make_unique<CTestMapHost>();
        host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, kW, kH}, nullptr, 0);
        app->m_pMainWnd = host.get();
        for (int i = 0; i < kWindows; ++i) {
            const std::string plate = "沪A" + std::to_string(10000 + i);
            auto car = host->AddCar(std::to_string(1000 + i), plate, 121.45 + 0.002 * i, 31.23, 40);
            car->m_strGpsDate = "20240501";
            car->m_strGpsTime = "08:00:00";
            cars.push_back(car);
            auto* view = new CBenchView;
            view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, kW, kH}, host.get(), AFX_IDW_PANE_FIRST + i);
            view->Prepare();
            view->SetMonitorCar(plate);
            view->m_bShowSpeedChart = TRUE;  // the chart too, over the map
            views.push_back(view);
        }
    }
    ~Scene() {
        app->m_pMainWnd = nullptr;
        for (CBenchView* v : views) {
            v->DestroyWindow();
            delete v;
        }
        host->DestroyWindow();
    }
};

// The scene goes before main returns: its windows must be destroyed while the
// platform's handle table is there, and at exit the order in which the static
// objects of different files go is not ours to choose.
std::unique_ptr<Scene>& SceneSlot() {
    static std::unique_ptr<Scene> scene;
    return scene;
}

Scene& TheScene() {
    std::unique_ptr<Scene>& scene = SceneSlot();
    if (!scene) scene = std::make_unique<Scene>();
    return *scene;
}

// Sends positions (or, for the reference, plain messages) for 5 s while probes are
// posted; the interface thread only pumps.
void FollowFor(benchmark::State& state, bool reference) {
    Scene& scene = TheScene();
    CProbeWnd probe;
    probe.CreateEx(0, nullptr, "probe", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::atomic<long long> sent{0};
        std::atomic<bool> linkDone{false};
        probe.maxWaitUs = 0;
        const HWND probeWnd = probe.m_hWnd;
        std::thread poster([&] {
            while (!stop) {
                ::PostMessage(probeWnd, WM_PROBE, static_cast<WPARAM>(NowUs()), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        std::thread link([&] {
            // 20 windows x 10 a second: one position every 5 ms, round the windows.
            auto next = Clock::now();
            for (int k = 0; !stop; ++k) {
                const int i = k % kWindows;
                if (reference) {
                    ::SendMessage(probeWnd, WM_PLAIN, 0, 0);
                } else {
                    CCarInfo* car = scene.cars[static_cast<std::size_t>(i)].get();
                    {
                        CCarTableLock lock(*scene.host->GetCarLink());
                        car->m_dLng2 = car->m_dRawLng = car->m_dWebLng = 121.45 + 0.002 * i + 0.00002 * (k / kWindows % 500);
                        car->m_nSpeed = static_cast<std::int16_t>(20 + k % 60);
                    }
                    ::SendMessage(scene.views[static_cast<std::size_t>(i)]->m_hWnd, WM_MONITOR_CAR_UPDATE,
                                  reinterpret_cast<WPARAM>(car), 0);
                }
                ++sent;
                next += std::chrono::milliseconds(5);
                std::this_thread::sleep_until(next);
            }
            linkDone = true;
        });
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(5)) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop = true;
        // The link may be waiting on a send: the loop goes on until it has ended.
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (!linkDone && Clock::now() < until) PumpWaitingMessages();
        link.join();
        poster.join();
        PumpFor(50);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["positions/s"] = static_cast<double>(sent.load()) / seconds;
        state.counters["max UI wait ms"] = static_cast<double>(probe.maxWaitUs) / 1000.0;
    }
    probe.DestroyWindow();
}

void BM_TwentyWindowsTenPositionsASecond(benchmark::State& state) { FollowFor(state, false); }
BENCHMARK(BM_TwentyWindowsTenPositionsASecond)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ReferencePlainSends(benchmark::State& state) { FollowFor(state, true); }
BENCHMARK(BM_ReferencePlainSends)->Unit(benchmark::kMillisecond)->Iterations(1);

// One window with a track of 100,000 points over the shown map.
CBenchView* TrackView() {
    static CBenchView* view = [] {
        Scene& scene = TheScene();
        CBenchView* v = scene.views.front();
        v->m_bShowSpeedChart = FALSE;
        v->m_vecTrail.clear();
        // A snake over the map: 100 rows of 1000 points.
        for (int k = 0; k < 100000; ++k) {
            const int row = k / 1000, col = row % 2 ? 999 - k % 1000 : k % 1000;
            const double lng = 121.405 + 0.00015 * col, lat = 31.275 - 0.00093 * row;
            v->m_vecTrail.push_back(TrailPoint{lat, lng, lat, lng, lat, lng, 90});
        }
        return v;
    }();
    return view;
}

void BM_RedrawTrack100k(benchmark::State& state) {
    CBenchView* v = TrackView();
    for (auto _ : state) v->RedrawMap();
    state.counters["points"] = static_cast<double>(v->m_vecTrail.size());
}
BENCHMARK(BM_RedrawTrack100k)->Unit(benchmark::kMillisecond);

void BM_ReferencePlainPolyline100k(benchmark::State& state) {
    CBenchView* v = TrackView();
    std::vector<POINT> pts;
    pts.reserve(v->m_vecTrail.size());
    for (const TrailPoint& t : v->m_vecTrail) {
        POINT pt;
        v->TrailPointToScreen(&t, &pt);
        pts.push_back(pt);
    }
    CDC* dc = v->m_dcOverlay.get();
    CPen pen(PS_SOLID, 3, RGB(0, 90, 255));
    for (auto _ : state) {
        dc->FillSolidRect(0, 0, kW, kH, RGB(238, 238, 238));
        CPen* old = dc->SelectObject(&pen);
        dc->Polyline(pts.data(), static_cast<int>(pts.size()));
        dc->SelectObject(old);
    }
}
BENCHMARK(BM_ReferencePlainPolyline100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    SceneSlot().reset();
    benchmark::Shutdown();
    return 0;
}
