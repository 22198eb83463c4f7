/*
 * Stores status records by vehicle ID in blocks of entries numbered in order of arrival, with a
 * hash index (m_slots and m_tags) to find them and a list of entry numbers sorted by ID. emplace
 * adds an entry and only marks the sorted list as old; Sorted rebuilds it when an ordered position
 * is next needed.
 */
#include "CarStatusTable.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {

std::size_t Hash(std::string_view id) { return std::hash<std::string_view> {}(id); }
// The slot comes from the low bits of the hash and the tag from its top byte, so Lookup can pass
// over most other IDs without reading their entries.
unsigned char Tag(std::size_t hash) { return static_cast<unsigned char>(hash >> 56); }

}  // namespace

CCarStatusTable::~CCarStatusTable() = default;

std::uint32_t CCarStatusTable::Lookup(const std::string& id) const {
    if (m_slots.empty()) return kNone;
    const std::size_t hash = Hash(id);
    const unsigned char tag = Tag(hash);
    const std::size_t mask = m_slots.size() - 1;
    // Ends at an empty slot at the latest, because emplace keeps at least a fifth of them free.
    // The mask needs a slot count that is a power of two.
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const std::uint32_t e = m_slots[i];
        if (e == kNone || (m_tags[i] == tag && At(e).id == id)) return e;
    }
}

void CCarStatusTable::Place(std::uint32_t e) {
    const std::size_t hash = Hash(At(e).id.view());
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = hash & mask;
    while (m_slots[i] != kNone) i = (i + 1) & mask;
    m_slots[i] = e;
    m_tags[i] = Tag(hash);
}

void CCarStatusTable::Grow() {
    m_slots.assign(m_slots.empty() ? 16 : m_slots.size() * 2, kNone);
    m_tags.assign(m_slots.size(), 0);
    for (std::uint32_t e = 0; e < m_count; ++e) Place(e);
}

std::pair<CCarStatusTable::iterator, bool> CCarStatusTable::emplace(const std::string& id, CCarStatusRecord record) {
    const std::uint32_t found = Lookup(id);
    if (found != kNone) return {find(id), false};
    if (m_count == kNone - 1) throw std::length_error("CCarStatusTable::emplace");
    const std::uint32_t e = m_count;
    if ((e >> kBlockShift) == m_blocks.size()) m_blocks.push_back(std::make_unique<Entry[]>(kBlockSize));
    Entry& entry = At(e);
    entry.id = id;
    entry.record = std::move(record);
    // Counted before the check, so that Grow places the new entry too. With 16 slots the 13th
    // entry gives 65 > 64, and the index doubles to 32.
    ++m_count;
    // The new entry is indexed by Grow, or here.
    if (m_count * 5 > m_slots.size() * 4) Grow();
    else Place(e);
    m_sortedValid = false;
    return {iterator(this, e, kUnknown), true};
}

CCarStatusRecord& CCarStatusTable::at(const std::string& id) {
    CCarStatusRecord* record = Get(id);
    if (!record) throw std::out_of_range("CCarStatusTable::at");
    return *record;
}

void CCarStatusTable::clear() {
    m_blocks.clear();
    m_count = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<std::uint32_t>().swap(m_slots);
    std::vector<unsigned char>().swap(m_tags);
    std::vector<std::uint32_t>().swap(m_sorted);
    m_sortedValid = true;
}

const std::vector<std::uint32_t>& CCarStatusTable::Sorted() const {
    if (m_sortedValid) return m_sorted;
    m_sorted.resize(m_count);
    for (std::uint32_t e = 0; e < m_count; ++e) m_sorted[e] = e;
    std::sort(m_sorted.begin(), m_sorted.end(), [this](std::uint32_t a, std::uint32_t b) { return At(a).id < At(b).id; });
    m_sortedValid = true;
    return m_sorted;
}

std::uint32_t CCarStatusTable::EntryAt(std::size_t pos) const {
    const std::vector<std::uint32_t>& sorted = Sorted();
    return pos < sorted.size() ? sorted[pos] : kNone;
}

std::size_t CCarStatusTable::Next(std::uint32_t entry, std::size_t pos) const {
    if (pos != kUnknown) return pos + 1;
    const std::vector<std::uint32_t>& sorted = Sorted();
    const CCompactText& id = At(entry).id;
    // IDs are unique, so the lower bound is the entry itself and its successor is one further.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), id,
                                     [this](std::uint32_t e, const CCompactText& key) { return At(e).id < key; });
    return static_cast<std::size_t>(it - sorted.begin()) + 1;
}
