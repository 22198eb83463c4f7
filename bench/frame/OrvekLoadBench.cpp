// Orvek as a user runs it, against the monitoring-server stand-in: the program
// itself (build/bin/Orvek, offscreen, or under xvfb-run with ORVEK_BENCH_XVFB=1),
// logged in from the command line, its server link fed with the stand-in's fleet of
// 1,000 to 100,000 vehicles. The feeder is either the stand-in's rounds every 100 ms,
// made as they go out ("v10k_100ms": a paced load, as a server gives it), or a
// stream of the fleet's positions made before the run and played as fast as the
// socket takes it ("fed": a feeder that cannot be the limit, whatever Orvek can take).
// Orvek's load probe (frame/LoadProbe.h) reports what it took in; per run the
// benchmark gives:
//   records_per_s  records Orvek took in per second, over an 8 s window;
//   offered_per_s  records the stand-in sent in the same window;
//   feeder_alone_per_s (fed runs) what the same stream gives a reader that only
//                  drains the socket (BM_FeederAlone of the same fleet, earlier in
//                  the run): where records_per_s is well below it, Orvek is the limit;
//   cpu_us         Orvek's processor time (all threads) per record taken in;
//   stall_ms       the longest stall of Orvek's interface thread in the window;
//   windows        the windows that were open (views of the build among kViews);
//   bytes_per_vehicle (100,000 vehicles) resident memory over the 10,000 run's of
//                  the same feeder, views closed;
//   ref_records_per_s, ref_cpu_us  the same round of records through the link with
//                  windows that do nothing (ServerLinkBench's figure), in bursts
//                  during the same window (processor time of its own thread);
//   cpu_vs_ref     cpu_us over ref_cpu_us.
//   load_1m        the machine's load average at the end of the window.
// BM_StandInAlone and BM_FeederAlone give what the rounds and the stream offer a
// reader that only drains the socket (offered_per_s). BM_OrvekIdle: logged in with
// 10,000 vehicles and nothing arriving, idle_cpu_pct is Orvek's processor time (its
// own process, all threads) over 10 s of wall time once the views have filled
// themselves, in per cent of one core, with the probe ticking twice a second instead
// of a hundred times.
// Run: build/bench/orvek_load_bench (about three minutes). ORVEK_BENCH_WRAP puts a command
// before Orvek (a profiler: ORVEK_BENCH_WRAP="heaptrack -o FILE"). ORVEK_BENCH_CLOCK
// ("hh:mm:ss") starts the stand-in's clock there; unset, it shows the time of day, and
// the night-driving list fills only between 02:00 and 05:00. ORVEK_BENCH_WINDOW (seconds,
// 8 when unset) lengthens the window: the over-speed and fatigue lists keep a row for
// every vehicle that ever went over its limit, so resident memory rises for minutes.
#include "BenchFolder.h"
#include "BlockingSocket.h"
#include "LoginFrame.h"
#include "MonitorSim.h"
#include "NoOpLinkHost.h"
#include "ProgramFolder.h"
#include "Process.h"
#include "SimFleet.h"
#include "SimWire.h"
#include "SocketManager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::MakeProgramFolder;
using bench::ProgramShellPrefix;
using bench::Quote;

// The windows that records are sent to, opened by title for the "views" runs. A
// part of the program that adds such a view adds its title here; titles whose view
// is not in the build open nothing. "@N" opens the windows of the first N vehicles.
const char* const kViews = "多选监控|运营状况|超速监控|未授权车辆|监控状态";

constexpr auto kWarmUp = std::chrono::seconds(2);
// The measured window: 8 s, or ORVEK_BENCH_WINDOW seconds (1 to 300).
std::chrono::seconds WindowLength() {
    const char* text = std::getenv("ORVEK_BENCH_WINDOW");
    const int seconds = text ? std::atoi(text) : 0;
    return std::chrono::seconds(seconds >= 1 && seconds <= 300 ? seconds : 8);
}
constexpr auto kBurst = std::chrono::milliseconds(100);
constexpr auto kStartLimit = std::chrono::seconds(180);
// The stream: about this many records, in whole rounds of the fleet (at least two),
// made before the stand-in listens: 50 MB at 100 bytes a record.
constexpr int kStreamRecords = 500000;
// Idle: a window long enough that the timers of a few seconds come round, and probe
// ticks that cost next to nothing (ORVEK_PROBE_TICK_MS). The window starts once the
// views have filled themselves (on a loaded machine that takes longer than the
// warm-up): at the first line that used under a twentieth of a core, or after
// kIdleSettleLimit.
constexpr auto kIdleWindow = std::chrono::seconds(10);
constexpr const char* kIdleTickMs = "500";
constexpr double kIdleSettledShare = 0.05;
constexpr auto kIdleSettleLimit = std::chrono::seconds(20);

using Clock = std::chrono::steady_clock;

struct ProbeLine {
    long long t = 0, records = 0, cars = 0, cpuUs = 0, rss = 0, windows = 0, stallUs = 0;
};

// What the probe has written so far: its figure lines, and whether it opened the
// windows (and how many).
struct ProbeFile {
    std::vector<ProbeLine> lines;
    int opened = -1;
    static ProbeFile Read(const fs::path& file) {
        ProbeFile out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("opened ", 0) == 0) {
                out.opened = std::atoi(line.c_str() + 7);
                continue;
            }
            if (line.rfind("t_ms=", 0) != 0) continue;
            ProbeLine p;
            std::istringstream words(line);
            for (std::string w; words >> w;) {
                const std::size_t eq = w.find('=');
                if (eq == std::string::npos) continue;
                const std::string key = w.substr(0, eq);
                const long long value = std::atoll(w.c_str() + eq + 1);
                if (key == "t_ms") p.t = value;
                else if (key == "records") p.records = value;
                else if (key == "cars") p.cars = value;
                else if (key == "cpu_us") p.cpuUs = value;
                else if (key == "rss") p.rss = value;
                else if (key == "windows") p.windows = value;
                else if (key == "stall_us") p.stallUs = value;
            }
            out.lines.push_back(p);
        }
        return out;
    }
};

// The reference: one round of the fleet's position records through the link's
// reassembly, dispatch and table, with windows that do nothing, run again and again.
// The machine's speed moves with what else runs on it (a shared processor may run at
// half the pace for seconds): the reference runs in short bursts during Orvek's own
// window, so both figures come from the same stretch of time, and counts only the
// processor time of its own thread.
class CLinkReference {
public:
    explicit CLinkReference(int fleetSize) : m_fleet(fleetSize, 1), m_link(0, 4096) {
        m_link.SetHost(&NoOpLinkHost());
        m_link.SetParsing(TRUE);
        for (const SimVehicle& v : m_fleet.Vehicles()) {
            const std::string r = m_fleet.ListRecord(v);
            m_link.SaveCarLastInfo_0x50(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
        }
        m_fleet.Advance(5);
        const std::string now = m_fleet.Now();
        for (const SimVehicle& v : m_fleet.Vehicles()) m_stream += SimFrame(0x51, m_fleet.PositionRecord(v, false, now));
    }
    ~CLinkReference() { m_link.SetHost(nullptr); }

    // Whole rounds for about `length`; counted unless it is the warm-up.
    void Run(Clock::duration length, bool counted = true) {
        const long long before = m_link.GetFrameCount();
        const long long cpu0 = process::GetThreadCpuMicroseconds();
        const auto start = Clock::now();
        do {
            for (std::size_t p = 0; p < m_stream.size(); p += 16384) {
                const std::size_t n = std::min<std::size_t>(16384, m_stream.size() - p);
                m_link.ProcRcvTCPData(reinterpret_cast<const BYTE*>(m_stream.data() + p), static_cast<int>(n));
            }
        } while (Clock::now() - start < length);
        if (!counted) return;
        m_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        m_cpuUs += process::GetThreadCpuMicroseconds() - cpu0;
        m_records += m_link.GetFrameCount() - before;
    }
    double RecordsPerSecond() const { return m_seconds > 0 ? static_cast<double>(m_records) / m_seconds : 0.0; }
    double CpuUs() const { return m_records ? static_cast<double>(m_cpuUs) / static_cast<double>(m_records) : 0.0; }

private:
    CSimFleet m_fleet;
    CSocketManager m_link;
    std::string m_stream;
    double m_seconds = 0;
    long long m_cpuUs = 0, m_records = 0;
};

// The machine's load average over the last minute, 0 where the system does not
// tell it: the figures of a shared machine go with it (a hand-over between two
// threads costs far more when they wait for a processor).
double LoadAverage() {
    std::ifstream in("/proc/loadavg");
    double load = 0;
    in >> load;
    return load;
}

// Resident memory of the views-closed runs, by feeder (its interval, 0 for the
// stream) and fleet size, for the figure per vehicle.
std::map<std::pair<int, int>, long long>& ResidentByFleet() {
    static std::map<std::pair<int, int>, long long> rss;
    return rss;
}

// What the stream offered a reader that only drains it, by fleet size.
std::map<int, double>& FeederAloneByFleet() {
    static std::map<int, double> offered;
    return offered;
}

// The simulator with FLEETSIZE vehicles reporting every INTERVALMS, or playing the
// stream when INTERVALMS is 0; nothing, with the run marked skipped, when it did not
// start.
std::unique_ptr<CMonitorSim> StartStandIn(benchmark::State& state, int fleetSize, int intervalMs) {
    SimConfig config;
    config.fleetSize = fleetSize;
    config.intervalMs = intervalMs > 0 ? intervalMs : 100;
    config.streamRecords = intervalMs > 0 ? 0 : kStreamRecords;
    // ORVEK_BENCH_CLOCK="hh:mm:ss" starts the fleet's clock at that time of today:
    // the lists that go by the time of day (the night window of 02:00 to 05:00)
    // fill only in their hours. Unset: now.
    if (const char* clock = std::getenv("ORVEK_BENCH_CLOCK")) config.clock = clock;
    auto sim = std::make_unique<CMonitorSim>(config);
    if (!sim->Start()) {
        state.SkipWithError("the stand-in did not start");
        return nullptr;
    }
    return sim;
}

// Orvek run from a program folder of its own against the stand-in's port, with its
// load probe, until Stop (the probe's stop file closes the frame) or destruction.
class COrvekUnderProbe {
public:
    COrvekUnderProbe(const fs::path& dir, WORD port, const std::string& views, const std::string& environment = {})
        : m_probe(dir / "probe.txt") {
        MakeProgramFolder(dir, port);
        std::string command = ProgramShellPrefix(dir) + "ORVEK_PROBE=" + Quote(m_probe.string()) +
                              " ORVEK_PROBE_VIEWS=" + Quote(views) + " " + environment + " ";
        const char* xvfb = std::getenv("ORVEK_BENCH_XVFB");
        if (xvfb && *xvfb == '1') command += "xvfb-run -a -s '-screen 0 1600x900x24' env QT_QPA_PLATFORM=xcb ";
        // A profiler to run Orvek under, e.g. ORVEK_BENCH_WRAP='heaptrack -o /tmp/orvek'.
        const char* wrap = std::getenv("ORVEK_BENCH_WRAP");
        command += "timeout 400 ";
        if (wrap && *wrap) command += std::string(wrap) + " ";
        command += "./Orvek 'admin&' --password-file " + Quote((dir / "password").string()) + " >" +
                   Quote((dir / "orvek.out").string()) + " 2>&1";
        m_thread = std::thread([command] { (void)std::system(command.c_str()); });
    }
    ~COrvekUnderProbe() { Stop(); }

    // Whether the windows were opened and the whole fleet is in the table, within
    // kStartLimit.
    bool WaitForFleet(int fleetSize) const {
        const auto begun = Clock::now();
        while (Clock::now() - begun < kStartLimit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const ProbeFile seen = Read();
            if (seen.opened >= 0 && !seen.lines.empty() && seen.lines.back().cars >= fleetSize) return true;
        }
        return false;
    }
    ProbeFile Read() const { return ProbeFile::Read(m_probe); }
    void Stop() {
        if (!m_thread.joinable()) return;
        std::ofstream(m_probe.string() + ".stop") << "stop\n";
        m_thread.join();
    }

private:
    fs::path m_probe;
    std::thread m_thread;
};

// The probe's figures from the line FIRST to the last line of END.
struct Stretch {
    ProbeLine first, last;
    long long stallUs = 0;
    Stretch(const ProbeLine& from, const ProbeFile& end) : first(from), last(end.lines.back()) {
        for (const ProbeLine& p : end.lines)
            if (p.t > first.t && p.t <= last.t) stallUs = std::max(stallUs, p.stallUs);
    }
    double Seconds() const { return static_cast<double>(last.t - first.t) / 1000.0; }
    long long Records() const { return last.records - first.records; }
    long long CpuUs() const { return last.cpuUs - first.cpuUs; }
};

const char* kNoFleet = "Orvek did not take the fleet in (see orvek.out beside probe.txt)";

// Orvek under a feeder: the stand-in's rounds every INTERVALMS, or the stream (0).
void BM_Orvek(benchmark::State& state, int fleetSize, int intervalMs, bool views) {
    CLinkReference reference(fleetSize);
    reference.Run(std::chrono::seconds(1), false);

    auto started = StartStandIn(state, fleetSize, intervalMs);
    if (!started) return;
    CMonitorSim& sim = *started;
    const std::string feeder = intervalMs > 0 ? std::to_string(intervalMs) + "ms" : "fed";
    const fs::path dir = bench::BenchFolder() / "orvek-load" /
                         ("v" + std::to_string(fleetSize) + "_" + feeder + (views ? "_views" : "_closed"));
    for (auto _ : state) {
        COrvekUnderProbe orvek(dir, sim.GetPort(), views ? kViews : "");
        if (!orvek.WaitForFleet(fleetSize)) {
            orvek.Stop();
            state.SkipWithError(kNoFleet);
            break;
        }
        std::this_thread::sleep_for(kWarmUp);
        const ProbeLine first = orvek.Read().lines.back();
        const long long sent0 = sim.GetRecordsSent();
        // The reference's bursts: a tenth of each second of the window.
        const auto window = WindowLength();
        const auto windowEnd = Clock::now() + window;
        for (auto next = Clock::now(); next + kBurst < windowEnd; next += std::chrono::seconds(1)) {
            std::this_thread::sleep_until(next);
            reference.Run(kBurst);
        }
        std::this_thread::sleep_until(windowEnd);
        const ProbeFile end = orvek.Read();
        const long long sent1 = sim.GetRecordsSent();
        orvek.Stop();

        const Stretch s(first, end);
        const long long records = s.Records();
        state.counters["records_per_s"] = static_cast<double>(records) / s.Seconds();
        state.counters["offered_per_s"] =
            static_cast<double>(sent1 - sent0) / std::chrono::duration<double>(window).count();
        if (intervalMs == 0 && FeederAloneByFleet().count(fleetSize))
            state.counters["feeder_alone_per_s"] = FeederAloneByFleet()[fleetSize];
        state.counters["cpu_us"] = records ? static_cast<double>(s.CpuUs()) / records : 0.0;
        state.counters["stall_ms"] = static_cast<double>(s.stallUs) / 1000.0;
        state.counters["windows"] = static_cast<double>(end.opened);
        state.counters["rss_mb"] = static_cast<double>(s.last.rss) / (1 << 20);
        const double refCpu = reference.CpuUs();
        state.counters["ref_records_per_s"] = reference.RecordsPerSecond();
        state.counters["ref_cpu_us"] = refCpu;
        state.counters["cpu_vs_ref"] = refCpu > 0 && records ? state.counters["cpu_us"] / refCpu : 0.0;
        state.counters["load_1m"] = LoadAverage();
        if (!views && (intervalMs == 100 || intervalMs == 0)) {
            ResidentByFleet()[{intervalMs, fleetSize}] = s.last.rss;
            auto smaller = ResidentByFleet().find({intervalMs, 10000});
            if (fleetSize > 10000 && smaller != ResidentByFleet().end())
                state.counters["bytes_per_vehicle"] =
                    static_cast<double>(s.last.rss - smaller->second) / (fleetSize - smaller->first.second);
        }
    }
    sim.Stop();
}

// Logged in, the windows closed or the views open, and nothing arriving.
void BM_OrvekIdle(benchmark::State& state, int fleetSize, bool views) {
    auto started = StartStandIn(state, fleetSize, 100);
    if (!started) return;
    CMonitorSim& sim = *started;
    // The list and the status snapshots still come; no round after them.
    sim.SetSilent(true);
    const fs::path dir = bench::BenchFolder() / "orvek-load" /
                         ("v" + std::to_string(fleetSize) + "_idle" + (views ? "_views" : "_closed"));
    for (auto _ : state) {
        COrvekUnderProbe orvek(dir, sim.GetPort(), views ? kViews : "", std::string("ORVEK_PROBE_TICK_MS=") + kIdleTickMs);
        if (!orvek.WaitForFleet(fleetSize)) {
            orvek.Stop();
            state.SkipWithError(kNoFleet);
            break;
        }
        std::this_thread::sleep_for(kWarmUp);
        const auto settling = Clock::now();
        ProbeFile seen = orvek.Read();
        while (Clock::now() - settling < kIdleSettleLimit) {
            const std::size_t n = seen.lines.size();
            if (n >= 2) {
                const ProbeLine &a = seen.lines[n - 2], &b = seen.lines[n - 1];
                if (b.t > a.t && static_cast<double>(b.cpuUs - a.cpuUs) < kIdleSettledShare * 1000.0 * (b.t - a.t)) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            seen = orvek.Read();
        }
        const ProbeLine first = seen.lines.back();
        std::this_thread::sleep_for(kIdleWindow);
        const ProbeFile end = orvek.Read();
        orvek.Stop();
        const Stretch s(first, end);
        state.counters["idle_cpu_pct"] = s.Seconds() > 0 ? static_cast<double>(s.CpuUs()) / 1e4 / s.Seconds() : 0.0;
        state.counters["records"] = static_cast<double>(s.Records());
        state.counters["windows"] = static_cast<double>(end.opened);
        state.counters["rss_mb"] = static_cast<double>(s.last.rss) / (1 << 20);
        state.counters["load_1m"] = LoadAverage();
    }
    sim.Stop();
}

// The stand-in's main link drained by a reader that does nothing else: records
// offered per second once the vehicle list is through; the rounds every INTERVALMS,
// or the stream (0).
void BM_Alone(benchmark::State& state, int fleetSize, int intervalMs) {
    auto started = StartStandIn(state, fleetSize, intervalMs);
    if (!started) return;
    CMonitorSim& sim = *started;
    for (auto _ : state) {
        CBlockingSocket socket;
        if (!socket.Connect("127.0.0.1", std::to_string(sim.GetPort()), 5000)) {
            state.SkipWithError("no connection to the stand-in");
            break;
        }
        BYTE login[255];
        BuildLoginPacket(login, "admin", "admin", 8, 0, nullptr, 0x1A);
        socket.SendAll(login, LOGIN_FRAME_SIZE, 5000);
        std::atomic<bool> stop {false};
        std::thread drain([&] {
            std::vector<char> buffer(1 << 20);
            while (!stop && socket.Receive(buffer.data(), static_cast<int>(buffer.size()), 200) >= 0) {
            }
        });
        std::this_thread::sleep_for(kWarmUp);
        const long long sent0 = sim.GetRecordsSent();
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const long long sent1 = sim.GetRecordsSent();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stop = true;
        drain.join();
        socket.Close();
        state.counters["offered_per_s"] = static_cast<double>(sent1 - sent0) / seconds;
        if (intervalMs == 0) FeederAloneByFleet()[fleetSize] = state.counters["offered_per_s"];
        state.counters["load_1m"] = LoadAverage();
    }
    sim.Stop();
}

void BM_StandInAlone(benchmark::State& state, int fleetSize, int intervalMs) { BM_Alone(state, fleetSize, intervalMs); }
void BM_FeederAlone(benchmark::State& state, int fleetSize) { BM_Alone(state, fleetSize, 0); }

#define ORVEK_LOAD_CASE(fn, name, ...) \
    BENCHMARK_CAPTURE(fn, name, __VA_ARGS__)->Unit(benchmark::kSecond)->Iterations(1)

ORVEK_LOAD_CASE(BM_StandInAlone, v10k_10ms, 10000, 10);
ORVEK_LOAD_CASE(BM_FeederAlone, v1k, 1000);
ORVEK_LOAD_CASE(BM_FeederAlone, v10k, 10000);
ORVEK_LOAD_CASE(BM_FeederAlone, v100k, 100000);
ORVEK_LOAD_CASE(BM_Orvek, v10k_100ms_closed, 10000, 100, false);
ORVEK_LOAD_CASE(BM_Orvek, v100k_100ms_closed, 100000, 100, false);
ORVEK_LOAD_CASE(BM_Orvek, v10k_100ms_views, 10000, 100, true);
ORVEK_LOAD_CASE(BM_Orvek, v1k_fed_closed, 1000, 0, false);
ORVEK_LOAD_CASE(BM_Orvek, v10k_fed_closed, 10000, 0, false);
ORVEK_LOAD_CASE(BM_Orvek, v100k_fed_closed, 100000, 0, false);
ORVEK_LOAD_CASE(BM_Orvek, v1k_fed_views, 1000, 0, true);
ORVEK_LOAD_CASE(BM_Orvek, v10k_fed_views, 10000, 0, true);
ORVEK_LOAD_CASE(BM_Orvek, v100k_fed_views, 100000, 0, true);
ORVEK_LOAD_CASE(BM_OrvekIdle, v10k_closed, 10000, false);
ORVEK_LOAD_CASE(BM_OrvekIdle, v10k_views, 10000, true);

}  // namespace
