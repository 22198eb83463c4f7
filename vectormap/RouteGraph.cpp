#include "RouteGraph.h"

#include <algorithm>
#include <memory>
#include <climits>

#include "GoalDistance.h"
#include "LargeMemory.h"

static_assert(sizeof(CRouteGraph::State) == 16, "four states to a cache line");

int CRouteGraph::LetterIndex(BYTE letter) {
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= 'a' && letter <= 'z') return letter - 'a' + 26;
    return -1;
}

bool CRouteGraph::MatchLink(const CCrossing& a, const CCrossing& b, LinkUse* use) {
    // 1: usable, 0: not this pair, -1: the link is barred. Stored costs from
    // 0x7FFFFFFF up (other than the barred mark) would turn negative as a cost and
    // are taken as no link.
    auto judge = [](DWORD stored) { return stored == 0xFFFFFFFFu ? -1 : (stored >= 0x7FFFFFFFu ? 0 : 1); };
    for (std::size_t j = 0; j < b.slots.size(); ++j) {
        const CLinkSlot& bs = b.slots[j];
        if (bs.IsEmpty()) continue;
        for (const auto& as : a.slots) {
            if (as.IsEmpty() || !as.SameKey(bs)) continue;
            DWORD stored = 0;
            int r = 0;
            if (as.target.x == b.x && as.target.y == b.y) {
                stored = as.cost;
                r = judge(stored);
            } else if (bs.attrs[3] == 'D' && bs.target.x == a.x && bs.target.y == a.y) {
                stored = bs.cost;
                r = judge(stored);
            }
            if (r < 0) return false;
            if (r > 0) {
                use->cost = stored;
                use->cls = bs.attrs[2];
                use->keySlot = static_cast<BYTE>(j);
                return true;
            }
        }
    }
    return false;
}

namespace {
std::uint32_t KeyOf(BYTE letter, WORD number) { return (static_cast<std::uint32_t>(letter) << 16) | number; }

// The bits of v spread to the even places: interleaving two of them gives the
// Z-order of a grid, in which most neighbours lie close.
std::uint64_t Spread(std::uint32_t v) {
    std::uint64_t x = v;
    x = (x | (x << 8)) & 0x00FF00FFull;
    x = (x | (x << 4)) & 0x0F0F0F0Full;
    x = (x | (x << 2)) & 0x33333333ull;
    x = (x | (x << 1)) & 0x55555555ull;
    return x;
}

// Sorts 64-bit values by bytes from the lowest: a few passes over the nodes instead
// of a comparison sort's twenty. A byte that is the same in every value takes no pass.
void RadixSort(std::vector<std::uint64_t>& values) {
    std::vector<std::uint64_t> other;
    largememory::ReserveLarge(other, values.size());
    other.resize(values.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<std::size_t, 257> count{};
        for (std::uint64_t v : values) ++count[((v >> shift) & 0xFF) + 1];
        if (std::find(count.begin() + 1, count.end(), values.size()) != count.end()) continue;
        for (int d = 0; d < 256; ++d) count[d + 1] += count[d];
        for (std::uint64_t v : values) other[count[(v >> shift) & 0xFF]++] = v;
        values.swap(other);
    }
}
}  // namespace

CRouteGraph::CRouteGraph(const std::vector<CCrossing>& v, const std::array<DWORD, 52>& index)
    : m_pBase(v.data()), m_nCount(v.size()), m_index(index) {
    const std::size_t n = v.size();
    // First-slot keys in vector A's order, for finding the crossings of a link.
    std::vector<std::uint32_t> key;
    largememory::ReserveLarge(key, n);
    key.resize(n);
    std::array<long long, 52> last;
    last.fill(-1);
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        key[i] = KeyOf(v[i].slots[0].letter, v[i].slots[0].number);
        int k = LetterIndex(v[i].slots[0].letter);
        if (k >= 0) last[k] = static_cast<long long>(i);
        if (i == 0 || v[i].x < minX) minX = v[i].x;
        if (i == 0 || v[i].y < minY) minY = v[i].y;
        if (i == 0 || v[i].x > maxX) maxX = v[i].x;
        if (i == 0 || v[i].y > maxY) maxY = v[i].y;
    }

    // The node order: positions on a grid of at most 65536 x 65536, in Z-order, then
    // vector A's order among crossings of one grid place.
    std::uint64_t span = std::max(static_cast<std::uint64_t>(static_cast<std::int64_t>(maxX) - minX),
                                  static_cast<std::uint64_t>(static_cast<std::int64_t>(maxY) - minY));
    int shift = 0;
    while ((span >> shift) > 0xFFFF) ++shift;
    m_nMinX = minX;
    m_nMinY = minY;
    m_nShift = shift;
    std::vector<std::uint64_t> sortKey;
    largememory::ReserveLarge(sortKey, n);
    sortKey.resize(n);
    for (std::size_t i = 0; i < n; ++i) sortKey[i] = (static_cast<std::uint64_t>(GridCode(v[i].x, v[i].y)) << 32) | i;
    RadixSort(sortKey);
    largememory::ReserveLarge(m_order, n);
    largememory::ReserveLarge(m_rank, n);
    largememory::ReserveLarge(m_state, n);
    largememory::ReserveLarge(m_pos, n);
    m_order.resize(n);
    m_rank.resize(n);
    m_state.resize(n);
    m_pos.resize(n);
    for (std::size_t u = 0; u < n; ++u) {
        auto i = static_cast<std::uint32_t>(sortKey[u]);
        m_order[u] = i;
        m_rank[i] = static_cast<std::uint32_t>(u);
        m_pos[u] = {v[i].x, v[i].y};
        State& state = m_state[u];
        state = State{};
        state.g = INT_MAX;
        state.h = INT_MAX;
        state.parent = -1;
        state.flags = static_cast<BYTE>(2 | (kNoKey << 2));
    }
    std::vector<std::uint64_t>().swap(sortKey);

    // The run of each letter: from its indexed start while the first slots carry the
    // letter. Within a run the walk sees every node of the link's number that is not
    // closed; beyond it only what a chain of closed nodes lets it reach.
    std::array<std::uint32_t, 52> runEnd{};
    std::array<bool, 52> runOrdered{};
    std::array<bool, 52> hasTail{};
    // Nodes of an unordered run by number, node order kept within a number.
    std::array<std::vector<std::pair<WORD, std::uint32_t>>, 52> byNumber;
    // Of ordered runs: the first position of each number from lowOf on.
    std::array<std::vector<std::uint32_t>, 52> startOf;
    std::array<WORD, 52> lowOf{};
    for (int k = 0; k < 52; ++k) {
        if (index[k] == 0 || index[k] > n) continue;
        BYTE letter = static_cast<BYTE>(k < 26 ? 'A' + k : 'a' + k - 26);
        std::size_t start = index[k] - 1u, j = start;
        bool ordered = true;
        for (; j < n && (key[j] >> 16) == letter; ++j)
            if (j > start && key[j] < key[j - 1]) ordered = false;
        runEnd[k] = static_cast<std::uint32_t>(j);
        runOrdered[k] = ordered;
        hasTail[k] = last[k] >= static_cast<long long>(j);
        if (!ordered) {
            auto& run = byNumber[k];
            for (std::size_t i = start; i < j; ++i) run.push_back({static_cast<WORD>(key[i]), static_cast<std::uint32_t>(i)});
            std::stable_sort(run.begin(), run.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        } else if (j > start) {
            // An ordered run whose numbers are not spread much wider than it is long:
            // where each number starts, by number, in place of a binary search.
            WORD low = static_cast<WORD>(key[start]), high = static_cast<WORD>(key[j - 1]);
            if (static_cast<std::size_t>(high - low) <= 4 * (j - start) + 1024) {
                auto& table = startOf[k];
                table.assign(static_cast<std::size_t>(high - low) + 2, static_cast<std::uint32_t>(j));
                for (std::size_t i = j; i-- > start;) table[static_cast<WORD>(key[i]) - low] = static_cast<std::uint32_t>(i);
                // A number no crossing has starts where the next one that is there does.
                for (std::size_t d = table.size() - 1; d-- > 0;)
                    if (table[d] == j) table[d] = table[d + 1];
                lowOf[k] = low;
            }
        }
    }

    // A link key is normally held by the two crossings of the link.
    constexpr std::size_t kMaxListed = 8;
    std::size_t slots = 0;
    for (const auto& c : v)
        for (const auto& slot : c.slots) slots += !slot.IsEmpty();
    largememory::ReserveLarge(m_first, n + 1);
    largememory::ReserveLarge(m_walks, n);
    // Each slot lists its far crossing, and a crossing some link of which cannot be
    // left lists its own copies too.
    largememory::ReserveLarge(m_edges, slots + slots / 2 + 16);
    m_first.resize(n + 1);
    m_walks.resize(n);
    // The crossings are read where they lie in vector A, which is not the node order:
    // nodes go by blocks, whose crossings and far crossings are asked for from memory
    // together before any is used.
    auto prefetch = [](const CCrossing& c) {
        const char* p = reinterpret_cast<const char*>(&c);
        for (std::size_t at = 0; at < sizeof(CCrossing); at += 64) __builtin_prefetch(p + at);
    };
    constexpr std::size_t kBlock = 32;
    struct Pending {
        std::array<std::uint32_t, 4 * (kMaxListed + 1)> far;
        std::array<BYTE, 4 * (kMaxListed + 1)> slot;
        std::size_t count = 0;
        BYTE walks = 0;
    };
    std::vector<Pending> block(kBlock);
    for (std::size_t u0 = 0; u0 < n; u0 += kBlock) {
        const std::size_t u1 = std::min(n, u0 + kBlock);
        for (std::size_t u = u0; u < u1; ++u) prefetch(v[m_order[u]]);
        for (std::size_t u = u0; u < u1; ++u) {
            const CCrossing& ca = v[m_order[u]];
            Pending& p = block[u - u0];
            p.count = 0;
            p.walks = 0;
            for (std::size_t s = 0; s < ca.slots.size(); ++s) {
                const CLinkSlot& slot = ca.slots[s];
                if (slot.IsEmpty()) continue;
                int k = LetterIndex(slot.letter);
                if (k < 0 || index[k] == 0 || index[k] > n) continue;
                std::uint32_t start = index[k] - 1u, end = runEnd[k];
                std::array<std::uint32_t, kMaxListed + 1> found;
                std::size_t count = 0;
                if (runOrdered[k]) {
                    std::uint32_t want = KeyOf(slot.letter, slot.number);
                    const auto& table = startOf[k];
                    std::size_t d = static_cast<std::size_t>(slot.number) - lowOf[k];
                    auto it = table.empty()        ? std::lower_bound(key.begin() + start, key.begin() + end, want)
                              : slot.number < lowOf[k] ? key.begin() + start
                              : d >= table.size()      ? key.begin() + end
                                                       : key.begin() + table[d];
                    for (; it != key.begin() + end && *it == want && count <= kMaxListed; ++it)
                        found[count++] = static_cast<std::uint32_t>(it - key.begin());
                } else {
                    const auto& run = byNumber[k];
                    auto it = std::lower_bound(run.begin(), run.end(), slot.number,
                                               [](const auto& q, WORD number) { return q.first < number; });
                    for (; it != run.end() && it->first == slot.number && count <= kMaxListed; ++it)
                        found[count++] = it->second;
                }
                if (hasTail[k] || count > kMaxListed) {
                    p.walks |= static_cast<BYTE>(1u << s);
                    continue;
                }
                for (std::size_t c = 0; c < count; ++c) {
                    prefetch(v[found[c]]);
                    p.far[p.count] = found[c];
                    p.slot[p.count++] = static_cast<BYTE>(s);
                }
            }
        }
        for (std::size_t u = u0; u < u1; ++u) {
            const std::uint32_t a = m_order[u];
            const CCrossing& ca = v[a];
            const Pending& p = block[u - u0];
            m_first[u] = static_cast<std::uint32_t>(m_edges.size());
            for (std::size_t c = 0; c < p.count; ++c) {
                std::uint32_t b = p.far[c];
                LinkUse use;
                // The crossing itself is closed while it is expanded: a walk passes it over.
                if (b == a || !MatchLink(ca, v[b], &use)) continue;
                BYTE cls = use.cls <= 6 ? use.cls : 6;
                m_edges.push_back({m_rank[b], use.cost, b, static_cast<BYTE>(cls | (p.slot[c] << 3) | (use.keySlot << 5))});
            }
            m_walks[u] = p.walks;
        }
    }
    m_first[n] = static_cast<std::uint32_t>(m_edges.size());
    // The nodes of each position, by eight at most, and which of them cover which.
    for (std::size_t u = 0; u < n;) {
        std::size_t end = u + 1;
        while (end < n && end < u + 8 && m_pos[end] == m_pos[u]) ++end;
        for (std::size_t a = u; a < end; ++a) {
            State& state = m_state[a];
            state.run = static_cast<BYTE>((a - u) | ((end - u - 1) << 3));
            state.coveredBy = 0;
            if (m_walks[a]) continue;
            for (std::size_t s = u; s < end; ++s)
                if (s != a && Covers(static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(a)))
                    state.coveredBy = static_cast<BYTE>(state.coveredBy | (1u << (s - u)));
        }
        u = end;
    }
}

bool CRouteGraph::Covers(std::uint32_t s, std::uint32_t a) const {
    auto [ea, enda] = EdgesOf(a);
    auto [es, ends] = EdgesOf(s);
    // Which of a's own slots led to a link makes no difference to what weighing it does.
    auto strip = [](BYTE meta) { return static_cast<BYTE>(meta & ~(3 << 3)); };
    for (; ea != enda; ++ea) {
        if (ea->to == s) continue;  // s is closed when it covers
        bool found = false;
        for (const Edge* e = es; e != ends && !found; ++e)
            found = ea->to == e->to && ea->cost == e->cost && strip(ea->meta) == strip(e->meta);
        if (!found) return false;
    }
    return true;
}

std::uint32_t CRouteGraph::GridCode(int x, int y) const {
    auto gx = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(x) - m_nMinX) >> m_nShift);
    auto gy = static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(y) - m_nMinY) >> m_nShift);
    return static_cast<std::uint32_t>(Spread(gx & 0xFFFF) | (Spread(gy & 0xFFFF) << 1));
}

void CRouteGraph::NodesNear(int x, int y, std::uint32_t* first, std::uint32_t* end) const {
    // The nodes are in grid-code order; a point outside the cell's bounds has a code
    // no node has, or shares one with nodes at other places, which the caller tells apart.
    const std::uint32_t code = GridCode(x, y);
    std::uint32_t lo = 0, hi = static_cast<std::uint32_t>(m_nCount);
    while (lo < hi) {
        std::uint32_t mid = lo + (hi - lo) / 2;
        const MapXY& p = m_pos[mid];
        if (GridCode(p.x, p.y) < code) lo = mid + 1; else hi = mid;
    }
    std::uint32_t last = lo;
    while (last < m_nCount && GridCode(m_pos[last].x, m_pos[last].y) == code) ++last;
    *first = lo;
    *end = last;
}

std::size_t CRouteGraph::Nearest(int x, int y) const {
    auto distance = std::make_unique<CGoalDistance>();
    distance->Reset(x, y);
    std::size_t best = m_nCount;
    long long bestD = 0;
    for (std::uint32_t u = 0; u < m_nCount;) {
        const std::uint32_t end = u + m_state[u].RunLength();
        long long d = static_cast<long long>(distance->From(m_pos[u].x, m_pos[u].y));
        if (best == m_nCount || d <= bestD) {
            for (; u < end; ++u) {
                std::size_t i = m_order[u];
                if (best == m_nCount || d < bestD || (d == bestD && i < best)) {
                    best = i;
                    bestD = d;
                }
            }
        }
        u = end;
    }
    return best;
}

BYTE CRouteGraph::BeginSearch() {
    if (++m_nEpoch == 0) {
        // Round the counter: values of 256 searches ago would read as current.
        for (auto& state : m_state) state.epoch = 0;
        m_nEpoch = 1;
    }
    return m_nEpoch;
}
