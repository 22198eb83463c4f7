// Orvek's start as a user has it: from launching the program, logged in from the
// command line against the monitoring-server stand-in, to the first turn of its
// loop after the main window's first paint, the window made, shown and its visible
// parts drawn (Orvek's load probe writes the time and its resident memory there,
// "painted"), against a bare Qt window (bare_qt_window) launched the same way and
// measured to the same moment, one after the other in each iteration (the bare
// window, the covering one, Orvek), each launched by the same shell line (under
// "timeout", so that a program that hangs ends):
//   start_ms, rss_mb            Orvek
//   bare_ms, bare_rss_mb        the bare Qt window, 1024 x 768
//   start_vs_bare, rss_vs_bare  the ratios (goals: 2 and 2.5)
//   cover_ms, cover_rss_mb      the bare Qt window covering the screen, shown
//                               maximised, as Orvek's window is
//   start_vs_cover              the ratio against it
//   shown_ms, bare_shown_ms     the first timer tick after the window was made and
//                               shown, which the X server's answer to the showing
//                               (and so the paint) may follow
// A build whose programs say only "shown" is measured there.
// Run: build/bench/orvek_start_bench; under xvfb-run with ORVEK_BENCH_QPA=xcb for a
// real X server (offscreen when unset).
#include "BenchFolder.h"
#include "MonitorSim.h"
#include "ProgramFolder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

struct Shown {
    double ms = 0, rssMb = 0;
    bool seen = false;
    double shownMs = 0;
};

Shown ReadLine(const fs::path& probe, const char* format) {
    std::ifstream in(probe);
    for (std::string line; std::getline(in, line);) {
        long long us = 0, rss = 0;
        if (std::sscanf(line.c_str(), format, &us, &rss) == 2)
            return {static_cast<double>(us) / 1000.0, static_cast<double>(rss) / (1 << 20), true};
    }
    return {};
}

// The "painted" line of a probe file (with the "shown" line's time), waited for up
// to a minute; a program that has said "shown" and no "painted" two seconds later
// is taken at its "shown".
Shown WaitForShown(const fs::path& probe) {
    constexpr const char* kShown = "shown launch_us=%lld rss=%lld";
    constexpr const char* kPainted = "painted launch_us=%lld rss=%lld";
    const auto begun = Clock::now();
    Shown shown;
    Clock::time_point shownAt;
    while (Clock::now() - begun < std::chrono::seconds(60)) {
        if (!shown.seen && (shown = ReadLine(probe, kShown)).seen) shownAt = Clock::now();
        Shown painted = ReadLine(probe, kPainted);
        if (painted.seen && shown.seen) {
            painted.shownMs = shown.ms;
            return painted;
        }
        if (shown.seen && Clock::now() - shownAt > std::chrono::seconds(2)) {
            shown.shownMs = shown.ms;
            return shown;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
}

std::string LaunchedNow() {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count());
}

void BM_OrvekStart(benchmark::State& state) {
    SimConfig config;
    config.fleetSize = 100;
    config.intervalMs = 1000;
    CMonitorSim sim(config);
    if (!sim.Start()) {
        state.SkipWithError("the stand-in did not start");
        return;
    }
    const fs::path dir = bench::BenchFolder() / "orvek-start";
    bench::MakeProgramFolder(dir, sim.GetPort());
    const fs::path probe = dir / "probe.txt";
    // The shell line that launches a program with its probe file, timed from now.
    auto launch = [&dir](const fs::path& probeFile, const std::string& command) {
        return bench::ProgramShellPrefix(dir) + "ORVEK_PROBE=" + bench::Quote(probeFile.string()) +
               " ORVEK_PROBE_LAUNCHED=" + LaunchedNow() + " timeout 120 " + command;
    };
    // A bare window's start (its probe file beside Orvek's), or nothing seen.
    auto runBare = [&launch](const fs::path& probeFile, const std::string& arguments) {
        fs::remove(probeFile);
        const std::string line =
            launch(probeFile, bench::Quote(ORVEK_BENCH_BIN_DIR "/bare_qt_window") + arguments + " >/dev/null 2>&1");
        return std::system(line.c_str()) == 0 ? WaitForShown(probeFile) : Shown {};
    };
    double sumMs = 0, sumRss = 0, sumBareMs = 0, sumBareRss = 0, sumShownMs = 0, sumBareShownMs = 0;
    double sumCoverMs = 0, sumCoverRss = 0;
    for (auto _ : state) {
        fs::remove(probe);
        fs::remove(probe.string() + ".stop");
        const Shown b = runBare(probe.string() + ".bare", "");
        const Shown c = runBare(probe.string() + ".cover", " --cover-screen");
        if (!b.seen || !c.seen) {
            state.SkipWithError("the bare window did not run");
            break;
        }

        const std::string orvek = launch(probe, "./Orvek 'admin&' --password-file " +
                                                    bench::Quote((dir / "password").string()) + " >" +
                                                    bench::Quote((dir / "orvek.out").string()) + " 2>&1");
        std::thread run([orvek] { (void)std::system(orvek.c_str()); });
        const Shown o = WaitForShown(probe);
        std::ofstream(probe.string() + ".stop") << "stop\n";
        run.join();
        if (!o.seen) {
            state.SkipWithError("no window was reported (see orvek.out beside probe.txt)");
            break;
        }
        state.SetIterationTime(o.ms / 1000.0);
        sumMs += o.ms;
        sumRss += o.rssMb;
        sumBareMs += b.ms;
        sumBareRss += b.rssMb;
        sumShownMs += o.shownMs;
        sumBareShownMs += b.shownMs;
        sumCoverMs += c.ms;
        sumCoverRss += c.rssMb;
    }
    sim.Stop();
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["start_ms"] = sumMs / n;
    state.counters["rss_mb"] = sumRss / n;
    state.counters["bare_ms"] = sumBareMs / n;
    state.counters["bare_rss_mb"] = sumBareRss / n;
    state.counters["start_vs_bare"] = sumBareMs > 0 ? sumMs / sumBareMs : 0;
    state.counters["shown_ms"] = sumShownMs / n;
    state.counters["bare_shown_ms"] = sumBareShownMs / n;
    state.counters["rss_vs_bare"] = sumBareRss > 0 ? sumRss / sumBareRss : 0;
    state.counters["cover_ms"] = sumCoverMs / n;
    state.counters["cover_rss_mb"] = sumCoverRss / n;
    state.counters["start_vs_cover"] = sumCoverMs > 0 ? sumMs / sumCoverMs : 0;
}
BENCHMARK(BM_OrvekStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
