#pragma once
// A vehicle's class path (the head is the deepest class, the tail the company): a
// short sequence of shared texts kept in the record itself. Nearly every vehicle has
// two classes (branch and company); those sit in place, where a linked list spent a
// 32-byte node on each. A longer path moves to one buffer of its own, which is kept
// when the path gets shorter again. Reads like a std::list of the texts (iterators,
// front, back, reverse iterators, comparisons); the iterators are pointers, valid
// until the next change.
#include "SharedText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <type_traits>
#include <utility>

class CCarClassPath {
public:
    using value_type = CSharedText;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = CSharedText&;
    using const_reference = const CSharedText&;
    using iterator = CSharedText*;
    using const_iterator = const CSharedText*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    CCarClassPath() noexcept : m_u() {}
    CCarClassPath(std::initializer_list<CSharedText> texts) : CCarClassPath() { assign(texts.begin(), texts.end()); }
    CCarClassPath(const CCarClassPath& other) : CCarClassPath() { assign(other.begin(), other.end()); }
    CCarClassPath(CCarClassPath&& other) noexcept : CCarClassPath() { Swap(other); }
    ~CCarClassPath() { Free(); }
    CCarClassPath& operator=(const CCarClassPath& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }
    CCarClassPath& operator=(CCarClassPath&& other) noexcept {
        if (this != &other) {
            CCarClassPath gone(std::move(*this));
            Swap(other);
        }
        return *this;
    }
    CCarClassPath& operator=(std::initializer_list<CSharedText> texts) {
        assign(texts.begin(), texts.end());
        return *this;
    }

    template <class It>
    void assign(It first, It last) {
        // Copied out first: the range may be this path's own texts.
        if constexpr (std::is_base_of_v<std::forward_iterator_tag, typename std::iterator_traits<It>::iterator_category>) {
            const auto n = static_cast<std::size_t>(std::distance(first, last));
            if (n <= m_cap && !Overlaps(first, last)) {
                std::copy(first, last, Data());
                m_size = static_cast<std::uint32_t>(n);
                return;
            }
        }
        CCarClassPath made;
        for (; first != last; ++first) made.push_back(*first);
        Swap(made);
    }

    void push_front(const CSharedText& text) {
        const CSharedText copy = text;
        Reserve(m_size + 1);
        CSharedText* d = Data();
        std::copy_backward(d, d + m_size, d + m_size + 1);
        d[0] = copy;
        ++m_size;
    }
    void push_back(const CSharedText& text) {
        const CSharedText copy = text;
        Reserve(m_size + 1);
        Data()[m_size++] = copy;
    }
    void pop_front() {
        CSharedText* d = Data();
        std::copy(d + 1, d + m_size, d);
        --m_size;
    }
    void pop_back() { --m_size; }
    void clear() noexcept { m_size = 0; }

    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    CSharedText& front() { return Data()[0]; }
    const CSharedText& front() const { return Data()[0]; }
    CSharedText& back() { return Data()[m_size - 1]; }
    const CSharedText& back() const { return Data()[m_size - 1]; }

    iterator begin() noexcept { return Data(); }
    iterator end() noexcept { return Data() + m_size; }
    const_iterator begin() const noexcept { return Data(); }
    const_iterator end() const noexcept { return Data() + m_size; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }
    reverse_iterator rbegin() noexcept { return reverse_iterator(end()); }
    reverse_iterator rend() noexcept { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const noexcept { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const noexcept { return const_reverse_iterator(begin()); }

    friend bool operator==(const CCarClassPath& a, const CCarClassPath& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    static constexpr std::uint32_t kInPlace = 2;

    bool IsHeap() const noexcept { return m_cap > kInPlace; }
    CSharedText* Data() noexcept { return IsHeap() ? m_u.heap : m_u.in; }
    const CSharedText* Data() const noexcept { return IsHeap() ? m_u.heap : m_u.in; }
    template <class It>
    bool Overlaps(It first, It) const {
        if constexpr (std::is_pointer_v<It>) {
            const CSharedText* p = &*first;
            return p >= Data() && p < Data() + m_cap;
        } else {
            return false;
        }
    }
    void Reserve(std::size_t n) {
        if (n <= m_cap) return;
        const std::size_t cap = std::max<std::size_t>(n, std::size_t{m_cap} * 2);
        auto* made = new CSharedText[cap];
        std::copy(Data(), Data() + m_size, made);
        Free();
        m_u.heap = made;
        m_cap = static_cast<std::uint32_t>(cap);
    }
    void Free() noexcept {
        if (IsHeap()) delete[] m_u.heap;
    }
    void Swap(CCarClassPath& other) noexcept {
        std::swap(m_u, other.m_u);
        std::swap(m_size, other.m_size);
        std::swap(m_cap, other.m_cap);
    }

    // CSharedText is a pointer that copies and goes without any work of its own.
    static_assert(std::is_trivially_copyable_v<CSharedText> && std::is_trivially_destructible_v<CSharedText>);
    union Store {
        Store() : in{} {}
        CSharedText in[kInPlace];
        CSharedText* heap;
    } m_u;
    std::uint32_t m_size = 0;
    std::uint32_t m_cap = kInPlace;
};
static_assert(sizeof(CCarClassPath) == 24);
