#pragma once
// The route search written the plain way, to hold the engine's search to: every node
// gets its estimate up front, the best open node is found by looking at every open
// node (least g + h as an unsigned 32-bit sum, the first in node order on a tie), and
// the nodes of a link are found by walking the letter's run node by node. Slow, and
// kept only to compare with.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KorbexEngine.h"

struct ReferenceRoute {
    int count = 0;                          // crossings on the path, 0 for none
    std::vector<std::size_t> path;          // node positions, the goal first
    int cost = -1;                          // g of the goal when a path was found
    std::size_t expansions = 0;             // nodes closed before the goal
};

// reversedTies: the last in node order wins a tie instead, a search that must be told
// apart from the engine's (a check that the comparisons can see the tie rule).
inline ReferenceRoute ReferenceSearchPath(const CKorbexEngine& engine, const CCrossing& f, const CCrossing& g,
                                          CRouteCell& cell, bool reversedTies = false) {
    ReferenceRoute r;
    if (CKorbexEngine::SameCrossing(f, g)) return r;
    std::vector<CCrossing>& v = cell.crossingsA;
    const std::size_t n = v.size();
    if (n == 0) return r;
    struct Node {
        int g = INT_MAX;
        int h = INT_MAX;
        int state = 2;  // 2 unvisited, 1 open, 0 closed
        long long parent = -1;
    };
    std::vector<Node> nodes(n);
    for (std::size_t i = 0; i < n; ++i) nodes[i].h = static_cast<int>(DistanceMeters(v[i].x, v[i].y, g.x, g.y));
    long long start = -1, goal = -1;
    for (std::size_t i = 0; i < n && (start < 0 || goal < 0); ++i) {
        if (start < 0 && CKorbexEngine::SameCrossing(v[i], f)) start = static_cast<long long>(i);
        if (goal < 0 && CKorbexEngine::SameCrossing(v[i], g)) goal = static_cast<long long>(i);
    }
    if (start < 0 || goal < 0) return r;
    nodes[start].state = 1;
    nodes[start].g = 0;
    // The open nodes in no particular order: the choice looks at all of them, as a
    // scan of the whole node vector for open nodes would.
    std::vector<std::size_t> open{static_cast<std::size_t>(start)};
    long long reached = -1;
    for (;;) {
        std::size_t at = open.size();
        std::uint32_t bestSum = 0;
        for (std::size_t k = 0; k < open.size(); ++k) {
            const Node& node = nodes[open[k]];
            std::uint32_t sum = static_cast<std::uint32_t>(node.g) + static_cast<std::uint32_t>(node.h);
            if (sum >= static_cast<std::uint32_t>(INT_MAX)) continue;
            if (at == open.size() || sum < bestSum ||
                (sum == bestSum && (reversedTies ? open[k] > open[at] : open[k] < open[at]))) {
                at = k;
                bestSum = sum;
            }
        }
        if (at == open.size()) return r;
        std::size_t best = open[at];
        open[at] = open.back();
        open.pop_back();
        nodes[best].state = 0;
        if (CKorbexEngine::SameCrossing(v[best], v[goal])) {
            reached = static_cast<long long>(best);
            break;
        }
        for (const auto& slot : v[best].slots) {
            if (slot.IsEmpty()) continue;
            int k = slot.letter >= 'A' && slot.letter <= 'Z'   ? slot.letter - 'A'
                    : slot.letter >= 'a' && slot.letter <= 'z' ? slot.letter - 'a' + 26
                                                               : -1;
            if (k < 0 || cell.indexA[k] == 0 || cell.indexA[k] > n) continue;
            for (std::size_t i = cell.indexA[k] - 1u; i < n; ++i) {
                if (nodes[i].state == 0) continue;
                if (v[i].slots[0].letter != slot.letter) break;
                if (v[i].slots[0].number != slot.number) continue;
                int c = engine.LinkCost(v[best], v[i]);
                if (c == INT_MAX) continue;
                long long g2 = static_cast<long long>(nodes[best].g) + c;
                if (g2 < nodes[i].g) {
                    nodes[i].g = static_cast<int>(g2);
                    if (nodes[i].state != 1) open.push_back(i);
                    nodes[i].state = 1;
                    nodes[i].parent = static_cast<long long>(best);
                }
            }
        }
        if (++r.expansions > n + 30) return r;
    }
    if (nodes[reached].parent < 0) return r;
    r.cost = nodes[reached].g;
    for (long long i = reached; i >= 0 && r.path.size() <= n; i = nodes[i].parent) {
        r.path.push_back(static_cast<std::size_t>(i));
        if (CKorbexEngine::SameCrossing(v[i], f)) break;
    }
    r.count = static_cast<int>(r.path.size());
    return r;
}
