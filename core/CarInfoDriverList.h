#pragma once
// A vehicle's driver items ("name|phone|card" as the vehicle list gives them): all of
// them in one compact text, each closed by a zero byte. A vehicle has one or two, so
// the record pays 16 bytes and at most one heap block, where a vector of strings paid
// 24 bytes, a block for the vector and one for every item longer than 15 bytes.
// The items come from zero-ended texts, so none holds a zero byte: an item given
// with one ends at it. Reads like a vector of the items as string views (size,
// indexes, iterators, comparisons); a view is valid until the next change.
#include "CompactText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>

class CCarDriverList {
public:
    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const char* at, const char* end) : m_at(at), m_end(end) {}
        // Bounded by the end the list had when the iterator was made.
        std::string_view operator*() const {
            const void* zero = std::memchr(m_at, 0, static_cast<std::size_t>(m_end - m_at));
            return {m_at, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - m_at)
                               : static_cast<std::size_t>(m_end - m_at)};
        }
        const_iterator& operator++() {
            m_at = std::min(m_end, m_at + (**this).size() + 1);
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        bool operator==(const const_iterator& other) const { return m_at == other.m_at; }

    private:
        const char* m_at = nullptr;
        const char* m_end = nullptr;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    CCarDriverList() = default;
    CCarDriverList(std::initializer_list<std::string_view> items) { *this = items; }
    CCarDriverList& operator=(std::initializer_list<std::string_view> items) {
        std::string joined;
        for (std::string_view item : items) Append(joined, item);
        m_text = joined;
        return *this;
    }

    void assign(std::size_t count, std::string_view item) {
        std::string joined;
        for (std::size_t i = 0; i < count; ++i) Append(joined, item);
        m_text = joined;
    }
    void push_back(std::string_view item) {
        std::string joined(m_text.view());
        Append(joined, item);
        m_text = joined;
    }
    void clear() { m_text.clear(); }

    std::size_t size() const {
        const std::string_view all = m_text.view();
        return static_cast<std::size_t>(std::count(all.begin(), all.end(), '\0'));
    }
    bool empty() const { return m_text.empty(); }
    // The item at the index (below size()).
    std::string_view operator[](std::size_t i) const {
        auto it = begin();
        std::advance(it, static_cast<std::ptrdiff_t>(i));
        return *it;
    }
    const_iterator begin() const {
        const std::string_view all = m_text.view();
        return {all.data(), all.data() + all.size()};
    }
    const_iterator end() const {
        const std::string_view all = m_text.view();
        return {all.data() + all.size(), all.data() + all.size()};
    }

    friend bool operator==(const CCarDriverList& a, const CCarDriverList& b) { return a.m_text == b.m_text; }

private:
    static void Append(std::string& joined, std::string_view item) {
        joined.append(item.substr(0, item.find('\0')));
        joined += '\0';
    }

    CCompactText m_text;
};
