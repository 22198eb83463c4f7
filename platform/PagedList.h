#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// A list by number for lists that may hold a whole fleet, grown a page at a time.
// Entries never move: growing copies nothing and leaves no old buffer behind (a
// vector's growth holds both at its peak and leaves holes in the heap). New
// entries are value-initialised.
template <class T, std::size_t PageSize = 512>
class CPagedList {
public:
    std::size_t size() const { return m_size; }
    T& operator[](std::size_t i) { return m_pages[i / PageSize][i % PageSize]; }
    const T& operator[](std::size_t i) const { return m_pages[i / PageSize][i % PageSize]; }
    // Makes room for entry i.
    void GrowTo(std::size_t i) {
        while (m_pages.size() * PageSize <= i) m_pages.push_back(std::make_unique<T[]>(PageSize));
        if (i >= m_size) m_size = i + 1;
    }
    void push_back(const T& value) {
        GrowTo(m_size);
        (*this)[m_size - 1] = value;
    }
    // Every entry goes, and its storage.
    void clear() {
        m_pages.clear();
        m_size = 0;
    }
    template <class F>
    void ForEach(F&& f) {
        for (std::size_t p = 0; p * PageSize < m_size; ++p) {
            T* page = m_pages[p].get();
            const std::size_t n = std::min(PageSize, m_size - p * PageSize);
            for (std::size_t i = 0; i < n; ++i) f(page[i]);
        }
    }

private:
    std::vector<std::unique_ptr<T[]>> m_pages;
    std::size_t m_size = 0;
};
