// Orvek's start as a user has it: from launching the program, logged in from the
// command line against the monitoring-server stand-in, to the first turn of its
// loop with the main window made (Orvek's load probe writes the time and its
// resident memory there), against a bare Qt window (bare_qt_window) launched the same
// way, one after the other in each iteration:
//   start_ms, rss_mb            Orvek
//   bare_ms, bare_rss_mb        the bare Qt window
//   start_vs_bare, rss_vs_bare  the ratios (goals: 2 and 2.5)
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
};

// The "shown" line of a probe file, waited for up to a minute.
Shown WaitForShown(const fs::path& probe) {
    const auto begun = Clock::now();
    while (Clock::now() - begun < std::chrono::seconds(60)) {
        std::ifstream in(probe);
        for (std::string line; std::getline(in, line);) {
            long long us = 0, rss = 0;
            if (std::sscanf(line.c_str(), "shown launch_us=%lld rss=%lld", &us, &rss) == 2)
                return {static_cast<double>(us) / 1000.0, static_cast<double>(rss) / (1 << 20), true};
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
    double sumMs = 0, sumRss = 0, sumBareMs = 0, sumBareRss = 0;
    for (auto _ : state) {
        fs::remove(probe);
        fs::remove(probe.string() + ".stop");
        const std::string bare = bench::ProgramShellPrefix(dir) + "ORVEK_PROBE=" + bench::Quote(probe.string() + ".bare") +
                                 " ORVEK_PROBE_LAUNCHED=" + LaunchedNow() + " " +
                                 bench::Quote(ORVEK_BENCH_BIN_DIR "/bare_qt_window") + " >/dev/null 2>&1";
        fs::remove(probe.string() + ".bare");
        if (std::system(bare.c_str()) != 0) {
            state.SkipWithError("the bare window did not run");
            break;
        }
        const Shown b = WaitForShown(probe.string() + ".bare");

        const std::string orvek = bench::ProgramShellPrefix(dir) + "ORVEK_PROBE=" + bench::Quote(probe.string()) +
                                  " ORVEK_PROBE_LAUNCHED=" + LaunchedNow() + " timeout 120 ./Orvek 'admin&' --password-file " +
                                  bench::Quote((dir / "password").string()) + " >" + bench::Quote((dir / "orvek.out").string()) +
                                  " 2>&1";
        std::thread run([orvek] { (void)std::system(orvek.c_str()); });
        const Shown o = WaitForShown(probe);
        std::ofstream(probe.string() + ".stop") << "stop\n";
        run.join();
        if (!o.seen || !b.seen) {
            state.SkipWithError("no window was reported (see orvek.out beside probe.txt)");
            break;
        }
        state.SetIterationTime(o.ms / 1000.0);
        sumMs += o.ms;
        sumRss += o.rssMb;
        sumBareMs += b.ms;
        sumBareRss += b.rssMb;
    }
    sim.Stop();
    const double n = static_cast<double>(state.iterations());
    if (n == 0) return;
    state.counters["start_ms"] = sumMs / n;
    state.counters["rss_mb"] = sumRss / n;
    state.counters["bare_ms"] = sumBareMs / n;
    state.counters["bare_rss_mb"] = sumBareRss / n;
    state.counters["start_vs_bare"] = sumBareMs > 0 ? sumMs / sumBareMs : 0;
    state.counters["rss_vs_bare"] = sumBareRss > 0 ? sumRss / sumBareRss : 0;
}
BENCHMARK(BM_OrvekStart)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();

}  // namespace
