#pragma once
// The link's vehicle table: vehicle ID -> record, walked in ID order like the ordered
// map it stands for (the lists and the address worker walk it that way), and found by
// ID through a hash index beside the map, since the parse thread looks a vehicle up
// for nearly every record. The index holds one map iterator per vehicle, so it never
// holds a second copy of the ID.
//
// CIdToPlateView reads the table as vehicle ID -> plate: a vehicle's plate never
// changes once it is filed, so the plate needs no second copy either.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCarInfo;
using CarPtr = std::shared_ptr<CCarInfo>;

class CCarTable {
    using Map = std::map<std::string, CarPtr>;

public:
    using key_type = std::string;
    using mapped_type = CarPtr;
    using value_type = Map::value_type;
    using iterator = Map::iterator;
    using const_iterator = Map::const_iterator;
    using reverse_iterator = Map::reverse_iterator;
    using const_reverse_iterator = Map::const_reverse_iterator;
    using size_type = std::size_t;

    CCarTable() = default;
    CCarTable(const CCarTable&) = delete;
    CCarTable& operator=(const CCarTable&) = delete;

    iterator find(const std::string& id) { return Lookup(id); }
    const_iterator find(const std::string& id) const { return Lookup(id); }
    size_type count(const std::string& id) const { return Lookup(id) != End() ? 1 : 0; }
    bool contains(const std::string& id) const { return count(id) != 0; }
    // The record filed under the ID, or null.
    CarPtr Get(const std::string& id) const {
        iterator it = Lookup(id);
        return it != End() ? it->second : nullptr;
    }
    // The record filed under the ID; std::out_of_range when there is none.
    CarPtr& at(const std::string& id);
    const CarPtr& at(const std::string& id) const { return const_cast<CCarTable*>(this)->at(id); }
    // The record filed under the ID, an empty one filed first when there is none.
    CarPtr& operator[](const std::string& id);
    std::pair<iterator, bool> emplace(const std::string& id, CarPtr car);
    size_type erase(const std::string& id);
    iterator erase(iterator it);
    void clear();

    size_type size() const { return m_map.size(); }
    bool empty() const { return m_map.empty(); }
    iterator begin() { return m_map.begin(); }
    iterator end() { return m_map.end(); }
    const_iterator begin() const { return m_map.begin(); }
    const_iterator end() const { return m_map.end(); }
    reverse_iterator rbegin() { return m_map.rbegin(); }
    reverse_iterator rend() { return m_map.rend(); }
    const_reverse_iterator rbegin() const { return m_map.rbegin(); }
    const_reverse_iterator rend() const { return m_map.rend(); }
    iterator lower_bound(const std::string& id) { return m_map.lower_bound(id); }
    iterator upper_bound(const std::string& id) { return m_map.upper_bound(id); }
    const_iterator lower_bound(const std::string& id) const { return m_map.lower_bound(id); }
    const_iterator upper_bound(const std::string& id) const { return m_map.upper_bound(id); }

private:
    // The map's iterator for the ID, or end(); the map is not searched.
    iterator Lookup(const std::string& id) const;
    iterator End() const { return const_cast<Map&>(m_map).end(); }
    void Index(iterator it);
    void Unindex(const std::string& id);
    void Grow();
    static std::size_t Hash(const std::string& id);
    std::size_t Home(std::size_t hash) const { return hash & (m_slots.size() - 1); }
    // A byte of the hash kept beside each slot: a probe reads the map's entry only
    // when it matches, so passing other vehicles' slots costs no trip to their nodes.
    static unsigned char Tag(std::size_t hash) { return static_cast<unsigned char>(hash >> 56); }
    std::size_t Next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    Map m_map;
    // Open addressing with linear probing over the map's iterators, at most four
    // fifths full; end() marks a free slot. An erase moves the entries behind it back,
    // so no marks of erased entries are left to probe over.
    std::vector<iterator> m_slots;
    std::vector<unsigned char> m_tags;
};

// Vehicle ID -> plate, read from the table's records: find, count, at and iteration in
// ID order as with a map of texts. A record-less entry has no plate and is skipped.
class CIdToPlateView {
public:
    using value_type = std::pair<const std::string&, const std::string&>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CIdToPlateView::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        const_iterator(CCarTable::const_iterator it, CCarTable::const_iterator end) : m_it(it), m_end(end) { Skip(); }
        value_type operator*() const;
        // it->first and it->second, as on a map's iterator.
        struct Arrow {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };
        Arrow operator->() const { return Arrow {**this}; }
        const_iterator& operator++() {
            ++m_it;
            Skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_it == other.m_it; }
        bool operator!=(const const_iterator& other) const { return m_it != other.m_it; }

    private:
        void Skip() {
            while (m_it != m_end && !m_it->second) ++m_it;
        }
        CCarTable::const_iterator m_it;
        CCarTable::const_iterator m_end;
    };
    using iterator = const_iterator;

    explicit CIdToPlateView(const CCarTable& table) : m_table(table) {}
    CIdToPlateView(const CIdToPlateView&) = delete;
    CIdToPlateView& operator=(const CIdToPlateView&) = delete;

    const_iterator find(const std::string& id) const;
    std::size_t count(const std::string& id) const { return find(id) != end() ? 1 : 0; }
    // The plate filed under the ID; std::out_of_range when there is none.
    const std::string& at(const std::string& id) const;
    const_iterator begin() const { return const_iterator(m_table.begin(), m_table.end()); }
    const_iterator end() const { return const_iterator(m_table.end(), m_table.end()); }
    std::size_t size() const;
    bool empty() const { return begin() == end(); }

private:
    const CCarTable& m_table;
};
