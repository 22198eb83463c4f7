#pragma once
// A* over the crossing graph of a routing cell, making the choices of a search that
// scans every node for the open one with the least g + h: the open entries are taken
// in the order of (g + h as an unsigned 32-bit sum, node order). Its node table is kept
// between searches of one engine and put back to the unvisited state after each.
#include <array>
#include <cstdint>
#include <vector>

#include "GoalDistance.h"
#include "MapRecords.h"
#include "RouteGraph.h"
#include "RouteOpenSet.h"

class CRouteSearch {
public:
    // From the node of start to the node of end: the number of crossings on the path
    // (the goal first in path, as positions in vector A), 0 for none. cost and expansions are
    // set when the goal was reached. Link key texts of the crossings the search
    // weighed are set as the search would have set them one by one.
    int Run(CRouteGraph& graph, CRouteCell& cell, const CCrossing& start, const CCrossing& end,
            const std::array<int, 7>& weights, bool weightsOn, std::vector<std::uint32_t>& path, int* cost,
            int* expansions);
    // The crossings (positions in vector A) whose link key text the last search set.
    const std::vector<std::uint32_t>& KeysSet() const { return m_keysSet; }
    void ForgetKeysSet() { m_keysSet.clear(); }

private:
    using State = CRouteGraph::State;
    static constexpr BYTE kNoKey = CRouteGraph::kNoKey;

    int Search(const CCrossing& start, const CCrossing& end, std::vector<std::uint32_t>& path, int* cost,
               int* expansions);
    // The state of a node, as not reached when the search has not met it yet.
    State& Reach(std::uint32_t u) {
        State& state = m_pGraph->StateOf(u);
        if (state.epoch != m_nEpoch) {
            state.epoch = m_nEpoch;
            state.g = 0x7FFFFFFF;
            state.h = 0x7FFFFFFF;
            state.parent = -1;
            state.flags = static_cast<BYTE>(2 | (kNoKey << 2));
        }
        return state;
    }
    bool Covered(std::uint32_t a, const State& state);
    void Expand(std::uint32_t a);
    void Walk(std::uint32_t a, std::size_t slot);
    void Relax(std::uint32_t a, std::uint32_t to, std::uint32_t crossing, int cost, BYTE keySlot);
    void Open(std::uint32_t u, State& state, std::uint32_t crossing);
    int Weighted(DWORD stored, int cls) const;
    void Finish();

    // The key slot of each crossing weighed, by its position in vector A, and the
    // crossings that have one: the texts are put on after the search.
    std::vector<BYTE> m_keySlotOf;
    std::vector<std::uint32_t> m_keyed;
    std::vector<std::uint32_t> m_keysSet;
    BYTE m_nEpoch = 0;
    CRouteOpenSet m_open;  // entries sum << 32 | crossing, carrying the node
    CGoalDistance m_distance;
    // Of the search under way.
    CRouteGraph* m_pGraph = nullptr;
    CRouteCell* m_pCell = nullptr;
    std::array<long long, 7> m_weights{};
    bool m_bWeighted = false;
};
