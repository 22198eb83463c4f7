/*
 * Hands one slot to one caller at a time: Acquire sleeps until the slot is free or Cancel comes,
 * while Release and Cancel change a flag under m_mutex and then wake the waiters, which check both
 * flags again.
 */
#include "ReportGate.h"

bool CReportGate::Acquire() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_wake.wait(lock, [this] { return !m_bTaken || m_bCancelled; });
    // Cancel wins over a free gate. A caller refused here holds nothing and must not call Release.
    if (m_bCancelled) return false;
    m_bTaken = true;
    return true;
}

void CReportGate::Release() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bTaken = false;
    }
    m_wake.notify_all();
}

void CReportGate::Cancel() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bCancelled = true;
    }
    m_wake.notify_all();
}

void CReportGate::Reopen() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bCancelled = false;
}

bool CReportGate::IsTaken() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bTaken;
}
