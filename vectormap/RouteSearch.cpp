#include "RouteSearch.h"

#include <algorithm>
#include <climits>

#include "KorbexEngine.h"
#include "LargeMemory.h"
#include "MapCoords.h"

int CRouteSearch::Run(CRouteGraph& graph, CRouteCell& cell, const CCrossing& start, const CCrossing& end,
                      const std::array<int, 7>& weights, bool weightsOn, std::vector<std::uint32_t>& path, int* cost,
                      int* expansions) {
    path.clear();
    m_keysSet.clear();
    const std::size_t n = cell.crossingsA.size();
    if (n == 0 || graph.Size() != n) return 0;
    if (m_keySlotOf.size() != n) {
        m_keySlotOf.assign(n, kNoKey);
        // A wide search weighs nearly every node and opens each about once.
        std::vector<std::uint32_t> keyed;
        largememory::ReserveLarge(keyed, n);
        m_keyed.swap(keyed);
        m_open.Reserve(n + n / 4);
    }
    m_keyed.clear();
    m_open.Clear();
    m_pGraph = &graph;
    m_pCell = &cell;
    m_nEpoch = graph.BeginSearch();
    m_open.SetPrefetchTable(&graph.StateOf(0), sizeof(State));
    m_distance.Reset(end.x, end.y);
    for (std::size_t c = 0; c < weights.size(); ++c) m_weights[c] = weights[c];
    m_bWeighted = weightsOn;
    int count = Search(start, end, path, cost, expansions);
    Finish();
    m_pGraph = nullptr;
    m_pCell = nullptr;
    return count;
}

int CRouteSearch::Weighted(DWORD stored, int cls) const {
    long long c = stored;
    if (m_bWeighted) c *= m_weights[cls];
    return static_cast<int>(std::min<long long>(c, INT_MAX - 1LL));
}

// Opens a node whose g has just fallen; its estimate is made when it is first reached
// (most nodes of a large cell never are), or taken from a copy at the same position.
// The entry is ordered by the crossing's position in vector A and carries the node
// number.
void CRouteSearch::Open(std::uint32_t u, State& state, std::uint32_t crossing) {
    state.SetStatus(1);
    if (state.h == INT_MAX) {
        const MapXY& p = m_pGraph->Pos(u);
        state.h = static_cast<int>(m_distance.From(p.x, p.y));
    }
    std::uint32_t sum = static_cast<std::uint32_t>(state.g) + static_cast<std::uint32_t>(state.h);
    m_open.Push((static_cast<std::uint64_t>(sum) << 32) | crossing, u);
}

void CRouteSearch::Relax(std::uint32_t a, std::uint32_t to, std::uint32_t i, int cost, BYTE keySlot) {
    State& other = Reach(to);
    if (other.Status() == 0) return;  // closed nodes are passed over
    if (other.KeySlot() == kNoKey) {
        other.SetKeySlot(keySlot);
        m_keySlotOf[i] = keySlot;
        m_keyed.push_back(i);
    }
    long long g2 = static_cast<long long>(m_pGraph->StateOf(a).g) + cost;
    if (g2 < other.g) {
        other.g = static_cast<int>(g2);
        other.parent = static_cast<std::int32_t>(a);
        Open(to, other, i);
    }
}

// The walk over the letter's run crossing by crossing, for the slots whose crossings
// the graph does not list.
void CRouteSearch::Walk(std::uint32_t a, std::size_t s) {
    std::vector<CCrossing>& v = m_pCell->crossingsA;
    const CCrossing& ca = v[m_pGraph->CrossingOf(a)];
    const CLinkSlot& slot = ca.slots[s];
    int k = CRouteGraph::LetterIndex(slot.letter);
    const std::size_t n = v.size();
    for (std::size_t i = m_pCell->indexA[k] - 1u; i < n; ++i) {
        std::uint32_t u = m_pGraph->NodeOf(i);
        if (Reach(u).Status() == 0) continue;
        if (v[i].slots[0].letter != slot.letter) break;
        if (v[i].slots[0].number != slot.number) continue;
        CRouteGraph::LinkUse use;
        if (CRouteGraph::MatchLink(ca, v[i], &use))
            Relax(a, u, static_cast<std::uint32_t>(i), Weighted(use.cost, use.cls <= 6 ? use.cls : 6), use.keySlot);
    }
}

// True when a node that weighs every link of this one alike (a copy of the same
// crossing, as a rule) was expanded already with a g no greater: every far node then
// has its key slot and a g no greater than this expansion would give it, or is closed.
bool CRouteSearch::Covered(std::uint32_t a, const State& state) {
    const std::uint32_t first = a - state.RunIndex();
    for (BYTE bits = state.coveredBy; bits; bits &= static_cast<BYTE>(bits - 1)) {
        const State& other = m_pGraph->StateOf(first + static_cast<std::uint32_t>(__builtin_ctz(bits)));
        if (other.epoch == m_nEpoch && other.Status() == 0 && other.g <= state.g) return true;
    }
    return false;
}

void CRouteSearch::Expand(std::uint32_t a) {
    const State& state = m_pGraph->StateOf(a);
    if (state.coveredBy && Covered(a, state)) return;
    auto [e, end] = m_pGraph->EdgesOf(a);
    // The far nodes' states are asked for together rather than one miss at a time.
    for (const CRouteGraph::Edge* p = e; p != end; ++p) m_pGraph->PrefetchFar(p->to);
    const BYTE walks = m_pGraph->WalkSlots(a);
    if (!walks) {
        for (; e != end; ++e)
            Relax(a, e->to, e->crossing, Weighted(e->cost, CRouteGraph::ClassOf(e->meta)), CRouteGraph::KeySlotOf(e->meta));
        return;
    }
    for (std::size_t s = 0; s < 4; ++s) {
        for (; e != end && CRouteGraph::SlotOf(e->meta) == static_cast<int>(s); ++e)
            Relax(a, e->to, e->crossing, Weighted(e->cost, CRouteGraph::ClassOf(e->meta)), CRouteGraph::KeySlotOf(e->meta));
        if (walks & (1u << s)) Walk(a, s);
    }
}

int CRouteSearch::Search(const CCrossing& start, const CCrossing& end, std::vector<std::uint32_t>& path, int* cost,
                         int* expansions) {
    std::vector<CCrossing>& v = m_pCell->crossingsA;
    const std::size_t n = v.size();
    // The first crossing in vector A's order that is the start (the goal), among the
    // nodes at its position.
    auto find = [&](const CCrossing& c) {
        std::uint32_t first = 0, last = 0;
        m_pGraph->NodesNear(c.x, c.y, &first, &last);
        std::size_t at = n;
        for (std::uint32_t u = first; u < last; ++u) {
            const MapXY& p = m_pGraph->Pos(u);
            std::size_t i = m_pGraph->CrossingOf(u);
            if (p.x == c.x && p.y == c.y && i < at && CKorbexEngine::SameCrossing(v[i], c)) at = i;
        }
        return at;
    };
    const std::size_t startAt = find(start), goalAt = find(end);
    if (startAt == n || goalAt == n) return 0;
    const CCrossing& goal = v[goalAt];
    std::uint32_t first = m_pGraph->NodeOf(startAt);
    State& firstState = Reach(first);
    firstState.g = 0;
    Open(first, firstState, static_cast<std::uint32_t>(startAt));
    std::size_t count = 0;
    std::uint32_t reached = 0;
    for (;;) {
        // The open node with the least sum, the first in vector A's order on a tie.
        // Entries left behind by a later improvement are skipped: g only falls, so the
        // sum of a stale entry is no longer the node's.
        bool found = false;
        std::uint32_t best = 0;
        while (!m_open.Empty()) {
            std::uint64_t top = m_open.Top();
            std::uint32_t u = m_open.TopPayload();
            std::uint32_t sum = static_cast<std::uint32_t>(top >> 32);
            const State& node = m_pGraph->StateOf(u);
            if (node.Status() == 1 && static_cast<std::uint32_t>(node.g) + static_cast<std::uint32_t>(node.h) == sum) {
                if (sum >= static_cast<std::uint32_t>(INT_MAX)) break;  // never taken
                found = true;
                best = u;
            }
            m_open.Pop();
            if (found) break;
        }
        if (!found) return 0;
        // The node taken next is most likely the least entry left: its line is asked
        // for while this one is expanded.
        std::uint32_t next[5];
        for (std::size_t k = m_open.FrontPayloads(next, 1); k-- > 0;) m_pGraph->Prefetch(next[k]);
        m_pGraph->StateOf(best).SetStatus(0);
        const MapXY& at = m_pGraph->Pos(best);
        if (at.x == goal.x && at.y == goal.y && CKorbexEngine::SameCrossing(v[m_pGraph->CrossingOf(best)], goal)) {
            reached = best;
            break;
        }
        Expand(best);
        if (++count > n + 30) return 0;
    }
    *expansions = static_cast<int>(count);
    if (m_pGraph->StateOf(reached).parent < 0) return 0;
    *cost = m_pGraph->StateOf(reached).g;
    for (long long u = reached; u >= 0 && path.size() <= n; u = m_pGraph->StateOf(static_cast<std::uint32_t>(u)).parent) {
        std::uint32_t i = m_pGraph->CrossingOf(static_cast<std::uint32_t>(u));
        path.push_back(i);
        if (CKorbexEngine::SameCrossing(v[i], start)) break;
    }
    return static_cast<int>(path.size());
}

// Puts the link key texts on the crossings the search weighed. After a wide search in
// vector A's order, so that the crossings are met in the order they lie in memory.
// The nodes need no putting back: the next search has an epoch of its own.
void CRouteSearch::Finish() {
    std::vector<CCrossing>& v = m_pCell->crossingsA;
    auto keyText = [&](std::size_t i) {
        BYTE slot = m_keySlotOf[i];
        if (slot == kNoKey) return;
        m_keySlotOf[i] = kNoKey;
        if (!v[i].linkKey.empty()) return;
        const CLinkSlot& s = v[i].slots[slot];
        v[i].linkKey = LinkKeyText(s.letter, s.number);
        m_keysSet.push_back(static_cast<std::uint32_t>(i));
    };
    if (m_keyed.size() > v.size() / 8) {
        // Crossings are large: the ones ahead are asked for while these are looked at.
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (i + kAhead < v.size()) __builtin_prefetch(&v[i + kAhead].linkKey);
            keyText(i);
        }
    } else {
        for (std::uint32_t i : m_keyed) keyText(i);
    }
    m_keyed.clear();
    m_open.Clear();
}
