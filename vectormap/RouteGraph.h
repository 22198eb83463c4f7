#pragma once
// The crossing graph of a routing cell in the form the route search walks: for every
// crossing of vector A, in slot order, the crossings of its links that a walk over the
// letter's run would find and that a usable link joins, with the link's stored cost
// and class. A crossing's list is made when a search first expands it and kept for
// the later searches of the cell; the crossings of a cell are not changed after
// reading.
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

    struct Edge {
        std::uint32_t to;
        DWORD cost;
        BYTE cls;
        BYTE slot;     // the slot of the expanded crossing that led here
        BYTE keySlot;  // the slot of the far crossing whose key the link shares
    };

    CRouteGraph(const std::vector<CCrossing>& crossings, const std::array<DWORD, 52>& index);
    bool BuiltFrom(const std::vector<CCrossing>& crossings, const std::array<DWORD, 52>& index) const {
        return m_pBase == crossings.data() && m_nCount == crossings.size() && m_index == index;
    }
    std::size_t Size() const { return m_nCount; }
    const MapXY& Pos(std::size_t i) const { return m_pos[i]; }

    // The listed links of crossing a; walkSlots gets bit s set for each slot s whose
    // nodes the search finds by walking the letter's run itself: a letter with
    // crossings beyond its run (a walk reaches them only when every node between is
    // closed, which depends on the search) or a key shared by so many crossings that
    // listing the pairs would cost more than walking.
    std::pair<const Edge*, const Edge*> EdgesOf(std::uint32_t a, const std::vector<CCrossing>& crossings,
                                                BYTE* walkSlots);

private:
    void ListEdges(std::uint32_t a, const std::vector<CCrossing>& crossings);

    const CCrossing* m_pBase = nullptr;
    std::size_t m_nCount = 0;
    std::array<DWORD, 52> m_index{};
    std::vector<MapXY> m_pos;
    std::vector<std::uint32_t> m_key;  // first slot's letter and number
    std::array<std::uint32_t, 52> m_runEnd{};
    std::array<bool, 52> m_runOrdered{};
    std::array<bool, 52> m_hasTail{};
    // Nodes of an unordered run by number, node order kept within a number.
    std::array<std::vector<std::pair<WORD, std::uint32_t>>, 52> m_byNumber;
    // Where a crossing's list lies, in one place so that an expansion reads one line.
    struct Listed {
        std::uint32_t first = 0;
        BYTE count = 0;
        BYTE walkSlots = 0;
        BYTE done = 0;
    };
    std::vector<Listed> m_listed;
    std::vector<Edge> m_edges;
};
