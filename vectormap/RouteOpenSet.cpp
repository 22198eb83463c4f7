/*
 * Keeps search entries in least-first order in three places: a sorted front, one unsorted list per
 * sum for a window of sums, and a heap for sums beyond the window. Push picks the place by the
 * entry's sum. Top, TopPayload and Pop read the front and call Refill when it runs dry. Clear has
 * to run before the first Push, since it makes the buckets.
 */
#include "RouteOpenSet.h"

#include "LargeMemory.h"

// Four-way heaps: half the depth of binary ones, and the four children of an entry
// share a cache line.
void CRouteOpenSet::HeapPush(std::vector<Entry>& heap, Entry entry) {
    std::size_t at = heap.size();
    heap.push_back(entry);
    while (at > 0) {
        // Children of i stand at 4i+1 to 4i+4, so slots 5 to 8 all give parent 1.
        std::size_t parent = (at - 1) / 4;
        if (heap[parent].entry <= entry.entry) break;
        heap[at] = heap[parent];
        at = parent;
    }
    heap[at] = entry;
}

void CRouteOpenSet::HeapPop(std::vector<Entry>& heap) {
    // The last entry fills the hole left at the root: smaller children move up until it fits.
    Entry entry = heap.back();
    heap.pop_back();
    const std::size_t size = heap.size();
    if (size == 0) return;
    std::size_t at = 0;
    for (;;) {
        std::size_t child = 4 * at + 1;
        if (child >= size) break;
        std::size_t least = child;
        std::size_t last = child + 4 < size ? child + 4 : size;
        for (std::size_t c = child + 1; c < last; ++c)
            if (heap[c].entry < heap[least].entry) least = c;
        if (heap[least].entry >= entry.entry) break;
        heap[at] = heap[least];
        at = least;
    }
    heap[at] = entry;
}

CRouteOpenSet::CRouteOpenSet() = default;

void CRouteOpenSet::Reserve(std::size_t n) {
    if (m_items.capacity() < n) {
        std::vector<Item> fresh;
        largememory::ReserveLarge(fresh, n);
        // The capacity is already there, so this copy does not reallocate. Bucket lists link by
        // index and stay valid after the swap.
        fresh.assign(m_items.begin(), m_items.end());
        m_items.swap(fresh);
    }
}

void CRouteOpenSet::Clear() {
    if (m_head.empty()) {  // made at the first search, not with every engine
        m_head.assign(kWidth, kNone);
        m_filled.assign(kWidth / 64, 0);
    }
    // Only buckets with a set bit are reset, which spares rewriting all 131072 heads for each
    // search.
    for (std::size_t w = 0; w < m_filled.size(); ++w) {
        while (m_filled[w]) {
            int bit = __builtin_ctzll(m_filled[w]);
            m_head[w * 64 + static_cast<std::size_t>(bit)] = kNone;
            m_filled[w] &= m_filled[w] - 1;
        }
    }
    m_front.clear();
    m_items.clear();
    m_far.clear();
    m_nBase = 0;
    m_nCursor = 0;
    m_nCount = 0;
}

void CRouteOpenSet::Push(std::uint64_t entry, std::uint32_t payload) {
    ++m_nCount;
    std::uint64_t sum = SumOf(entry);
    if (sum <= m_nBase + m_nCursor) {
        // Not above the sum being taken (an estimate that overshot): it goes in order.
        HeapPush(m_front, {entry, payload});
    } else if (sum < m_nBase + kWidth) {
        // With a base of 1000, sum 1070 goes to bucket 70: word 1, bit 6. The new item becomes the
        // head of its list.
        std::uint32_t b = static_cast<std::uint32_t>(sum - m_nBase);
        m_items.push_back({entry, m_head[b], payload});
        m_head[b] = static_cast<std::uint32_t>(m_items.size() - 1);
        m_filled[b / 64] |= 1ull << (b % 64);
    } else {
        HeapPush(m_far, {entry, payload});
    }
}

// Moves the next filled bucket into the front; when none is left, the window moves
// up to the least far sum first.
void CRouteOpenSet::Refill() {
    while (m_front.empty()) {
        std::uint32_t from = m_nCursor + 1;
        std::uint32_t found = kNone;
        for (std::uint32_t w = from / 64; w < m_filled.size() && found == kNone; ++w) {
            std::uint64_t bits = m_filled[w];
            // Drops the buckets before from in its word: for 70, bits 0 to 5 of word 1.
            if (w == from / 64) bits &= ~0ull << (from % 64);
            if (bits) found = w * 64 + static_cast<std::uint32_t>(__builtin_ctzll(bits));
        }
        if (found != kNone) {
            m_nCursor = found;
            // The list runs newest first; the heap pushes put its entries in order.
            for (std::uint32_t i = m_head[found]; i != kNone; i = m_items[i].next) {
                if (m_pPrefetch) __builtin_prefetch(m_pPrefetch + m_items[i].payload * m_nStride);
                HeapPush(m_front, {m_items[i].entry, m_items[i].payload});
            }
            m_head[found] = kNone;
            m_filled[found / 64] &= ~(1ull << (found % 64));
            continue;
        }
        if (m_far.empty()) return;
        // Every bucket is empty: the window starts again at the least far sum.
        m_nBase = SumOf(m_far.front().entry);
        // Must be set before the pushes below, which compare against base and cursor. Bucket 0
        // stays empty, as entries of the base sum go straight to the front.
        m_nCursor = 0;
        while (!m_far.empty() && SumOf(m_far.front().entry) == m_nBase) {
            HeapPush(m_front, m_far.front());
            HeapPop(m_far);
        }
        while (!m_far.empty() && SumOf(m_far.front().entry) < m_nBase + kWidth) {
            Entry entry = m_far.front();
            HeapPop(m_far);
            // Push counts the entry again, though it was only moved.
            --m_nCount;
            Push(entry.entry, entry.payload);
        }
    }
}

std::uint64_t CRouteOpenSet::Top() {
    if (m_front.empty()) Refill();
    return m_front.front().entry;
}

std::uint32_t CRouteOpenSet::TopPayload() {
    if (m_front.empty()) Refill();
    return m_front.front().payload;
}

void CRouteOpenSet::Pop() {
    if (m_front.empty()) Refill();
    HeapPop(m_front);
    --m_nCount;
}
