#pragma once
// The link's vehicle table: vehicle ID -> record, walked in ID order like the ordered
// map it stands for (the lists and the address worker walk it that way), and found by
// ID through a hash index beside the map, since the parse thread looks a vehicle up
// for nearly every record. The index holds one map iterator per vehicle, so it never
// holds a second copy of the ID.
//
// CIdToPlateView reads the table as vehicle ID -> plate, and CCarTextIndex as a text
// of the records (plate, device ID) -> vehicle ID: a vehicle's plate and device ID
// never change once it is filed, so neither text needs a second copy.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCarInfo;
using CarPtr = std::shared_ptr<CCarInfo>;
class CCarTextIndex;

// What it->first and it->second read through on an iterator whose entries are made as
// they are read.
template <class Pair>
struct CArrowPair {
    Pair pair;
    const Pair* operator->() const { return &pair; }
};

// Open addressing with linear probing over the table map's iterators, at most four
// fifths full; the map's end() marks a free slot. Beside each slot a byte of its key's
// hash: a probe reads the map's entry only when it matches, so passing other
// vehicles' slots costs no trip to their nodes. An erase moves the entries behind it
// back, so no marks of erased entries are left to probe over. Keyed by the vehicle ID,
// or by a text of the record.
class CCarSlots {
public:
    using iterator = std::map<std::string, CarPtr>::iterator;

    CCarSlots(iterator free, std::string CCarInfo::*text) : m_free(free), m_text(text) {}

    // The entry filed under the key, or the free mark.
    iterator Find(const std::string& key) const;
    // Files the entry under its key; one filed under an equal key before is replaced.
    void Put(iterator it);
    // Takes the entry out when it is filed (under its key or, should its text have
    // changed, anywhere).
    void Remove(iterator it);
    void Clear();
    std::size_t Size() const { return m_count; }
    void AppendEntries(std::vector<iterator>& out) const;

private:
    const std::string& KeyOf(iterator it) const;
    static std::size_t Hash(const std::string& key);
    std::size_t Home(std::size_t hash) const { return hash & (m_slots.size() - 1); }
    static unsigned char Tag(std::size_t hash) { return static_cast<unsigned char>(hash >> 56); }
    std::size_t Next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }
    // The slot holding the entry filed under the key, or the free slot ending its run.
    std::size_t Probe(const std::string& key, std::size_t hash) const;
    void TakeOut(std::size_t hole);
    void Grow();

    iterator m_free;
    std::string CCarInfo::*m_text;  // null: keyed by the vehicle ID
    std::vector<iterator> m_slots;
    std::vector<unsigned char> m_tags;
    std::size_t m_count = 0;
};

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
    friend class CCarTextIndex;
    // The map's iterator for the ID, or end(); the map is not searched.
    iterator Lookup(const std::string& id) const { return m_index.Find(id); }
    iterator End() const { return const_cast<Map&>(m_map).end(); }

    Map m_map;
    CCarSlots m_index {m_map.end(), nullptr};
    // The text indexes over this table: told of every erase and of a clear.
    std::vector<CCarTextIndex*> m_textIndexes;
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
        CArrowPair<value_type> operator->() const { return {**this}; }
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

// A text of the table's records (plate, device ID) -> vehicle ID, read from the
// records: find, count, at and iteration in text order as with a map of texts. The
// link files a vehicle here once its record holds the text; when two vehicles share
// a text, the one filed last is found. A vehicle the table erases leaves the index,
// and clearing the table empties it. Read and file under the table lock: the first
// walk after a change sorts the entries.
class CCarTextIndex {
public:
    using value_type = std::pair<const std::string&, const std::string&>;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = CCarTextIndex::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;

        const_iterator() = default;
        value_type operator*() const { return {m_index->TextOf(m_car), m_car->first}; }
        // it->first (the text) and it->second (the vehicle ID), as on a map's iterator.
        CArrowPair<value_type> operator->() const { return {**this}; }
        const_iterator& operator++();
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_car == other.m_car; }
        bool operator!=(const const_iterator& other) const { return m_car != other.m_car; }

    private:
        friend class CCarTextIndex;
        static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
        const_iterator(const CCarTextIndex* index, CCarTable::iterator car, std::size_t pos)
            : m_index(index), m_car(car), m_pos(pos) {}
        const CCarTextIndex* m_index = nullptr;
        CCarTable::iterator m_car;
        std::size_t m_pos = kUnknown;  // place in the sorted walk, when known
    };
    using iterator = const_iterator;

    // TEXT: the record's member the index is keyed by.
    CCarTextIndex(CCarTable& table, std::string CCarInfo::*text);
    ~CCarTextIndex();
    CCarTextIndex(const CCarTextIndex&) = delete;
    CCarTextIndex& operator=(const CCarTextIndex&) = delete;

    // Files the vehicle under its record's text (which must not change while filed);
    // a vehicle filed under that text before is found no more.
    void File(CCarTable::iterator car);

    const_iterator find(const std::string& text) const;
    std::size_t count(const std::string& text) const { return find(text) != end() ? 1 : 0; }
    // The vehicle ID filed under the text; std::out_of_range when there is none.
    const std::string& at(const std::string& text) const;
    const_iterator begin() const;
    const_iterator end() const { return const_iterator(this, m_table.end(), const_iterator::kUnknown); }
    std::size_t size() const { return m_slots.Size(); }
    bool empty() const { return size() == 0; }
    void clear();

private:
    friend class CCarTable;
    const std::string& TextOf(CCarTable::iterator car) const;
    // Called by the table.
    void Forget(CCarTable::iterator car);
    void Cleared();
    // The entries in text order, sorted again after a change.
    const std::vector<CCarTable::iterator>& Sorted() const;
    std::size_t PlaceOf(CCarTable::iterator car) const;

    CCarTable& m_table;
    std::string CCarInfo::*m_text;
    CCarSlots m_slots;
    mutable std::vector<CCarTable::iterator> m_sorted;
    mutable bool m_sortedValid = true;
};
