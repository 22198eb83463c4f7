// "多车监控" with 10,000 vehicles in view on a 1920 x 1080 overlay: a full redraw
// (areas, icons, labels, the tip), and a filter change (the bar's six texts with a
// 1000-point fence, then the redraw of what passes); against the same number of
// plain discs on a filled buffer in the same run. Over the picture map (the
// control built beside the benchmarks), a mouse move with its search for the
// vehicle under the pointer, off every vehicle and over one.
#include "CarInfo.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GisLayerData.h"
#include "MapViewTestHost.h"
#include "OrvekApp.h"
#include "ShowMapView.h"
#include "TavlinVer2.h"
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
            car->EditDispatch().m_strDispatchState = i % 3 ? "空闲中" : "作业中";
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
    // Labels are made at the view's first redraw and kept for the later ones.
    scene.Redraw();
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

// The picture map: the control over the whole 1920 x 1080 view, at the finest zoom
// that holds all 10,000 vehicles.
struct PictureScene : MultiScene {
    // The view's mouse move, as the control's window hands it on.
    struct CPictureView : CShowMapView {
        using CShowMapView::OnMouseMove;
    };
    CPictureView* picture = nullptr;
    bool ok = false;

    PictureScene() {
        view = std::make_unique<CPictureView>();
        picture = static_cast<CPictureView*>(view.get());
        picture->m_strMultiServerFlag = "1";
        picture->m_rcMap = picture->m_rcClient = RECT {0, 0, kW, kH};
        picture->m_pMultiTavlinVer2 = std::make_unique<CTavlinVer2>();
        CTavlinVer2& map = *picture->m_pMultiTavlinVer2;
        if (!map.Create(nullptr, "map", WS_CHILD | WS_VISIBLE, RECT {0, 0, kW, kH}, host.get(), 1825)) return;
        picture->m_bMultiTavlinCreated = 1;
        for (short zoom = 2; zoom <= 12; ++zoom) {
            map.setZoom(zoom);
            map.setCenter(121.48, 31.23);
            picture->m_nMultiPicShift = map.getZoom();
            if (picture->PlatesInView().size() == static_cast<std::size_t>(kCars)) break;
        }
        ok = picture->PlatesInView().size() == static_cast<std::size_t>(kCars);
    }
    // Where a vehicle is drawn, in the window.
    CPoint WhereIs(const CCarInfo& car) {
        CTavlinVer2& map = *picture->m_pMultiTavlinVer2;
        double lng = car.m_dRawLng, lat = car.m_dRawLat;
        map.EncryptGPSUseCache(&lng, &lat);
        const LONG viewX = map.getXbyLng(map.getLngbyViewX(0)), viewY = map.getYbyLat(map.getLatbyViewY(0));
        const short shift = picture->m_nMultiPicShift;
        return CPoint((map.getXbyLng(lng) - viewX) >> shift, (map.getYbyLat(lat) - viewY) >> shift);
    }
};

void BM_PictureMapMouseMove(benchmark::State& state) {
    PictureScene scene;
    if (!scene.ok) {
        state.SkipWithError("the picture map control was not made, or not every vehicle is in view");
        return;
    }
    // Off every vehicle: the whole table searched. Over one (the table's last): the
    // search ends at the first vehicle within reach of the pointer, its tip shown.
    CPoint at(2, 2);
    if (state.range(0) != 0) {
        CCarTableLock lock(*scene.host->GetCarLink());
        at = scene.WhereIs(*scene.host->GetCarLink()->m_mapCarList.rbegin()->second);
    }
    for (auto _ : state) scene.picture->OnMouseMove(0, at);
    state.counters["tip shown"] = scene.picture->m_pTip != nullptr;
}
BENCHMARK(BM_PictureMapMouseMove)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
