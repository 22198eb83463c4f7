/*
 * Finds vehicles through arrays of hashed slots, while an ordered map owns the entries and gives
 * the walk in ID order. Adding a vehicle writes the map first and then files the map's iterator in
 * the slots. Erasing goes the other way, because the text indexes and the slots still read the
 * entry's ID or text to find their slot. A text index uses the same kind of slot array, keyed by a
 * text of the record, and sorts its entries only when a walk needs them after a change.
 */
#include "CarTable.h"

#include "CarInfo.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

std::size_t CCarSlots::Hash(const std::string& key) { return std::hash<std::string> {}(key); }

// A text-keyed array reads through the record pointer, so an entry without a record must not be
// filed there; CCarTextIndex::File turns such entries away.
const std::string& CCarSlots::KeyOf(iterator it) const { return m_text ? (*it->second).*m_text : it->first; }

// Needs a non-empty array, as Find and Remove check and Put ensures through Grow. The loop ends
// because the load limit leaves at least one slot free.
std::size_t CCarSlots::Probe(const std::string& key, std::size_t hash) const {
    const unsigned char tag = Tag(hash);
    for (std::size_t i = Home(hash);; i = Next(i)) {
        if (m_slots[i] == m_free) return i;
        // The tag comes from the hash's high bits and the home slot from its low bits, so keys
        // sharing a home can still differ in tag.
        if (m_tags[i] == tag && KeyOf(m_slots[i]) == key) return i;
    }
}

CCarSlots::iterator CCarSlots::Find(const std::string& key) const {
    if (m_slots.empty()) return m_free;
    return m_slots[Probe(key, Hash(key))];
}

// With 16 slots, the 13th entry gives 13 * 5 = 65 > 64 and doubles the array; with no slots yet, 5
// > 0 makes the first 16.
void CCarSlots::Put(iterator it) {
    // Room first, so the entry is placed in the table it stays in.
    if ((m_count + 1) * 5 > m_slots.size() * 4) Grow();
    const std::size_t hash = Hash(KeyOf(it));
    const std::size_t i = Probe(KeyOf(it), hash);
    // A taken slot here holds an equal key: its entry is overwritten and the count stays.
    if (m_slots[i] == m_free) ++m_count;
    m_slots[i] = it;
    m_tags[i] = Tag(hash);
}

void CCarSlots::Remove(iterator it) {
    if (m_slots.empty()) return;
    const std::size_t i = Probe(KeyOf(it), Hash(KeyOf(it)));
    // The slot may hold another vehicle filed later under the same text; that one must stay, hence
    // the comparison of iterators and not of keys.
    if (m_slots[i] == it) return TakeOut(i);
    if (!m_text) return;
    // Filed under a text the record no longer holds: the slot is found by its entry.
    const auto found = std::find(m_slots.begin(), m_slots.end(), it);
    if (found != m_slots.end()) TakeOut(static_cast<std::size_t>(found - m_slots.begin()));
}

void CCarSlots::TakeOut(std::size_t hole) {
    --m_count;
    // Entries after the hole whose home lies at or before it move into it, so every
    // entry stays reachable from its home without a free slot on the way.
    for (std::size_t i = Next(hole);; i = Next(i)) {
        if (m_slots[i] == m_free) break;
        const std::size_t home = Home(Hash(KeyOf(m_slots[i])));
        // An entry may move back only as far as its home. With the hole at 5 and i at 7, home 5
        // moves but home 6 stays. The second form covers a run wrapped past the end: with the hole
        // at 14 of 16 and i at 1, homes 2 to 14 move, while 15, 0 and 1 stay.
        const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (!movable) continue;
        m_slots[hole] = m_slots[i];
        m_tags[hole] = m_tags[i];
        hole = i;
    }
    // The old tag can remain, since Probe tests for a free slot before it looks at the tag.
    m_slots[hole] = m_free;
}

void CCarSlots::Grow() {
    // The size has to stay a power of two (16, 32, 64), because Home and Next wrap with a mask of
    // size - 1.
    std::vector<iterator> old(m_slots.empty() ? 16 : m_slots.size() * 2, m_free);
    old.swap(m_slots);
    m_tags.assign(m_slots.size(), 0);
    for (const iterator it : old) {
        if (it == m_free) continue;
        const std::size_t hash = Hash(KeyOf(it));
        // Keys in the old array are distinct, so the first free slot will do without comparing
        // keys, and m_count does not change.
        std::size_t i = Home(hash);
        while (m_slots[i] != m_free) i = Next(i);
        m_slots[i] = it;
        m_tags[i] = Tag(hash);
    }
}

void CCarSlots::AppendEntries(std::vector<iterator>& out) const {
    for (const iterator it : m_slots)
        if (it != m_free) out.push_back(it);
}

void CCarSlots::Clear() {
    // Swapping with an empty vector gives the memory back, which clear() need not do. Find and
    // Remove accept the array without slots, and the next Put makes a new one.
    std::vector<iterator>().swap(m_slots);
    std::vector<unsigned char>().swap(m_tags);
    m_count = 0;
}

CarPtr& CCarTable::at(const std::string& id) {
    const iterator it = Lookup(id);
    if (it == End()) throw std::out_of_range("CCarTable::at");
    return it->second;
}

CarPtr& CCarTable::operator[](const std::string& id) {
    // For a new ID the reference is to a null pointer, which the caller has to assign before using
    // the record.
    return emplace(id, nullptr).first->second;
}

std::pair<CCarTable::iterator, bool> CCarTable::emplace(const std::string& id, CarPtr car) {
    const iterator found = Lookup(id);
    if (found != End()) return {found, false};
    const iterator it = m_map.emplace(id, std::move(car)).first;
    m_index.Put(it);
    return {it, true};
}

CCarTable::size_type CCarTable::erase(const std::string& id) {
    const iterator it = Lookup(id);
    if (it == End()) return 0;
    erase(it);
    return 1;
}

CCarTable::iterator CCarTable::erase(iterator it) {
    // The map's erase comes last: Forget reads the record's text and Remove the ID, both through
    // this iterator.
    for (CCarTextIndex* index : m_textIndexes) index->Forget(it);
    m_index.Remove(it);
    return m_map.erase(it);
}

void CCarTable::clear() {
    for (CCarTextIndex* index : m_textIndexes) index->Cleared();
    m_map.clear();
    m_index.Clear();
}

CIdToPlateView::value_type CIdToPlateView::const_iterator::operator*() const {
    return {m_it->first, m_it->second->m_strPlate};
}

CIdToPlateView::const_iterator CIdToPlateView::find(const std::string& id) const {
    const CCarTable::const_iterator it = m_table.find(id);
    // An entry without a record counts as not found, in line with the walk that skips it.
    if (it == m_table.end() || !it->second) return end();
    return const_iterator(it, m_table.end());
}

const std::string& CIdToPlateView::at(const std::string& id) const {
    const CCarTable::const_iterator it = m_table.find(id);
    if (it == m_table.end() || !it->second) throw std::out_of_range("CIdToPlateView::at");
    return it->second->m_strPlate;
}

std::size_t CIdToPlateView::size() const {
    // Counted by a full walk, so the cost grows with the table.
    std::size_t n = 0;
    for (const auto& entry : m_table)
        if (entry.second) ++n;
    return n;
}

CCarTextIndex::CCarTextIndex(CCarTable& table, std::string CCarInfo::*text)
    : m_table(table), m_text(text), m_slots(table.m_map.end(), text) {
    // Vehicles already in the table are not filed by this; each needs its own call to File. The
    // table must outlive the index, whose destructor takes it off this list.
    m_table.m_textIndexes.push_back(this);
}

CCarTextIndex::~CCarTextIndex() {
    auto& indexes = m_table.m_textIndexes;
    indexes.erase(std::remove(indexes.begin(), indexes.end(), this), indexes.end());
}

const std::string& CCarTextIndex::TextOf(CCarTable::iterator car) const { return (*car->second).*m_text; }

void CCarTextIndex::File(CCarTable::iterator car) {
    if (car == m_table.end() || !car->second) return;
    m_slots.Put(car);
    m_sortedValid = false;
}

void CCarTextIndex::Forget(CCarTable::iterator car) {
    if (!car->second || m_slots.Size() == 0) return;
    m_slots.Remove(car);
    // The sorted list may still hold the iterator about to be erased, so it must be rebuilt before
    // it is read again.
    m_sortedValid = false;
}

void CCarTextIndex::Cleared() {
    m_slots.Clear();
    std::vector<CCarTable::iterator>().swap(m_sorted);
    m_sortedValid = true;
}

void CCarTextIndex::clear() { Cleared(); }

CCarTextIndex::const_iterator CCarTextIndex::find(const std::string& text) const {
    // The place in the sorted walk is left open, so a plain look-up never causes a sort; the first
    // increment works it out.
    return const_iterator(this, m_slots.Find(text), const_iterator::kUnknown);
}

const std::string& CCarTextIndex::at(const std::string& text) const {
    const CCarTable::iterator car = m_slots.Find(text);
    if (car == m_table.end()) throw std::out_of_range("CCarTextIndex::at");
    return car->first;
}

const std::vector<CCarTable::iterator>& CCarTextIndex::Sorted() const {
    if (m_sortedValid) return m_sorted;
    m_sorted.clear();
    m_sorted.reserve(m_slots.Size());
    m_slots.AppendEntries(m_sorted);
    std::sort(m_sorted.begin(), m_sorted.end(),
              [this](CCarTable::iterator a, CCarTable::iterator b) { return TextOf(a) < TextOf(b); });
    m_sortedValid = true;
    return m_sorted;
}

std::size_t CCarTextIndex::PlaceOf(CCarTable::iterator car) const {
    const std::vector<CCarTable::iterator>& sorted = Sorted();
    // Filed texts are distinct, so the lower bound is the entry itself as long as it is still
    // filed.
    const auto it = std::lower_bound(sorted.begin(), sorted.end(), TextOf(car),
                                     [this](CCarTable::iterator a, const std::string& text) { return TextOf(a) < text; });
    return static_cast<std::size_t>(it - sorted.begin());
}

CCarTextIndex::const_iterator CCarTextIndex::begin() const {
    const std::vector<CCarTable::iterator>& sorted = Sorted();
    return sorted.empty() ? end() : const_iterator(this, sorted.front(), 0);
}

CCarTextIndex::const_iterator& CCarTextIndex::const_iterator::operator++() {
    if (m_pos == kUnknown) m_pos = m_index->PlaceOf(m_car);
    const std::vector<CCarTable::iterator>& sorted = m_index->Sorted();
    ++m_pos;
    // Past the last entry the iterator takes the table's end(), which is what end() compares with:
    // with 3 entries, place 3 ends the walk.
    m_car = m_pos < sorted.size() ? sorted[m_pos] : m_index->m_table.end();
    return *this;
}
