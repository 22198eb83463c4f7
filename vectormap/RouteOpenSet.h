#pragma once
// The open entries of the route search, (sum << 32 | node), given back least first:
// the same order as one heap of them, but most entries wait in a bucket per sum and
// only those of the least sum are kept in order. The sums a search takes rise almost
// always, so a bucket is emptied once and the heap stays small.
#include <cstdint>
#include <vector>

class CRouteOpenSet {
public:
    CRouteOpenSet();
    // Empties the set; the first call makes the buckets.
    void Clear();
    bool Empty() const { return m_nCount == 0; }
    void Push(std::uint64_t entry);
    // The least entry; only when not empty.
    std::uint64_t Top();
    void Pop();

private:
    static constexpr std::uint32_t kWidth = 1u << 17;  // sums held in buckets past the front's
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static std::uint32_t SumOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }
    static void HeapPush(std::vector<std::uint64_t>& heap, std::uint64_t entry);
    static void HeapPop(std::vector<std::uint64_t>& heap);
    void Refill();

    struct Item {
        std::uint64_t entry;
        std::uint32_t next;
    };
    // Entries of sums up to the front's sum (m_nBase + m_nCursor), in heap order.
    std::vector<std::uint64_t> m_front;
    // Buckets for the sums above it below m_nBase + kWidth: lists through m_items.
    std::vector<std::uint32_t> m_head;
    std::vector<std::uint64_t> m_filled;  // a bit per bucket
    std::vector<Item> m_items;
    // Entries of larger sums, in heap order.
    std::vector<std::uint64_t> m_far;
    std::uint64_t m_nBase = 0;
    std::uint32_t m_nCursor = 0;
    std::size_t m_nCount = 0;
};
