#include "RouteSearch.h"

#include <algorithm>
#include <climits>

#include "KorbexEngine.h"
#include "MapCoords.h"

int CRouteSearch::Run(CRouteGraph& graph, CRouteCell& cell, const CCrossing& start, const CCrossing& end,
                      const std::array<int, 7>& weights, bool weightsOn, std::vector<std::uint32_t>& path, int* cost,
                      int* expansions) {
    path.clear();
    m_keysSet.clear();
    const std::size_t n = cell.crossingsA.size();
    if (n == 0 || graph.Size() != n) return 0;
    if (m_nodes.size() != n) m_nodes.assign(n, Node{});
    m_touched.clear();
    m_open.Clear();
    m_pGraph = &graph;
    m_pCell = &cell;
    m_goalPos = {end.x, end.y};
    m_distance.Reset(end.x, end.y);
    for (std::size_t c = 0; c < weights.size(); ++c) m_weights[c] = weights[c];
    m_bWeighted = weightsOn;
    int count = Search(start, end, path, cost, expansions);
    Finish();
    m_pGraph = nullptr;
    m_pCell = nullptr;
    return count;
}

int CRouteSearch::Weighted(DWORD stored, BYTE cls) const {
    long long c = stored;
    if (m_bWeighted) c *= m_weights[cls <= 6 ? cls : 6];
    return static_cast<int>(std::min<long long>(c, INT_MAX - 1LL));
}

void CRouteSearch::Touch(std::uint32_t i) {
    if (!m_nodes[i].touched) {
        m_nodes[i].touched = 1;
        m_touched.push_back(i);
    }
}

// Opens a node whose g has just fallen; its estimate is made when it is first reached
// (most nodes of a large cell never are).
void CRouteSearch::Open(std::uint32_t i) {
    Node& node = m_nodes[i];
    node.state = 1;
    if (!node.estimated) {
        const MapXY& p = m_pGraph->Pos(i);
        node.h = static_cast<int>(m_distance.From(p.x, p.y));
        node.estimated = 1;
    }
    std::uint32_t sum = static_cast<std::uint32_t>(node.g) + static_cast<std::uint32_t>(node.h);
    m_open.Push((static_cast<std::uint64_t>(sum) << 32) | i);
}

void CRouteSearch::Relax(std::uint32_t a, std::uint32_t to, int cost, BYTE keySlot) {
    Node& other = m_nodes[to];
    if (other.state == 0) return;  // closed nodes are passed over
    if (other.keySlot == kNoKey) {
        other.keySlot = keySlot;
        Touch(to);
    }
    long long g2 = static_cast<long long>(m_nodes[a].g) + cost;
    if (g2 < other.g) {
        other.g = static_cast<int>(g2);
        other.parent = static_cast<std::int32_t>(a);
        Open(to);
    }
}

// The walk over the letter's run node by node, for the slots whose nodes the graph
// does not list.
void CRouteSearch::Walk(std::uint32_t a, std::size_t s) {
    std::vector<CCrossing>& v = m_pCell->crossingsA;
    const CLinkSlot& slot = v[a].slots[s];
    int k = CRouteGraph::LetterIndex(slot.letter);
    const std::size_t n = v.size();
    for (std::size_t i = m_pCell->indexA[k] - 1u; i < n; ++i) {
        if (m_nodes[i].state == 0) continue;
        if (v[i].slots[0].letter != slot.letter) break;
        if (v[i].slots[0].number != slot.number) continue;
        CRouteGraph::LinkUse use;
        if (CRouteGraph::MatchLink(v[a], v[i], &use))
            Relax(a, static_cast<std::uint32_t>(i), Weighted(use.cost, use.cls), use.keySlot);
    }
}

void CRouteSearch::Expand(std::uint32_t a) {
    BYTE walks = 0;
    auto [e, end] = m_pGraph->EdgesOf(a, m_pCell->crossingsA, &walks);
    if (!walks) {
        for (; e != end; ++e) Relax(a, e->to, Weighted(e->cost, e->cls), e->keySlot);
        return;
    }
    for (std::size_t s = 0; s < 4; ++s) {
        for (; e != end && e->slot == s; ++e) Relax(a, e->to, Weighted(e->cost, e->cls), e->keySlot);
        if (walks & (1u << s)) Walk(a, s);
    }
}

int CRouteSearch::Search(const CCrossing& start, const CCrossing& end, std::vector<std::uint32_t>& path, int* cost,
                         int* expansions) {
    std::vector<CCrossing>& v = m_pCell->crossingsA;
    const std::size_t n = v.size();
    long long startNode = -1, goalNode = -1;
    for (std::size_t i = 0; i < n && (startNode < 0 || goalNode < 0); ++i) {
        if (startNode < 0 && m_pGraph->Pos(i).x == start.x && m_pGraph->Pos(i).y == start.y && CKorbexEngine::SameCrossing(v[i], start))
            startNode = static_cast<long long>(i);
        if (goalNode < 0 && m_pGraph->Pos(i).x == end.x && m_pGraph->Pos(i).y == end.y && CKorbexEngine::SameCrossing(v[i], end))
            goalNode = static_cast<long long>(i);
    }
    if (startNode < 0 || goalNode < 0) return 0;
    const CCrossing& goal = v[goalNode];
    std::uint32_t first = static_cast<std::uint32_t>(startNode);
    Touch(first);
    m_nodes[first].g = 0;
    Open(first);
    std::size_t count = 0;
    std::uint32_t reached = 0;
    for (;;) {
        // The open node with the least sum, the first in node order on a tie. Entries
        // left behind by a later improvement are skipped: g only falls, so the sum of
        // a stale entry is no longer the node's.
        bool found = false;
        std::uint32_t best = 0;
        while (!m_open.Empty()) {
            std::uint64_t top = m_open.Top();
            std::uint32_t i = static_cast<std::uint32_t>(top);
            std::uint32_t sum = static_cast<std::uint32_t>(top >> 32);
            const Node& node = m_nodes[i];
            if (node.state == 1 && static_cast<std::uint32_t>(node.g) + static_cast<std::uint32_t>(node.h) == sum) {
                if (sum >= static_cast<std::uint32_t>(INT_MAX)) break;  // never taken
                found = true;
                best = i;
            }
            m_open.Pop();
            if (found) break;
        }
        if (!found) return 0;
        m_nodes[best].state = 0;
        if (m_pGraph->Pos(best).x == goal.x && m_pGraph->Pos(best).y == goal.y && CKorbexEngine::SameCrossing(v[best], goal)) {
            reached = best;
            break;
        }
        Expand(best);
        if (++count > n + 30) return 0;
    }
    *expansions = static_cast<int>(count);
    if (m_nodes[reached].parent < 0) return 0;
    *cost = m_nodes[reached].g;
    for (long long i = reached; i >= 0 && path.size() <= n; i = m_nodes[i].parent) {
        path.push_back(static_cast<std::uint32_t>(i));
        if (CKorbexEngine::SameCrossing(v[i], start)) break;
    }
    return static_cast<int>(path.size());
}

// Puts the link key texts on the crossings the search weighed, and the nodes back to
// unvisited. After a wide search, in node order: the crossings are then met in the
// order they lie in memory.
void CRouteSearch::Finish() {
    std::vector<CCrossing>& v = m_pCell->crossingsA;
    auto finish = [&](std::size_t i) {
        Node& node = m_nodes[i];
        if (node.keySlot != kNoKey && v[i].linkKey.empty()) {
            const CLinkSlot& s = v[i].slots[node.keySlot];
            v[i].linkKey = LinkKeyText(s.letter, s.number);
            m_keysSet.push_back(static_cast<std::uint32_t>(i));
        }
        node = Node{};
    };
    if (m_touched.size() > m_nodes.size() / 8) {
        for (std::size_t i = 0; i < m_nodes.size(); ++i)
            if (m_nodes[i].touched) finish(i);
    } else {
        for (std::uint32_t i : m_touched) finish(i);
    }
    m_touched.clear();
    m_open.Clear();
}
