#include "RouteGraph.h"

#include <algorithm>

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
}  // namespace

CRouteGraph::CRouteGraph(const std::vector<CCrossing>& v, const std::array<DWORD, 52>& index)
    : m_pBase(v.data()), m_nCount(v.size()), m_index(index) {
    const std::size_t n = v.size();
    m_pos.resize(n);
    m_key.resize(n);
    std::array<long long, 52> last;
    last.fill(-1);
    for (std::size_t i = 0; i < n; ++i) {
        m_pos[i] = {v[i].x, v[i].y};
        m_key[i] = KeyOf(v[i].slots[0].letter, v[i].slots[0].number);
        int k = LetterIndex(v[i].slots[0].letter);
        if (k >= 0) last[k] = static_cast<long long>(i);
    }
    // The run of each letter: from its indexed start while the first slots carry the
    // letter. Within a run the walk sees every node of the link's number that is not
    // closed; beyond it only what a chain of closed nodes lets it reach.
    for (int k = 0; k < 52; ++k) {
        if (index[k] == 0 || index[k] > n) continue;
        BYTE letter = static_cast<BYTE>(k < 26 ? 'A' + k : 'a' + k - 26);
        std::size_t start = index[k] - 1u, j = start;
        bool ordered = true;
        for (; j < n && (m_key[j] >> 16) == letter; ++j)
            if (j > start && m_key[j] < m_key[j - 1]) ordered = false;
        m_runEnd[k] = static_cast<std::uint32_t>(j);
        m_runOrdered[k] = ordered;
        m_hasTail[k] = last[k] >= static_cast<long long>(j);
        if (!ordered) {
            auto& run = m_byNumber[k];
            for (std::size_t i = start; i < j; ++i) run.push_back({static_cast<WORD>(m_key[i]), static_cast<std::uint32_t>(i)});
            std::stable_sort(run.begin(), run.end(), [](const auto& p, const auto& q) { return p.first < q.first; });
        }
    }
    m_listed.assign(n, Listed{});
}

std::pair<const CRouteGraph::Edge*, const CRouteGraph::Edge*> CRouteGraph::EdgesOf(
    std::uint32_t a, const std::vector<CCrossing>& v, BYTE* walkSlots) {
    if (!m_listed[a].done) ListEdges(a, v);
    const Listed& l = m_listed[a];
    *walkSlots = l.walkSlots;
    const Edge* first = m_edges.data() + l.first;
    return {first, first + l.count};
}

void CRouteGraph::ListEdges(std::uint32_t a, const std::vector<CCrossing>& v) {
    // A link key is normally held by the two crossings of the link.
    constexpr std::size_t kMaxListed = 8;
    const std::size_t n = m_nCount;
    std::size_t first = m_edges.size();
    BYTE walks = 0;
    for (std::size_t s = 0; s < v[a].slots.size(); ++s) {
        const CLinkSlot& slot = v[a].slots[s];
        if (slot.IsEmpty()) continue;
        int k = LetterIndex(slot.letter);
        if (k < 0 || m_index[k] == 0 || m_index[k] > n) continue;
        std::uint32_t start = m_index[k] - 1u, end = m_runEnd[k];
        std::array<std::uint32_t, kMaxListed + 1> found;
        std::size_t count = 0;
        if (m_runOrdered[k]) {
            std::uint32_t key = KeyOf(slot.letter, slot.number);
            auto it = std::lower_bound(m_key.begin() + start, m_key.begin() + end, key);
            for (; it != m_key.begin() + end && *it == key && count <= kMaxListed; ++it)
                found[count++] = static_cast<std::uint32_t>(it - m_key.begin());
        } else {
            const auto& run = m_byNumber[k];
            auto it = std::lower_bound(run.begin(), run.end(), slot.number,
                                       [](const auto& p, WORD number) { return p.first < number; });
            for (; it != run.end() && it->first == slot.number && count <= kMaxListed; ++it) found[count++] = it->second;
        }
        if (m_hasTail[k] || count > kMaxListed) {
            walks |= static_cast<BYTE>(1u << s);
            continue;
        }
        for (std::size_t c = 0; c < count; ++c) {
            std::uint32_t b = found[c];
            LinkUse use;
            // The crossing itself is closed while it is expanded: a walk passes it over.
            if (b != a && MatchLink(v[a], v[b], &use)) m_edges.push_back({b, use.cost, use.cls, static_cast<BYTE>(s), use.keySlot});
        }
    }
    m_listed[a] = {static_cast<std::uint32_t>(first), static_cast<BYTE>(m_edges.size() - first), walks, 1};
}
