#include "HistoryDaySplitter.h"

#include "TimeText.h"

namespace {

// 23:59:59 of t's calendar day in local time; -1 when the system cannot place it.
std::time_t EndOfDay(std::time_t t) { return ParseLocalTime(FormatLocalTime(t, "%Y%m%d") + "235959"); }

}  // namespace

void CHistoryDaySplitter::SetRange(std::time_t start, std::time_t end) {
    m_listDays.clear();
    m_timeStart = start;
    m_timeEnd = end;
}

void CHistoryDaySplitter::Split() {
    std::time_t t = m_timeStart;
    while (m_timeEnd > t) {
        std::time_t d = EndOfDay(t);
        if (d < t) break;  // a time the system cannot place: stop rather than loop
        if (m_timeEnd < d) {
            m_listDays.emplace_back(FormatLocalTime(t, kTimeCompact), FormatLocalTime(m_timeEnd, kTimeCompact));
            return;
        }
        m_listDays.emplace_back(FormatLocalTime(t, kTimeCompact), FormatLocalTime(d, kTimeCompact));
        t = d + 1;
    }
}
