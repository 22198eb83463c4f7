#include "CarTable.h"

#include "CarInfo.h"

#include <functional>
#include <stdexcept>

std::size_t CCarTable::Hash(const std::string& id) { return std::hash<std::string> {}(id); }

CCarTable::iterator CCarTable::Lookup(const std::string& id) const {
    if (m_slots.empty()) return End();
    const iterator free = End();
    const std::size_t hash = Hash(id);
    const unsigned char tag = Tag(hash);
    for (std::size_t i = Home(hash);; i = Next(i)) {
        const iterator it = m_slots[i];
        if (it == free) return it;
        if (m_tags[i] == tag && it->first == id) return it;
    }
}

void CCarTable::Index(iterator it) {
    const std::size_t hash = Hash(it->first);
    std::size_t i = Home(hash);
    while (m_slots[i] != End()) i = Next(i);
    m_slots[i] = it;
    m_tags[i] = Tag(hash);
}

void CCarTable::Unindex(const std::string& id) {
    if (m_slots.empty()) return;
    const iterator free = End();
    const std::size_t hash = Hash(id);
    std::size_t hole = Home(hash);
    for (;; hole = Next(hole)) {
        if (m_slots[hole] == free) return;
        if (m_tags[hole] == Tag(hash) && m_slots[hole]->first == id) break;
    }
    // Entries after the hole whose home lies at or before it move into it, so every
    // entry stays reachable from its home without a free slot on the way.
    for (std::size_t i = Next(hole);; i = Next(i)) {
        if (m_slots[i] == free) break;
        const std::size_t home = Home(Hash(m_slots[i]->first));
        const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (!movable) continue;
        m_slots[hole] = m_slots[i];
        m_tags[hole] = m_tags[i];
        hole = i;
    }
    m_slots[hole] = free;
}

void CCarTable::Grow() {
    const std::size_t size = m_slots.empty() ? 16 : m_slots.size() * 2;
    m_slots.assign(size, End());
    m_tags.assign(size, 0);
    for (iterator it = m_map.begin(); it != m_map.end(); ++it) Index(it);
}

CarPtr& CCarTable::at(const std::string& id) {
    const iterator it = Lookup(id);
    if (it == End()) throw std::out_of_range("CCarTable::at");
    return it->second;
}

CarPtr& CCarTable::operator[](const std::string& id) {
    return emplace(id, nullptr).first->second;
}

std::pair<CCarTable::iterator, bool> CCarTable::emplace(const std::string& id, CarPtr car) {
    const iterator found = Lookup(id);
    if (found != End()) return {found, false};
    // Room first: a Grow after the new entry is in the map would index it already.
    if ((m_map.size() + 1) * 5 > m_slots.size() * 4) Grow();
    const iterator it = m_map.emplace(id, std::move(car)).first;
    Index(it);
    return {it, true};
}

CCarTable::size_type CCarTable::erase(const std::string& id) {
    const iterator it = Lookup(id);
    if (it == End()) return 0;
    erase(it);
    return 1;
}

CCarTable::iterator CCarTable::erase(iterator it) {
    Unindex(it->first);
    return m_map.erase(it);
}

void CCarTable::clear() {
    m_map.clear();
    std::vector<iterator>().swap(m_slots);
    std::vector<unsigned char>().swap(m_tags);
}

CIdToPlateView::value_type CIdToPlateView::const_iterator::operator*() const {
    return {m_it->first, m_it->second->m_strPlate};
}

CIdToPlateView::const_iterator CIdToPlateView::find(const std::string& id) const {
    const CCarTable::const_iterator it = m_table.find(id);
    if (it == m_table.end() || !it->second) return end();
    return const_iterator(it, m_table.end());
}

const std::string& CIdToPlateView::at(const std::string& id) const {
    const CCarTable::const_iterator it = m_table.find(id);
    if (it == m_table.end() || !it->second) throw std::out_of_range("CIdToPlateView::at");
    return it->second->m_strPlate;
}

std::size_t CIdToPlateView::size() const {
    std::size_t n = 0;
    for (const auto& entry : m_table)
        if (entry.second) ++n;
    return n;
}
