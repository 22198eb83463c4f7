#pragma once
// Cuts a time range into per-day intervals, each a pair of "%Y%m%d%H%M%S" texts in
// local time: every pair but the first starts at 00:00:00, every pair but the last
// ends at 23:59:59.
#include "WinTypes.h"

#include <ctime>
#include <list>
#include <string>
#include <utility>

class CHistoryDaySplitter {
public:
    virtual ~CHistoryDaySplitter() = default;

    void SetRange(std::time_t start, std::time_t end);
    BOOL IsRangeValid() const { return m_timeEnd > m_timeStart; }
    // Appends the intervals of the stored range (twice when called twice).
    void Split();

    std::list<std::pair<std::string, std::string>> m_listDays;
    std::time_t m_timeStart = 0;
    std::time_t m_timeEnd = 0;
};
