// CLabelStampCache: label pieces made once, bounded by use.
#include "LabelStampCache.h"

#include <algorithm>

CLabelStampCache::CLabelStampCache(std::size_t maxStamps) : m_max(std::max<std::size_t>(1, maxStamps)) {}

void CLabelStampCache::SetLook(const void* font, COLORREF back, COLORREF ink) {
    if (font == m_font && back == m_back && ink == m_ink) return;
    m_stamps.clear();
    m_font = font;
    m_back = back;
    m_ink = ink;
}

const CDrawingStamp* CLabelStampCache::Find(const std::string& key) {
    auto found = m_stamps.find(key);
    if (found == m_stamps.end()) return nullptr;
    found->second.generation = m_generation;
    return &found->second.stamp;
}

const CDrawingStamp* CLabelStampCache::Add(const std::string& key, const std::function<BOOL(CDrawingStamp&)>& make) {
    if (m_stamps.size() >= m_max) {
        if (m_sweptAt == m_generation) return nullptr;
        m_sweptAt = m_generation;
        std::erase_if(m_stamps, [this](const auto& e) { return e.second.generation + 1 < m_generation; });
        if (m_stamps.size() >= m_max) return nullptr;
    }
    Entry entry;
    if (!make(entry.stamp)) return nullptr;
    entry.generation = m_generation;
    return &m_stamps.insert_or_assign(key, std::move(entry)).first->second.stamp;
}

std::size_t CLabelStampCache::Bytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : m_stamps) bytes += sizeof(key) + sizeof(Entry) + entry.stamp.Bytes() + (key.capacity() > 15 ? key.capacity() + 1 : 0);
    return bytes;
}
