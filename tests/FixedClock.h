#pragma once
// A test's own "now": CTime::GetCurrentTime gives this moment until the guard goes,
// so a test that reads today's date sees one day from its start to its end, however
// close to midnight it runs.
#include "Time.h"

#include <ctime>

class FixedClock {
public:
    // A local time.
    FixedClock(int year, int month, int day, int hour, int minute, int second)
        : m_now(CTime(year, month, day, hour, minute, second).GetTime()) {
        CTime::SetFixedCurrentTime(m_now);
    }
    ~FixedClock() { CTime::SetFixedCurrentTime(0); }
    FixedClock(const FixedClock&) = delete;
    FixedClock& operator=(const FixedClock&) = delete;
    std::time_t Now() const { return m_now; }

private:
    std::time_t m_now;
};
