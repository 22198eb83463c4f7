/*
 * Converts between a time_t and local-time text, reading back only the compact 14-character and
 * the readable 19-character form.
 */
#include "TimeText.h"

#include <cstdio>

std::string FormatLocalTime(std::time_t t, const char* format) {
    std::tm tm {};
    if (!localtime_r(&t, &tm)) return {};
    // strftime returns 0 when the text and its terminator do not fit, so a result of 128
    // characters or more comes back empty.
    char buffer[128];
    std::size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

std::string FormatNow(const char* format) { return FormatLocalTime(std::time(nullptr), format); }

std::time_t ParseLocalTime(const std::string& text) {
    std::tm tm {};
    int consumed = 0;
    int n = 0;
    if (text.size() == 14)
        n = std::sscanf(text.c_str(), "%4d%2d%2d%2d%2d%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                        &tm.tm_min, &tm.tm_sec, &consumed);
    else if (text.size() == 19)
        n = std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                        &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &consumed);
    // consumed is set only when the whole pattern matched.
    if (n != 6 || consumed != static_cast<int>(text.size())) return -1;
    // Second 60 is let in for leap seconds.
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // Leaves the question of daylight saving to mktime.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}
