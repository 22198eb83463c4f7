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
    // (the goal first in path, as node positions), 0 for none. cost and expansions are
    // set when the goal was reached. Link key texts of the crossings the search
    // weighed are set as the search would have set them one by one.
    int Run(CRouteGraph& graph, CRouteCell& cell, const CCrossing& start, const CCrossing& end,
            const std::array<int, 7>& weights, bool weightsOn, std::vector<std::uint32_t>& path, int* cost,
            int* expansions);
    // The crossings (positions in vector A) whose link key text the last search set.
    const std::vector<std::uint32_t>& KeysSet() const { return m_keysSet; }
    void ForgetKeysSet() { m_keysSet.clear(); }

private:
    static constexpr BYTE kNoKey = 0xFF;
    struct Node {
        int g = 0x7FFFFFFF;
        int h = 0x7FFFFFFF;
        std::int32_t parent = -1;
        BYTE state = 2;  // 2 unvisited, 1 open, 0 closed
        BYTE keySlot = kNoKey;  // slot of the first usable link weighed into this node
        BYTE estimated = 0;
        BYTE touched = 0;
    };

    int Search(const CCrossing& start, const CCrossing& end, std::vector<std::uint32_t>& path, int* cost,
               int* expansions);
    void Expand(std::uint32_t a);
    void Walk(std::uint32_t a, std::size_t slot);
    void Relax(std::uint32_t a, std::uint32_t to, int cost, BYTE keySlot);
    void Touch(std::uint32_t i);
    void Open(std::uint32_t i);
    int Weighted(DWORD stored, BYTE cls) const;
    void Finish();

    std::vector<Node> m_nodes;
    std::vector<std::uint32_t> m_touched;
    std::vector<std::uint32_t> m_keysSet;
    CRouteOpenSet m_open;  // entries sum << 32 | node
    CGoalDistance m_distance;
    // Of the search under way.
    CRouteGraph* m_pGraph = nullptr;
    CRouteCell* m_pCell = nullptr;
    MapXY m_goalPos;
    std::array<long long, 7> m_weights{};
    bool m_bWeighted = false;
};
