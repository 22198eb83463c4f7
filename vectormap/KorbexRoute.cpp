// Route search over the crossing graph of a routing cell: A* from the crossing
// nearest the start to the crossing nearest the end, then the road geometry between
// the crossings of the path.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <chrono>
#include <queue>
#include <unordered_map>

#include "KorbexEngine.h"
#include "Log.h"

namespace {
bool PtDeepInCell(int x, int y, const CRouteCell& cell) {
    ViewRect rc = NormalizeRect(cell.corners[0].x, cell.corners[0].y, cell.corners[2].x, cell.corners[2].y);
    auto u = [](long long v) { return static_cast<std::uint32_t>(v); };
    return u(x) >= u(rc.left + 50LL) && u(x) <= u(rc.right - 50LL) && u(y) >= u(rc.top + 50LL) &&
           u(y) <= u(rc.bottom - 50LL);
}

int LetterIndex(BYTE letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a' + 26;
    return -1;
}

const int kWeightPresets[4][7] = {
    {20, 1, 2, 2, 3, 4, 4},  // F
    {20, 3, 1, 2, 3, 5, 5},  // S
    {20, 1, 4, 6, 8, 8, 8},  // T
    {20, 1, 3, 3, 4, 6, 6},  // O
};
}  // namespace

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

const CCrossing* CKorbexEngine::NearestCrossing(int x, int y, const std::vector<CCrossing>& crossings) {
    const CCrossing* best = nullptr;
    long long bestD = 0;
    for (const auto& c : crossings) {
        long long d = static_cast<long long>(DistanceMeters(c.x, c.y, x, y));
        if (!best || d < bestD) {
            best = &c;
            bestD = d;
        }
    }
    return best;
}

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

int CKorbexEngine::LinkCost(const CCrossing& a, CCrossing& b) const {
    auto usable = [&](DWORD stored, const CLinkSlot& bSlot, int& out) -> int {
        // 1: usable (out set), 0: not this pair, -1: link barred.
        if (stored == 0xFFFFFFFFu) return -1;
        if (stored >= 0x7FFFFFFFu) return 0;
        long long c = stored;
        if (m_bWeightsOn) {
            int cls = bSlot.attrs[2];
            c *= m_nClassWeight[cls <= 6 ? cls : 6];
        }
        out = static_cast<int>(std::min<long long>(c, INT_MAX - 1LL));
        return 1;
    };
    for (const auto& bs : b.slots) {
        if (bs.IsEmpty()) continue;
        for (const auto& as : a.slots) {
            if (as.IsEmpty() || !as.SameKey(bs)) continue;
            int out = 0;
            int r = 0;
            if (as.target.x == b.x && as.target.y == b.y) {
                r = usable(as.cost, bs, out);
            } else if (bs.attrs[3] == 'D' && bs.target.x == a.x && bs.target.y == a.y) {
                r = usable(bs.cost, bs, out);
            }
            if (r < 0) return INT_MAX;
            if (r > 0) {
                if (b.linkKey.empty()) b.linkKey = LinkKeyText(bs.letter, bs.number);
                return out;
            }
        }
    }
    return INT_MAX;
}

int CKorbexEngine::SearchPath(const CCrossing& f, const CCrossing& g, CRouteCell& cell,
                              std::vector<const CCrossing*>& path) {
    path.clear();
    m_lstRoutePoints.clear();
    m_nLastPathCost = -1;
    if (SameCrossing(f, g)) return 0;
    std::vector<CCrossing>& crossings = cell.crossingsA;
    const std::size_t n = crossings.size();
    if (n == 0) return 0;
    std::vector<CRouteSearchNode> nodes(n);
    for (std::size_t i = 0; i < n; ++i) nodes[i].crossing = &crossings[i];
    // The estimate of a node is needed only once the node is reached; most of a large
    // cell never is.
    auto estimate = [&](std::size_t i) {
        if (!nodes[i].spare) {
            nodes[i].h = static_cast<int>(DistanceMeters(crossings[i].x, crossings[i].y, g.x, g.y));
            nodes[i].spare = 1;  // estimated
        }
    };
    long long startNode = -1, goalNode = -1;
    for (std::size_t i = 0; i < n && (startNode < 0 || goalNode < 0); ++i) {
        if (startNode < 0 && SameCrossing(crossings[i], f)) startNode = static_cast<long long>(i);
        if (goalNode < 0 && SameCrossing(crossings[i], g)) goalNode = static_cast<long long>(i);
    }
    if (startNode < 0 || goalNode < 0) return 0;

    // The open node with the least g + h (as an unsigned 32-bit sum), the first in node
    // order on a tie: a heap keyed by (sum, node order) makes the same choice as a scan
    // of all nodes. Entries left behind by a later improvement are skipped.
    using Entry = std::pair<std::uint32_t, std::size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto sumOf = [&](std::size_t i) {
        return static_cast<std::uint32_t>(nodes[i].g) + static_cast<std::uint32_t>(nodes[i].h);
    };
    nodes[startNode].state = 1;
    nodes[startNode].g = 0;
    estimate(static_cast<std::size_t>(startNode));
    open.push({sumOf(startNode), static_cast<std::size_t>(startNode)});
    const CCrossing& goal = crossings[goalNode];
    // The end of each letter's run from its indexed start, and whether the run is
    // ordered by number: then the nodes of one link are found by a binary search;
    // otherwise through a table of the nodes by key. Either finds exactly the nodes a
    // walk over the run would.
    std::array<std::size_t, 52> runEnd{};
    std::array<bool, 52> runOrdered{};
    bool needTable = false;
    for (int k = 0; k < 52; ++k) {
        if (cell.indexA[k] == 0 || cell.indexA[k] > n) continue;
        BYTE letter = static_cast<BYTE>(k < 26 ? 'A' + k : 'a' + k - 26);
        std::size_t j = cell.indexA[k] - 1u;
        bool ordered = true;
        for (; j < n && crossings[j].slots[0].letter == letter; ++j)
            if (j > cell.indexA[k] - 1u && crossings[j].slots[0].number < crossings[j - 1].slots[0].number) ordered = false;
        runEnd[k] = j;
        runOrdered[k] = ordered;
        needTable |= !ordered;
    }
    std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> byKey;
    if (needTable)
        for (std::size_t i = 0; i < n; ++i)
            byKey[(static_cast<std::uint32_t>(crossings[i].slots[0].letter) << 16) | crossings[i].slots[0].number]
                .push_back(static_cast<std::uint32_t>(i));
    std::size_t expansions = 0;
    long long reached = -1;
    for (;;) {
        std::size_t best = n;
        while (!open.empty()) {
            Entry top = open.top();
            if (nodes[top.second].state != 1 || sumOf(top.second) != top.first) {
                open.pop();
                continue;
            }
            if (top.first >= static_cast<std::uint32_t>(INT_MAX)) break;
            open.pop();
            best = top.second;
            break;
        }
        if (best == n) return 0;
        CRouteSearchNode& node = nodes[best];
        node.state = 0;
        if (SameCrossing(*node.crossing, goal)) {
            reached = static_cast<long long>(best);
            break;
        }
        const CCrossing& c = *node.crossing;
        for (const auto& slot : c.slots) {
            if (slot.IsEmpty()) continue;
            int k = LetterIndex(slot.letter);
            if (k < 0 || cell.indexA[k] == 0 || cell.indexA[k] > n) continue;
            std::size_t start = cell.indexA[k] - 1u;
            // The walk over the letter's run: its nodes with the link's number, found
            // through the key table instead of one by one.
            auto relax = [&](std::size_t i) {
                CRouteSearchNode& other = nodes[i];
                int cost = LinkCost(c, crossings[i]);
                if (cost == INT_MAX) return;
                long long g2 = static_cast<long long>(node.g) + cost;
                if (g2 < other.g) {
                    other.g = static_cast<int>(g2);
                    other.state = 1;
                    other.parent = static_cast<int>(best);
                    estimate(i);
                    open.push({sumOf(i), i});
                }
            };
            std::size_t end = runEnd[k];
            if (runOrdered[k]) {
                auto number = [&](std::size_t i) { return crossings[i].slots[0].number; };
                std::size_t lo = start, hi = end;
                while (lo < hi) {
                    std::size_t mid = lo + (hi - lo) / 2;
                    if (number(mid) < slot.number) lo = mid + 1; else hi = mid;
                }
                for (std::size_t i = lo; i < end && number(i) == slot.number; ++i)
                    if (nodes[i].state != 0) relax(i);
            } else {
                auto it = byKey.find((static_cast<std::uint32_t>(slot.letter) << 16) | slot.number);
                if (it != byKey.end())
                    for (auto p = std::lower_bound(it->second.begin(), it->second.end(), start);
                         p != it->second.end() && *p < end; ++p)
                        if (nodes[*p].state != 0) relax(*p);
            }
            // Past the run the walk goes on over closed nodes, as a walk node by node would.
            for (std::size_t i = end; i < n; ++i) {
                if (nodes[i].state == 0) continue;
                if (crossings[i].slots[0].letter != slot.letter) break;
                if (crossings[i].slots[0].number == slot.number) relax(i);
            }
        }
        if (++expansions > n + 30) return 0;
    }
    m_nLastExpansions = static_cast<int>(expansions);
    if (nodes[reached].parent < 0) return 0;
    m_nLastPathCost = nodes[reached].g;
    for (long long i = reached; i >= 0 && path.size() <= n; i = nodes[i].parent) {
        path.push_back(nodes[i].crossing);
        if (SameCrossing(*nodes[i].crossing, f)) break;
    }
    auto geometryStart = std::chrono::steady_clock::now();
    std::list<CRoadVertex> points;
    BuildRouteGeometry(path, points);
    m_dLastGeometryMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - geometryStart).count();
    m_lstRoutePoints.swap(points);
    return static_cast<int>(path.size());
}

namespace {
bool AppendLinkPoints(const CCrossing& p, const CCrossing& q, const std::list<CRoad>& roads,
                      std::list<CRoadVertex>& points) {
    std::vector<std::string> keys;
    if (!q.linkKey.empty()) keys.push_back(q.linkKey);
    for (const auto* c : {&p, &q})
        for (const auto& s : c->slots)
            if (!s.IsEmpty()) keys.push_back(LinkKeyText(s.letter, s.number));
    for (const auto& key : keys) {
        for (const auto& road : roads) {
            if (LinkKeyText(road.letter, road.number) != key) continue;
            std::vector<const CRoadVertex*> all;
            for (const auto& seg : road.segments)
                for (const auto& v : seg.vertices) all.push_back(&v);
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

bool CKorbexEngine::BuildRouteGeometry(const std::vector<const CCrossing*>& path, std::list<CRoadVertex>& points) {
    if (path.empty()) return false;
    std::list<CRoad> roads;
    std::string loaded = ShiftKeyLetter(path.back()->key, +22);
    if (!m_MapFile.ReadRoadsOnly(roads, loaded)) return false;
    auto load = [&](const CCrossing& c) {
        std::string key = ShiftKeyLetter(c.key, +22);
        if (key == loaded) return true;
        loaded = key;
        return m_MapFile.ReadRoadsOnly(roads, key) != FALSE;
    };
    for (std::size_t i = path.size() - 1; i > 0; --i) {
        const CCrossing& p = *path[i];
        const CCrossing& q = *path[i - 1];
        bool ok;
        if (p.key == q.key) {
            ok = load(q) && AppendLinkPoints(p, q, roads, points);
        } else {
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
        if (prev) dist = std::trunc(dist + DistanceMeters(prev->x, prev->y, p.x, p.y));
        prev = &p;
    }
    r.dist = static_cast<int>(dist);
    slot.splice(slot.end(), points);
}

bool CKorbexEngine::CalcRoute(int sx, int sy, int ex, int ey, std::list<CRoadVertex>& slot, CRouteResult* result) {
    if (result) *result = CRouteResult{};
    for (int level = m_nLevel;; --level) {
        std::unique_ptr<CMapRegion> region = RegionAt(sx, sy, level, g_mapRegions);
        if (!region) {
            ShowMessage("检查地图出错,请与开发者联系!");
            return false;
        }
        CRouteCell cell;
        if (!m_MapFile.ReadRouteCell(region->routeKey, &cell)) return false;
        if (!PtDeepInCell(ex, ey, cell)) continue;
        const CCrossing* f = NearestCrossing(sx, sy, cell.crossingsA);
        const CCrossing* g = NearestCrossing(ex, ey, cell.crossingsA);
        if (!f || !g) {
            ShowMessage("查找附近路口失败!");
            return false;
        }
        std::vector<const CCrossing*> path;
        int n = SearchPath(*f, *g, cell, path);
        if (n > 0) EmitRoute(m_lstRoutePoints, slot, result);
        m_lstRoutePoints.clear();
        ResetRouteWeights();
        return n > 0;
    }
}
