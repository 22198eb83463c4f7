// The cost of a full repaint of a 1920x1080 back buffer holding a grid of 2,000
// text cells, of a send from a worker thread to a window and back, of asking for
// an alarm sound (a door alarm per door opening) against reading its file, and of
// the vehicle trees' work: a vehicle moved between two state items of 10,000
// vehicles each, beside the same moves in two plain vectors of pointers, and the
// memory a row of a tree takes.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include "DC.h"
#include "Messages.h"
#include "SoundPlayer.h"
#include "TreeCtrl.h"
#include "WinApp.h"
#include "Wnd.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

CWinApp* g_app = nullptr;

void StartUi() {
    if (g_app) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_app = new CWinApp("PlatformUiBench");
    char arg0[] = "platform_ui_bench";
    char* argv[] = {arg0, nullptr};
    AfxWinInit(1, argv);
}

// 50 rows of 40 cells, each a 48x21 cell with a text, as a grid view repaints.
void BM_FullRepaint1080p(benchmark::State& state) {
    StartUi();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap buffer;
    buffer.CreateCompatibleBitmap(&dc, 1920, 1080);
    dc.SelectObject(&buffer);
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    CPen grid(PS_SOLID, 1, RGB(192, 192, 192));
    const char* texts[] = {"京A12345", "行驶", "正常", "离线", "120.5", "2026-12-17"};
    constexpr int rows = 50, cols = 40, cw = 48, ch = 21;
    for (auto _ : state) {
        dc.FillSolidRect(0, 0, 1920, 1080, RGB(255, 255, 255));
        dc.SelectObject(&grid);
        for (int r = 0; r <= rows; ++r) {
            dc.MoveTo(0, r * ch);
            dc.LineTo(cols * cw, r * ch);
        }
        for (int c = 0; c <= cols; ++c) {
            dc.MoveTo(c * cw, 0);
            dc.LineTo(c * cw, rows * ch);
        }
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                CRect cell(c * cw + 2, r * ch + 1, (c + 1) * cw - 2, (r + 1) * ch);
                dc.SetTextColor((r + c) % 7 == 0 ? RGB(255, 0, 0) : RGB(0, 0, 0));
                dc.DrawText(texts[(r * cols + c) % 6], &cell, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
            }
        }
        benchmark::DoNotOptimize(dc.GetPixel(5, 5));
    }
    state.SetItemsProcessed(state.iterations() * rows * cols);
}
BENCHMARK(BM_FullRepaint1080p)->Unit(benchmark::kMillisecond);

class CCounterWnd : public CWnd {
public:
    std::atomic<int> count{0};

protected:
    LRESULT OnCount(WPARAM w, LPARAM) {
        ++count;
        return static_cast<LRESULT>(w) + 1;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCounterWnd, CWnd)
    ON_MESSAGE(WM_USER + 100, OnCount)
END_MESSAGE_MAP()

// Round trips: a worker sends, the UI thread (waiting for the worker) runs the
// handler, the worker gets the answer. One iteration is a batch of sends; the
// counter "round_trip" is the time of one.
void BM_CrossThreadSendRoundTrip(benchmark::State& state) {
    StartUi();
    CCounterWnd wnd;
    wnd.CreateEx(0, nullptr, "bench", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    const HWND h = wnd.m_hWnd;
    constexpr int batch = 2000;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            for (int i = 0; i < batch; ++i) benchmark::DoNotOptimize(::SendMessage(h, WM_USER + 100, i, 0));
            done = true;
        });
        WaitServingSends([&] { return done.load(); }, INFINITE);
        worker.join();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
    }
    state.counters["round_trip"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * batch, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    wnd.DestroyWindow();
}
BENCHMARK(BM_CrossThreadSendRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond);

// A second of 16-bit mono sound at 8 kHz, the size of a short alarm.
struct TempWave {
    std::string path;
    ~TempWave() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

std::string AlarmWave() {
    static const TempWave file{[] {
        const std::string name = (std::filesystem::temp_directory_path() /
                                  ("orvek-bench-alarm-" + std::to_string(std::random_device{}()) + ".wav")).string();
        const std::uint32_t rate = 8000, dataBytes = rate * 2;
        std::string bytes = "RIFF";
        auto le = [&bytes](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        };
        le(36 + dataBytes, 4);
        bytes += "WAVEfmt ";
        le(16, 4), le(1, 2), le(1, 2), le(rate, 4), le(rate * 2, 4), le(2, 2), le(16, 2);
        bytes += "data";
        le(dataBytes, 4);
        for (std::uint32_t i = 0; i < dataBytes / 2; ++i) le((i * 37) & 0x7FFF, 2);
        std::ofstream(name, std::ios::binary) << bytes;
        return name;
    }()};
    return file.path;
}

// The caller's cost of one asynchronous sound from a file: the sound thread plays
// it (or finds no device) on its own.
void BM_PlayAlarmSoundAsync(benchmark::State& state) {
    const std::string wav = AlarmWave();
    for (auto _ : state) benchmark::DoNotOptimize(PlaySound(wav.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
    PlaySound(nullptr, nullptr, 0);
}
BENCHMARK(BM_PlayAlarmSoundAsync)->Unit(benchmark::kMicrosecond);

// Reference: reading and parsing the same file once.
void BM_ReadAlarmWaveFile(benchmark::State& state) {
    const std::string wav = AlarmWave();
    for (auto _ : state) {
        std::ifstream in(wav, std::ios::binary);
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CSoundPlayer::Wave wave;
        benchmark::DoNotOptimize(CSoundPlayer::ParseWave(bytes.data(), bytes.size(), wave));
    }
}
BENCHMARK(BM_ReadAlarmWaveFile)->Unit(benchmark::kMicrosecond);

// A vehicle's label, as the state tree shows it.
std::string Plate(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "沪A%05d(%s)", i, i % 2 ? "离线" : "行驶");
    return text;
}

// A tree with two state items of 10,000 vehicles each; every iteration moves a
// vehicle picked at random from one to the other and back (delete and insert, as
// the frame moves it), so both stay at 10,000. Arg 0: both items collapsed, the tree
// hidden; 1: collapsed, shown; 2: both expanded and shown. The interface thread's
// queue is served every 100 moves, as the frame's loop would between records.
void BM_TreeStateMove(benchmark::State& state) {
    StartUi();
    CWnd host;
    host.CreateEx(0, nullptr, "bench", WS_POPUP | (state.range(0) > 0 ? WS_VISIBLE : 0), CRect(0, 0, 300, 600),
                  nullptr, 0);
    CTreeCtrl tree;
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 300, 600), &host, 1);
    constexpr int perState = 10000;
    HTREEITEM node[2] = {tree.InsertItem("行驶(10000)"), tree.InsertItem("离线(10000)")};
    std::vector<HTREEITEM> under[2];
    for (int i = 0; i < 2 * perState; ++i) under[i % 2].push_back(tree.InsertItem(Plate(i).c_str(), node[i % 2]));
    if (state.range(0) == 2) {
        tree.Expand(node[0], TVE_EXPAND);
        tree.Expand(node[1], TVE_EXPAND);
    }
    PumpWaitingMessages();
    std::mt19937 random(7);
    int moves = 0;
    for (auto _ : state) {
        for (int from = 0; from < 2; ++from) {
            std::vector<HTREEITEM>& list = under[from];
            const std::size_t pick = random() % list.size();
            const std::string label = tree.GetItemText(list[pick]);
            tree.DeleteItem(list[pick]);
            list[pick] = list.back();
            list.pop_back();
            under[1 - from].push_back(tree.InsertItem(label.c_str(), node[1 - from]));
            if (++moves % 100 == 0) PumpWaitingMessages();
        }
    }
    PumpWaitingMessages();
    state.counters["per_move"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    host.DestroyWindow();
}
BENCHMARK(BM_TreeStateMove)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Reference for the moves: the same random moves between two plain vectors of
// pointers to labelled items, found by a search, erased, deleted and made anew.
void BM_TreeStateMoveVectorReference(benchmark::State& state) {
    struct Item {
        std::string label;
    };
    constexpr int perState = 10000;
    std::vector<Item*> lists[2];
    std::vector<Item*> picks[2];
    for (int i = 0; i < 2 * perState; ++i) {
        lists[i % 2].push_back(new Item{Plate(i)});
        picks[i % 2].push_back(lists[i % 2].back());
    }
    std::mt19937 random(7);
    int moves = 0;
    for (auto _ : state) {
        for (int from = 0; from < 2; ++from) {
            std::vector<Item*>& pick = picks[from];
            const std::size_t at = random() % pick.size();
            Item* item = pick[at];
            std::vector<Item*>& list = lists[from];
            list.erase(std::find(list.begin(), list.end(), item));
            auto* moved = new Item{item->label};
            delete item;
            pick[at] = pick.back();
            pick.pop_back();
            lists[1 - from].push_back(moved);
            picks[1 - from].push_back(moved);
            ++moves;
        }
    }
    state.counters["per_move"] =
        benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    for (auto& list : lists)
        for (Item* item : list) delete item;
}
BENCHMARK(BM_TreeStateMoveVectorReference)->Unit(benchmark::kMicrosecond);

// The heap in use, large blocks included.
std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The heap a tree row takes: 100,000 vehicle rows under 100 items, in a shown tree;
// beside it the heap of the same labels in a vector of strings.
void BM_TreeRowMemory(benchmark::State& state) {
    StartUi();
    constexpr int rows = 100000;
    double perRow = 0, perLabel = 0;
    for (auto _ : state) {
        CWnd host;
        host.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 600), nullptr, 0);
        CTreeCtrl tree;
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, CRect(0, 0, 300, 600),
                    &host, 1);
        std::vector<HTREEITEM> groups;
        for (int g = 0; g < 100; ++g) groups.push_back(tree.InsertItem(("车队" + std::to_string(g)).c_str()));
        PumpWaitingMessages();
        const std::size_t before = HeapInUse();
        for (int i = 0; i < rows; ++i) tree.InsertItem(Plate(i).c_str(), groups[static_cast<std::size_t>(i) % groups.size()]);
        PumpWaitingMessages();
        perRow = static_cast<double>(HeapInUse() - before) / rows;
        const std::size_t labelsBefore = HeapInUse();
        {
            std::vector<std::string> labels;
            labels.reserve(rows);
            for (int i = 0; i < rows; ++i) labels.push_back(Plate(i));
            perLabel = static_cast<double>(HeapInUse() - labelsBefore) / rows;
        }
        host.DestroyWindow();
    }
    state.counters["bytes_per_row"] = perRow;
    state.counters["ref_bytes_per_label"] = perLabel;
}
BENCHMARK(BM_TreeRowMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
