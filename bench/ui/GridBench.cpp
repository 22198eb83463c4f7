// The grid's hot paths: a full repaint of a screen-sized grid, the repaint of an
// alarm list whose newest row changes and of the alarm bar's caption and tabs
// for new counts, filling and sorting 100,000 rows, and one page of scrolling
// through a million virtual rows. Each
// has beside it, where one makes sense, a reference run of the plain work: the
// same texts drawn straight onto the DC, the same cells made one by one on the
// heap, the same texts sorted by std::sort.
#include "DC.h"
#include "DockPageBar.h"
#include "FrameWnd.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "Static.h"
#include "WinApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// Reference, the floor of a repaint: the texts of the visible cells drawn
// straight onto the DC in the grid's font, one line each, without cells,
// backgrounds, lines or the check for an end ellipsis.
void BM_FullRepaintReferenceTextsOnly(benchmark::State& state) {
    EnsureApp();
    CGridCtrl grid(1, 1);
    CFont* font = grid.GetDefaultCell(FALSE, FALSE)->GetFontObject();
    const int rowHeight = grid.GetDefaultCell(FALSE, FALSE)->GetHeight();
    CDC dc;
    CBitmap bmp;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 1920, 1080);
    dc.SelectObject(&bmp);
    if (font) dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    std::vector<std::string> texts;
    for (int i = 0; i < 100 * 30; ++i) texts.push_back("cell " + std::to_string(i));
    const UINT format = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    for (auto _ : state) {
        int drawn = 0;
        for (int r = 0; (r + 1) * rowHeight <= 1080; ++r)
            for (int c = 0; c < 30; ++c) {
                CRect rect(c * 64 + 3, r * rowHeight, c * 64 + 61, (r + 1) * rowHeight);
                dc.DrawText(texts[(r * 30 + c) % texts.size()], &rect, format);
                ++drawn;
            }
        benchmark::DoNotOptimize(drawn);
    }
}
BENCHMARK(BM_FullRepaintReferenceTextsOnly)->Unit(benchmark::kMillisecond);

// An over-speed list as the alarm bar shows it: a header and the rows in view of
// 13 columns, long texts cut by an end ellipsis, and the newest row's speed,
// times and position new at every repaint, as each report makes them.
void BM_AlarmListRepaintNewestRowChanged(benchmark::State& state) {
    EnsureApp();
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP, CRect(0, 0, 1600, 400), nullptr, 0);
    const int widths[] = {40, 120, 100, 80, 120, 120, 120, 120, 120, 120, 100, 100, 150};
    const char* titles[] = {"索引", "车辆分类", "车辆牌号", "速度(km/h)", "地址", "路名", "路口",
                            "开始时间", "结束时间", "超速时长(s)", "经度", "纬度", "备注"};
    const int rows = static_cast<int>(state.range(0));
    CGridCtrl grid(rows + 1, 13, 1, 0);
    for (int c = 0; c < 13; ++c) grid.SetItemText(0, c, titles[c]);
    auto fillRow = [&](int r, int n) {
        const std::string k = std::to_string(n);
        const std::string values[] = {std::to_string(r),
                                      "出租汽车公司:第三分公司",
                                      "粤B" + std::to_string(10000 + r),
                                      std::to_string(60 + n % 60),
                                      "广东省广州市天河区",
                                      "天河北路与体育东路交叉口以东二百米",
                                      "体育东路",
                                      "2026-12-19 05:" + std::to_string(10 + n % 50) + ":" + std::to_string(10 + n % 49),
                                      "2026-12-19 05:" + std::to_string(11 + n % 48) + ":" + std::to_string(12 + n % 47),
                                      std::to_string(n % 600),
                                      "113." + std::to_string(264501 + n),
                                      "23." + std::to_string(129112 + n),
                                      "连续超速 " + k + " 次"};
        for (int c = 0; c < 13; ++c) grid.SetItemText(r, c, values[c].c_str());
    };
    for (int r = 1; r <= rows; ++r) fillRow(r, r);
    grid.Create(CRect(0, 0, 1590, 20 * (rows + 1)), &parent, 1, WS_CHILD | WS_VISIBLE);
    for (int c = 0; c < 13; ++c) grid.SetColumnWidth(c, widths[c]);
    CDC dc;
    CBitmap bmp;
    dc.CreateCompatibleDC(nullptr);
    bmp.CreateCompatibleBitmap(&dc, 1600, 20 * (rows + 1));
    dc.SelectObject(&bmp);
    int n = 1000;
    for (auto _ : state) {
        fillRow(1 + n % rows, n);
        ++n;
        grid.OnDraw(&dc);
    }
    grid.DestroyWindow();
    parent.DestroyWindow();
}
BENCHMARK(BM_AlarmListRepaintNewestRowChanged)->Arg(2)->Arg(20)->Unit(benchmark::kMicrosecond);

// The alarm bar docked in a frame with six pages: each round a new count in the
// active page's title and in another page's tab, repainted as the frame has them
// repainted (the caption band and that tab).
void BM_AlarmBarRepaintNewCounts(benchmark::State& state) {
    EnsureApp();
    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    frame.Create(nullptr, "bench", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1600, 400));
    frame.EnableDocking(CBRS_ALIGN_ANY);
    frame.ShowWindow(SW_SHOW);
    CDockPageBar bar;
    bar.Create("alarms", &frame, CSize(1600, 150), TRUE, 1200,
               WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC);
    bar.EnableDocking(CBRS_ALIGN_ANY);
    frame.DockControlBar(&bar, AFX_IDW_DOCKBAR_BOTTOM);
    frame.RecalcLayout();
    const char* names[] = {"超速报警", "怠速报警", "防盗器报警", "非法行驶报警", "疲劳驾驶报警", "时间区域报警"};
    std::vector<std::unique_ptr<CStatic>> pages;
    for (const char* name : names) {
        pages.push_back(std::make_unique<CStatic>());
        pages.back()->Create(name, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &frame, 0xFFFF);
        bar.AddPage(pages.back().get(), name);
    }
    bar.UpdateWindow();
    int n = 0;
    for (auto _ : state) {
        ++n;
        const std::string count = "(" + std::to_string(n) + ")";
        bar.SetTitle((std::string(names[0]) + count).c_str());
        PageItem* page = bar.GetPageItem(1 + n % 5);
        page->title = names[1 + n % 5] + count;
        CRect tab = page->tabRect;
        bar.InvalidateRect(&tab, FALSE);
        bar.UpdateWindow();
    }
    bar.DestroyWindow();
    frame.DestroyWindow();
}
BENCHMARK(BM_AlarmBarRepaintNewCounts)->Unit(benchmark::kMicrosecond);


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

// Reference: the same cells made and filled one heap allocation each, as the
// grid made them before its arena, with rows of pointers in plain vectors.
void BM_Fill100kRows20ColsReferenceHeapCells(benchmark::State& state) {
    EnsureApp();
    for (auto _ : state) {
        std::vector<std::vector<CGridCellBase*>> rows(100001);
        for (auto& row : rows) {
            row.resize(20);
            for (auto*& cell : row) cell = new CGridCell;
        }
        for (int r = 1; r <= 100000; ++r)
            for (int c = 0; c < 20; ++c) rows[r][c]->SetText("vehicle text");
        for (auto& row : rows)
            for (auto* cell : row) delete cell;
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_Fill100kRows20ColsReferenceHeapCells)->Unit(benchmark::kMillisecond)->Iterations(1);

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

// Reference: the same texts sorted by std::sort in byte order (strcmp), nothing moved but pointers.
void BM_Sort100kTextsReferenceStdSort(benchmark::State& state) {
    unsigned seed = 12345;
    std::vector<std::string> texts(100000);
    std::vector<const char*> order(texts.size());
    for (auto _ : state) {
        state.PauseTiming();
        for (std::size_t i = 0; i < texts.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            texts[i] = "粤B" + std::to_string(seed % 1000000);
            order[i] = texts[i].c_str();
        }
        state.ResumeTiming();
        std::sort(order.begin(), order.end(), [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_Sort100kTextsReferenceStdSort)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// Reads the bytes a grid's arenas hold for its cells and its rows of pointers.
class CMeasuredGrid : public CGridCtrl {
public:
    using CGridCtrl::CGridCtrl;
    std::size_t StorageBytes() const { return m_cellArena.BytesMapped() + m_rowArena.BytesMapped(); }
};

// Memory per stored cell of a 100,000 x 20 grid of short texts: the arenas'
// blocks (cells, rows of pointers, unused ends of blocks) over the cells.
// Texts over 15 bytes and attributes set to other than the default add their
// own heap allocations.
void BM_MemoryPerStoredCell(benchmark::State& state) {
    EnsureApp();
    double perCell = 0;
    for (auto _ : state) {
        CMeasuredGrid grid(100001, 20, 1, 0);
        for (int r = 1; r <= 100000; ++r)
            for (int c = 0; c < 20; ++c) grid.SetItemText(r, c, "vehicle text");
        perCell = static_cast<double>(grid.StorageBytes()) / (100001.0 * 20);
    }
    state.counters["bytes_per_cell"] = perCell;
    state.counters["sizeof_cell"] = static_cast<double>(sizeof(CGridCell));
}
BENCHMARK(BM_MemoryPerStoredCell)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
