// The server link's receiving half: position records ('Q') and status updates ('I')
// per second through reassembly, dispatch and the vehicle table with windows that do
// nothing; memory per vehicle in a table of 100,000, and of their status snapshots; a vehicle found by ID in a table of 100,000
// beside the same look-up in an ordered map; and records per second end to end from
// the monitoring-server stand-in over loopback. Windows are hidden (offscreen).
#include "Log.h"
#include "LoginFrame.h"
#include "MonitorSim.h"
#include "NoOpLinkHost.h"
#include "SimFleet.h"
#include "SimWire.h"
#include "SocketManager.h"
#include "WinApp.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace {

// While counting: every byte asked for, and the bytes of those blocks still held
// (the vector of IDs reallocates and parsing makes temporary texts, which count in
// the first figure only).
std::atomic<long long> g_allocated {0};
std::atomic<long long> g_held {0};
bool g_counting = false;

CNoOpHost& Host() { return NoOpLinkHost(); }

void FillTable(CSocketManager& link, const CSimFleet& fleet) {
    for (const SimVehicle& v : fleet.Vehicles()) {
        std::string r = fleet.ListRecord(v);
        link.SaveCarLastInfo_0x50(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
    }
}

// The stream through the link's reassembly in the receive thread's chunks.
void Feed(CSocketManager& link, const std::string& stream) {
    for (std::size_t p = 0; p < stream.size(); p += 16384) {
        const std::size_t n = std::min<std::size_t>(16384, stream.size() - p);
        link.ProcRcvTCPData(reinterpret_cast<const BYTE*>(stream.data() + p), static_cast<int>(n));
    }
}

void BM_PositionRecords(benchmark::State& state) {
    CSimFleet fleet(static_cast<int>(state.range(0)), 7);
    CSocketManager link(0, 4096);
    link.SetHost(&Host());
    link.SetParsing(TRUE);
    FillTable(link, fleet);
    // One round of positions for every vehicle, later than the list's time.
    std::string stream;
    fleet.Advance(5);
    const std::string now = fleet.Now();
    for (const SimVehicle& v : fleet.Vehicles()) stream += SimFrame(0x51, fleet.PositionRecord(v, false, now));
    const long long before = link.GetFrameCount();
    for (auto _ : state) Feed(link, stream);
    state.SetItemsProcessed(link.GetFrameCount() - before);
    state.SetBytesProcessed(static_cast<long long>(state.iterations()) * static_cast<long long>(stream.size()));
}
BENCHMARK(BM_PositionRecords)->ArgName("vehicles")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A burst of position records older than their vehicles' last ones (a server sending
// its backlog again after a reconnect): 50,000 records of 10 or 1,000 vehicles, every
// one dropped and logged, into a log file as a program keeps it. Beside
// BM_PositionRecords, what the logging costs the intake; "lines_first_burst" is what
// the first burst writes to the log, "lines_per_later_burst" the bursts after it.
void BM_OlderPositionRecords(benchmark::State& state) {
    const int vehicles = static_cast<int>(state.range(0));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("server_link_bench_log_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream ini(folder / "LogConfigFile.ini");
        ini << "[Log]\nFile=burst.log\nMaxSizeKB=4194304\n";  // one file, so its lines can be counted
    }
    if (!CLog::SetConfigFilePath((folder / "LogConfigFile.ini").string())) {
        state.SkipWithError("log not configured");
        return;
    }
    CSimFleet fleet(vehicles, 7);
    CSocketManager link(0, 4096);
    link.SetHost(&Host());
    link.SetParsing(TRUE);
    const std::string old = fleet.Now();
    fleet.Advance(60);
    FillTable(link, fleet);
    std::string stream;
    for (int n = 0; n < 50000; ++n)
        stream += SimFrame(0x51, fleet.PositionRecord(fleet.Vehicles()[n % vehicles], false, old));
    auto lines = [&folder] {
        CLog::Flush();
        std::ifstream log(folder / "burst.log", std::ios::binary);
        return std::count(std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>(), '\n');
    };
    Feed(link, stream);
    const long long first = lines();
    state.counters["lines_first_burst"] = static_cast<double>(first);
    const long long before = link.GetFrameCount();
    for (auto _ : state) Feed(link, stream);
    state.SetItemsProcessed(link.GetFrameCount() - before);
    state.counters["lines_per_later_burst"] =
        static_cast<double>(lines() - first) / static_cast<double>(state.iterations());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_OlderPositionRecords)->ArgName("vehicles")->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// One round of status updates ('I') for a fleet of 1,000 or 100,000 vehicles whose
// snapshots ('H') are in, through reassembly and dispatch; BM_PositionRecords is the
// figure to read it beside.
void BM_StatusRecords(benchmark::State& state) {
    CSimFleet fleet(static_cast<int>(state.range(0)), 7);
    CSocketManager link(0, 4096);
    link.SetHost(&Host());
    link.SetParsing(TRUE);
    for (const SimVehicle& v : fleet.Vehicles()) {
        const std::string r = fleet.StatusRecord(v, true);
        link.SaveCarLastInfo_0x48(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
    }
    fleet.Advance(5);
    std::string stream;
    for (const SimVehicle& v : fleet.Vehicles()) stream += SimFrame(0x49, fleet.StatusRecord(v, false));
    const long long before = link.GetFrameCount();
    for (auto _ : state) Feed(link, stream);
    state.SetItemsProcessed(link.GetFrameCount() - before);
}
BENCHMARK(BM_StatusRecords)->ArgName("vehicles")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TableMemoryPerVehicle(benchmark::State& state) {
    Host();
    CSimFleet fleet(100000, 11);
    std::vector<std::string> records;
    std::vector<std::string> snapshots;
    for (const SimVehicle& v : fleet.Vehicles()) {
        records.push_back(fleet.ListRecord(v));
        snapshots.push_back(fleet.StatusRecord(v, true));
    }
    for (auto _ : state) {
        CSocketManager link(0, 4096);
        link.SetHost(&Host());
        g_allocated = 0;
        g_held = 0;
        g_counting = true;
        for (const std::string& r : records)
            link.SaveCarLastInfo_0x50(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
        g_counting = false;
        state.counters["bytes_per_vehicle"] = static_cast<double>(g_allocated.load()) / records.size();
        state.counters["held_per_vehicle"] = static_cast<double>(g_held.load()) / records.size();
        state.counters["sizeof_CCarInfo"] = sizeof(CCarInfo);
        // The status snapshots of the same fleet.
        g_held = 0;
        g_counting = true;
        for (const std::string& r : snapshots)
            link.SaveCarLastInfo_0x48(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size()));
        g_counting = false;
        state.counters["status_held_per_vehicle"] = static_cast<double>(g_held.load()) / snapshots.size();
        state.PauseTiming();
        link.ClearCarData();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableMemoryPerVehicle)->Unit(benchmark::kMillisecond)->Iterations(1);

// The IDs of a fleet of 100,000: in ID order (the stand-in reports its fleet so) or
// shuffled (a real fleet's reports come as the vehicles send them).
const std::vector<std::string>& LookupOrder(bool shuffled) {
    static const std::vector<std::string> inOrder = [] {
        CSimFleet fleet(100000, 5);
        std::vector<std::string> out;
        for (const SimVehicle& v : fleet.Vehicles()) out.push_back(v.id);
        std::sort(out.begin(), out.end());
        return out;
    }();
    static const std::vector<std::string> mixed = [] {
        std::vector<std::string> out = inOrder;
        std::shuffle(out.begin(), out.end(), std::mt19937(5));
        return out;
    }();
    return shuffled ? mixed : inOrder;
}

template <class Table>
void FindEveryVehicle(benchmark::State& state) {
    const std::vector<std::string>& ids = LookupOrder(state.range(0) != 0);
    Table table;
    for (const std::string& id : ids) table[id] = std::make_shared<CCarInfo>();
    std::size_t found = 0;
    for (auto _ : state)
        for (const std::string& id : ids) {
            auto it = table.find(id);
            found += it != table.end() && it->second;
        }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<long long>(state.iterations() * ids.size()));
}
void BM_FindVehicle_Table(benchmark::State& state) { FindEveryVehicle<CCarTable>(state); }
BENCHMARK(BM_FindVehicle_Table)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The reference: the ordered map the table stands for.
void BM_FindVehicle_OrderedMap(benchmark::State& state) { FindEveryVehicle<std::map<std::string, CarPtr>>(state); }
BENCHMARK(BM_FindVehicle_OrderedMap)->ArgName("shuffled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EndToEndFromTheStandIn(benchmark::State& state) {
    Host();
    SimConfig config;
    config.fleetSize = 5000;
    config.intervalMs = 10;
    config.eventsPerRound = 0;
    CMonitorSim sim(config);
    if (!sim.Start()) {
        state.SkipWithError("stand-in did not start");
        return;
    }
    for (auto _ : state) {
        CSocketManager link;
        link.SetHost(&Host());
        link.ConnectTo("127.0.0.1", std::to_string(sim.GetPort()).c_str());
        link.StartReceiveThread();
        BYTE frame[255];
        BuildLoginPacket(frame, "admin", "admin", 8, 0, nullptr, 0x1A);
        link.WriteData(frame, LOGIN_FRAME_SIZE, INFINITE);
        const long long sentBefore = sim.GetRecordsSent();
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(3)) PumpWaitingMessages();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["records_per_second"] = static_cast<double>(link.GetFrameCount()) / seconds;
        state.counters["sent_per_second"] = static_cast<double>(sim.GetRecordsSent() - sentBefore) / seconds;
        link.StopLink();
    }
    sim.Stop();
}
BENCHMARK(BM_EndToEndFromTheStandIn)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

// Counting replacements of the global allocation functions; GCC takes the malloc and
// free inside them for a mismatched pair. Each block carries a header with its size
// and whether it was counted, so that freeing a counted block takes it off the held
// figure.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
    bool counted;
};
}  // namespace
void* operator new(std::size_t size) {
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header) throw std::bad_alloc();
    header->size = size;
    header->counted = g_counting;
    if (g_counting) {
        g_allocated.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
        g_held.fetch_add(static_cast<long long>(size), std::memory_order_relaxed);
    }
    return header + 1;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    auto* header = static_cast<BlockHeader*>(p) - 1;
    if (header->counted) g_held.fetch_sub(static_cast<long long>(header->size), std::memory_order_relaxed);
    std::free(header);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
