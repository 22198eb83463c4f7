/*
 * Collects redraw requests under one lock, where an entry marked -1 makes later rectangles
 * needless until Take resets the count.
 */
#include "InvalidationList.h"

void CInvalidationList::AddRect(int x, int y, int width, int height) {
    CAutoLock lock(m_lock);
    // With the list full, marking entry 0 makes the loop below return, so the append never runs
    // past the array.
    if (m_count == kCapacity) m_entries[0].marker = -1;
    for (int i = 0; i < m_count; ++i)
        if (m_entries[i].marker == -1) return;
    m_entries[m_count++] = Entry{0, x, y, width, height};
}

void CInvalidationList::AddWholeMap() {
    CAutoLock lock(m_lock);
    m_entries[0].marker = -1;
    m_count = 1;
}

int CInvalidationList::Take(Entries& out) {
    CAutoLock lock(m_lock);
    const int taken = m_count >= 1 && m_count <= kCapacity ? m_count : 0;
    for (int i = 0; i < taken; ++i) out[i] = m_entries[i];
    m_count = 0;
    return taken;
}

int CInvalidationList::Count() {
    CAutoLock lock(m_lock);
    return m_count;
}
