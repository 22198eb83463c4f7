// Six 720x576 channels at 25 pictures a second from the video-server stand-in (a
// process of its own), decoded and shown in the 3G video dialog's six windows
// through the stand-in video control: pictures received, pictures shown, how long
// a posted message waits for the interface thread, and the process's CPU time per
// channel; against the ffmpeg command decoding the same six clips (CPU per second
// of video, the reference).
//
// Run: build/bench/video_bench (offscreen without a display).
#include "3GVideoDlg.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "Paths.h"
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
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kChannels = 6;
constexpr int kSeconds = 8;
constexpr UINT WM_PING = 0x0400 + 0x321;

class CBenchHost : public CVideoHost {
public:
    std::string LookupPlate(const std::string&) override { return "沪A00001"; }
    void OnVideoDownloadStatus(const std::string&, const std::string&, const std::string&) override {}
    void ClearDownloadRunning() override {}
    BOOL GetGlobalEyeAccount(const std::string&, std::string&, std::string&) override { return FALSE; }
};

// Records how long each ping waited in the interface thread's queue.
class CPingWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_PING) {
            const long long now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
            worst = std::max(worst, now - static_cast<long long>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    long long worst = 0;
};

double CpuSeconds(int who) {
    rusage u {};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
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

void BM_SixChannelsShown(benchmark::State& state) {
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
    if (!ui) {
        state.SkipWithError("no user interface");
        return;
    }
    const std::filesystem::path drive = std::filesystem::temp_directory_path() / ("video-bench-" + std::to_string(getpid()));
    paths::SetDriveFolder('D', drive.string());
    for (auto _ : state) {
        int port = 0;
        const pid_t server = StartServer(port);
        if (server <= 0 || port == 0) {
            state.SkipWithError("the video server did not start");
            return;
        }
        app.m_strVideoIP = "127.0.0.1";
        app.m_nVideoPort = static_cast<WORD>(port);
        app.m_strUserName = "admin";
        CBenchHost host;
        CWnd parent;
        parent.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1280, 640), nullptr, 0);
        C3GVideoDlg dlg(&parent);
        dlg.SetHost(&host);
        dlg.Create(IDD_3GVIDEO, &parent);
        dlg.MoveWindow(0, 0, 1280, 640);
        dlg.ShowWindow(SW_SHOW);
        dlg.SetLayout(6);
        CPingWnd ping;
        ping.CreateEx(0, nullptr, "ping", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        for (int i = 0; i < 500 && !GetVideoDeviceMap()->Contains("10000001"); ++i) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int ch = 1; ch <= kChannels; ++ch) dlg.OpenChannel("10000001", std::to_string(ch));
        const auto settle = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < settle) PumpWaitingMessages(), std::this_thread::sleep_for(std::chrono::milliseconds(1));
        long long handed0 = 0, shown0 = 0;
        for (int i = 0; i < kChannels; ++i) {
            long long h = 0, s = 0;
            if (CWnd* w = dlg.Slot(i).m_player.GetControlWindow()) GetWindowPictureCounts(w->GetSafeHwnd(), &h, &s);
            handed0 += h, shown0 += s;
        }
        ping.worst = 0;
        std::atomic<bool> pinging {true};
        const HWND pingWnd = ping.GetSafeHwnd();
        std::thread pinger([&] {
            while (pinging) {
                const long long now =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
                ::PostMessage(pingWnd, WM_PING, static_cast<WPARAM>(now), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const double cpu0 = CpuSeconds(RUSAGE_SELF);
        const auto start = Clock::now();
        while (Clock::now() - start < std::chrono::seconds(kSeconds)) {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
        pinging = false;
        pinger.join();
        long long handed = 0, shown = 0;
        int playing = 0;
        for (int i = 0; i < kChannels; ++i) {
            long long h = 0, s = 0;
            if (CWnd* w = dlg.Slot(i).m_player.GetControlWindow()) GetWindowPictureCounts(w->GetSafeHwnd(), &h, &s);
            handed += h, shown += s;
            playing += dlg.Slot(i).m_player.IsPlaying() ? 1 : 0;
        }
        handed -= handed0, shown -= shown0;
        const double expected = 25.0 * kSeconds * kChannels;
        state.counters["channels_playing"] = playing;
        state.counters["pictures_expected"] = expected;
        state.counters["pictures_decoded"] = static_cast<double>(handed);
        state.counters["pictures_shown"] = static_cast<double>(shown);
        state.counters["dropped_pct"] = 100.0 * (1.0 - static_cast<double>(shown) / expected);
        state.counters["ui_worst_ms"] = ping.worst / 1000.0;
        state.counters["cpu_pct_per_channel"] = 100.0 * cpu / kSeconds / kChannels;
        dlg.OnClose();
        dlg.DestroyWindow();
        ping.DestroyWindow();
        parent.DestroyWindow();
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        FreeVideoDeviceMaps();
    }
    std::error_code ec;
    std::filesystem::remove_all(drive, ec);
}

// The reference: the ffmpeg command decoding the same clips (8 s of video each) to
// nothing; CPU per second of video per channel.
void BM_FfmpegDecodesTheSameClips(benchmark::State& state) {
    for (auto _ : state) {
        const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
        for (int i = 1; i <= kChannels; ++i) {
            const std::string clip = std::string(VIDEOSIM_DIR) + "/clip" + std::to_string(i) + ".h264";
            const std::string command = "ffmpeg -nostdin -v error -threads 1 -i '" + clip + "' -f null - >/dev/null 2>&1";
            if (std::system(command.c_str()) != 0) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
        }
        const double cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
        state.counters["cpu_pct_per_channel"] = 100.0 * cpu / kSeconds / kChannels;
    }
}

}  // namespace

BENCHMARK(BM_SixChannelsShown)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_FfmpegDecodesTheSameClips)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
