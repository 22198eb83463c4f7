// Route search over the crossing graph of a routing cell: A* from the crossing
// nearest the start to the crossing nearest the end, then the road geometry between
// the crossings of the path.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <chrono>

#include "KorbexEngine.h"
#include "RouteGraph.h"
#include "Log.h"

namespace {
// True if the point lies at least 50 units inside the rectangle spanned by corners 0 and 2, limits
// included. A cell from 1000 to 2000 accepts 1050 to 1950. CalcRoute uses it to refuse a cell in
// which the end is too close to the border.
bool PtDeepInCell(int x, int y, const CRouteCell& cell) {
    ViewRect rc = NormalizeRect(cell.corners[0].x, cell.corners[0].y, cell.corners[2].x, cell.corners[2].y);
    auto u = [](long long v) { return static_cast<std::uint32_t>(v); };
    return u(x) >= u(rc.left + 50LL) && u(x) <= u(rc.right - 50LL) && u(y) >= u(rc.top + 50LL) &&
           u(y) <= u(rc.bottom - 50LL);
}

// One row per preset, in the order of the letters in SetRouteWeights, and one column per link
// class from 0 to 6. A cost of 100 in class 1 counts as 100 with F and as 300 with S.
const int kWeightPresets[4][7] = {
    {20, 1, 2, 2, 3, 4, 4},  // F
    {20, 3, 1, 2, 3, 5, 5},  // S
    {20, 1, 4, 6, 8, 8, 8},  // T
    {20, 1, 3, 3, 4, 6, 6},  // O
};
}  // namespace

// An unknown letter leaves the weights as they were. CalcRoute resets them after its search, so a
// preset has to be chosen again for the next route.
void CKorbexEngine::SetRouteWeights(char preset) {
    const char* names = "FSTO";
    for (int i = 0; i < 4; ++i)
        if (names[i] == preset) {
            std::copy(std::begin(kWeightPresets[i]), std::end(kWeightPresets[i]), m_nClassWeight.begin());
            m_bWeightsOn = 1;
        }
}

void CKorbexEngine::ResetRouteWeights() {
    m_nClassWeight = {20, 1, 1, 1, 1, 1, 1};
    m_bWeightsOn = 0;
}

// A linear scan that returns null for an empty list. Distances are cut to whole numbers before
// they are compared, so of two crossings at 12.3 and 12.1 the first in the list wins.
const CCrossing* CKorbexEngine::NearestCrossing(int x, int y, const std::vector<CCrossing>& crossings) {
    const CCrossing* best = nullptr;
    long long bestD = 0;
    // DistanceMeters (crossing, point), without a cosine per crossing.
    auto distance = std::make_unique<CGoalDistance>();
    distance->Reset(x, y);
    for (const auto& c : crossings) {
        long long d = static_cast<long long>(distance->From(c.x, c.y));
        if (!best || d < bestD) {
            best = &c;
            bestD = d;
        }
    }
    return best;
}

// Equal position and the same set of non-empty slots. The test runs in both directions because one
// crossing may hold a key that the other lacks; the order of the slots does not matter.
bool CKorbexEngine::SameCrossing(const CCrossing& a, const CCrossing& b) {
    if (a.x != b.x || a.y != b.y) return false;
    auto within = [](const CCrossing& p, const CCrossing& q) {
        for (const auto& s : p.slots) {
            if (s.IsEmpty()) continue;
            bool found = false;
            for (const auto& t : q.slots)
                if (!t.IsEmpty() && t.SameKey(s)) found = true;
            if (!found) return false;
        }
        return true;
    };
    return within(a, b) && within(b, a);
}

// INT_MAX means that no link joins the two. A real cost is capped one below it, so a large product
// can't be taken for a missing link.
int CKorbexEngine::LinkCost(const CCrossing& a, CCrossing& b) const {
    CRouteGraph::LinkUse use;
    if (!CRouteGraph::MatchLink(a, b, &use)) return INT_MAX;
    // Notes on b the key of the link that reaches it, unless one is there already.
    // AppendLinkPoints tries this key first.
    if (b.linkKey.empty()) b.linkKey = LinkKeyText(b.slots[use.keySlot].letter, b.slots[use.keySlot].number);
    long long c = use.cost;
    if (m_bWeightsOn) c *= m_nClassWeight[use.cls <= 6 ? use.cls : 6];
    return static_cast<int>(std::min<long long>(c, INT_MAX - 1LL));
}

// Returns the number of crossings found, or 0 for no path, also when both ends are the same
// crossing. The path points into cell.crossingsA, so it is valid while the cell is kept and that
// list is unchanged.
int CKorbexEngine::SearchPath(const CCrossing& f, const CCrossing& g, CRouteCell& cell,
                              std::vector<const CCrossing*>& path) {
    path.clear();
    m_lstRoutePoints.clear();
    m_nLastPathCost = -1;
    m_routeSearch.ForgetKeysSet();
    if (SameCrossing(f, g)) return 0;
    if (cell.crossingsA.empty()) return 0;
    // The graph is made whole at the first search of a cell and kept with it.
    if (!cell.graph || !cell.graph->BuiltFrom(cell.crossingsA, cell.indexA))
        cell.graph = std::make_shared<CRouteGraph>(cell.crossingsA, cell.indexA);
    std::vector<std::uint32_t> nodes;
    int cost = -1, expansions = -1;
    int n = m_routeSearch.Run(*cell.graph, cell, f, g, m_nClassWeight, m_bWeightsOn != 0, nodes, &cost, &expansions);
    if (expansions >= 0) m_nLastExpansions = expansions;
    if (n <= 0) return 0;
    m_nLastPathCost = cost;
    for (std::uint32_t i : nodes) path.push_back(&cell.crossingsA[i]);
    auto geometryStart = std::chrono::steady_clock::now();
    std::list<CRoadVertex> points;
    BuildRouteGeometry(path, points);
    m_dLastGeometryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - geometryStart).count();
    m_lstRoutePoints.swap(points);
    return n;
}

namespace {
// The roads of the region being walked, with the key text of each made once per read
// rather than once per road, key and pair of crossings.
struct LoadedRoads {
    std::list<CRoad> roads;
    std::vector<std::pair<const CRoad*, std::string>> keyed;
    // keyed points into roads, so this must be called after each read of the list; until then the
    // pointers may refer to roads that are gone.
    void Index() {
        keyed.clear();
        for (const auto& road : roads) keyed.push_back({&road, LinkKeyText(road.letter, road.number)});
    }
};

// Appends the vertices from p to q, both included, of the first road that has a matching key and
// passes through both positions. On false nothing has been appended, so the caller can load other
// roads and try again.
bool AppendLinkPoints(const CCrossing& p, const CCrossing& q, const LoadedRoads& loaded,
                      std::list<CRoadVertex>& points) {
    std::vector<std::string> keys;
    if (!q.linkKey.empty()) keys.push_back(q.linkKey);
    for (const auto* c : {&p, &q})
        for (const auto& s : c->slots)
            if (!s.IsEmpty()) keys.push_back(LinkKeyText(s.letter, s.number));
    for (const auto& key : keys) {
        for (const auto& [road, roadKey] : loaded.keyed) {
            if (roadKey != key) continue;
            std::vector<const CRoadVertex*> all;
            for (const auto& seg : road->segments)
                for (const auto& v : seg.vertices) all.push_back(&v);
            // Positions in the joined vertex list of all segments, first match each. If p is at 7
            // and q at 4, the points are appended as 7, 6, 5, 4, so the route keeps its direction
            // against the road's own order.
            long long ip = -1, iq = -1;
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (ip < 0 && all[i]->x == p.x && all[i]->y == p.y) ip = static_cast<long long>(i);
                if (iq < 0 && all[i]->x == q.x && all[i]->y == q.y) iq = static_cast<long long>(i);
            }
            if (ip < 0 || iq < 0) continue;
            if (ip <= iq)
                for (long long i = ip; i <= iq; ++i) points.push_back(*all[i]);
            else
                for (long long i = ip; i >= iq; --i) points.push_back(*all[i]);
            return true;
        }
    }
    return false;
}
}  // namespace

// Walks the path from its last crossing to its first and joins the road pieces. The roads of one
// region are held at a time, and loaded names that region, so neighbours in the same region cost
// no second read.
bool CKorbexEngine::BuildRouteGeometry(const std::vector<const CCrossing*>& path, std::list<CRoadVertex>& points) {
    if (path.empty()) return false;
    LoadedRoads roads;
    std::string loaded = ShiftKeyLetter(path.back()->key, +22);
    if (!m_MapFile.ReadRoadsOnly(roads.roads, loaded)) return false;
    roads.Index();
    auto load = [&](const CCrossing& c) {
        std::string key = ShiftKeyLetter(c.key, +22);
        if (key == loaded) return true;
        loaded = key;
        bool ok = m_MapFile.ReadRoadsOnly(roads.roads, key) != FALSE;
        roads.Index();
        return ok;
    };
    for (std::size_t i = path.size() - 1; i > 0; --i) {
        const CCrossing& p = *path[i];
        const CCrossing& q = *path[i - 1];
        bool ok;
        if (p.key == q.key) {
            ok = load(q) && AppendLinkPoints(p, q, roads, points);
        } else {
            // The crossings lie in different regions. The roads at hand are tried first, and those
            // of q's region are read only if no road there joins the two.
            ok = AppendLinkPoints(p, q, roads, points) || (load(q) && AppendLinkPoints(p, q, roads, points));
        }
        if (!ok) {
            CLog::LogFormat(0, "CKorbexEngine::BuildRouteGeometry no road joins (%d, %d) and (%d, %d) in %s", p.x, p.y,
                            q.x, q.y, loaded.c_str());
            return false;
        }
    }
    return true;
}

// Fills the result, if one is wanted, and moves the points to the end of slot. Points already in
// slot stay, and the source list is empty afterwards.
void CKorbexEngine::EmitRoute(std::list<CRoadVertex>& points, std::list<CRoadVertex>& slot, CRouteResult* result) {
    CRouteResult local;
    CRouteResult& r = result ? *result : local;
    r = CRouteResult{};
    double dist = 0;
    const CRoadVertex* prev = nullptr;
    for (auto& p : points) {
        int zx = 0, zy = 0;
        ScrambleZY(p.x, p.y, &zx, &zy, true);
        r.coords.push_back(zx);
        r.coords.push_back(zy);
        if (!p.roadName.empty() && std::find(r.names.begin(), r.names.end(), p.roadName) == r.names.end())
            r.names.push_back(p.roadName);
        // The sum is cut to a whole number after each step, so fractions do not add up: two steps
        // of 2.7 give 2 and then 4, not 5.
        if (prev) dist = std::trunc(dist + DistanceMeters(prev->x, prev->y, p.x, p.y));
        prev = &p;
    }
    r.dist = static_cast<int>(dist);
    slot.splice(slot.end(), points);
}

// Returns the cell of a key from a short list with the last used in front, or reads it. The
// pointer refers to an entry of that list and is good until the entry is dropped by later calls;
// null means that the read failed.
CKorbexEngine::CachedRouteCell* CKorbexEngine::RouteCellFor(const std::string& routeKey) {
    // One cell per level a route may need (6 down to 1).
    const std::size_t kKept = 6;
    for (auto it = m_lstRouteCells.begin(); it != m_lstRouteCells.end(); ++it) {
        // An entry made under another open count or name mode does not match. It is not removed
        // here but drops off the end as new cells come in.
        if (it->key != routeKey || it->openCount != m_MapFile.OpenCount() || it->nameMode != g_nRouteNameMode) continue;
        // As read: no link key texts.
        for (std::uint32_t i : it->keysSet)
            if (i < it->cell->crossingsA.size()) it->cell->crossingsA[i].linkKey.clear();
        it->keysSet.clear();
        m_lstRouteCells.splice(m_lstRouteCells.begin(), m_lstRouteCells, it);
        return &m_lstRouteCells.front();
    }
    auto cell = std::make_unique<CRouteCell>();
    if (!m_MapFile.ReadRouteCell(routeKey, cell.get())) return nullptr;
    m_lstRouteCells.push_front({routeKey, m_MapFile.OpenCount(), g_nRouteNameMode, std::move(cell), {}});
    while (m_lstRouteCells.size() > kKept) m_lstRouteCells.pop_back();
    return &m_lstRouteCells.front();
}

bool CKorbexEngine::CalcRoute(int sx, int sy, int ex, int ey, std::list<CRoadVertex>& slot, CRouteResult* result) {
    if (result) *result = CRouteResult{};
    // Starts at the present level and goes down until the cell around the start also holds the end
    // well inside it. The loop has no limit of its own: it ends when RegionAt finds no region or
    // the cell can't be read.
    for (int level = m_nLevel;; --level) {
        std::unique_ptr<CMapRegion> region = RegionAt(sx, sy, level, g_mapRegions);
        if (!region) {
            ShowMessage("检查地图出错,请与开发者联系!");
            return false;
        }
        CachedRouteCell* cached = RouteCellFor(region->routeKey);
        if (!cached) return false;
        CRouteCell& cell = *cached->cell;
        if (!PtDeepInCell(ex, ey, cell)) continue;
        const CCrossing* f = nullptr;
        const CCrossing* g = nullptr;
        // Nearest gives an index and not a pointer, so an empty list has to be ruled out first.
        // The other branch reports it as null.
        if (cell.graph && cell.graph->BuiltFrom(cell.crossingsA, cell.indexA) && !cell.crossingsA.empty()) {
            // A kept cell: its graph holds the positions without the rest of the crossings.
            f = &cell.crossingsA[cell.graph->Nearest(sx, sy)];
            g = &cell.crossingsA[cell.graph->Nearest(ex, ey)];
        } else {
            f = NearestCrossing(sx, sy, cell.crossingsA);
            g = NearestCrossing(ex, ey, cell.crossingsA);
        }
        if (!f || !g) {
            ShowMessage("查找附近路口失败!");
            return false;
        }
        std::vector<const CCrossing*> path;
        int n = SearchPath(*f, *g, cell, path);
        // Kept with the cell so that RouteCellFor can undo exactly these key texts before the next
        // search.
        cached->keysSet = m_routeSearch.KeysSet();
        if (n > 0) EmitRoute(m_lstRoutePoints, slot, result);
        m_lstRoutePoints.clear();
        ResetRouteWeights();
        return n > 0;
    }
}
