#pragma once
// The crossing graph of a routing cell in the form the route search walks: for every
// crossing of vector A, in slot order, the crossings of its links that a walk over the
// letter's run would find and that a usable link joins, with the link's stored cost
// and class. It is made whole when a cell is first searched and kept for the later
// searches; the crossings of a cell are not changed after reading.
//
// The graph numbers its nodes in an order of its own that keeps crossings lying near
// each other together in memory (the copies of one crossing side by side): a search
// spreads over the ground, and in vector A's order (by link key) the nodes it touches
// one after the other lie megabytes apart. Positions in vector A stay the nodes'
// order for every choice the search makes.
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "MapRecords.h"

class CRouteGraph {
public:
    // How a usable link joins two crossings: its stored cost (below 0x7FFFFFFF), the
    // class byte of the far crossing's slot and which of its slots holds the key.
    struct LinkUse {
        DWORD cost = 0;
        BYTE cls = 0;
        BYTE keySlot = 0;
    };
    // The link from a to b as the search weighs it: the first pair of slots (b's slots
    // outside, a's inside) that share a key and lead from a to b decides; false when
    // that link is barred or no pair leads from a to b.
    static bool MatchLink(const CCrossing& a, const CCrossing& b, LinkUse* use);
    // Letter of a slot as a position in the index table; -1 for a byte that is no letter.
    static int LetterIndex(BYTE letter);

    // A link as the search weighs it: the far node, the stored cost, the far node's
    // position in vector A and, in one byte,
    // the class (above 6 taken as 6, as its weight is), the slot of the expanded
    // crossing that led here (bits 3-4) and the slot of the far crossing whose key
    // the link shares (bits 5-6).
    struct Edge {
        std::uint32_t to;
        DWORD cost;
        std::uint32_t crossing;  // of to: the search orders entries by it
        BYTE meta;
    };
    static int ClassOf(BYTE meta) { return meta & 7; }
    static int SlotOf(BYTE meta) { return (meta >> 3) & 3; }
    static BYTE KeySlotOf(BYTE meta) { return static_cast<BYTE>((meta >> 5) & 3); }

    static constexpr BYTE kNoKey = 4;
    // What a search keeps of a node, 16 bytes, so that the copies of a crossing (which
    // stand together in the node order) share one cache line or two. The first four
    // fields are the search's and valid while epoch is the search's: older values
    // read as a node not yet reached.
    struct State {
        int g;
        int h;  // INT_MAX until estimated
        std::int32_t parent;
        BYTE epoch;
        BYTE flags;  // bits 0-1: 2 unvisited, 1 open, 0 closed; bits 2-4 the key slot
        // The graph's. Bits 0-2: the node's place among the nodes of its position (at
        // most eight stand together); bits 3-5: their number less one.
        BYTE run;
        // Bit r: the node at place r weighs every link of this one alike (a link into
        // that node aside, which is closed by then). Copies of one crossing mostly do:
        // once such a node is expanded with a g no greater than this one's, expanding
        // this one changes nothing.
        BYTE coveredBy;

        int Status() const { return flags & 3; }
        BYTE KeySlot() const { return static_cast<BYTE>(flags >> 2); }
        void SetStatus(int status) { flags = static_cast<BYTE>((flags & ~3) | status); }
        void SetKeySlot(BYTE slot) { flags = static_cast<BYTE>((flags & 3) | (slot << 2)); }
        std::uint32_t RunIndex() const { return run & 7u; }
        std::uint32_t RunLength() const { return ((run >> 3) & 7u) + 1; }
    };

    CRouteGraph(const std::vector<CCrossing>& crossings, const std::array<DWORD, 52>& index);
    bool BuiltFrom(const std::vector<CCrossing>& crossings, const std::array<DWORD, 52>& index) const {
        return m_pBase == crossings.data() && m_nCount == crossings.size() && m_index == index;
    }
    std::size_t Size() const { return m_nCount; }
    // Node of a crossing (its position in vector A) and back.
    std::uint32_t NodeOf(std::size_t crossing) const { return m_rank[crossing]; }
    std::uint32_t CrossingOf(std::uint32_t node) const { return m_order[node]; }
    const MapXY& Pos(std::uint32_t node) const { return m_pos[node]; }
    State& StateOf(std::uint32_t node) { return m_state[node]; }
    // The listed links of a node, in slot order.
    std::pair<const Edge*, const Edge*> EdgesOf(std::uint32_t node) const {
        return {m_edges.data() + m_first[node], m_edges.data() + m_first[node + 1]};
    }
    // Asks for what expanding the node reads first: its state and its links.
    // Asks for what opening a node reads: its state, its position (for its estimate)
    // and where its links start (read when it is taken).
    void PrefetchFar(std::uint32_t node) const {
        __builtin_prefetch(&m_state[node]);
        __builtin_prefetch(&m_pos[node]);
        __builtin_prefetch(&m_first[node]);
    }
    void Prefetch(std::uint32_t node) const {
        __builtin_prefetch(&m_state[node]);
        __builtin_prefetch(m_edges.data() + m_first[node]);
    }
    // The slots of a node whose crossings the search finds by walking the letter's run
    // itself, as bits: a letter with crossings beyond its run (a walk reaches them only
    // when every node between is closed, which depends on the search) or a key shared
    // by so many crossings that listing the pairs would cost more than walking.
    BYTE WalkSlots(std::uint32_t node) const { return m_walks[node]; }

    // The nodes that may stand at (x, y): every node there lies in [first, end), among
    // a few others near it.
    void NodesNear(int x, int y, std::uint32_t* first, std::uint32_t* end) const;

    // The position in vector A of the crossing at the least DistanceMeters (truncated)
    // from (x, y), the first in vector A of equal ones: what a scan of vector A gives,
    // reading positions only, once per position. n for an empty graph.
    std::size_t Nearest(int x, int y) const;

    // A new search: its epoch, every node read as not reached.
    BYTE BeginSearch();

private:
    // True when expanding s weighs every link of a alike (a link into s aside).
    bool Covers(std::uint32_t s, std::uint32_t a) const;

    const CCrossing* m_pBase = nullptr;
    std::size_t m_nCount = 0;
    std::array<DWORD, 52> m_index{};
    std::vector<std::uint32_t> m_order;  // node -> crossing
    std::vector<std::uint32_t> m_rank;   // crossing -> node
    // By node.
    std::vector<State> m_state;
    std::vector<MapXY> m_pos;
    std::vector<std::uint32_t> m_first;  // one more at the end
    std::vector<BYTE> m_walks;
    std::vector<Edge> m_edges;
    BYTE m_nEpoch = 0;
    // The grid of the node order.
    int m_nMinX = 0, m_nMinY = 0, m_nShift = 0;
    std::uint32_t GridCode(int x, int y) const;
};
