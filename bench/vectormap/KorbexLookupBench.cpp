// The sign dialogs' keyword search over 100,000 signs, and a position named through
// Orvek's hidden vector map (libKorbex.so created by class id through the CKorbex
// wrapper, called under the frame's lock) over the demo city.
//
// References in the same run: the exact search over the same signs (one walk of the
// list, one comparison per sign) and the byte-wise piece search that finds a piece
// at any offset of a name; for the lookup, the same lookup made on a control in the
// process without the dispatch call and the lock.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "CityGenerator.h"
#include "Korbex.h"
#include "KorbexCtrl.h"
#include "MapWriter.h"
#include "SignKeyword.h"
#include "VirMapLock.h"
#include "WinApp.h"

namespace {

// Names from common pieces of sign names (GBK, two bytes a character), so that a
// keyword of four characters finds some thousands of signs with two or more.
std::list<CMapSign> MakeSigns(int count) {
    static const char* const heads[] = {"人民", "中山", "解放", "建设", "和平", "东风", "新华", "胜利",
                                        "光明", "友谊", "幸福", "长江", "黄河", "天河", "白云", "海珠"};
    static const char* const kinds[] = {"医院", "大厦", "酒店", "银行", "学校", "公园", "商场", "小区",
                                        "广场", "市场", "中心", "花园", "宾馆", "书店", "药店", "公司"};
    std::mt19937 rng(7);
    std::list<CMapSign> signs;
    for (int i = 0; i < count; ++i) {
        CMapSign s;
        s.category = 1 + static_cast<int>(rng() % 17);
        s.name = std::string(heads[rng() % 16]) + kinds[rng() % 16];
        if (rng() % 3 == 0) s.name += std::string("第") + std::to_string(rng() % 30) + "分店";
        s.x = static_cast<int>(rng() % 1000000);
        s.y = static_cast<int>(rng() % 1000000);
        signs.push_back(std::move(s));
    }
    return signs;
}

std::list<CMapSign>& Signs() {
    static std::list<CMapSign> signs = MakeSigns(100000);
    return signs;
}

const bool kAllOn[18] = {false, true, true, true, true, true, true, true, true, true,
                         true,  true, true, true, true, true, true, true};

void BM_KeywordSearch100k(benchmark::State& state) {
    auto& signs = Signs();
    const CSignKeyword keyword("人民医院", false);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto hits = keyword.FuzzySearch(signs, kAllOn);
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["found"] = static_cast<double>(found);
}

// Reference: the exact search of the same dialog over the same signs.
void BM_ExactSearch100kReference(benchmark::State& state) {
    auto& signs = Signs();
    const CSignKeyword keyword("人民医院", false);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto hits = keyword.ExactSearch(signs);
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["found"] = static_cast<double>(found);
}

// Reference: pieces looked for at any byte offset of the name (a piece may then
// straddle two characters), ranked the same way.
void BM_ByteWiseSearch100kReference(benchmark::State& state) {
    auto& signs = Signs();
    const std::string keyword = "人民医院";
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<const CMapSign*> hits;
        for (auto& s : signs) {
            if (s.category < 1 || s.category > 17 || s.category == 6) continue;
            s.piecesFound = 0;
            s.firstPiece = -1;
            for (std::size_t at = 0; at + 2 <= keyword.size(); at += 2) {
                if (s.name.find(keyword.data() + at, 0, 2) == std::string::npos) continue;
                if (s.piecesFound++ == 0) s.firstPiece = static_cast<int>(at);
            }
            if (s.piecesFound >= 2) hits.push_back(&s);
        }
        std::stable_sort(hits.begin(), hits.end(), [](const CMapSign* a, const CMapSign* b) {
            if (a->piecesFound != b->piecesFound) return a->piecesFound > b->piecesFound;
            return a->firstPiece < b->firstPiece;
        });
        found = hits.size();
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["found"] = static_cast<double>(found);
}

// ddmm.mmmm of map units (1/100 arc-second).
double Ddmm(int units) { return (units / 360000) * 100 + (units % 360000) / 6000.0; }

struct HiddenMap {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "orvek-bench-korbex-lookup";
    mapgen::City city;
    CWnd frame;
    CKorbex wrapper;
    CVirMapLock lock;
    CWnd host;
    CKorbexCtrl* direct = nullptr;
    std::vector<std::pair<double, double>> positions;
    bool ready = false;

    HiddenMap() {
        static CWinApp app("KorbexLookupBench");
        char arg0[] = "korbex_lookup_bench";
        char* argv[] = {arg0, nullptr};
        AfxWinInit(1, argv);
        std::filesystem::create_directories(folder / "Map");
        city = mapgen::GenerateCity(mapgen::CityOptions{});
        const std::string map = (folder / "Map" / "Map.bin").string();
        mapgen::WriteMapFile(city.content, map);
        frame.CreateEx(0, nullptr, "frame", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0);
        if (!wrapper.Create("VirKorbex", WS_CHILD | WS_DISABLED, RECT{0, 0, 0, 0}, &frame, 37428)) return;
        wrapper.SetMapFile(map.c_str());
        wrapper.InitKorbex();
        wrapper.IMapWinResize(0, 0);
        host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}, nullptr, 0);
        direct = new CKorbexCtrl();
        direct->Create(nullptr, "Korbex", WS_CHILD | WS_DISABLED, RECT{0, 0, 0, 0}, &host, 1);
        direct->SetMapFolder(folder.string());
        direct->InitKorbex();
        direct->IMapWinResize(0, 0);
        // Beside streets all over the city, as vehicles report.
        std::mt19937 rng(11);
        for (int i = 0; i < 256; ++i) {
            const mapgen::Pt p = city.crossings[rng() % city.crossings.size()];
            positions.emplace_back(Ddmm(p.x + 150 + static_cast<int>(rng() % 300)), Ddmm(p.y + 20));
        }
        ready = true;
    }
};

HiddenMap& Hidden() {
    static HiddenMap map;
    return map;
}

// Looks up the positions in turn with lookup(map, longitude, latitude) -> road name
// and counts the share that found a road.
template <class Lookup>
void RunLookups(benchmark::State& state, Lookup&& lookup) {
    HiddenMap& map = Hidden();
    if (!map.ready) {
        state.SkipWithError("libKorbex.so could not be created by class id");
        return;
    }
    std::size_t i = 0, named = 0;
    for (auto _ : state) {
        const auto& [lon, lat] = map.positions[i++ % map.positions.size()];
        named += !lookup(map, lon, lat).empty();
    }
    state.counters["named"] = benchmark::Counter(static_cast<double>(named) / static_cast<double>(i));
}

void BM_LookupThroughHiddenMap(benchmark::State& state) {
    RunLookups(state, [](HiddenMap& m, double lon, double lat) {
        m.lock.Lock();
        short level = 0;
        std::string road = m.wrapper.IMapFindRoad(lon, lat, &level);
        m.lock.Unlock();
        return road;
    });
}

// Reference: the same lookups on a control of this process, called directly.
void BM_LookupDirectReference(benchmark::State& state) {
    RunLookups(state, [](HiddenMap& m, double lon, double lat) {
        short level = 0;
        return m.direct->IMapFindRoad(lon, lat, &level);
    });
}

}  // namespace

BENCHMARK(BM_KeywordSearch100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExactSearch100kReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByteWiseSearch100kReference)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupThroughHiddenMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LookupDirectReference)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
