#pragma once
// Small values by vehicle ID, for a list that looks a vehicle up at every report. An
// ID of up to eight bytes (the terminal numbers of most fleets) is made into a 64-bit
// key of its own and kept in a flat table: a look-up hashes no text, follows no node
// and allocates nothing. Longer IDs, and the empty one, go to a node map beside it.
//
// The key holds the bytes of a shorter ID with its length in the top byte, and an ID
// of eight bytes as it is when its last byte is not a length (1 to 7): two IDs never
// share a key, whatever bytes they hold.
#include "FlatIdMap.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

template <class V>
class CCarIdTable {
public:
    // The value kept for the ID, or null; valid until the next change.
    V* Find(std::string_view id) {
        if (const std::uint64_t key = Key(id)) return m_short.Find(key);
        auto it = m_long.find(id);
        return it == m_long.end() ? nullptr : &it->second;
    }
    const V* Find(std::string_view id) const { return const_cast<CCarIdTable*>(this)->Find(id); }

    void Set(std::string_view id, V value) {
        if (const std::uint64_t key = Key(id)) {
            m_short.Set(key, std::move(value));
            return;
        }
        auto it = m_long.find(id);
        if (it == m_long.end()) m_long.emplace(std::string(id), std::move(value));
        else it->second = std::move(value);
    }

    // FALSE when the ID was not there.
    bool Erase(std::string_view id) {
        if (const std::uint64_t key = Key(id)) return m_short.Erase(key);
        auto it = m_long.find(id);
        if (it == m_long.end()) return false;
        m_long.erase(it);
        return true;
    }

    void Clear() {
        m_short.Clear();
        m_long.clear();
    }
    std::size_t Size() const { return m_short.Size() + m_long.size(); }

    // The key of an ID kept in the flat table; 0 for one kept in the node map.
    static std::uint64_t Key(std::string_view id) {
        static_assert(std::endian::native == std::endian::little, "the last byte of an ID is the key's top byte");
        const std::size_t n = id.size();
        if (n == 0 || n > 8) return 0;
        std::uint64_t key = 0;
        std::memcpy(&key, id.data(), n);
        if (n < 8) return key | static_cast<std::uint64_t>(n) << 56;
        const auto last = static_cast<unsigned char>(id[7]);
        return last >= 1 && last <= 7 ? 0 : key;
    }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    CFlatIdMap<V> m_short;
    std::unordered_map<std::string, V, TextHash, std::equal_to<>> m_long;
};
