#pragma once
// Key map of the map data: key text -> record, with the iteration order the control's
// choices depend on (the region picked among equal candidates, the first loaded
// region, the order of administrative names). Buckets are visited in order and,
// within a bucket, the most recently added key first; the bucket of a key is
// h = h * 33 + c over its characters (signed), modulo the bucket count.
// Putting a key that is already there replaces its record in place and keeps its
// position; the replaced record is freed.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

template <class T>
class CKeyMap {
public:
    explicit CKeyMap(std::size_t buckets = 17) : m_buckets(buckets ? buckets : 1) {}
    CKeyMap(CKeyMap&&) noexcept = default;
    CKeyMap& operator=(CKeyMap&&) noexcept = default;

    static std::uint32_t HashKey(std::string_view key) {
        std::uint32_t h = 0;
        for (char c : key) {
            if (c == 0) break;
            h = h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        }
        return h;
    }

    // Sizes the bucket table; the map is emptied, as the map data always sizes a map
    // before it fills it.
    void InitHashTable(std::size_t buckets) {
        RemoveAll();
        m_buckets.clear();
        m_buckets.resize(buckets ? buckets : 1);
    }
    std::size_t BucketCount() const { return m_buckets.size(); }
    std::size_t GetCount() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }

    T* Lookup(std::string_view key) const {
        const auto& bucket = m_buckets[HashKey(key) % m_buckets.size()];
        for (const auto& node : bucket)
            if (node.key == key) return node.value.get();
        return nullptr;
    }
    // Files a record under its key (replacing an existing record) and returns it.
    T* SetAt(std::string_view key, std::unique_ptr<T> value) {
        auto& bucket = m_buckets[HashKey(key) % m_buckets.size()];
        for (auto& node : bucket)
            if (node.key == key) {
                node.value = std::move(value);
                return node.value.get();
            }
        bucket.push_back(Node{std::string(key), std::move(value)});
        ++m_count;
        return bucket.back().value.get();
    }
    std::unique_ptr<T> Take(std::string_view key) {
        auto& bucket = m_buckets[HashKey(key) % m_buckets.size()];
        for (auto it = bucket.begin(); it != bucket.end(); ++it)
            if (it->key == key) {
                auto value = std::move(it->value);
                bucket.erase(it);
                --m_count;
                return value;
            }
        return nullptr;
    }
    void RemoveAll() {
        for (auto& bucket : m_buckets) bucket.clear();
        m_count = 0;
    }

    // Visits key and record in iteration order; fn returns false to stop.
    template <class Fn>
    void ForEach(Fn&& fn) const {
        for (const auto& bucket : m_buckets)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
                if (!fn(it->key, *it->value)) return;
    }
    template <class Fn>
    void ForEachMutable(Fn&& fn) {
        for (auto& bucket : m_buckets)
            for (auto it = bucket.rbegin(); it != bucket.rend(); ++it)
                if (!fn(it->key, *it->value)) return;
    }
    // Moves every entry into another map (replacing there) and empties this one.
    void MoveAllTo(CKeyMap& to) {
        for (auto& bucket : m_buckets) {
            for (auto& node : bucket) to.SetAt(node.key, std::move(node.value));
            bucket.clear();
        }
        m_count = 0;
    }

private:
    struct Node {
        std::string key;
        std::unique_ptr<T> value;
    };
    std::vector<std::vector<Node>> m_buckets;
    std::size_t m_count = 0;
};
