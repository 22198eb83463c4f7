// The geographic-information overlay: 10,000 vehicles (the program folder's icons,
// three in four at 32 x 32) in 100 ticked areas drawn into a 1920 x 1080 buffer, and
// the whole redraw as the page sees it (fill, areas with their names, vehicles, with
// and without plates, and the copy onto the page's picture), against the same number
// of plain discs on a filled buffer; and a page call's round trip (the bounds query
// of every redraw), against a posted message's round trip through the event loop.
#include "DC.h"
#include "GdiObjects.h"
#include "LabelStampCache.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "TempFolder.h"
#include "TileServer.h"
#include "WebGisView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr int kW = 1920, kH = 1080;

// The frame's vehicle icons by state, large for every type but 0 as the frame has it.
class CIconHost : public CTestMapHost {
public:
    HICON GetCarIcon(const CCarInfo& car) override { return car.m_nSpeed > 0 ? moving : parked; }
    BOOL IsLargeIcon(BYTE type) override { return type != 0; }
    HICON moving = LoadIconFromFile(ORVEK_PROGRAM_DIR "/GpsIcon/GpsCar/DefCar/green/000.ico");
    HICON parked = LoadIconFromFile(ORVEK_PROGRAM_DIR "/GpsIcon/GpsCar/BusCar/blue/090.ico");
};

struct Scene {
    std::unique_ptr<COrvekApp> app;
    std::unique_ptr<CIconHost> host;
    std::unique_ptr<CWebGisView> view;

    Scene() {
        EnsureUi();
        app = std::make_unique<COrvekApp>();
        host = std::make_unique<CIconHost>();
        host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}, nullptr, 0);
        app->m_pMainWnd = host.get();
        view = std::make_unique<CWebGisView>();
        view->SetLngLatVal("map_w=1920&map_h=1080&x0=121.30&y0=31.36&x1=121.66&y1=31.10&");
        view->m_dcOverlay->CreateCompatibleDC(nullptr);
        view->m_bmpOverlay->CreateCompatibleBitmap(nullptr, kW, kH);
        view->m_pOldOverlayBmp = view->m_dcOverlay->SelectObject(view->m_bmpOverlay.get());
        CWebGisView::s_bPageReady = TRUE;
        std::mt19937 random(7);
        std::uniform_real_distribution<double> lng(121.30, 121.66), lat(31.10, 31.36);
        // 100 areas of 0.036 x 0.026 degrees in a 10 x 10 grid over the map.
        for (int i = 0; i < 100; ++i) {
            const double x = 121.30 + (i % 10) * 0.036, y = 31.10 + (i / 10) * 0.026;
            host->AddTickedArea("A" + std::to_string(i),
                                {{x, y}, {x + 0.03, y}, {x + 0.034, y + 0.012}, {x + 0.03, y + 0.024}, {x, y + 0.024}},
                                "区域" + std::to_string(i));
        }
        for (int i = 0; i < 10000; ++i) {
            auto car = host->AddCar(std::to_string(100000 + i), "沪A" + std::to_string(i), lng(random), lat(random),
                                    i % 3 ? 40 : 0);
            car->m_byListByte1 = static_cast<BYTE>(i % 4);
            car->m_nDirection = static_cast<std::int16_t>((i * 15) % 360);
        }
    }
    ~Scene() {
        CWebGisView::s_bPageReady = FALSE;
        view.reset();
        app->m_pMainWnd = nullptr;
        host->DestroyWindow();
    }
};

void BM_OverlayAreasAndVehicles(benchmark::State& state) {
    Scene scene;
    CWebGisView* v = scene.view.get();
    CDC* dc = v->m_dcOverlay.get();
    for (auto _ : state) {
        dc->FillSolidRect(&v->m_rcMap, 0xEEEEEE);
        v->DrawAreas(dc);
        v->DrawLines(dc);
        v->ClearDrawnCars();
        v->DrawAreaCars(dc);
        benchmark::DoNotOptimize(dc->GetPixel(0, 0));
    }
    state.counters["vehicles drawn"] = static_cast<double>(v->m_vecCars.size());
}
BENCHMARK(BM_OverlayAreasAndVehicles)->Unit(benchmark::kMillisecond);

// What a redraw costs until the page shows it: RedrawMap's drawing without the page's
// bounds query, then the copy of the whole overlay onto the page's picture.
class CPageRedraw {
public:
    explicit CPageRedraw(CWebGisView* view) : m_view(view) {
        m_page.CreateCompatibleDC(nullptr);
        m_picture.CreateCompatibleBitmap(nullptr, kW, kH);
        m_oldPicture = m_page.SelectObject(&m_picture);
    }
    ~CPageRedraw() {
        CWebGisView::s_bShowPlates = FALSE;
        m_page.SelectObject(m_oldPicture);
    }
    void operator()(bool plates) {
        CWebGisView* v = m_view;
        CDC* dc = v->m_dcOverlay.get();
        CWebGisView::s_bShowPlates = plates;
        m_page.FillSolidRect(0, 0, kW, kH, RGB(236, 230, 210));
        CFont* oldFont = dc->SelectObject(v->m_fontText.get());
        dc->FillSolidRect(&v->m_rcMap, 0xEEEEEE);
        v->DrawAreas(dc);
        v->DrawLines(dc);
        v->ClearDrawnCars();
        v->DrawAreaCars(dc);
        v->DrawLineCars(dc);
        dc->SelectObject(oldFont);
        v->CopyOverlayTo(&m_page, v->m_rcMap);
        benchmark::DoNotOptimize(m_page.GetPixel(0, 0));
    }

private:
    CWebGisView* m_view;
    CDC m_page;
    CBitmap m_picture;
    CBitmap* m_oldPicture = nullptr;
};

void CountStamps(benchmark::State& state, CWebGisView* v) {
    state.counters["vehicles drawn"] = static_cast<double>(v->m_vecCars.size());
    if (v->m_pLabelStamps) {
        state.counters["label texts kept"] = static_cast<double>(v->m_pLabelStamps->Size());
        state.counters["their KB"] = static_cast<double>(v->m_pLabelStamps->Bytes()) / 1024.0;
    }
}

// Without plates (0), with plates as every redraw after the view's first draws them
// (1), and with plates as the view's first redraw draws them, every label made anew (2).
void BM_OverlayRedrawAndCopy(benchmark::State& state) {
    Scene scene;
    CWebGisView* v = scene.view.get();
    const bool plates = state.range(0) != 0, firstRedraw = state.range(0) == 2;
    CPageRedraw redraw(v);
    redraw(plates);
    for (auto _ : state) {
        if (firstRedraw) {
            state.PauseTiming();
            v->m_pLabelStamps.reset();
            v->m_labelLeaders.clear();
            state.ResumeTiming();
        }
        redraw(plates);
    }
    CountStamps(state, v);
}
BENCHMARK(BM_OverlayRedrawAndCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// What plates add to a redraw, as a ratio that a shared machine's load changes
// little: each iteration redraws with and without plates, one right after the
// other (which goes first alternates), and the ratio is the median of the pairs'.
void BM_OverlayPlatesOverBare(benchmark::State& state) {
    Scene scene;
    CWebGisView* v = scene.view.get();
    CPageRedraw redraw(v);
    redraw(true);
    std::vector<double> bare, plates, ratios;
    auto timed = [&](bool withPlates) {
        const auto start = std::chrono::steady_clock::now();
        redraw(withPlates);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    bool platesFirst = false;
    for (auto _ : state) {
        double with = 0, without = 0;
        if (platesFirst) with = timed(true), without = timed(false);
        else without = timed(false), with = timed(true);
        platesFirst = !platesFirst;
        bare.push_back(without);
        plates.push_back(with);
        ratios.push_back(with / without);
    }
    auto median = [](std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    state.counters["bare ms"] = median(bare);
    state.counters["plates ms"] = median(plates);
    state.counters["ratio"] = median(ratios);
    CountStamps(state, v);
}
BENCHMARK(BM_OverlayPlatesOverBare)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_ReferenceFillAndDiscs(benchmark::State& state) {
    Scene scene;
    CWebGisView* v = scene.view.get();
    CDC* dc = v->m_dcOverlay.get();
    std::vector<POINT> points;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1);
    for (int i = 0; i < 10000; ++i) points.push_back(POINT{x(random), y(random)});
    CBrush brush(RGB(0, 160, 60));
    for (auto _ : state) {
        dc->FillSolidRect(&v->m_rcMap, 0xEEEEEE);
        CBrush* old = dc->SelectObject(&brush);
        for (const POINT& p : points) dc->Ellipse(p.x - 6, p.y - 6, p.x + 7, p.y + 7);
        dc->SelectObject(old);
        benchmark::DoNotOptimize(dc->GetPixel(0, 0));
    }
}
BENCHMARK(BM_ReferenceFillAndDiscs)->Unit(benchmark::kMillisecond);

struct PageScene {
    TempFolder dir;
    CTileServer tiles;
    std::unique_ptr<COrvekApp> app;
    std::unique_ptr<CTestMapHost> host;
    CWebGisView* view = nullptr;
    PageScene() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        EnsureUi();
        tiles.Start(0);
        std::filesystem::copy(ORVEK_PROGRAM_DIR "/mapabc", dir.Path() + "/mapabc", std::filesystem::copy_options::recursive);
        dir.Write("config.dat", "[MapSelect]\r\nTileUrl=http://127.0.0.1:" + std::to_string(tiles.GetPort()) +
                                    "/demo/{z}/{x}/{y}.gif\r\n");
        app = std::make_unique<COrvekApp>();
        app->m_strAppPath = dir.Path();
        app->m_strConfigFile = "config.dat";
        app->m_strMapPage = "mapabc\\mapabc.html";
        host = std::make_unique<CTestMapHost>();
        host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0);
        app->m_pMainWnd = host.get();
        view = new CWebGisView;
        view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, host.get(), AFX_IDW_PANE_FIRST);
        view->OnInitialUpdate();
        PumpUntil([] { return CWebGisView::s_bPageReady != FALSE; }, 30000);
    }
    ~PageScene() {
        app->m_pMainWnd = nullptr;
        host->DestroyWindow();
        CWebGisView::s_bPageReady = FALSE;
        tiles.Stop();
    }
};

void BM_PageCallRoundTrip(benchmark::State& state) {
    PageScene scene;
    std::string reply;
    for (auto _ : state) {
        if (!scene.view->CHtmlView::CallPageFunction("GetMapLngLat", {}, &reply)) state.SkipWithError("no page");
        benchmark::DoNotOptimize(reply);
    }
}
BENCHMARK(BM_PageCallRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReferencePostedMessageRoundTrip(benchmark::State& state) {
    EnsureUi();
    CWnd wnd;
    wnd.CreateEx(0, nullptr, "w", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0);
    for (auto _ : state) {
        wnd.PostMessage(WM_NULL);
        PumpWaitingMessages();
    }
    wnd.DestroyWindow();
}
BENCHMARK(BM_ReferencePostedMessageRoundTrip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
