#pragma once
// The open entries of the route search, (sum << 32 | node), given back least first:
// the same order as one heap of them, but most entries wait in a bucket per sum and
// only those of the least sum are kept in order. The sums a search takes rise almost
// always, so a bucket is emptied once and the heap stays small. Each entry carries a
// word of its own (the search's node number) that plays no part in the order.
#include <cstdint>
#include <vector>

class CRouteOpenSet {
public:
    CRouteOpenSet();
    // Empties the set; the first call makes the buckets.
    void Clear();
    // Room for about n entries without moving them as the set grows.
    void Reserve(std::size_t n);
    // A table of records by word (stride bytes each) whose records are asked for from
    // memory as a bucket's entries come to the front: they are taken soon after.
    void SetPrefetchTable(const void* base, std::size_t stride) {
        m_pPrefetch = static_cast<const char*>(base);
        m_nStride = stride;
    }
    bool Empty() const { return m_nCount == 0; }
    void Push(std::uint64_t entry, std::uint32_t payload = 0);
    // The least entry and its word; only when not empty.
    std::uint64_t Top();
    std::uint32_t TopPayload();
    void Pop();
    // The word of the least entry when it is at hand without sorting another bucket.
    bool PeekPayload(std::uint32_t* payload) const {
        if (m_front.empty()) return false;
        *payload = m_front.front().payload;
        return true;
    }

    // The words of the first entries of the front, up to max: the least first, then
    // entries among which the next least most likely stands. No sorting.
    std::size_t FrontPayloads(std::uint32_t* out, std::size_t max) const {
        std::size_t k = m_front.size() < max ? m_front.size() : max;
        for (std::size_t i = 0; i < k; ++i) out[i] = m_front[i].payload;
        return k;
    }

private:
    static constexpr std::uint32_t kWidth = 1u << 17;  // sums held in buckets past the front's
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    static std::uint32_t SumOf(std::uint64_t entry) { return static_cast<std::uint32_t>(entry >> 32); }
    struct Entry {
        std::uint64_t entry;
        std::uint32_t payload;
    };
    static void HeapPush(std::vector<Entry>& heap, Entry entry);
    static void HeapPop(std::vector<Entry>& heap);
    void Refill();

    struct Item {
        std::uint64_t entry;
        std::uint32_t next;
        std::uint32_t payload;
    };
    // Entries of sums up to the front's sum (m_nBase + m_nCursor), in heap order.
    std::vector<Entry> m_front;
    // Buckets for the sums above it below m_nBase + kWidth: lists through m_items.
    std::vector<std::uint32_t> m_head;
    std::vector<std::uint64_t> m_filled;  // a bit per bucket
    std::vector<Item> m_items;
    // Entries of larger sums, in heap order.
    std::vector<Entry> m_far;
    std::uint64_t m_nBase = 0;
    std::uint32_t m_nCursor = 0;
    std::size_t m_nCount = 0;
    const char* m_pPrefetch = nullptr;
    std::size_t m_nStride = 0;
};
