// The engine's route search makes the same choices as the plain search of
// RouteReference.h: the same path node for node, the same cost and number of
// expansions, the same failures and the same link key texts left on the crossings. Checked on small cells made at random (ties, barred and
// one-way links, unordered letter runs, crossings outside their run, misleading
// indexes, estimates above the true cost) and on the generated city.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>

#include "GoalDistance.h"
#include "MapFixture.h"
#include "RouteOpenSet.h"
#include "RouteReference.h"

namespace {

struct CellShape {
    int crossings = 12;
    int links = 20;
    int spread = 3;           // grid steps of the positions
    int step = 1000;          // map units per step
    int maxCost = 4000;
    bool shuffleRuns = false;     // letter runs not ordered by number
    bool strayNodes = false;      // some crossings stand outside their letter's run
    bool misleadIndex = false;    // an index entry points into another letter's run
};

CLinkSlot MakeSlot(BYTE letter, WORD number, MapXY target, DWORD cost, BYTE cls, BYTE dir) {
    CLinkSlot s;
    s.letter = letter;
    s.number = number;
    s.attrs = {0, 0, cls, dir};
    s.cost = cost;
    s.target = target;
    return s;
}

int LetterRank(BYTE l) { return l >= 'a' ? l - 'a' + 26 : l - 'A'; }

// A routing cell over a few crossings at random, with one copy of a crossing per link
// it has (that link in the copy's first slot), as the map's cells are made.
CRouteCell RandomCell(std::mt19937& rng, const CellShape& shape) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<MapXY> points;
    for (int i = 0; i < shape.crossings; ++i)
        points.push_back({40770000 + pick(shape.spread) * shape.step, 8298000 + pick(shape.spread) * shape.step});
    std::vector<std::vector<CLinkSlot>> slotsAt(points.size());
    const BYTE letters[] = {'A', 'B', 'C', 'a', 'z'};
    std::map<BYTE, int> numbers;
    for (int l = 0; l < shape.links; ++l) {
        int a = pick(shape.crossings), b = pick(shape.crossings);
        BYTE letter = letters[pick(5)];
        WORD number = static_cast<WORD>(pick(4) == 0 ? 1 + pick(3) : ++numbers[letter]);  // some keys shared
        DWORD cost;
        switch (pick(12)) {
            case 0: cost = 0; break;
            case 1: cost = 0xFFFFFFFFu; break;  // barred
            case 2: cost = 0x7FFFFFFFu; break;
            case 3: cost = 1; break;
            case 4: cost = 500; break;  // a common cost: ties
            default: cost = static_cast<DWORD>(pick(shape.maxCost));
        }
        BYTE cls = static_cast<BYTE>(pick(9));
        int form = pick(4);  // 0 one-way, 1 two-way both stored, 2 two-way far side stores, 3 odd targets
        BYTE dir = form == 0 ? 'S' : 'D';
        MapXY ta = form == 2 ? points[a] : points[b];
        MapXY tb = form == 0 ? points[b] : points[a];
        if (form == 3) {
            ta = points[pick(shape.crossings)];
            tb = points[pick(shape.crossings)];
        }
        DWORD costB = pick(3) == 0 ? static_cast<DWORD>(pick(shape.maxCost)) : cost;
        slotsAt[a].push_back(MakeSlot(letter, number, ta, cost, cls, dir));
        slotsAt[b].push_back(MakeSlot(letter, number, tb, costB, static_cast<BYTE>(pick(9)), pick(3) ? dir : 'S'));
    }
    CRouteCell cell;
    for (std::size_t p = 0; p < points.size(); ++p) {
        const auto& slots = slotsAt[p];
        for (std::size_t r = 0; r < slots.size(); ++r) {
            CCrossing c;
            c.x = points[p].x;
            c.y = points[p].y;
            c.key = "F0000000";
            for (std::size_t q = 0; q < slots.size() && q < 4; ++q) c.slots[q] = slots[(r + q) % slots.size()];
            cell.crossingsA.push_back(c);
        }
    }
    auto& v = cell.crossingsA;
    std::stable_sort(v.begin(), v.end(), [](const CCrossing& a, const CCrossing& b) {
        if (a.slots[0].letter != b.slots[0].letter) return LetterRank(a.slots[0].letter) < LetterRank(b.slots[0].letter);
        return a.slots[0].number < b.slots[0].number;
    });
    if (shape.shuffleRuns) {
        for (std::size_t i = 0; i + 1 < v.size(); ++i)
            if (v[i].slots[0].letter == v[i + 1].slots[0].letter && pick(2)) std::swap(v[i], v[i + 1]);
    }
    for (std::size_t i = v.size(); i-- > 0;) {
        int k = LetterRank(v[i].slots[0].letter);
        cell.indexA[k] = static_cast<DWORD>(i + 1);
    }
    if (shape.strayNodes && v.size() > 4) {
        // Move a few crossings elsewhere after the index is made: they are found only
        // by a walk that passes over closed nodes.
        for (int t = 0; t < 3; ++t) {
            std::size_t from = static_cast<std::size_t>(pick(static_cast<int>(v.size())));
            std::size_t to = static_cast<std::size_t>(pick(static_cast<int>(v.size())));
            CCrossing c = v[from];
            v.erase(v.begin() + static_cast<long>(from));
            v.insert(v.begin() + static_cast<long>(to), c);
        }
    }
    if (shape.misleadIndex && !v.empty()) cell.indexA[LetterRank('B')] = static_cast<DWORD>(1 + pick(static_cast<int>(v.size())));
    return cell;
}

std::vector<std::string> LinkKeys(const CRouteCell& cell) {
    std::vector<std::string> keys;
    for (const auto& c : cell.crossingsA) keys.push_back(c.linkKey);
    return keys;
}

// Runs both searches on copies of the cell and compares everything they give; true
// when a path was found.
bool Compare(CKorbexEngine& engine, const CRouteCell& cell, std::size_t from, std::size_t to, char preset,
                const std::string& what) {
    CRouteCell ours = cell, theirs = cell;
    const CCrossing f = cell.crossingsA[from], g = cell.crossingsA[to];
    if (preset) engine.SetRouteWeights(preset);
    ReferenceRoute want = ReferenceSearchPath(engine, f, g, theirs);
    std::vector<const CCrossing*> path;
    int n = engine.SearchPath(f, g, ours, path);
    engine.ResetRouteWeights();
    EXPECT_EQ(n, want.count) << what;
    std::vector<std::size_t> got;
    for (const CCrossing* c : path) got.push_back(static_cast<std::size_t>(c - ours.crossingsA.data()));
    EXPECT_EQ(got, want.path) << what;
    if (n > 0) {
        EXPECT_EQ(engine.m_nLastPathCost, want.cost) << what;
        EXPECT_EQ(static_cast<std::size_t>(engine.m_nLastExpansions), want.expansions) << what;
    }
    EXPECT_EQ(LinkKeys(ours), LinkKeys(theirs)) << what;
    // The walk passes over closed nodes, so none is ever opened again and the
    // expansion limit (the number of nodes + 30) cannot be reached.
    EXPECT_LE(want.expansions, cell.crossingsA.size()) << what;
    return want.count > 0;
}

}  // namespace

TEST(RouteSearchOrder, SameChoicesAsThePlainSearchOnRandomCells) {
    ResetKorbexProcessState();
    CKorbexEngine engine;
    std::mt19937 rng(7);
    const char presets[] = {0, 0, 'F', 'T'};
    struct Kind {
        const char* name;
        CellShape shape;
    } kinds[] = {
        {"ordered", {12, 20, 3, 1000, 4000, false, false, false}},
        {"crowded ties", {30, 60, 3, 300, 600, false, false, false}},
        {"unordered runs", {20, 40, 4, 1000, 4000, true, false, false}},
        {"stray crossings", {20, 40, 4, 1000, 4000, false, true, false}},
        {"misleading index", {20, 40, 4, 1000, 4000, true, true, true}},
        // Far apart with cheap links: the estimate overshoots the true cost, and a
        // node may be closed before its cheapest way in is known.
        {"overshooting estimate", {40, 120, 12, 20000, 30, false, false, false}},
        // Costs far above the estimates: open sums spread over millions.
        {"dear links", {25, 60, 4, 1000, 50000000, false, false, false}},
    };
    for (const auto& kind : kinds) {
        int found = 0;
        for (int cellNo = 0; cellNo < 150; ++cellNo) {
            CRouteCell cell = RandomCell(rng, kind.shape);
            if (cell.crossingsA.size() < 2) continue;
            for (int trial = 0; trial < 6; ++trial) {
                std::size_t a = rng() % cell.crossingsA.size(), b = rng() % cell.crossingsA.size();
                std::string what = std::string(kind.name) + " cell " + std::to_string(cellNo) + " " +
                                   std::to_string(a) + " -> " + std::to_string(b);
                found += Compare(engine, cell, a, b, presets[trial % 4], what);
                if (::testing::Test::HasFailure()) return;
            }
        }
        EXPECT_GT(found, 50) << kind.name;
    }
}

TEST(RouteSearchOrder, SameChoicesAsThePlainSearchOnTheCity) {
    for (int bend : {150, 0}) {  // without bends every block costs the same: ties everywhere
        mapgen::CityOptions o;
        o.bend = bend;
        o.dropPercent = 8;
        LoadedCity lc(o);
        auto region = lc.engine->RegionAt(lc.city.crossings[0].x, lc.city.crossings[0].y, 2, g_mapRegions);
        ASSERT_TRUE(region);
        CRouteCell cell;
        ASSERT_TRUE(lc.engine->m_MapFile.ReadRouteCell(region->routeKey, &cell));
        std::mt19937 rng(11 + bend);
        const char presets[] = {0, 'S', 0, 'O'};
        int found = 0;
        for (int trial = 0; trial < 40; ++trial) {
            std::size_t a = rng() % cell.crossingsA.size(), b = rng() % cell.crossingsA.size();
            std::string what = "bend " + std::to_string(bend) + " " + std::to_string(a) + " -> " + std::to_string(b);
            found += Compare(*lc.engine, cell, a, b, presets[trial % 4], what);
            if (::testing::Test::HasFailure()) return;
        }
        EXPECT_GT(found, 30);
    }
}

// One cell searched many times over keeps its graph, whose node states start afresh
// by a search counter that comes round every 255 searches.
TEST(RouteSearchOrder, ManySearchesOfOneCellStayTheSame) {
    ResetKorbexProcessState();
    CKorbexEngine engine;
    std::mt19937 rng(19);
    CRouteCell ours;
    do ours = RandomCell(rng, {30, 60, 3, 300, 600, false, false, false});
    while (ours.crossingsA.size() < 2);
    CRouteCell theirs = ours;
    for (int trial = 0; trial < 600; ++trial) {
        std::size_t a = rng() % ours.crossingsA.size(), b = rng() % ours.crossingsA.size();
        const CCrossing f = ours.crossingsA[a], g = ours.crossingsA[b];
        ReferenceRoute want = ReferenceSearchPath(engine, f, g, theirs);
        std::vector<const CCrossing*> path;
        int n = engine.SearchPath(f, g, ours, path);
        ASSERT_EQ(n, want.count) << trial;
        std::vector<std::size_t> got;
        for (const CCrossing* c : path) got.push_back(static_cast<std::size_t>(c - ours.crossingsA.data()));
        ASSERT_EQ(got, want.path) << trial;
        if (n > 0) {
            ASSERT_EQ(static_cast<std::size_t>(engine.m_nLastExpansions), want.expansions) << trial;
        }
        ASSERT_EQ(LinkKeys(ours), LinkKeys(theirs)) << trial;
    }
}

// A kept cell's nearest crossing comes from its graph's positions: the same crossing a
// scan of vector A finds, the first of equal ones included.
TEST(RouteSearchOrder, NearestFromTheGraphIsTheScansNearest) {
    std::mt19937 rng(17);
    CellShape shape{40, 90, 3, 1000, 4000, false, false, false};  // few places: many equal distances
    for (int cellNo = 0; cellNo < 60; ++cellNo) {
        CRouteCell cell = RandomCell(rng, shape);
        if (cell.crossingsA.empty()) continue;
        CRouteGraph graph(cell.crossingsA, cell.indexA);
        for (int trial = 0; trial < 20; ++trial) {
            int x = 40770000 - 500 + static_cast<int>(rng() % 4000), y = 8298000 - 500 + static_cast<int>(rng() % 4000);
            if (trial % 4 == 0) x = 40770000 + 500;  // halfway between columns: ties
            const CCrossing* want = CKorbexEngine::NearestCrossing(x, y, cell.crossingsA);
            ASSERT_EQ(graph.Nearest(x, y), static_cast<std::size_t>(want - cell.crossingsA.data()))
                << "cell " << cellNo << " at " << x << "," << y;
        }
    }
}

// The comparisons above can tell the tie rule: a plain search that gives ties to the
// last node instead differs from the engine's on a city whose blocks all cost the same.
TEST(RouteSearchOrder, ReversedTieRuleIsToldApart) {
    mapgen::CityOptions o;
    o.bend = 0;
    LoadedCity lc(o);
    auto region = lc.engine->RegionAt(lc.city.crossings[0].x, lc.city.crossings[0].y, 2, g_mapRegions);
    ASSERT_TRUE(region);
    CRouteCell cell;
    ASSERT_TRUE(lc.engine->m_MapFile.ReadRouteCell(region->routeKey, &cell));
    std::mt19937 rng(13);
    int differing = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::size_t a = rng() % cell.crossingsA.size(), b = rng() % cell.crossingsA.size();
        CRouteCell ours = cell, theirs = cell;
        ReferenceRoute reversed = ReferenceSearchPath(*lc.engine, cell.crossingsA[a], cell.crossingsA[b], theirs, true);
        std::vector<const CCrossing*> path;
        int n = lc.engine->SearchPath(cell.crossingsA[a], cell.crossingsA[b], ours, path);
        std::vector<std::size_t> got;
        for (const CCrossing* c : path) got.push_back(static_cast<std::size_t>(c - ours.crossingsA.data()));
        bool same = n == reversed.count && got == reversed.path && LinkKeys(ours) == LinkKeys(theirs) &&
                    (n == 0 || static_cast<std::size_t>(lc.engine->m_nLastExpansions) == reversed.expansions);
        differing += !same;
    }
    EXPECT_GT(differing, 0);
}

// The road geometry of a path depends on the link key texts the search leaves; the
// points handed back are those of the plain search's path.
TEST(RouteSearchOrder, SameRoutePointsAsThePlainSearch) {
    mapgen::CityOptions o;
    o.bend = 0;
    LoadedCity lc(o);
    auto region = lc.engine->RegionAt(lc.city.crossings[0].x, lc.city.crossings[0].y, 2, g_mapRegions);
    ASSERT_TRUE(region);
    CRouteCell cell;
    ASSERT_TRUE(lc.engine->m_MapFile.ReadRouteCell(region->routeKey, &cell));
    std::mt19937 rng(5);
    int compared = 0;
    for (int trial = 0; trial < 20; ++trial) {
        std::size_t a = rng() % cell.crossingsA.size(), b = rng() % cell.crossingsA.size();
        CRouteCell ours = cell, theirs = cell;
        ReferenceRoute want = ReferenceSearchPath(*lc.engine, theirs.crossingsA[a], theirs.crossingsA[b], theirs);
        std::vector<const CCrossing*> wantPath;
        for (std::size_t i : want.path) wantPath.push_back(&theirs.crossingsA[i]);
        std::list<CRoadVertex> wantPoints;
        if (want.count > 0) lc.engine->BuildRouteGeometry(wantPath, wantPoints);
        std::vector<const CCrossing*> path;
        int n = lc.engine->SearchPath(ours.crossingsA[a], ours.crossingsA[b], ours, path);
        ASSERT_EQ(n, want.count);
        const auto& got = lc.engine->m_lstRoutePoints;
        ASSERT_EQ(got.size(), wantPoints.size()) << a << " -> " << b;
        auto p = got.begin();
        for (const auto& q : wantPoints) {
            EXPECT_EQ(p->x, q.x);
            EXPECT_EQ(p->y, q.y);
            EXPECT_EQ(p->roadName, q.roadName);
            ++p;
        }
        compared += n > 0;
    }
    EXPECT_GT(compared, 10);
}

// The open set gives back the least (sum, node) whatever the order of pushes: sums
// below the one being taken, ties, and sums far beyond the bucket window.
TEST(RouteSearchOrder, OpenSetGivesTheLeastEntryFirst) {
    std::mt19937 rng(3);
    struct Spread {
        std::uint32_t base, range;
    } spreads[] = {{0, 50}, {100000, 1u << 16}, {0, 1u << 20}, {0x7FFF0000u, 0x10000u}, {5, 0xFFFFFFF0u}};
    for (const auto& spread : spreads) {
        CRouteOpenSet open;
        std::multiset<std::uint64_t> want;
        for (int round = 0; round < 3; ++round) {
            open.Clear();
            want.clear();
            std::uint32_t taken = spread.base;
            for (int step = 0; step < 20000; ++step) {
                if (want.empty() || rng() % 3) {
                    // Mostly at or above the last sum taken, as a search pushes; now and
                    // then below it.
                    std::uint32_t sum = rng() % 8 ? taken + static_cast<std::uint32_t>(rng() % spread.range)
                                                  : spread.base + static_cast<std::uint32_t>(rng() % spread.range);
                    std::uint64_t entry = (static_cast<std::uint64_t>(sum) << 32) | (rng() % 64);
                    open.Push(entry);
                    want.insert(entry);
                } else {
                    ASSERT_FALSE(open.Empty());
                    ASSERT_EQ(open.Top(), *want.begin()) << "step " << step;
                    taken = static_cast<std::uint32_t>(*want.begin() >> 32);
                    open.Pop();
                    want.erase(want.begin());
                }
            }
            while (!want.empty()) {
                ASSERT_EQ(open.Top(), *want.begin());
                open.Pop();
                want.erase(want.begin());
            }
            EXPECT_TRUE(open.Empty());
        }
    }
}

// The estimate the search makes per node is DistanceMeters to the last bit.
TEST(RouteSearchOrder, GoalDistanceIsDistanceMeters) {
    std::mt19937 rng(9);
    CGoalDistance d;
    for (int goal = 0; goal < 50; ++goal) {
        int gx = 40000000 + static_cast<int>(rng() % 2000000), gy = 8000000 + static_cast<int>(rng() % 2000000);
        if (goal == 0) gx = 0;  // a zero coordinate gives the fixed far distance
        d.Reset(gx, gy);
        for (int i = 0; i < 2000; ++i) {
            int x = 40000000 + static_cast<int>(rng() % 2000000), y = 8000000 + static_cast<int>(rng() % 2000) * 1000;
            if (i % 500 == 0) y = 0;
            if (i % 700 == 0) x = -5;
            double want = DistanceMeters(x, y, gx, gy), got = d.From(x, y);
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << x << "," << y << " to " << gx << "," << gy;
        }
    }
}
