// Route search: every route found costs what Boost Graph Library's Dijkstra finds over
// the generator's own street graph; the failures of the search.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <functional>
#include <random>

#include "MapFixture.h"

namespace {

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, long long>>;

// Shortest costs from one crossing over the links the generator made, with the class
// weights when given; only crossings inside the rectangle (when given) take part.
std::vector<long long> Dijkstra(const mapgen::City& city, int from, const int* weights = nullptr,
                                const mapgen::Pt* rectMin = nullptr, const mapgen::Pt* rectMax = nullptr) {
    auto inside = [&](int i) {
        if (!rectMin) return true;
        const auto& p = city.crossings[i];
        return p.x >= rectMin->x && p.x <= rectMax->x && p.y >= rectMin->y && p.y <= rectMax->y;
    };
    Graph g(city.crossings.size());
    for (const auto& l : city.links) {
        if (l.barred || !inside(l.a) || !inside(l.b)) continue;
        long long cost = static_cast<long long>(l.cost) * (weights ? weights[std::min(l.routeClass, 6)] : 1);
        boost::add_edge(l.a, l.b, cost, g);
        if (!l.oneWay) boost::add_edge(l.b, l.a, cost, g);
    }
    std::vector<long long> dist(city.crossings.size());
    boost::dijkstra_shortest_paths(g, from, boost::distance_map(dist.data()));
    return dist;
}

struct Recorder : CKorbexEngine {
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

struct RouteCity {
    TempFolder folder;
    mapgen::City city;
    Recorder engine;
    std::vector<bool> linked;
    explicit RouteCity(const std::function<void(mapgen::MapContent&)>& change = {}) {
        mapgen::CityOptions o;
        o.dropPercent = 12;
        city = mapgen::GenerateCity(o);
        if (change) change(city.content);
        ResetKorbexProcessState();
        std::filesystem::create_directories(folder.Path() + "/Map");
        mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
        engine.SetMapFolder(folder.Path());
        engine.LoadMap();
        linked.assign(city.crossings.size(), false);
        for (const auto& l : city.links) linked[l.a] = linked[l.b] = true;
    }
};

}  // namespace

TEST(RouteSearch, EveryRouteCostsWhatDijkstraFinds) {
    RouteCity rc;
    std::mt19937 rng(42);
    const int weightsT[7] = {20, 1, 4, 6, 8, 8, 8};
    int found = 0, unreachable = 0;
    for (int trial = 0; trial < 60; ++trial) {
        int a = static_cast<int>(rng() % rc.city.crossings.size());
        int b = static_cast<int>(rng() % rc.city.crossings.size());
        if (a == b || !rc.linked[a] || !rc.linked[b]) continue;
        bool weighted = trial % 3 == 0;
        auto pa = rc.city.crossings[a], pb = rc.city.crossings[b];
        rc.engine.m_nLevel = 2;  // the level-2 region's cell holds the whole city
        if (weighted) rc.engine.SetRouteWeights('T');
        std::list<CRoadVertex> slot;
        CRouteResult result;
        bool ok = rc.engine.CalcRoute(pa.x + 37, pa.y - 41, pb.x - 29, pb.y + 33, slot, &result);
        auto dist = Dijkstra(rc.city, a, weighted ? weightsT : nullptr);
        EXPECT_EQ(rc.engine.m_bWeightsOn, 0);
        EXPECT_EQ(rc.engine.m_nClassWeight[0], 20);
        EXPECT_EQ(rc.engine.m_nClassWeight[3], 1);
        if (dist[b] == std::numeric_limits<long long>::max()) {
            EXPECT_FALSE(ok) << a << " -> " << b;
            ++unreachable;
            continue;
        }
        ASSERT_TRUE(ok) << a << " -> " << b;
        EXPECT_EQ(rc.engine.m_nLastPathCost, dist[b]) << a << " -> " << b << (weighted ? " weighted" : "");
        ++found;
        // The route starts at the start crossing and ends at the end crossing.
        ASSERT_FALSE(slot.empty());
        EXPECT_EQ(slot.front().x, pa.x);
        EXPECT_EQ(slot.back().y, pb.y) << a << " -> " << b << " path " << rc.engine.m_nLastPathCost;
        ASSERT_EQ(result.coords.size(), 2 * slot.size());
        int x, y;
        ScrambleZY(result.coords[0], result.coords[1], &x, &y, false);
        EXPECT_EQ(x, pa.x);
        EXPECT_GT(result.dist, 0);
        EXPECT_FALSE(result.names.empty());
        std::set<std::string> unique(result.names.begin(), result.names.end());
        EXPECT_EQ(unique.size(), result.names.size());  // each road name once
    }
    EXPECT_GT(found, 20);
}

TEST(RouteSearch, InsideOneSheetTheSheetsCellIsSearched) {
    RouteCity rc;
    // Two crossings of the sheet (1, 1): columns and rows 8 to 15.
    int a = 9 * 40 + 9, b = 14 * 40 + 13;
    ASSERT_TRUE(rc.linked[a] && rc.linked[b]);
    auto pa = rc.city.crossings[a], pb = rc.city.crossings[b];
    mapgen::Pt lo{rc.city.origin.x + 7500, rc.city.origin.y + 7500}, hi{rc.city.origin.x + 15500, rc.city.origin.y + 15500};
    auto dist = Dijkstra(rc.city, a, nullptr, &lo, &hi);
    std::list<CRoadVertex> slot;
    CRouteResult result;
    rc.engine.m_nLevel = 6;
    bool ok = rc.engine.CalcRoute(pa.x, pa.y, pb.x, pb.y, slot, &result);
    if (dist[b] == std::numeric_limits<long long>::max()) {
        EXPECT_FALSE(ok);
    } else {
        ASSERT_TRUE(ok);
        EXPECT_EQ(rc.engine.m_nLastPathCost, dist[b]);
    }
}

TEST(RouteSearch, FailuresAndTheirMessages) {
    RouteCity rc;
    std::list<CRoadVertex> slot;
    CRouteResult result;
    auto p = rc.city.crossings[5 * 40 + 5];
    // Start and end nearest the same crossing: false, no message; weights reset.
    rc.engine.SetRouteWeights('F');
    EXPECT_EQ(rc.engine.m_nClassWeight[5], 4);
    EXPECT_FALSE(rc.engine.CalcRoute(p.x + 10, p.y, p.x - 10, p.y, slot, &result));
    EXPECT_TRUE(rc.engine.messages.empty());
    EXPECT_EQ(rc.engine.m_bWeightsOn, 0);
    // No region at the start: the map message, weights kept.
    rc.engine.SetRouteWeights('S');
    EXPECT_FALSE(rc.engine.CalcRoute(1000, 1000, p.x, p.y, slot, &result));
    ASSERT_EQ(rc.engine.messages.size(), 1u);
    EXPECT_EQ(rc.engine.messages[0], "检查地图出错,请与开发者联系!");
    EXPECT_EQ(rc.engine.m_bWeightsOn, 1);
    EXPECT_EQ(rc.engine.m_nClassWeight[1], 3);
    EXPECT_TRUE(slot.empty());
    rc.engine.ResetRouteWeights();
}

TEST(RouteSearch, CellWithoutCrossingsShowsTheCrossingMessage) {
    RouteCity rc([](mapgen::MapContent& content) {
        for (auto& cell : content.routeCells) cell.crossingsA.clear();
    });
    std::list<CRoadVertex> slot;
    CRouteResult result;
    auto a = rc.city.crossings[9 * 40 + 9], b = rc.city.crossings[14 * 40 + 13];
    rc.engine.m_nLevel = 6;
    rc.engine.SetRouteWeights('T');
    EXPECT_FALSE(rc.engine.CalcRoute(a.x, a.y, b.x, b.y, slot, &result));
    ASSERT_EQ(rc.engine.messages.size(), 1u);
    EXPECT_EQ(rc.engine.messages[0], "查找附近路口失败!");
    EXPECT_EQ(rc.engine.m_bWeightsOn, 1);  // the search was never reached
    EXPECT_TRUE(slot.empty());
}

// The end point must lie at least 50 units inside the cell's rectangle; at 49 the
// search takes the cell of the next coarser level, which reaches further.
TEST(RouteSearch, EndNearTheCellEdgeMovesToTheCoarserLevel) {
    RouteCity rc;
    const mapgen::Pt o = rc.city.origin;
    // Sheet (1, 1) of level 6 holds columns and rows 8 to 15 within origin + 7500 to
    // origin + 15500; the level-5 sheet around it holds columns and rows 0 to 15.
    mapgen::Pt sheetLo{o.x + 7500, o.y + 7500}, sheetHi{o.x + 15500, o.y + 15500};
    mapgen::Pt wideLo{o.x - 500, o.y - 500}, wideHi = sheetHi;
    const long long kNone = std::numeric_limits<long long>::max();
    // A start in the sheet and an end in its first column whose cheapest route leaves
    // the sheet.
    int from = -1, to = -1;
    long long inSheet = 0, wider = 0;
    for (int a = 0; a < 64 && from < 0; ++a) {
        int ai = (8 + a % 8) + (8 + a / 8) * 40;
        if (!rc.linked[ai]) continue;
        auto narrow = Dijkstra(rc.city, ai, nullptr, &sheetLo, &sheetHi);
        auto wide = Dijkstra(rc.city, ai, nullptr, &wideLo, &wideHi);
        for (int j = 8; j < 16; ++j) {
            int bi = 8 + j * 40;
            if (bi == ai || narrow[bi] == kNone || wide[bi] == kNone || narrow[bi] == wide[bi]) continue;
            from = ai;
            to = bi;
            inSheet = narrow[bi];
            wider = wide[bi];
            break;
        }
    }
    ASSERT_GE(from, 0) << "the city has no route that leaves a sheet";
    auto pa = rc.city.crossings[from], pb = rc.city.crossings[to];
    struct Case {
        int inside;
        long long cost;
    } cases[] = {{50, inSheet}, {49, wider}};
    for (const auto& c : cases) {
        std::list<CRoadVertex> slot;
        CRouteResult result;
        rc.engine.m_nLevel = 6;
        ASSERT_TRUE(rc.engine.CalcRoute(pa.x, pa.y, sheetLo.x + c.inside, pb.y, slot, &result)) << c.inside;
        EXPECT_EQ(rc.engine.m_nLastPathCost, c.cost) << c.inside << " units inside";
    }
}

TEST(RouteSearch, LinkCostsByDirectionAndClass) {
    ResetKorbexProcessState();
    CKorbexEngine e;
    auto crossing = [](int x, int y) {
        CCrossing c;
        c.x = x;
        c.y = y;
        return c;
    };
    auto slot = [](char letter, int number, int target_x, int target_y, DWORD cost, BYTE cls, BYTE dir) {
        CLinkSlot s;
        s.letter = static_cast<BYTE>(letter);
        s.number = static_cast<WORD>(number);
        s.target = {target_x, target_y};
        s.cost = cost;
        s.attrs = {0, 0, cls, dir};
        return s;
    };
    CCrossing a = crossing(0, 0), b = crossing(100, 0);
    // One-way from a: a stores the target, b does not.
    a.slots[0] = slot('K', 1, 100, 0, 50, 0, 'S');
    b.slots[0] = slot('K', 1, 100, 0, 50, 0, 'S');
    EXPECT_EQ(e.LinkCost(a, b), 50);
    EXPECT_EQ(b.linkKey, "K1");
    EXPECT_EQ(e.LinkCost(b, a), INT_MAX);
    // Two-way through the far crossing's 'D' slot.
    b.slots[0] = slot('K', 1, 0, 0, 70, 0, 'D');
    a.slots[0] = slot('K', 1, 0, 0, 50, 0, 'D');
    EXPECT_EQ(e.LinkCost(a, b), 70);
    // A barred link is never used, even when another slot offers the pair.
    a.slots[0] = slot('K', 1, 100, 0, 0xFFFFFFFFu, 0, 'D');
    a.slots[1] = slot('K', 1, 100, 0, 30, 0, 'D');
    EXPECT_EQ(e.LinkCost(a, b), INT_MAX);
    // Weighted: class 0 costs 20 times its stored cost.
    a.slots[0] = slot('K', 1, 100, 0, 30, 0, 'D');
    e.m_bWeightsOn = 1;
    EXPECT_EQ(e.LinkCost(a, b), 600);
    e.ResetRouteWeights();
    // Empty slots never match.
    CCrossing c = crossing(5, 5), d = crossing(6, 6);
    EXPECT_EQ(e.LinkCost(c, d), INT_MAX);
    EXPECT_TRUE(CKorbexEngine::SameCrossing(c, c));
    CCrossing rotated = a;
    std::swap(rotated.slots[0], rotated.slots[1]);
    EXPECT_TRUE(CKorbexEngine::SameCrossing(a, rotated));
    rotated.slots[2] = slot('Q', 9, 0, 0, 1, 0, 'D');
    EXPECT_FALSE(CKorbexEngine::SameCrossing(a, rotated));
}

TEST(RouteSearch, WeightPresets) {
    struct Case {
        char preset;
        std::array<int, 7> weights;
    } cases[] = {{'F', {20, 1, 2, 2, 3, 4, 4}},
                 {'S', {20, 3, 1, 2, 3, 5, 5}},
                 {'T', {20, 1, 4, 6, 8, 8, 8}},
                 {'O', {20, 1, 3, 3, 4, 6, 6}}};
    for (const auto& c : cases) {
        CKorbexEngine e;
        e.SetRouteWeights(c.preset);
        EXPECT_EQ(e.m_nClassWeight, c.weights) << c.preset;
        EXPECT_EQ(e.m_bWeightsOn, 1);
        e.ResetRouteWeights();
        EXPECT_EQ(e.m_nClassWeight, (std::array<int, 7>{20, 1, 1, 1, 1, 1, 1}));
        EXPECT_EQ(e.m_bWeightsOn, 0);
    }
}

// Cells are kept between routes; every route is what a fresh engine finds, down to
// the points, and a map opened again is read again.
TEST(RouteSearch, KeptCellsGiveWhatAFreshReadGives) {
    RouteCity rc;
    std::mt19937 rng(17);
    auto route = [](CKorbexEngine& e, const mapgen::Pt& a, const mapgen::Pt& b, int level, char preset) {
        e.m_nLevel = static_cast<BYTE>(level);
        if (preset) e.SetRouteWeights(preset);
        std::list<CRoadVertex> slot;
        CRouteResult result;
        bool ok = e.CalcRoute(a.x + 11, a.y - 7, b.x + 5, b.y + 3, slot, &result);
        return std::make_tuple(ok, e.m_nLastPathCost, result.dist, result.coords, result.names);
    };
    for (int trial = 0; trial < 16; ++trial) {
        auto a = rc.city.crossings[rng() % rc.city.crossings.size()];
        auto b = rc.city.crossings[rng() % rc.city.crossings.size()];
        int level = trial % 2 ? 6 : 2;
        char preset = "\0F\0T"[trial % 4];
        auto kept = route(rc.engine, a, b, level, preset);
        Recorder fresh;
        fresh.SetMapFolder(rc.folder.Path());
        fresh.LoadMap();
        EXPECT_EQ(route(fresh, a, b, level, preset), kept) << trial;
        // The kept cell carries the link key texts of this search only.
        const auto& mine = *rc.engine.m_lstRouteCells.front().cell;
        const auto& theirs = *fresh.m_lstRouteCells.front().cell;
        ASSERT_EQ(mine.name, theirs.name);
        for (std::size_t i = 0; i < mine.crossingsA.size(); ++i)
            ASSERT_EQ(mine.crossingsA[i].linkKey, theirs.crossingsA[i].linkKey) << trial << " crossing " << i;
    }
    EXPECT_LE(rc.engine.m_lstRouteCells.size(), 6u);
    // A map written anew and opened again: the kept cells are not used.
    DWORD opened = rc.engine.m_MapFile.OpenCount();
    mapgen::CityOptions o;
    o.dropPercent = 40;
    o.seed = 99;
    mapgen::City other = mapgen::GenerateCity(o);
    mapgen::WriteMapFile(other.content, rc.folder.Path() + "/Map/Map.bin");
    rc.engine.LoadMap();
    EXPECT_GT(rc.engine.m_MapFile.OpenCount(), opened);
    Recorder fresh;
    fresh.SetMapFolder(rc.folder.Path());
    fresh.LoadMap();
    auto a = other.crossings[41], b = other.crossings[1500];
    EXPECT_EQ(route(rc.engine, a, b, 2, 0), route(fresh, a, b, 2, 0));
}
