// What a failure that repeats with every record costs once it is only counted
// (CLog::LogFlood for a vehicle already named, and for one beyond the named), beside
// the reference of a line written whole to a log file, in the same run; and the
// allocations each makes.
#include "Log.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

namespace {

std::atomic<long long> g_allocations {0};

// A log file as a program keeps it, in a folder of the run's own.
class LogFile {
public:
    LogFile() {
        m_folder = std::filesystem::temp_directory_path() /
                   ("log_bench_" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(m_folder);
        std::ofstream(m_folder / "LogConfigFile.ini") << "[Log]\nFile=bench.log\n";
        m_ok = CLog::SetConfigFilePath((m_folder / "LogConfigFile.ini").string());
    }
    ~LogFile() {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    bool Ok() const { return m_ok; }

private:
    std::filesystem::path m_folder;
    bool m_ok = false;
};

template <class Body>
void Measure(benchmark::State& state, Body body) {
    LogFile log;
    if (!log.Ok()) {
        state.SkipWithError("log not configured");
        return;
    }
    body(0);  // the whole line, and the subjects named
    const long long before = g_allocations.load();
    long long n = 1;
    for (auto _ : state) body(n++);
    state.counters["allocations_per_call"] =
        static_cast<double>(g_allocations.load() - before) / static_cast<double>(state.iterations());
}

const std::string kIds[] = {"10000001", "10000002", "10000003", "10000004"};

void BM_FloodCountedNamedVehicle(benchmark::State& state) {
    Measure(state, [](long long n) {
        const std::string& id = kIds[n % 4];
        CLog::LogFlood(0, "CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() < 0", id,
                       [&] { return "CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() is -60 strCarID is " + id; });
    });
}
BENCHMARK(BM_FloodCountedNamedVehicle);

void BM_FloodCountedVehicleBeyondTheNamed(benchmark::State& state) {
    std::string id = "10000000";
    Measure(state, [&id](long long n) {
        if (n == 0)
            for (int k = 0; k < 16; ++k) CLog::CountFlood(0, "CSocketManager::AnalyUpLoadData_0x51 strCarID 没有找到", std::to_string(k));
        id[7] = static_cast<char>('0' + n % 10);
        id[6] = static_cast<char>('0' + n / 10 % 10);
        CLog::LogFlood(0, "CSocketManager::AnalyUpLoadData_0x51 strCarID 没有找到", id,
                       [&] { return "CSocketManager::AnalyUpLoadData_0x51 strCarID is " + id + " 没有找到"; });
    });
}
BENCHMARK(BM_FloodCountedVehicleBeyondTheNamed);

// The reference: the line written whole, as each record wrote it before.
void BM_LineWrittenToTheFile(benchmark::State& state) {
    Measure(state, [](long long n) {
        CLog::LogFormat(0, "CSocketManager::AnalyUpLoadData_0x51 ts.GetTotalSeconds() is %lld strCarID is %s", -n,
                        kIds[n % 4].c_str());
    });
}
BENCHMARK(BM_LineWrittenToTheFile);

}  // namespace

// Counting replacements of the global allocation functions; GCC takes the malloc and
// free inside them for a mismatched pair.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
