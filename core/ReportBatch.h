#pragma once
// Position reports queued together for a window that judges each report with its
// own values (the illegal-driving page): one message for all the reports that came
// while it waited, instead of one message and one copy from a pool each. The link
// appends to the batch it queued last while that batch waits; the window takes the
// batch when its message is delivered, and the link's next report starts a new
// batch, queued behind it. Appending and taking hold the batch's lock, so each
// report is either in the batch the window reads or in the next one, in order.
//
// A batch keeps its copies when it is used again: each is written over, keeping
// the storage of its texts.
#include "CarInfo.h"

#include <cstddef>
#include <deque>
#include <mutex>

class CReportBatch {
public:
    // The link, on a batch no one else holds (a new one, or one given back).
    void Reset() {
        std::lock_guard<std::mutex> g(m_lock);
        m_bTaken = false;
        m_nCount = 0;
    }
    // A batch holds this many reports at most: the interface queue hands the rest of
    // a wake-up's work to the next one between messages, not within one, and a
    // vehicle joining the list costs a new row, the page title and the alarm sound
    // (thousands join at once when the night window opens over a large fleet).
    static constexpr std::size_t kMostReports = 128;

    // The link: fill(copy) writes one more report into a copy; false, with nothing
    // written, when the window has taken the batch or it is full.
    template <class Fill>
    bool Append(Fill&& fill) {
        std::lock_guard<std::mutex> g(m_lock);
        if (m_bTaken || m_nCount >= kMostReports) return false;
        if (m_nCount == m_copies.size()) m_copies.emplace_back();
        fill(m_copies[m_nCount]);
        ++m_nCount;
        return true;
    }
    // The window: the reports appended so far, to read with At; none are appended
    // after this.
    std::size_t Take() {
        std::lock_guard<std::mutex> g(m_lock);
        m_bTaken = true;
        return m_nCount;
    }
    const CCarInfo& At(std::size_t i) const { return m_copies[i]; }

private:
    std::mutex m_lock;
    bool m_bTaken = false;
    std::size_t m_nCount = 0;
    std::deque<CCarInfo> m_copies;
};
