// The cost of a full repaint of a 1920x1080 back buffer holding a grid of 2,000
// text cells, of a send from a worker thread to a window and back, and of asking
// for an alarm sound (a door alarm per door opening) against reading its file.
// Run with QT_QPA_PLATFORM=offscreen where there is no display.
#include "DC.h"
#include "Messages.h"
#include "SoundPlayer.h"
#include "WinApp.h"
#include "Wnd.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <cstdlib>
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

}  // namespace

BENCHMARK_MAIN();
