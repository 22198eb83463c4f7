// "多车监控" with 10,000 vehicles in view on a 1920 x 1080 overlay: a full redraw
// (areas, icons, labels, the tip), and a filter change (the bar's six texts with a
// 1000-point fence, then the redraw of what passes); against the same number of
// plain discs on a filled buffer in the same run.
#include "CarInfo.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GisLayerData.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "ShowMapView.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int kW = 1920, kH = 1080, kCars = 10000;

// The frame's vehicle icons: one of the program folder's 32 x 32 icons, drawn at 16 x 16.
class CIconHost : public CTestMapHost {
public:
    HICON GetCarIcon(const CCarInfo&) override { return icon; }
    HICON icon = LoadIconFromFile(ORVEK_BIN_DIR "/GpsIcon/GpsCar/DefCar/green/000.ico");
};

struct MultiScene {
    std::unique_ptr<COrvekApp> app;
    std::unique_ptr<CIconHost> host;
    std::unique_ptr<CShowMapView> view;

    MultiScene() {
        EnsureUi();
        app = std::make_unique<COrvekApp>();
        host = std::make_unique<CIconHost>();
        host->CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT {0, 0, 100, 100}, nullptr, 0);
        app->m_pMainWnd = host.get();
        view = std::make_unique<CShowMapView>();
        view->SetLngLatVal("level=14&map_w=1920&map_h=1080&x0=121.30&y0=31.36&x1=121.66&y1=31.10&scale=10&");
        view->m_dcOverlay->CreateCompatibleDC(nullptr);
        view->m_bmpOverlay->CreateCompatibleBitmap(nullptr, kW, kH);
        view->m_pOldOverlayBmp = view->m_dcOverlay->SelectObject(view->m_bmpOverlay.get());
        std::mt19937 random(11);
        std::uniform_real_distribution<double> lng(121.30, 121.66), lat(31.10, 31.36);
        static const char* const kStates[] = {"正常行驶", "熄火", "离线", "未定位", "报警"};
        static const char kTypes[] = "CQGMYDJ";
        for (int i = 0; i < kCars; ++i) {
            std::string plate = "ABCD";
            plate += kTypes[i % 7];
            plate += std::to_string(10000 + i);
            auto car = host->AddCar(std::to_string(100000 + i), plate, lng(random), lat(random), i % 90);
            car->m_strStateText = kStates[i % 5];
            car->m_strBranch = i % 2 ? "一分公司" : "二分公司";
            car->m_strDispatchState = i % 3 ? "空闲中" : "作业中";
        }
        // Ten polygon areas and ten circles of the frame.
        for (int i = 0; i < 10; ++i) {
            const double x = 121.32 + i * 0.03, y = 31.12 + i * 0.02;
            host->data.m_vecPolygonAreas.push_back({{x, y}, {x + 0.02, y}, {x + 0.02, y + 0.02}, {x, y + 0.02}});
            host->data.m_vecCircleAreas.push_back(GisCircleArea {800, x, y + 0.1});
        }
    }
    ~MultiScene() {
        view.reset();
        app->m_pMainWnd = nullptr;
        host->DestroyWindow();
    }
    void Redraw() {
        CDC* dc = view->m_dcOverlay.get();
        dc->FillSolidRect(&view->m_rcMap, 0xEEEEEE);
        view->DrawAreas(dc);
        view->DrawCars(dc);
        view->ShowCarTipAt(dc, view->m_ptHover.x, view->m_ptHover.y);
        benchmark::DoNotOptimize(dc->GetPixel(0, 0));
    }
};

void BM_MultiCarFullRedraw(benchmark::State& state) {
    MultiScene scene;
    scene.view->m_bMultiShowLabel = state.range(0) != 0;
    for (auto _ : state) scene.Redraw();
    state.counters["vehicles drawn"] = static_cast<double>(scene.view->m_vecCars.size());
}
BENCHMARK(BM_MultiCarFullRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MultiCarFilterChange(benchmark::State& state) {
    MultiScene scene;
    // A round fence of 1000 points over half the map.
    std::array<std::vector<double>, kFenceAreas> fences;
    for (int i = 0; i < 1000; ++i) {
        const double a = 2 * M_PI * i / 1000;
        fences[0].push_back(121.48 + 0.1 * std::cos(a));
        fences[0].push_back(31.23 + 0.08 * std::sin(a));
    }
    const std::array<std::string, 6> filters[] = {
        {"所有类型", "所有部门", "所有状态", "所有任务", "A区", ""},
        {"叉车", "一分公司", "正常 熄火", "空闲中", "A区", "ABCD"},
    };
    int passed = 0, k = 0;
    for (auto _ : state) {
        scene.view->SetFilters(filters[k++ % 2], fences);
        passed = 0;
        CCarTableLock lock(*scene.host->GetCarLink());
        for (const auto& [id, car] : scene.host->GetCarLink()->m_mapCarList) passed += scene.view->PassesFilters(*car) ? 1 : 0;
        benchmark::DoNotOptimize(passed);
    }
    state.counters["vehicles passing (last)"] = passed;
}
BENCHMARK(BM_MultiCarFilterChange)->Unit(benchmark::kMillisecond);

void BM_ReferenceFillAndDiscs10k(benchmark::State& state) {
    MultiScene scene;
    CDC* dc = scene.view->m_dcOverlay.get();
    std::vector<POINT> points;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, kW - 1), y(0, kH - 1);
    for (int i = 0; i < kCars; ++i) points.push_back(POINT {x(random), y(random)});
    CBrush brush(RGB(0, 160, 60));
    for (auto _ : state) {
        dc->FillSolidRect(&scene.view->m_rcMap, 0xEEEEEE);
        CBrush* old = dc->SelectObject(&brush);
        for (const POINT& p : points) dc->Ellipse(p.x - 6, p.y - 6, p.x + 7, p.y + 7);
        dc->SelectObject(old);
        benchmark::DoNotOptimize(dc->GetPixel(0, 0));
    }
}
BENCHMARK(BM_ReferenceFillAndDiscs10k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
