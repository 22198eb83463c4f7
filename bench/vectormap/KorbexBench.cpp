// Korbex's data core on a generated city of about 100,000 crossings (a map file of
// some 250 MB): opening the map to the first lookup, road lookups by position, and a
// route across the region whose routing cell holds every crossing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

#include "CityGenerator.h"
#include "KorbexEngine.h"
#include "MapWriter.h"
#include "PreviousRouteSearch.h"

namespace {

constexpr int kGrid = 316;

// The map file is kept in the temporary folder between runs: generating it takes
// half a minute, and a run that finds it measures the opening without the
// generator's memory in the process.
std::string MapPath() { return (std::filesystem::temp_directory_path() / "orvek-bench-city-316.bin").string(); }

struct BigMap {
    std::string path = MapPath();
    mapgen::City city;
    BigMap() {
        mapgen::CityOptions o;
        o.grid = kGrid;
        city = mapgen::GenerateCity(o);
        if (!std::filesystem::exists(path)) mapgen::WriteMapFile(city.content, path);
    }
};
BigMap& Map() {
    static BigMap map;
    return map;
}
const std::string& ReadyMapPath() {
    static std::string path = std::filesystem::exists(MapPath()) ? MapPath() : Map().path;
    return path;
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

std::unique_ptr<CKorbexEngine> Open() {
    ResetKorbexProcessState();
    auto e = std::make_unique<CKorbexEngine>();
    e->m_strMapFile = ReadyMapPath();
    e->LoadMap();
    return e;
}

void BM_OpenMapToFirstLookup(benchmark::State& state) {
    ReadyMapPath();
    // The city's middle: origin (113.25 E, 23.05 N) plus half the grid.
    mapgen::Pt p{40770000 + (kGrid / 2) * 1000, 8298000 + (kGrid / 2) * 1000};
    // Memory taken by the regions alone, measured before anything else is loaded.
    long regionsMemory = 0;
    {
        CMapFile f;
        f.Open(ReadyMapPath());
        f.LoadHeader();
        g_nNameMode = g_nRouteNameMode = 1;
        long r0 = ResidentKb();
        auto* regions = new CRegionMap(17);
        f.LoadRegions(*regions, 0);
        regionsMemory = ResidentKb() - r0;
        delete regions;
    }
    long before = 0, after = 0, growth = -1;
    double regionBytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ResetKorbexProcessState();
        before = ResidentKb();
        state.ResumeTiming();
        auto e = Open();
        int cls = 0;
        benchmark::DoNotOptimize(e->FindRoadNear(p.x + 100, p.y + 37, &cls));
        state.PauseTiming();
        after = ResidentKb();
        if (growth < 0) growth = after - before;  // the first open: later ones reuse freed memory
        CMapFile& f = e->m_MapFile;
        regionBytes = 0;
        DWORD c = 0;
        for (DWORD i = 0; i < f.m_nCount[0]; ++i) {
            CIndexEntry entry;
            f.SeekData(f.m_nTablePos[0] + i * 16);
            f.ReadIndexEntry(entry, c);
            regionBytes += entry.size;
        }
        state.ResumeTiming();
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(ReadyMapPath())) / 1e6;
    state.counters["regions_read_KB"] = regionBytes / 1024;
    state.counters["memory_growth_KB"] = static_cast<double>(growth);
    state.counters["regions_memory_KB"] = static_cast<double>(regionsMemory);
}

void BM_RoadLookupInView(benchmark::State& state) {
    auto e = Open();
    const auto& city = Map().city;
    mapgen::Pt c = city.crossings[(kGrid / 2) * kGrid + kGrid / 2];
    e->RecenterAndName(c.x, c.y);
    e->SetDrawArea(1024, 768);
    e->LoadRoadCells();
    std::mt19937 rng(3);
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 1024; ++i)
        points.push_back({c.x - 3500 + static_cast<int>(rng() % 7000), c.y - 2500 + static_cast<int>(rng() % 5000)});
    std::size_t i = 0, found = 0;
    for (auto _ : state) {
        int cls = 0;
        auto& p = points[i++ & 1023];
        found += !e->FindRoadNear(p.first, p.second, &cls).empty();
    }
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_RoadLookupOutsideView(benchmark::State& state) {
    auto e = Open();
    const auto& city = Map().city;
    // Vehicles of a fleet: each looked up a few times in a row, spread over the city.
    std::mt19937 rng(5);
    std::vector<std::pair<int, int>> points;
    for (int v = 0; v < 256; ++v) {
        mapgen::Pt c = city.crossings[rng() % city.crossings.size()];
        for (int k = 0; k < 4; ++k) points.push_back({c.x + 100 + k * 50, c.y + 37});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        int cls = 0;
        auto& p = points[i++ % points.size()];
        benchmark::DoNotOptimize(e->FindRoadNear(p.first, p.second, &cls));
    }
}

// The level-2 routing cell, read once for the route benchmarks, and the two ends of
// argument 0 (corner to corner, the diagonal of the grid) or 1 (west to east along
// the middle row).
struct RouteCase {
    std::unique_ptr<CKorbexEngine> engine = Open();
    CRouteCell cell;
    bool ok = false;
    RouteCase() {
        auto region = engine->RegionAt(Map().city.crossings[0].x, Map().city.crossings[0].y, 2, g_mapRegions);
        ok = region && engine->m_MapFile.ReadRouteCell(region->routeKey, &cell);
    }
    std::pair<const CCrossing*, const CCrossing*> Ends(bool across) const {
        const auto& city = Map().city;
        int row = kGrid / 2 + 1;
        mapgen::Pt from = across ? city.crossings[row * kGrid + 3] : city.crossings[3 * kGrid + 3];
        mapgen::Pt to = across ? city.crossings[row * kGrid + kGrid - 4] : city.crossings[(kGrid - 4) * kGrid + kGrid - 4];
        return {CKorbexEngine::NearestCrossing(from.x, from.y, cell.crossingsA),
                CKorbexEngine::NearestCrossing(to.x, to.y, cell.crossingsA)};
    }
};
RouteCase& Routes() {
    static RouteCase c;
    return c;
}

// The search with the crossing graph. The first search of a cell makes the graph;
// its time is reported, the later searches are timed.
void BM_RouteSearchAcross100kCrossings(benchmark::State& state) {
    RouteCase& rc = Routes();
    if (!rc.ok) {
        state.SkipWithError("no level-2 routing cell");
        return;
    }
    auto [f, g] = rc.Ends(state.range(0) != 0);
    std::vector<const CCrossing*> path;
    rc.cell.graph.reset();
    auto t0 = std::chrono::steady_clock::now();
    int n = rc.engine->SearchPath(*f, *g, rc.cell, path);
    double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (auto _ : state) n = rc.engine->SearchPath(*f, *g, rc.cell, path);
    // The search before the graph, once, on the same ends: the same path.
    PreviousRoute before = PreviousSearchPath(*rc.engine, *f, *g, rc.cell);
    state.counters["crossing_copies"] = static_cast<double>(rc.cell.crossingsA.size());
    state.counters["path_crossings"] = n;
    state.counters["expansions"] = rc.engine->m_nLastExpansions;
    state.counters["geometry_ms"] = rc.engine->m_dLastGeometryMs;
    state.counters["first_search_with_graph_ms"] = firstMs;
    state.counters["same_as_before"] = before.count == n && before.path == path && before.cost == rc.engine->m_nLastPathCost;
}

// The search as it was before the crossing graph, for comparison in the same run.
void BM_RouteSearchBefore(benchmark::State& state) {
    RouteCase& rc = Routes();
    if (!rc.ok) {
        state.SkipWithError("no level-2 routing cell");
        return;
    }
    auto [f, g] = rc.Ends(state.range(0) != 0);
    PreviousRoute r;
    for (auto _ : state) r = PreviousSearchPath(*rc.engine, *f, *g, rc.cell);
    state.counters["path_crossings"] = r.count;
}

void BM_ReadRouteCell100k(benchmark::State& state) {
    auto e = Open();
    auto region = e->RegionAt(40770000, 8298000, 2, g_mapRegions);  // the city's first crossing
    for (auto _ : state) {
        CRouteCell cell;
        benchmark::DoNotOptimize(e->m_MapFile.ReadRouteCell(region->routeKey, &cell));
    }
}

// A whole route, corner to corner, as a host asks for it: the first reads the cell
// and makes its graph (reported), the later ones find the cell kept.
void BM_CalcRouteWholeCity(benchmark::State& state) {
    auto e = Open();
    const auto& city = Map().city;
    mapgen::Pt from = city.crossings[3 * kGrid + 3], to = city.crossings[(kGrid - 4) * kGrid + kGrid - 4];
    auto route = [&] {
        e->m_nLevel = 2;
        std::list<CRoadVertex> slot;
        CRouteResult result;
        return e->CalcRoute(from.x, from.y, to.x, to.y, slot, &result);
    };
    auto t0 = std::chrono::steady_clock::now();
    bool ok = route();
    double firstMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    for (auto _ : state) ok = route();
    state.counters["first_route_ms"] = firstMs;
    state.counters["found"] = ok;
}

}  // namespace

BENCHMARK(BM_OpenMapToFirstLookup)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RoadLookupInView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoadLookupOutsideView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RouteSearchAcross100kCrossings)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);
BENCHMARK(BM_RouteSearchBefore)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1)->Iterations(3);
BENCHMARK(BM_ReadRouteCell100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcRouteWholeCity)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
