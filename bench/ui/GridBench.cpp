// The grid's hot paths: a full repaint of a screen-sized grid, filling and sorting
// 100,000 rows, and one page of scrolling through a million virtual rows.
#include "DC.h"
#include "GridCtrl.h"
#include "WinApp.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void EnsureApp() {
    static CWinApp app("GridBench");
    static const BOOL started = [] {
        char arg0[] = "ui_grid_bench";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    (void)started;
}

void BM_FullRepaint1920x1080(benchmark::State& state) {
    EnsureApp();
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP, CRect(0, 0, 1920, 1080), nullptr, 0);
    CGridCtrl grid(100, 30, 1, 1);
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 30; ++c) grid.SetItemText(r, c, ("cell " + std::to_string(r * 30 + c)).c_str());
    grid.Create(CRect(0, 0, 1920, 1080), &parent, 1, WS_CHILD | WS_VISIBLE);
    for (int c = 0; c < 30; ++c) grid.SetColumnWidth(c, 64);
    CDC dc;
    CBitmap bmp;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 1920, 1080);
    dc.SelectObject(&bmp);
    for (auto _ : state) grid.OnDraw(&dc);
    grid.DestroyWindow();
    parent.DestroyWindow();
}
BENCHMARK(BM_FullRepaint1920x1080)->Unit(benchmark::kMillisecond);

void BM_Fill100kRows20Cols(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) {
        CGridCtrl grid(100001, 20, 1, 0);
        for (int r = 1; r <= 100000; ++r)
            for (int c = 0; c < 20; ++c) grid.SetItemText(r, c, "vehicle text");
        benchmark::DoNotOptimize(grid.GetRowCount());
    }
}
BENCHMARK(BM_Fill100kRows20Cols)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_Sort100kRowsByText(benchmark::State& state) {
    EnsureApp();
    CGridCtrl grid(100001, 2, 1, 0);
    unsigned seed = 12345;
    for (auto _ : state) {
        state.PauseTiming();
        for (int r = 1; r <= 100000; ++r) {
            seed = seed * 1103515245u + 12345u;
            grid.SetItemText(r, 0, ("粤B" + std::to_string(seed % 1000000)).c_str());
        }
        state.ResumeTiming();
        grid.SortTextItems(0, TRUE);
    }
}
BENCHMARK(BM_Sort100kRowsByText)->Unit(benchmark::kMillisecond)->Iterations(3);

BOOL Supply(GRIDDISPINFO* info, LPARAM) {
    info->item.strText = std::to_string(info->item.row);
    return TRUE;
}

void BM_VirtualMillionRowsPageScroll(benchmark::State& state) {
    EnsureApp();
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP, CRect(0, 0, 1920, 1080), nullptr, 0);
    CGridCtrl grid;
    grid.SetVirtualMode(TRUE);
    grid.SetCallbackFunc(Supply, 0);
    grid.SetRowCount(1000000);
    grid.SetColumnCount(10);
    grid.SetFixedRowCount(1);
    grid.Create(CRect(0, 0, 1920, 1080), &parent, 1, WS_CHILD | WS_VISIBLE);
    CDC dc;
    CBitmap bmp;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 1920, 1080);
    dc.SelectObject(&bmp);
    for (auto _ : state) {
        grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
        grid.OnDraw(&dc);
    }
    grid.DestroyWindow();
    parent.DestroyWindow();
}
BENCHMARK(BM_VirtualMillionRowsPageScroll)->Unit(benchmark::kMillisecond);

void BM_MemoryPerStoredCell(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) {
        CGridCtrl grid(1000, 10);
        benchmark::DoNotOptimize(grid.GetCell(999, 9));
    }
    state.counters["bytes_per_cell"] = static_cast<double>(sizeof(CGridCell) + sizeof(CGridCellBase*));
}
BENCHMARK(BM_MemoryPerStoredCell)->Unit(benchmark::kMillisecond);

}  // namespace
