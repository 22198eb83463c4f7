/*
 * Keeps two separate lists under one lock: child frames with their caption and view, and record
 * filters by view handle. Each change to the frames ends in Reindex before the lock is released,
 * so the index's positions fit the vector whenever another thread looks. Caption look-ups go
 * through Find; Wants reads the filters alone. Remove and Clear leave the filters as they are.
 */
#include "ViewRegistry.h"

void CViewRegistry::Set(HWND frame, const std::string& caption, HWND view) {
    CAutoLock lock(m_lock);
    bool found = false;
    for (Entry& e : m_entries) {
        if (e.frame != frame) continue;
        e.caption = caption;
        e.view = view;
        found = true;
        break;
    }
    if (!found) m_entries.push_back(Entry {frame, caption, view});
    Reindex();
}

void CViewRegistry::Remove(HWND frame) {
    CAutoLock lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->frame != frame) continue;
        m_entries.erase(it);
        Reindex();
        return;
    }
}

void CViewRegistry::Clear() {
    CAutoLock lock(m_lock);
    m_entries.clear();
    Reindex();
}

void CViewRegistry::Reindex() {
    // Changes come at the pace of a user opening windows; look-ups at the pace of
    // the server's records: the index is rebuilt whole so a look-up is one probe.
    m_index.clear();
    // emplace keeps a key that is already there, so the earliest window wins: captions A, B, A
    // give A -> 0 and B -> 1.
    for (std::size_t i = 0; i < m_entries.size(); ++i) m_index.emplace(m_entries[i].caption, i);
    m_nCount.store(static_cast<int>(m_entries.size()), std::memory_order_release);
}

// The caller holds m_lock and is done with the pointer before releasing it: it points into
// m_entries, which a later Set or Remove may move or erase.
const CViewRegistry::Entry* CViewRegistry::Find(std::string_view caption) const {
    auto it = m_index.find(caption);
    return it == m_index.end() ? nullptr : &m_entries[it->second];
}

HWND CViewRegistry::FindView(std::string_view caption) const {
    if (GetCount() == 0) return nullptr;
    CAutoLock lock(m_lock);
    const Entry* e = Find(caption);
    return e ? e->view : nullptr;
}

HWND CViewRegistry::FindFrame(std::string_view caption) const {
    if (GetCount() == 0) return nullptr;
    CAutoLock lock(m_lock);
    const Entry* e = Find(caption);
    return e ? e->frame : nullptr;
}

BOOL CViewRegistry::Has(HWND frame) const {
    CAutoLock lock(m_lock);
    for (const Entry& e : m_entries)
        if (e.frame == frame) return TRUE;
    return FALSE;
}

void CViewRegistry::SetFilter(HWND view, std::shared_ptr<const CViewRecordFilter> filter) {
    CAutoLock lock(m_lock);
    for (auto it = m_filters.begin(); it != m_filters.end(); ++it) {
        if (it->first != view) continue;
        if (filter) it->second = std::move(filter);
        else m_filters.erase(it);
        m_nFilters.store(static_cast<int>(m_filters.size()), std::memory_order_release);
        return;
    }
    if (filter) m_filters.emplace_back(view, std::move(filter));
    m_nFilters.store(static_cast<int>(m_filters.size()), std::memory_order_release);
}

bool CViewRegistry::Wants(HWND view, const CCarInfo& car) const {
    if (m_nFilters.load(std::memory_order_acquire) == 0) return true;
    // A shared copy keeps the filter alive through the call below, even if SetFilter replaces or
    // drops it meanwhile.
    std::shared_ptr<const CViewRecordFilter> filter;
    {
        CAutoLock lock(m_lock);
        for (const auto& [h, f] : m_filters)
            if (h == view) filter = f;
    }
    // Asked outside the registry's lock: the filter has a lock of its own.
    return !filter || filter->Wants(car);
}
