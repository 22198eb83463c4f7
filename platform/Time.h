#pragma once
// Whole time values as the class library had them: CTime is a count of seconds
// since 1970-01-01 00:00 UTC, read and built in local time; CTimeSpan is a signed
// number of seconds. Both are plain values, cheap to copy and safe on any thread.
//  - Building a time from its parts goes through the C library's mktime, so the
//    parts may run over (31 April is 1 May) and nDST -1 lets the zone decide
//    whether daylight saving applies. A date the C library cannot place gives -1
//    (logged), as the original's did.
//  - The parts (GetYear ... GetSecond) are those of the local time; a time that
//    cannot be broken down answers 0 for each.
//  - Format takes strftime codes in a GBK format text and answers GBK: the text
//    between the codes is kept byte for byte, and what the codes make in the
//    process's locale is converted. '#' after '%' drops leading zeros, as on the
//    original.
#include "WinTypes.h"

#include <cstdint>
#include <ctime>
#include <string>

// The date and time parts of a picker or a system call.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;  // 0 Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

class CTimeSpan {
public:
    CTimeSpan() noexcept = default;
    CTimeSpan(std::time_t seconds) noexcept : m_span(seconds) {}  // NOLINT: converts as the original's did
    CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept;

    // Whole days, hours, minutes, seconds, truncated toward zero; the parts
    // (GetHours 0..23 ...) carry the sign of the span.
    std::int64_t GetDays() const noexcept { return m_span / (24 * 3600); }
    std::int64_t GetTotalHours() const noexcept { return m_span / 3600; }
    LONG GetHours() const noexcept { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    std::int64_t GetTotalMinutes() const noexcept { return m_span / 60; }
    LONG GetMinutes() const noexcept { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    std::int64_t GetTotalSeconds() const noexcept { return m_span; }
    LONG GetSeconds() const noexcept { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    std::time_t GetTimeSpan() const noexcept { return m_span; }

    // %D days, %H hours (00..23), %M minutes, %S seconds, %% a percent sign;
    // other text is kept.
    std::string Format(const char* pFormat) const;

    CTimeSpan operator+(CTimeSpan o) const noexcept { return CTimeSpan(m_span + o.m_span); }
    CTimeSpan operator-(CTimeSpan o) const noexcept { return CTimeSpan(m_span - o.m_span); }
    CTimeSpan& operator+=(CTimeSpan o) noexcept {
        m_span += o.m_span;
        return *this;
    }
    CTimeSpan& operator-=(CTimeSpan o) noexcept {
        m_span -= o.m_span;
        return *this;
    }
    bool operator==(CTimeSpan o) const noexcept { return m_span == o.m_span; }
    bool operator!=(CTimeSpan o) const noexcept { return m_span != o.m_span; }
    bool operator<(CTimeSpan o) const noexcept { return m_span < o.m_span; }
    bool operator>(CTimeSpan o) const noexcept { return m_span > o.m_span; }
    bool operator<=(CTimeSpan o) const noexcept { return m_span <= o.m_span; }
    bool operator>=(CTimeSpan o) const noexcept { return m_span >= o.m_span; }

private:
    std::time_t m_span = 0;
};

class CTime {
public:
    static CTime GetCurrentTime() noexcept;
    // Holds the time GetCurrentTime gives at one moment (0: the system clock again).
    // Tests fix it so that "today" is one day from their start to their end, and
    // can set a moment just before midnight.
    static void SetFixedCurrentTime(std::time_t time) noexcept;

    CTime() noexcept = default;
    CTime(std::time_t time) noexcept : m_time(time) {}  // NOLINT: converts as the original's did
    // Local time; nDST 0 standard time, 1 daylight saving, -1 as the zone has it.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);
    // A year before 1900 gives the time 0, as on the original.
    CTime(const SYSTEMTIME& st, int nDST = -1);

    CTime& operator=(std::time_t time) noexcept {
        m_time = time;
        return *this;
    }

    std::time_t GetTime() const noexcept { return m_time; }
    // The broken-down time in *ptm; null when it cannot be had.
    std::tm* GetLocalTm(std::tm* ptm) const noexcept;
    std::tm* GetGmtTm(std::tm* ptm) const noexcept;
    BOOL GetAsSystemTime(SYSTEMTIME& st) const noexcept;

    int GetYear() const noexcept;
    int GetMonth() const noexcept;      // 1..12
    int GetDay() const noexcept;        // 1..31
    int GetHour() const noexcept;       // 0..23
    int GetMinute() const noexcept;     // 0..59
    int GetSecond() const noexcept;     // 0..59
    int GetDayOfWeek() const noexcept;  // 1 Sunday .. 7 Saturday

    // strftime codes of local time (FormatGmt: of UTC); empty when the time
    // cannot be broken down.
    std::string Format(const char* pFormat) const;
    std::string FormatGmt(const char* pFormat) const;

    CTimeSpan operator-(CTime o) const noexcept { return CTimeSpan(m_time - o.m_time); }
    CTime operator-(CTimeSpan s) const noexcept { return CTime(m_time - s.GetTimeSpan()); }
    CTime operator+(CTimeSpan s) const noexcept { return CTime(m_time + s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s) noexcept {
        m_time += s.GetTimeSpan();
        return *this;
    }
    CTime& operator-=(CTimeSpan s) noexcept {
        m_time -= s.GetTimeSpan();
        return *this;
    }
    bool operator==(CTime o) const noexcept { return m_time == o.m_time; }
    bool operator!=(CTime o) const noexcept { return m_time != o.m_time; }
    bool operator<(CTime o) const noexcept { return m_time < o.m_time; }
    bool operator>(CTime o) const noexcept { return m_time > o.m_time; }
    bool operator<=(CTime o) const noexcept { return m_time <= o.m_time; }
    bool operator>=(CTime o) const noexcept { return m_time >= o.m_time; }

private:
    std::time_t m_time = 0;
};
