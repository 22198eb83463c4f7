// The 3G video dialog playing channels from the video-server stand-in (a process
// of its own) through the stand-in video control, decoded and shown in its
// windows: pictures received, pictures shown, how long a posted message waits for
// the interface thread, and the process's CPU time per channel, split into the
// interface thread and the others (decoding, conversion, scaling). Six channels
// at once, and one channel alone in a window of the picture's size and in one the
// dialog's layout scales it to.
//
// The references, in the same run and at the same 25 pictures a second: the
// ffmpeg command decoding the same clip and converting it to 32-bit BGRA (its
// CPU with and without its own start-up), the same command only decoding, and
// libavcodec with libswscale called directly, paced at the frame rate. The
// ffmpeg command decoding all six clips as fast as it can is the six channels'
// reference.
//
// Run: build/bench/video_bench (offscreen without a display).
#include "3GVideoDlg.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ReferenceDecode.h"
#include "ResourceData.h"
#include "VideoDeviceMap.h"
#include "VideoHost.h"
#include "WinApp.h"
#include "WindowPicture.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kSeconds = 8;
constexpr int kRate = 25;
constexpr UINT WM_PING = 0x0400 + 0x321;
constexpr UINT_PTR kEndTimer = 1;

class CBenchHost : public CVideoHost {
public:
    std::string LookupPlate(const std::string&) override { return "沪A00001"; }
    void OnVideoDownloadStatus(const std::string&, const std::string&, const std::string&) override {}
    void ClearDownloadRunning() override {}
    BOOL GetGlobalEyeAccount(const std::string&, std::string&, std::string&) override { return FALSE; }
};

// Records how long each ping waited in the interface thread's queue, and ends the
// measuring loop when its timer fires.
class CPingWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PING) {
            const long long now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
            worst = std::max(worst, now - static_cast<long long>(wParam));
            return 0;
        }
        if (message == WM_TIMER && wParam == kEndTimer) {
            KillTimer(kEndTimer);
            EndModalLoop(0);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The interface thread waits in its event loop as the program's does: polling
    // here would be counted as the channels' cost.
    void RunFor(int milliseconds) {
        SetTimer(kEndTimer, static_cast<UINT>(milliseconds), nullptr);
        RunModalLoop();
    }
    long long worst = 0;
};

double CpuSeconds(int who) {
    rusage u {};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

// CPU seconds of this process's main thread and of all its other threads, from
// /proc (clock ticks).
struct ThreadCpu {
    double main = 0, others = 0;
};

ThreadCpu ReadThreadCpu() {
    ThreadCpu t;
    const long tick = sysconf(_SC_CLK_TCK);
    const std::string self = std::to_string(getpid());
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return t;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/stat");
        const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        // Fields after the name: state is field 3, utime 14, stime 15.
        unsigned long long utime = 0, stime = 0;
        if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                        &stime) != 2)
            continue;
        const double seconds = static_cast<double>(utime + stime) / tick;
        (self == e->d_name ? t.main : t.others) += seconds;
    }
    closedir(dir);
    return t;
}

// The stand-in server as a child process; its port read from its first line.
pid_t StartServer(int& port) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        execl(VIDEOSIM_PROGRAM, VIDEOSIM_PROGRAM, "--port", "0", "--devices", "1", "--clips", VIDEOSIM_DIR,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    char line[256] = {};
    port = 0;
    if (in && fgets(line, sizeof line, in)) std::sscanf(line, "video server on 127.0.0.1:%d", &port);
    return pid;
}

bool StartUi() {
    static COrvekApp app;
    static const BOOL ui = [] {
        char arg0[] = "video_bench";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv) && CResourceData::Get().LoadFile(ORVEK_RC_DIR "/video.rc");
    }();
    AfxSetMessageBoxHook([](const std::string& text, const std::string&, UINT) {
        std::fprintf(stderr, "video_bench: box %s\n", text.c_str());
        return IDOK;
    });
    static const std::filesystem::path drive =
        std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(getpid()));
    static const bool driveSet = [] {
        paths::SetDriveFolder('D', drive.string());
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(drive, ec);
        });
        return true;
    }();
    return ui && driveSet;
}

// Plays channels 1..channels of the stand-in's device in a dialog of the given
// size, kSeconds after a second of settling, and fills the counters.
void PlayChannels(benchmark::State& state, int channels, int layout, int dialogWidth, int dialogHeight, bool pinged) {
    if (!StartUi()) return state.SkipWithError("no user interface");
    COrvekApp* app = static_cast<COrvekApp*>(AfxGetApp());
    int port = 0;
    const pid_t server = StartServer(port);
    if (server <= 0 || port == 0) return state.SkipWithError("the video server did not start");
    app->m_strVideoIP = "127.0.0.1";
    app->m_nVideoPort = static_cast<WORD>(port);
    app->m_strUserName = "admin";
    CBenchHost host;
    CWnd parent;
    parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, dialogWidth, dialogHeight), nullptr, 0);
    C3GVideoDlg dlg(&parent);
    dlg.SetHost(&host);
    dlg.Create(IDD_3GVIDEO, &parent);
    dlg.MoveWindow(0, 0, dialogWidth, dialogHeight);
    dlg.ShowWindow(SW_SHOW);
    dlg.SetLayout(layout);
    CPingWnd ping;
    ping.CreateEx(0, nullptr, "ping", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    for (int i = 0; i < 500 && !GetVideoDeviceMap()->Contains("10000001"); ++i) ping.RunFor(10);
    for (int ch = 1; ch <= channels; ++ch) dlg.OpenChannel("10000001", std::to_string(ch));
    ping.RunFor(1000);
    auto counts = [&](long long& handed, long long& shown, long long& inPlace, int& playing) {
        handed = shown = inPlace = 0;
        playing = 0;
        for (int i = 0; i < channels; ++i) {
            long long h = 0, s = 0, p = 0;
            if (CWnd* w = dlg.Slot(i).m_player.GetControlWindow()) GetWindowPictureCounts(w->GetSafeHwnd(), &h, &s, &p);
            handed += h, shown += s, inPlace += p;
            playing += dlg.Slot(i).m_player.IsPlaying() ? 1 : 0;
        }
    };
    long long handed0 = 0, shown0 = 0, inPlace0 = 0;
    int playing = 0;
    counts(handed0, shown0, inPlace0, playing);
    ping.worst = 0;
    std::atomic<bool> pinging {pinged};
    const HWND pingWnd = ping.GetSafeHwnd();
    std::thread pinger([&] {
        while (pinging) {
            const long long now =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
            ::PostMessage(pingWnd, WM_PING, static_cast<WPARAM>(now), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const ThreadCpu threads0 = ReadThreadCpu();
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    ping.RunFor(kSeconds * 1000);
    const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    const ThreadCpu threads1 = ReadThreadCpu();
    pinging = false;
    pinger.join();
    long long handed = 0, shown = 0, inPlace = 0;
    counts(handed, shown, inPlace, playing);
    handed -= handed0, shown -= shown0, inPlace -= inPlace0;
    CRect slot;
    if (CWnd* w = dlg.Slot(0).m_player.GetControlWindow()) w->GetClientRect(&slot);
    const double expected = static_cast<double>(kRate) * kSeconds * channels;
    state.counters["channels_playing"] = playing;
    state.counters["window_w"] = slot.Width();
    state.counters["window_h"] = slot.Height();
    state.counters["pictures_expected"] = expected;
    state.counters["pictures_decoded"] = static_cast<double>(handed);
    state.counters["pictures_shown"] = static_cast<double>(shown);
    // Converted by the interface thread straight into the window's pixels on screen.
    state.counters["pictures_in_place"] = static_cast<double>(inPlace);
    state.counters["dropped_pct"] = 100.0 * (1.0 - static_cast<double>(shown) / expected);
    if (pinged) state.counters["ui_worst_ms"] = ping.worst / 1000.0;
    state.counters["cpu_pct_per_channel"] = 100.0 * cpu / kSeconds / channels;
    state.counters["ui_thread_pct"] = 100.0 * (threads1.main - threads0.main) / kSeconds / channels;
    state.counters["other_threads_pct"] = 100.0 * (threads1.others - threads0.others) / kSeconds / channels;
    dlg.OnClose();
    dlg.DestroyWindow();
    ping.DestroyWindow();
    parent.DestroyWindow();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    FreeVideoDeviceMaps();
}

void BM_SixChannelsShown(benchmark::State& state) {
    for (auto _ : state) PlayChannels(state, 6, 6, 1280, 640, true);
}

// One channel: arg 0 in the four-window layout sized so that the window is the
// picture's 720 x 576 (nothing to scale), arg 1 in the 1280 x 640 dialog, whose
// windows take a scaled picture.
void BM_OneChannelShown(benchmark::State& state) {
    const bool scaled = state.range(0) != 0;
    for (auto _ : state) PlayChannels(state, 1, 4, scaled ? 1280 : 1445, scaled ? 640 : 1212, false);
}

std::string Clip(int channel) { return std::string(VIDEOSIM_DIR) + "/clip" + std::to_string(channel) + ".h264"; }

// The reference of the six channels: the ffmpeg command decoding the same clips
// (8 s of video each) to nothing; CPU per second of video per channel.
void BM_FfmpegDecodesTheSameClips(benchmark::State& state) {
    constexpr int kChannels = 6;
    for (auto _ : state) {
        const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
        for (int i = 1; i <= kChannels; ++i) {
            const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + Clip(i) + "' -f null - >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) return state.SkipWithError("ffmpeg failed");
        }
        const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
        state.counters["cpu_pct_per_channel"] = 100.0 * cpu / kSeconds / kChannels;
    }
}

// The ffmpeg command on channel 1's clip read at its frame rate (-re), one thread
// for each of its stages, writing output; its start-up (the same command for one
// picture) given apart and taken out of cpu_pct_without_start, and with unpaced
// the command as fast as it decodes (no waiting between pictures).
void FfmpegAtFrameRate(benchmark::State& state, const std::string& options, const std::string& output,
                       bool unpaced) {
    auto command = [&](const std::string& input, const std::string& limit) {
        return "ffmpeg -nostdin -v error -threads 1 " + options + " " + input + " -i '" + Clip(1) + "' " + limit + " " +
               output + " >/dev/null 2>&1";
    };
    auto cpuOf = [](const std::string& line, double& cpu) {
        const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
        const bool ran = std::system(line.c_str()) == 0;
        cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
        return ran;
    };
    for (auto _ : state) {
        double cpu = 0, start = 0, all = 0;
        if (!cpuOf(command("-re", ""), cpu) || !cpuOf(command("", "-frames:v 1"), start) ||
            (unpaced && !cpuOf(command("", ""), all)))
            return state.SkipWithError("ffmpeg failed");
        state.counters["cpu_pct"] = 100.0 * cpu / kSeconds;
        if (unpaced) state.counters["cpu_pct_unpaced"] = 100.0 * all / kSeconds;
        state.counters["start_ms"] = 1000.0 * start;
        state.counters["cpu_pct_without_start"] = 100.0 * (cpu - start) / kSeconds;
    }
}

// The reference of one channel: the ffmpeg command decoding channel 1's clip at
// its frame rate and converting every picture to 32-bit BGRA.
void BM_FfmpegConvertsToBgraAtFrameRate(benchmark::State& state) {
    FfmpegAtFrameRate(state, "-filter_threads 1", "-f rawvideo -pix_fmt bgra -", true);
}

// The like of the channel's decoding at the stream's pace: the command of
// BM_FfmpegDecodesTheSameClips on channel 1's clip at its frame rate. It looks
// every 10 ms whether the next picture is due, so it wakes more often than a
// channel does.
void BM_FfmpegDecodesAtFrameRate(benchmark::State& state) { FfmpegAtFrameRate(state, "", "-f null -", false); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The other reference of one channel, without any start-up: libavcodec (one
// thread) and libswscale to BGRA called on a thread of their own, each picture at
// its time; the thread's CPU per second of video, and of it the conversions'
// (convert_pct) and the rest, decoding at the stream's pace (decode_pct).
void BM_LibavcodecSwscaleAtFrameRate(benchmark::State& state) {
    const std::string es = ReadFile(Clip(1));
    if (es.empty()) return state.SkipWithError("no clip");
    for (auto _ : state) {
        double cpu = 0, convert = 0;
        int pictures = 0;
        std::thread worker([&] {
            SwsContext* sws = nullptr;
            std::vector<uint8_t> bgra;
            auto next = Clock::now();
            timespec t0 {};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
            pictures = DecodeWithLibavcodec(es, [&](const AVFrame& frame) {
                const int w = frame.width, h = frame.height;
                sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame.format), w, h, AV_PIX_FMT_BGRA,
                                           SWS_BICUBIC, nullptr, nullptr, nullptr);
                bgra.resize(static_cast<std::size_t>(w) * h * 4);
                uint8_t* planes[1] = {bgra.data()};
                const int strides[1] = {w * 4};
                timespec c0 {}, c1 {};
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
                sws_scale(sws, frame.data, frame.linesize, 0, h, planes, strides);
                benchmark::DoNotOptimize(bgra.data());
                clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
                convert += static_cast<double>(c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9;
                next += std::chrono::milliseconds(1000 / kRate);
                std::this_thread::sleep_until(next);
            });
            timespec t1 {};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
            cpu = static_cast<double>(t1.tv_sec - t0.tv_sec) + (t1.tv_nsec - t0.tv_nsec) / 1e9;
            sws_freeContext(sws);
        });
        worker.join();
        state.counters["pictures"] = pictures;
        state.counters["cpu_pct"] = pictures ? 100.0 * cpu * kRate / pictures : 0;
        state.counters["convert_pct"] = pictures ? 100.0 * convert * kRate / pictures : 0;
        state.counters["decode_pct"] = pictures ? 100.0 * (cpu - convert) * kRate / pictures : 0;
    }
}

}  // namespace

BENCHMARK(BM_SixChannelsShown)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegDecodesTheSameClips)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_OneChannelShown)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegConvertsToBgraAtFrameRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegDecodesAtFrameRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_LibavcodecSwscaleAtFrameRate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
