// The control's paint at 1920 x 1080 from cached tiles with an overlay layer of
// 10,000 points, a pan of one tile width, and the host's drawing of those points;
// in the same run as the engine's own view from cached tiles (TileMapBench.cpp).
#include "DC.h"
#include "EventSinkMap.h"
#include "MapTile.h"
#include "Messages.h"
#include "TavlinVer2Ctrl.h"
#include "TileManager.h"
#include "WinApp.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace {

constexpr UINT kMapId = 100;
constexpr int kWidth = 1920, kHeight = 1080, kPoints = 10000;

// The host: 10,000 points spread over the view, drawn as 3 x 3 squares.
class CBenchHost : public CWnd {
public:
    CTavlinVer2Ctrl* m_ctrl = nullptr;
    std::vector<std::pair<LONG, LONG>> m_points;  // zoom-0 pixels
    void OnMemDCDraw(short, CDC* dc, LONG x0, LONG y0, short zoom, short, short) {
        if (!dc) return;
        for (const auto& p : m_points)
            dc->FillSolidRect(int((p.first - x0) >> zoom) - 1, int((p.second - y0) >> zoom) - 1, 3, 3, RGB(200, 0, 0));
    }
    DECLARE_EVENTSINK_MAP()
};

BEGIN_EVENTSINK_MAP(CBenchHost, CWnd)
ON_EVENT(CBenchHost, kMapId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

void Pump(int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// One control in a window, its view's tiles and margin in the cache, loaded, and
// the layer drawn once.
struct Fixture {
    CBenchHost host;
    CTavlinVer2Ctrl* ctrl = nullptr;
    bool ok = false;

    Fixture() {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static CWinApp app("TavlinBench");
        static const BOOL started = [] {
            char arg0[] = "tilemap_bench";
            char* argv[] = {arg0, nullptr};
            return AfxWinInit(1, argv);
        }();
        if (!started) return;
        const std::string folder = std::filesystem::temp_directory_path().string() + "/tavlin-bench-cache/";
        setenv("XDG_CACHE_HOME", (folder + "xdg").c_str(), 1);
        std::ifstream in(std::string(TILEMAP_FIXTURES) + "/maplike.gif", std::ios::binary);
        const std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!host.CreateEx(0, nullptr, "bench", WS_OVERLAPPEDWINDOW, RECT{0, 0, kWidth, kHeight}, nullptr, 0)) return;
        ctrl = new CTavlinVer2Ctrl;
        ctrl->SetEventHost(&host, kMapId);
        if (!ctrl->Create(nullptr, "map", WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &host, kMapId)) return;
        ctrl->MarkSited();
        host.m_ctrl = ctrl;
        host.ShowWindow(SW_SHOW);
        // Every tile of the map buffer (twice the view) and of the pans either way.
        const std::string cache = CTileManager::CacheFolder();
        const LONG left = ctrl->getCenterX() - kWidth - 1536, top = ctrl->getCenterY() - kHeight - 512;
        for (LONG x = left / 256 * 256; x < left + 2 * kWidth + 3072; x += 256) {
            for (LONG y = top / 256 * 256; y < top + 2 * kHeight + 1024; y += 256) {
                CMapTile tile(x, y, 0, cache);
                std::filesystem::create_directories(std::filesystem::path(tile.CachePath()).parent_path());
                std::ofstream(tile.CachePath(), std::ios::binary) << "MAP09c" << gif.substr(6) << std::string(40, '\0');
            }
        }
        std::mt19937 random(5);
        std::uniform_int_distribution<LONG> dx(-kWidth / 2, kWidth / 2), dy(-kHeight / 2, kHeight / 2);
        for (int i = 0; i < kPoints; ++i)
            host.m_points.push_back({ctrl->getCenterX() + dx(random), ctrl->getCenterY() + dy(random)});
        ctrl->setLayerCount(1);
        ctrl->InvalidateMap();
        for (int i = 0; i < 30; ++i) {
            ctrl->Invalidate(FALSE);
            ctrl->UpdateWindow();
            Pump(50);
        }
        ok = true;
    }
};

Fixture& Shared() {
    static Fixture* f = new Fixture;  // lives to the end of the process with its window
    return *f;
}

// A pan by the argument's pixels and back, each painted: the layer shifted over the
// map, scale bar, attribution, tool bar, and the copy to the window. 256: a pan of
// one tile, the view taken from another place of the map buffer; 1200 (beyond its
// margin): a full repaint, every tile of the map buffer drawn again.
void BM_ControlPanAndRepaint(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no control");
        return;
    }
    short step = short(state.range(0));
    for (auto _ : state) {
        f.ctrl->Move(step, 0);
        step = short(-step);
        f.ctrl->UpdateWindow();
    }
}
BENCHMARK(BM_ControlPanAndRepaint)->Arg(1200)->Arg(256)->Unit(benchmark::kMillisecond);

// The host's side: the layer asked for again and 10,000 points drawn into it.
void BM_ControlLayerOf10000Points(benchmark::State& state) {
    Fixture& f = Shared();
    if (!f.ok) {
        state.SkipWithError("no control");
        return;
    }
    for (auto _ : state) {
        f.ctrl->InvalidateMap();
        f.ctrl->RefreshLayers();
    }
}
BENCHMARK(BM_ControlLayerOf10000Points)->Unit(benchmark::kMillisecond);

}  // namespace
