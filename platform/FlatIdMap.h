#pragma once
// A hash map from non-zero 64-bit keys (item handles, hashes of texts) to small
// values, kept in one array: about 24 bytes an entry where a node map spends 60 to 80
// and an allocation of its own. Controls and trees that hold an entry for every
// vehicle of a fleet use it.
//
// Open addressing with linear probing, at most seven eighths full; an erase moves
// the entries behind it back, so no marks of erased entries are left to probe over.
// (At most three quarters, a fleet of 100,000 just passed the 98,304 entries of
// 131,072 slots: every such table took 4 MB at 38 % full, five of them per fleet.)
// A pointer from Find stays valid until the next Set or Erase.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class V>
class CFlatIdMap {
public:
    // The value of the key, or null.
    V* Find(std::uint64_t key) {
        if (key == 0 || m_slots.empty()) return nullptr;
        for (std::size_t i = Home(key);; i = Next(i)) {
            if (m_slots[i].key == key) return &m_slots[i].value;
            if (m_slots[i].key == 0) return nullptr;
        }
    }
    const V* Find(std::uint64_t key) const { return const_cast<CFlatIdMap*>(this)->Find(key); }

    // Adds the key or gives it the new value. The key 0 is refused (FALSE).
    bool Set(std::uint64_t key, V value) {
        if (key == 0) return false;
        if (V* found = Find(key)) {
            *found = std::move(value);
            return true;
        }
        if ((m_size + 1) * 8 > m_slots.size() * 7) Grow();
        std::size_t i = Home(key);
        while (m_slots[i].key != 0) i = Next(i);
        m_slots[i].key = key;
        m_slots[i].value = std::move(value);
        ++m_size;
        return true;
    }

    // Removes the key; FALSE when it was not there.
    bool Erase(std::uint64_t key) {
        if (key == 0 || m_slots.empty()) return false;
        std::size_t hole = Home(key);
        while (m_slots[hole].key != key) {
            if (m_slots[hole].key == 0) return false;
            hole = Next(hole);
        }
        // Entries after the hole whose home lies at or before it move into it, so
        // every entry stays reachable from its home without a gap.
        for (std::size_t i = Next(hole);; i = Next(i)) {
            if (m_slots[i].key == 0) break;
            const std::size_t home = Home(m_slots[i].key);
            const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
            if (!movable) continue;
            m_slots[hole] = std::move(m_slots[i]);
            hole = i;
        }
        m_slots[hole] = Slot{};
        --m_size;
        return true;
    }

    void Clear() {
        std::vector<Slot>().swap(m_slots);
        m_size = 0;
    }
    std::size_t Size() const { return m_size; }
    bool Empty() const { return m_size == 0; }

    // Calls f(key, value&) for every entry, in no particular order. f must not add
    // or remove entries.
    template <class F>
    void ForEach(F&& f) {
        for (Slot& s : m_slots)
            if (s.key != 0) f(s.key, s.value);
    }
    template <class F>
    void ForEach(F&& f) const {
        for (const Slot& s : m_slots)
            if (s.key != 0) f(s.key, s.value);
    }

private:
    struct Slot {
        std::uint64_t key = 0;
        V value{};
    };

    // Fibonacci hashing: keys that count up (handles) spread over the whole table.
    std::size_t Home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }
    std::size_t Next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t size = old.empty() ? 16 : old.size() * 2;
        m_slots.resize(size);
        m_shift = 64;
        for (std::size_t n = size; n > 1; n >>= 1) --m_shift;
        for (Slot& s : old) {
            if (s.key == 0) continue;
            std::size_t i = Home(s.key);
            while (m_slots[i].key != 0) i = Next(i);
            m_slots[i] = std::move(s);
        }
    }

    std::vector<Slot> m_slots;
    std::size_t m_size = 0;
    unsigned m_shift = 64;
};
