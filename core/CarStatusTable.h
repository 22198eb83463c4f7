#pragma once
// The link's last status per vehicle ID (records 'H' and 'I'): found by ID through a
// hash index, the parse thread's look-up for every status record, and walked in ID
// order like the ordered map it stands for. The entries sit in blocks of their own,
// filed one after another and never moved, so an entry found stays in place while
// others are filed; the index holds each entry's number, not a copy of its ID. The
// first walk after a vehicle is added sorts the IDs. Read and changed under the table
// lock. Entries leave only all together (clear).
#include "CarStatusRecord.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CCarStatusTable {
    struct Entry {
        CCompactText id;
        CCarStatusRecord record;
    };

public:
    template <bool Const>
    class Iterator {
    public:
        using Record = std::conditional_t<Const, const CCarStatusRecord, CCarStatusRecord>;
        using Table = std::conditional_t<Const, const CCarStatusTable, CCarStatusTable>;
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<const CCompactText&, Record&>;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = value_type;
        struct Arrow {
            value_type pair;
            const value_type* operator->() const { return &pair; }
        };

        Iterator() = default;
        // An iterator may become a const one.
        operator Iterator<true>() const
            requires(!Const)
        {
            return Iterator<true>(m_table, m_entry, m_pos);
        }
        value_type operator*() const {
            Entry& e = const_cast<CCarStatusTable*>(m_table)->At(m_entry);
            return {e.id, e.record};
        }
        Arrow operator->() const { return Arrow {**this}; }
        Iterator& operator++() {
            m_pos = m_table->Next(m_entry, m_pos);
            m_entry = m_table->EntryAt(m_pos);
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iterator& other) const { return m_entry == other.m_entry; }
        bool operator!=(const Iterator& other) const { return m_entry != other.m_entry; }

    private:
        friend class CCarStatusTable;
        friend class Iterator<!Const>;
        Iterator(Table* table, std::uint32_t entry, std::size_t pos) : m_table(table), m_entry(entry), m_pos(pos) {}
        Table* m_table = nullptr;
        std::uint32_t m_entry = kNone;
        std::size_t m_pos = kUnknown;  // place in the walk in ID order, when known
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    using size_type = std::size_t;

    CCarStatusTable() = default;
    CCarStatusTable(const CCarStatusTable&) = delete;
    CCarStatusTable& operator=(const CCarStatusTable&) = delete;
    ~CCarStatusTable();

    // The record filed under the ID, or null.
    CCarStatusRecord* Get(const std::string& id) {
        const std::uint32_t e = Lookup(id);
        return e == kNone ? nullptr : &At(e).record;
    }
    iterator find(const std::string& id) { return iterator(this, Lookup(id), kUnknown); }
    const_iterator find(const std::string& id) const { return const_iterator(this, Lookup(id), kUnknown); }
    size_type count(const std::string& id) const { return Lookup(id) == kNone ? 0 : 1; }
    // The record filed under the ID; std::out_of_range when there is none.
    CCarStatusRecord& at(const std::string& id);
    const CCarStatusRecord& at(const std::string& id) const { return const_cast<CCarStatusTable*>(this)->at(id); }
    // The record filed under the ID, an empty one filed first when there is none.
    CCarStatusRecord& operator[](const std::string& id) { return emplace(id, CCarStatusRecord()).first->second; }
    // Files the record under the ID when the ID has none; a record filed before stays.
    std::pair<iterator, bool> emplace(const std::string& id, CCarStatusRecord record);
    void clear();

    iterator begin() { return iterator(this, EntryAt(0), 0); }
    iterator end() { return iterator(this, kNone, kUnknown); }
    const_iterator begin() const { return const_iterator(this, EntryAt(0), 0); }
    const_iterator end() const { return const_iterator(this, kNone, kUnknown); }
    size_type size() const { return m_count; }
    bool empty() const { return m_count == 0; }

private:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    static constexpr std::size_t kBlockShift = 8;  // 256 entries a block
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockShift;

    Entry& At(std::uint32_t e) { return m_blocks[e >> kBlockShift][e & (kBlockSize - 1)]; }
    const Entry& At(std::uint32_t e) const { return m_blocks[e >> kBlockShift][e & (kBlockSize - 1)]; }
    std::uint32_t Lookup(const std::string& id) const;
    // Files an entry in the first free slot from its ID's home.
    void Place(std::uint32_t e);
    void Grow();
    // The walk in ID order: the entry at a place of it (kNone past the end), and the
    // place after an entry's.
    const std::vector<std::uint32_t>& Sorted() const;
    std::uint32_t EntryAt(std::size_t pos) const;
    std::size_t Next(std::uint32_t entry, std::size_t pos) const;

    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    std::uint32_t m_count = 0;
    // Open addressing with linear probing over entry numbers, at most four fifths
    // full; kNone marks a free slot. Beside each slot a byte of the ID's hash, so a
    // probe reads an entry only when it matches.
    std::vector<std::uint32_t> m_slots;
    std::vector<unsigned char> m_tags;
    mutable std::vector<std::uint32_t> m_sorted;
    mutable bool m_sortedValid = true;
};
