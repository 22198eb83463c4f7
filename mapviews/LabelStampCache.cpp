// CLabelStampCache: label pieces made once, bounded by use.
#include "LabelStampCache.h"

#include <algorithm>
#include <string_view>

CLabelStampCache::CLabelStampCache(std::size_t maxStamps) : m_max(std::max<std::size_t>(1, maxStamps)) {}

std::uint64_t CLabelStampCache::Hash(const std::string& key) {
    const std::uint64_t h = std::hash<std::string_view>()(key);
    return h != 0 ? h : 1;  // the index takes no key 0
}

void CLabelStampCache::Clear() {
    m_index.Clear();
    m_entries.clear();
}

void CLabelStampCache::SetLook(const void* font, COLORREF back, COLORREF ink) {
    if (font == m_font && back == m_back && ink == m_ink) return;
    Clear();
    m_font = font;
    m_back = back;
    m_ink = ink;
}

const CDrawingStamp* CLabelStampCache::Find(const std::string& key) {
    Entry* const* found = m_index.Find(Hash(key));
    if (found == nullptr || (*found)->key != key) return nullptr;
    (*found)->generation = m_generation;
    return &(*found)->stamp;
}

const CDrawingStamp* CLabelStampCache::Add(const std::string& key, const std::function<BOOL(CDrawingStamp&)>& make) {
    const std::uint64_t hash = Hash(key);
    if (m_index.Find(hash) != nullptr) return nullptr;
    if (m_entries.size() >= std::min(m_max, m_nextSweep) && m_sweptAt != m_generation) {
        m_sweptAt = m_generation;
        // Stamps used by this drawing are kept, so what it found stays where it is.
        std::erase_if(m_entries, [this](const auto& e) { return e->generation + 1 < m_generation; });
        m_index.Clear();
        for (const auto& e : m_entries) m_index.Set(Hash(e->key), e.get());
        // Swept again once it holds twice what is in use: the label of a watched
        // vehicle shows its time and speed, a new text at every report, and a cache
        // swept only at its bound grew by a stamp a report, for hours.
        m_nextSweep = std::max(kLeastBeforeSweep, 2 * m_entries.size());
    }
    if (m_entries.size() >= m_max) return nullptr;
    auto entry = std::make_unique<Entry>();
    if (!make(entry->stamp)) return nullptr;
    entry->key = key;
    entry->generation = m_generation;
    m_index.Set(hash, entry.get());
    m_entries.push_back(std::move(entry));
    return &m_entries.back()->stamp;
}

std::size_t CLabelStampCache::Bytes() const {
    std::size_t bytes = m_entries.capacity() * sizeof(m_entries[0]) + m_index.Size() * 2 * sizeof(std::uint64_t);
    for (const auto& e : m_entries)
        bytes += sizeof(Entry) + e->stamp.Bytes() + (e->key.capacity() > 15 ? e->key.capacity() + 1 : 0);
    return bytes;
}
