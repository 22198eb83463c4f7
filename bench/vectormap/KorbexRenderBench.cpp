// The Korbex control over the demo city (tools/mapgen's generated city, 40 x 40
// crossings) at 1920 x 1080: a full rebuild of the map image at each level, a route
// drawn after its search, and 1,000 vehicles redrawn. The reference in the same run
// is the fixed cost of a frame: filling a picture of that size, putting it into the
// bitmap and copying it into the host's picture, and IMapDraw with nothing over the
// map.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "CityGenerator.h"
#include "KorbexCtrl.h"
#include "MapWriter.h"
#include "WinApp.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

// The constructor's order matters: the map file is written and the host window made before the
// control is created, and the control gets its map folder before InitKorbex.
struct Demo {
    std::filesystem::path folder;
    mapgen::City city;
    CWnd host;
    CKorbexCtrl* ctrl = nullptr;
    Demo() {
        folder = std::filesystem::temp_directory_path() / "orvek-bench-korbex-demo";
        std::filesystem::create_directories(folder / "Map");
        city = mapgen::GenerateCity(mapgen::CityOptions{});
        // SetMapFolder below is given the folder above Map, so the file has to lie at Map/Map.bin
        // under it.
        mapgen::WriteMapFile(city.content, (folder / "Map" / "Map.bin").string());
        host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW, RECT{0, 0, kWidth, kHeight}, nullptr, 0);
        ctrl = new CKorbexCtrl();
        ctrl->Create(nullptr, "Korbex", WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &host, 1);
        ctrl->SetMapFolder(folder.string());
        ctrl->InitKorbex();
        ctrl->IMapWinResize(kWidth, kHeight);
        // Level uses both city and ctrl, so it comes last.
        Level(6);
    }
    // Half extents that choose the level and its road width.
    void Level(int level) {
        // Indexed by the level itself, so row 0 only fills the place and callers pass 1 to 6.
        // Level 6, for example, shows 4000 by 3000 map units on each side of the centre, 8000 by
        // 6000 in all.
        static const int extents[7][2] = {{0, 0},           {12800000, 9800000}, {700000, 500000}, {192000, 144000},
                                          {96000, 72000},   {48000, 36000},      {4000, 3000}};
        ctrl->m_nHalfWidth = extents[level][0];
        ctrl->m_nHalfHeight = extents[level][1];
        ctrl->m_nLevel = static_cast<BYTE>(level);
        // Crossings lie row by row, 40 to a row: index 820 is row 20, column 20, the middle of the
        // city.
        const mapgen::Pt c = city.crossings[20 * 40 + 20];
        ctrl->RecenterAndName(c.x, c.y);
        ctrl->m_bRebuild = 1;
        ctrl->RebuildMap();
    }
};

// Built at the first call, which comes from a benchmark and so after main has set up the
// interface. The one control is shared, so each benchmark must clear the vehicles, route or level
// that another may have left.
Demo& D() {
    static Demo demo;
    return demo;
}

void BM_ReferenceFrame(benchmark::State& state) {
    CMapCanvas canvas;
    canvas.Create(kWidth, kHeight);
    CDC map, hostDc;
    CBitmap mapBmp, hostBmp;
    map.CreateCompatibleDC(nullptr);
    mapBmp.CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    map.SelectObject(&mapBmp);
    hostDc.CreateCompatibleDC(nullptr);
    hostBmp.CreateCompatibleBitmap(nullptr, kWidth, kHeight);
    hostDc.SelectObject(&hostBmp);
    for (auto _ : state) {
        canvas.Fill(RGB(212, 247, 227));
        mapBmp.SetBits(32, false, canvas.Data(), canvas.Bytes());
        hostDc.BitBlt(0, 0, kWidth, kHeight, &map, 0, 0, SRCCOPY);
    }
}

void BM_RenderCity(benchmark::State& state) {
    Demo& d = D();
    // The first rebuild at the new level happens here, outside the timed loop.
    d.Level(static_cast<int>(state.range(0)));
    d.ctrl->SetContantaPHA(255, 255, 255, 160);  // the default veil, blended every time
    std::size_t cells = d.ctrl->m_lstRoadCells.size();
    for (auto _ : state) {
        d.ctrl->m_bRebuild = 1;
        d.ctrl->RebuildMap();
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["roadWidth"] = d.ctrl->RoadWidth();
    // The drawing benchmarks set no level of their own, so the shared map goes back to level 6.
    d.Level(6);
}

void BM_MapDrawNothingOver(benchmark::State& state) {
    Demo& d = D();
    d.ctrl->ICancelDrawRoute();
    d.ctrl->m_lstCars.clear();
    for (auto _ : state) d.ctrl->IMapDraw();
}

void BM_MapDrawWithRoute(benchmark::State& state) {
    Demo& d = D();
    d.ctrl->m_lstCars.clear();
    // From row 14, column 12 to row 26, column 29: 12 rows and 17 columns apart.
    const mapgen::Pt a = d.city.crossings[14 * 40 + 12], b = d.city.crossings[26 * 40 + 29];
    auto ddmm = [](int u) { return MapUnitsToDdmm(u); };
    std::string names[256];
    // Goes in as the length of names, so the two numbers must change together.
    short total = 256;
    // The search runs once before the loop, which times only the drawing.
    if (!d.ctrl->IMapCalcRoute(ddmm(a.x), ddmm(a.y), ddmm(b.x), ddmm(b.y), names, &total)) {
        state.SkipWithError("no route");
        return;
    }
    state.counters["points"] = static_cast<double>(d.ctrl->m_slots[0].points.size());
    for (auto _ : state) d.ctrl->IMapDraw();
    d.ctrl->ICancelDrawRoute();
}

void BM_Redraw1000Vehicles(benchmark::State& state) {
    Demo& d = D();
    d.ctrl->ICancelDrawRoute();
    d.ctrl->m_lstCars.clear();
    for (int i = 0; i < 1000; ++i) {
        // Rows 10 to 29 and columns 8 to 31 give 480 crossings, after which they repeat. The
        // offset keeps vehicles at one crossing apart: vehicles 0 and 480 share row 10, column 8,
        // but stand 0 and 148 units east of it.
        const mapgen::Pt p = d.city.crossings[(10 + i % 20) * 40 + 8 + (i / 20) % 24];
        short sx = 0, sy = 0;
        d.ctrl->MapToScreen(p.x + 37 * (i % 7), p.y, &sx, &sy);
        // Numbers 10000 to 10999 give each vehicle a name of its own.
        d.ctrl->PutCar("粤A" + std::to_string(10000 + i), "", p.x + 37 * (i % 7), p.y, sx, sy);
    }
    // One untimed draw with the vehicles in place comes before the timed redraws.
    d.ctrl->IMapDraw();
    for (auto _ : state) d.ctrl->RedrawCars();
    d.ctrl->m_lstCars.clear();
}

}  // namespace

BENCHMARK(BM_ReferenceFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderCity)->Unit(benchmark::kMillisecond)->DenseRange(1, 6);
BENCHMARK(BM_MapDrawNothingOver)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapDrawWithRoute)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw1000Vehicles)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. Qt reads the variable
    // when its application starts, so this must come before AfxWinInit.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CWinApp app("KorbexRenderBench");
    if (!AfxWinInit(argc, argv)) return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
