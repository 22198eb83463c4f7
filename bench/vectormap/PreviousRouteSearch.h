/*
 * Finds a path between two crossings of one routing cell by a best-first search, ordering open
 * nodes by the cost so far plus the distance to the goal. It first finds both ends in the cell and
 * measures each letter's run, then expands nodes through their link slots until the goal is taken.
 * The path is read back through the parents and passed to the engine for its geometry. Nodes and
 * result point into the cell's crossingsA, which must stay unchanged while either is in use.
 */
#pragma once
// The route search as it stood before the crossing graph: a heap of open nodes, but
// the nodes of a link found in the crossings themselves at every expansion (a binary
// search over the letter's run, then a walk over the closed nodes past it). Kept to
// measure the present search against in the same run.
#include <array>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <queue>
#include <unordered_map>
#include <vector>

#include "KorbexEngine.h"

// A count of 0 with cost -1 means no route, which is also the answer when both ends are the same
// crossing. The path runs from the goal back to the start.
struct PreviousRoute {
    int count = 0;
    int cost = -1;
    std::vector<const CCrossing*> path;
};

inline PreviousRoute PreviousSearchPath(CKorbexEngine& engine, const CCrossing& f, const CCrossing& g,
                                        CRouteCell& cell) {
    PreviousRoute r;
    if (CKorbexEngine::SameCrossing(f, g)) return r;
    std::vector<CCrossing>& crossings = cell.crossingsA;
    const std::size_t n = crossings.size();
    if (n == 0) return r;
    std::vector<CRouteSearchNode> nodes(n);
    for (std::size_t i = 0; i < n; ++i) nodes[i].crossing = &crossings[i];
    // Works out the distance to the goal at most once per node; spare marks it as done.
    auto estimate = [&](std::size_t i) {
        if (!nodes[i].spare) {
            nodes[i].h = static_cast<int>(DistanceMeters(crossings[i].x, crossings[i].y, g.x, g.y));
            nodes[i].spare = 1;
        }
    };
    // Gives 'A' to 'Z' 0 to 25 and 'a' to 'z' 26 to 51, the order of indexA; other letters give -1
    // and their slots are skipped.
    auto letterIndex = [](BYTE letter) {
        if (letter >= 'A' && letter <= 'Z') return letter - 'A';
        if (letter >= 'a' && letter <= 'z') return letter - 'a' + 26;
        return -1;
    };
    long long startNode = -1, goalNode = -1;
    for (std::size_t i = 0; i < n && (startNode < 0 || goalNode < 0); ++i) {
        if (startNode < 0 && CKorbexEngine::SameCrossing(crossings[i], f)) startNode = static_cast<long long>(i);
        if (goalNode < 0 && CKorbexEngine::SameCrossing(crossings[i], g)) goalNode = static_cast<long long>(i);
    }
    if (startNode < 0 || goalNode < 0) return r;
    using Entry = std::pair<std::uint32_t, std::size_t>;
    // Smallest sum first; equal sums go to the lower index, which keeps the order repeatable.
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    auto sumOf = [&](std::size_t i) {
        // Unsigned, because two values near INT_MAX add up to more than an int holds but still fit
        // in 32 bits.
        return static_cast<std::uint32_t>(nodes[i].g) + static_cast<std::uint32_t>(nodes[i].h);
    };
    nodes[startNode].state = 1;
    nodes[startNode].g = 0;
    estimate(static_cast<std::size_t>(startNode));
    open.push({sumOf(startNode), static_cast<std::size_t>(startNode)});
    const CCrossing& goal = crossings[goalNode];
    std::array<std::size_t, 52> runEnd{};
    std::array<bool, 52> runOrdered{};
    bool needTable = false;
    for (int k = 0; k < 52; ++k) {
        // indexA counts from 1, with 0 for no run: a value of 5 starts the run at index 4.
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
    // Used for runs whose numbers are out of order, where a binary search would miss entries.
    // Indexes are added in rising order, so each list is sorted for the lower_bound below.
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
            // A node whose cost drops is pushed again and its old entry stays in the heap. If it
            // went in at 900 and again at 700, the 700 entry closes it and the 900 one is dropped
            // here.
            if (nodes[top.second].state != 1 || sumOf(top.second) != top.first) {
                open.pop();
                continue;
            }
            // The heap's smallest sum is already out of range, so best stays n and the search ends
            // without a route.
            if (top.first >= static_cast<std::uint32_t>(INT_MAX)) break;
            open.pop();
            best = top.second;
            break;
        }
        if (best == n) return r;
        CRouteSearchNode& node = nodes[best];
        node.state = 0;
        // Compared as a crossing, not by index, so another entry for the same crossing also ends
        // the search.
        if (CKorbexEngine::SameCrossing(*node.crossing, goal)) {
            reached = static_cast<long long>(best);
            break;
        }
        const CCrossing& c = *node.crossing;
        for (const auto& slot : c.slots) {
            if (slot.IsEmpty()) continue;
            int k = letterIndex(slot.letter);
            if (k < 0 || cell.indexA[k] == 0 || cell.indexA[k] > n) continue;
            std::size_t start = cell.indexA[k] - 1u;
            auto relax = [&](std::size_t i) {
                CRouteSearchNode& other = nodes[i];
                int cost = engine.LinkCost(c, crossings[i]);
                if (cost == INT_MAX) return;
                // Added in 64 bits; only a sum below other.g, itself an int, is stored, so the
                // cast back loses nothing.
                long long g2 = static_cast<long long>(node.g) + cost;
                if (g2 < other.g) {
                    other.g = static_cast<int>(g2);
                    other.state = 1;
                    other.parent = static_cast<int>(best);
                    // The cost and estimate must both be set before the push, as the heap entry
                    // carries their sum.
                    estimate(i);
                    open.push({sumOf(i), i});
                }
            };
            std::size_t end = runEnd[k];
            if (runOrdered[k]) {
                auto number = [&](std::size_t i) { return crossings[i].slots[0].number; };
                // Finds the first entry whose number is not below the slot's; equal numbers follow
                // it directly.
                std::size_t lo = start, hi = end;
                while (lo < hi) {
                    std::size_t mid = lo + (hi - lo) / 2;
                    if (number(mid) < slot.number) lo = mid + 1; else hi = mid;
                }
                for (std::size_t i = lo; i < end && number(i) == slot.number; ++i)
                    if (nodes[i].state != 0) relax(i);
            } else {
                auto it = byKey.find((static_cast<std::uint32_t>(slot.letter) << 16) | slot.number);
                // The table covers the whole cell, so the hits are cut to the run from start to
                // end.
                if (it != byKey.end())
                    for (auto p = std::lower_bound(it->second.begin(), it->second.end(), start);
                         p != it->second.end() && *p < end; ++p)
                        if (nodes[*p].state != 0) relax(*p);
            }
            // Closed nodes are passed over whatever their letter, and the first node not closed
            // with another letter stops the walk. So a node of this letter beyond the run is
            // reached only if all those between are closed.
            for (std::size_t i = end; i < n; ++i) {
                if (nodes[i].state == 0) continue;
                if (crossings[i].slots[0].letter != slot.letter) break;
                if (crossings[i].slots[0].number == slot.number) relax(i);
            }
        }
        // Closed nodes are never relaxed again, so each expansion uses up a node and the limit is
        // only a backstop.
        if (++expansions > n + 30) return r;
    }
    // The goal was met at the start node itself, without a step.
    if (nodes[reached].parent < 0) return r;
    r.cost = nodes[reached].g;
    for (long long i = reached; i >= 0 && r.path.size() <= n; i = nodes[i].parent) {
        r.path.push_back(nodes[i].crossing);
        if (CKorbexEngine::SameCrossing(*nodes[i].crossing, f)) break;
    }
    r.count = static_cast<int>(r.path.size());
    std::list<CRoadVertex> points;
    // The points are dropped; building them counts the geometry in the measured time.
    engine.BuildRouteGeometry(r.path, points);
    return r;
}
