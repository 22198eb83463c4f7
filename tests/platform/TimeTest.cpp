// Whole time values: built from parts and read back in three zones (one without
// daylight saving, the US and the central European rules), judged by the C
// library's mktime and localtime and by epoch values worked out beforehand with
// date(1); leap days, days that run over, the hours daylight saving skips and
// repeats; spans; strftime formatting of GBK text.
#include "Time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr const char* kChina = "CST-8";
constexpr const char* kUs = "EST5EDT,M3.2.0,M11.1.0";
constexpr const char* kEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr std::time_t kAskTheLibrary = LLONG_MIN;  // no value worked out beforehand

// POSIX zone rules in TZ need no zone files; the old zone comes back afterwards.
class ScopedZone {
public:
    explicit ScopedZone(const char* tz) {
        const char* old = std::getenv("TZ");
        m_had = old != nullptr;
        if (m_had) m_old = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ScopedZone() {
        if (m_had) setenv("TZ", m_old.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

std::time_t LibraryTime(int y, int mo, int d, int h, int mi, int s, int dst) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = dst;
    return std::mktime(&tm);
}

struct DateCase {
    const char* zone;
    int y, mo, d, h, mi, s, dst;
    std::time_t expected;
};

TEST(CTime, PartsAndValuesFollowTheCLibraryInEveryZone) {
    const DateCase cases[] = {
        // Leap days, and days that run over into the next month as mktime lets them.
        {kChina, 2024, 2, 29, 12, 0, 0, -1, 1709179200},
        {kUs, 2024, 2, 29, 12, 0, 0, -1, 1709226000},
        {kEurope, 2024, 2, 29, 12, 0, 0, -1, 1709204400},
        {kChina, 2000, 2, 29, 0, 0, 0, -1, 951753600},
        {kUs, 2000, 2, 29, 0, 0, 0, -1, 951800400},
        {kChina, 2023, 2, 29, 0, 0, 0, -1, 1677600000},   // 2023-03-01
        {kEurope, 2023, 2, 29, 0, 0, 0, -1, 1677625200},  // 2023-03-01
        {kChina, 2100, 2, 29, 0, 0, 0, -1, 4107513600},   // not a leap year: 2100-03-01
        {kUs, 2100, 2, 29, 0, 0, 0, -1, 4107560400},
        {kChina, 2024, 4, 31, 0, 0, 0, -1, 1714492800},  // 2024-05-01
        // The epoch, and past the end of 32-bit seconds.
        {kChina, 1970, 1, 1, 8, 0, 0, -1, 0},
        {kEurope, 1970, 1, 1, 8, 0, 0, -1, 25200},
        {kChina, 2038, 1, 19, 11, 14, 8, -1, 2147483648},
        {kUs, 2038, 1, 19, 11, 14, 8, -1, 2147530448},
        {kChina, 1999, 12, 31, 23, 59, 59, -1, 946655999},
        // Around the hour that spring skips: the zone decides.
        {kUs, 2024, 3, 10, 1, 59, 59, -1, 1710053999},
        {kUs, 2024, 3, 10, 3, 0, 0, -1, 1710054000},
        {kUs, 2024, 3, 10, 2, 30, 0, -1, kAskTheLibrary},
        {kEurope, 2024, 3, 31, 1, 59, 59, -1, 1711846799},
        {kEurope, 2024, 3, 31, 3, 0, 0, -1, 1711846800},
        {kEurope, 2024, 3, 31, 2, 30, 0, -1, kAskTheLibrary},
        {kChina, 2024, 3, 10, 2, 30, 0, -1, 1710009000},
        // The hour autumn repeats: standard and daylight time are an hour apart.
        {kUs, 2024, 11, 3, 1, 30, 0, 0, 1730615400},
        {kUs, 2024, 11, 3, 1, 30, 0, 1, 1730611800},
        {kUs, 2024, 11, 3, 1, 30, 0, -1, kAskTheLibrary},
        {kEurope, 2024, 10, 27, 2, 30, 0, 0, 1729992600},
        {kEurope, 2024, 10, 27, 2, 30, 0, 1, 1729989000},
        {kEurope, 2024, 10, 27, 2, 30, 0, -1, kAskTheLibrary},
        // Summer and winter days of each zone.
        {kUs, 2024, 7, 4, 9, 15, 30, -1, 1720098930},
        {kEurope, 2024, 12, 25, 18, 0, 0, -1, 1735146000},
    };
    for (const DateCase& c : cases) {
        const ScopedZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.y) + "-" + std::to_string(c.mo) + "-" +
                     std::to_string(c.d) + " " + std::to_string(c.h) + ":" + std::to_string(c.mi) + " dst " +
                     std::to_string(c.dst));
        const CTime t(c.y, c.mo, c.d, c.h, c.mi, c.s, c.dst);
        EXPECT_EQ(t.GetTime(), LibraryTime(c.y, c.mo, c.d, c.h, c.mi, c.s, c.dst));
        if (c.expected != kAskTheLibrary) {
            EXPECT_EQ(t.GetTime(), c.expected);
        }
        // The parts are localtime's of the value.
        const std::time_t value = t.GetTime();
        std::tm tm{};
        ASSERT_NE(localtime_r(&value, &tm), nullptr);
        EXPECT_EQ(t.GetYear(), tm.tm_year + 1900);
        EXPECT_EQ(t.GetMonth(), tm.tm_mon + 1);
        EXPECT_EQ(t.GetDay(), tm.tm_mday);
        EXPECT_EQ(t.GetHour(), tm.tm_hour);
        EXPECT_EQ(t.GetMinute(), tm.tm_min);
        EXPECT_EQ(t.GetSecond(), tm.tm_sec);
        EXPECT_EQ(t.GetDayOfWeek(), tm.tm_wday + 1);
        // Back through the parts of a picker: the same value.
        SYSTEMTIME st{};
        ASSERT_TRUE(t.GetAsSystemTime(st));
        EXPECT_EQ(st.wDayOfWeek, tm.tm_wday);
        EXPECT_EQ(CTime(st, tm.tm_isdst).GetTime(), value);
    }
}

TEST(CTime, DaysOfTheWeekAndNormalisedParts) {
    const ScopedZone zone(kChina);
    // 2024-02-29 was a Thursday; 1 is Sunday.
    EXPECT_EQ(CTime(2024, 2, 29, 0, 0, 0).GetDayOfWeek(), 5);
    EXPECT_EQ(CTime(2024, 3, 3, 23, 59, 59).GetDayOfWeek(), 1);
    EXPECT_EQ(CTime(2024, 3, 9, 0, 0, 0).GetDayOfWeek(), 7);
    const CTime over(2023, 2, 29, 24, 0, 60);  // runs over into 2 March 00:01
    EXPECT_EQ(over.GetMonth(), 3);
    EXPECT_EQ(over.GetDay(), 2);
    EXPECT_EQ(over.GetHour(), 0);
    EXPECT_EQ(over.GetMinute(), 1);
    EXPECT_EQ(over.GetSecond(), 0);
}

TEST(CTime, TimesTheSystemCannotHoldAreMinusOneOrEmpty) {
    const ScopedZone zone(kChina);
    // A year the C library's broken-down time cannot hold.
    EXPECT_EQ(CTime(INT_MIN, 1, 1, 0, 0, 0).GetTime(), -1);
    // Far years it can hold are times like any other.
    EXPECT_EQ(CTime(INT_MAX, 12, 31, 0, 0, 0).GetYear(), INT_MAX);
    // One second before the epoch is a time like any other, not a failure.
    EXPECT_EQ(CTime(1970, 1, 1, 7, 59, 59).GetTime(), -1);
    EXPECT_EQ(CTime(1970, 1, 1, 7, 59, 59).GetYear(), 1970);
    // A value localtime cannot break down: no parts, no text, no picker time.
    const CTime huge(LLONG_MAX);
    EXPECT_EQ(huge.GetYear(), 0);
    EXPECT_EQ(huge.GetDayOfWeek(), 0);
    EXPECT_EQ(huge.Format("%Y"), "");
    SYSTEMTIME st{};
    EXPECT_FALSE(huge.GetAsSystemTime(st));
    // A picker's time before 1900 is the time 0.
    SYSTEMTIME old{1899, 12, 0, 31, 10, 0, 0, 0};
    EXPECT_EQ(CTime(old).GetTime(), 0);
    EXPECT_EQ(CTime().GetTime(), 0);
}

TEST(CTime, CurrentTimeIsTheSystemClock) {
    const std::time_t before = std::time(nullptr);
    const CTime now = CTime::GetCurrentTime();
    const std::time_t after = std::time(nullptr);
    EXPECT_GE(now.GetTime(), before);
    EXPECT_LE(now.GetTime(), after);
}

TEST(CTime, ArithmeticWithSpansCountsRealSeconds) {
    {
        const ScopedZone zone(kUs);
        // The day that spring shortens has 23 hours, the autumn one 25.
        const CTimeSpan spring = CTime(2024, 3, 11, 0, 0, 0) - CTime(2024, 3, 10, 0, 0, 0);
        EXPECT_EQ(spring.GetTotalHours(), 23);
        EXPECT_EQ(spring.GetDays(), 0);
        const CTimeSpan autumn = CTime(2024, 11, 4, 0, 0, 0) - CTime(2024, 11, 3, 0, 0, 0);
        EXPECT_EQ(autumn.GetTotalSeconds(), 25 * 3600);
        EXPECT_EQ(autumn.GetDays(), 1);
        EXPECT_EQ(autumn.GetHours(), 1);
        // A whole day of seconds from noon before the change is 13:00 after it.
        const CTime later = CTime(2024, 3, 9, 12, 0, 0) + CTimeSpan(1, 0, 0, 0);
        EXPECT_EQ(later.GetHour(), 13);
        EXPECT_EQ(later.GetDay(), 10);
    }
    const ScopedZone zone(kChina);
    CTime t(1999, 12, 31, 23, 59, 59);
    t += CTimeSpan(1);
    EXPECT_EQ(t.GetYear(), 2000);
    EXPECT_EQ(t.GetMonth(), 1);
    EXPECT_EQ(t.GetDay(), 1);
    EXPECT_EQ(t.GetHour(), 0);
    t -= CTimeSpan(0, 0, 0, 1);
    EXPECT_EQ(t, CTime(1999, 12, 31, 23, 59, 59));
    EXPECT_EQ(t + CTimeSpan(0, 24, 0, 0) - CTimeSpan(1, 0, 0, 0), t);
    EXPECT_EQ(CTime(2024, 2, 28, 0, 0, 0) + CTimeSpan(2, 0, 0, 0), CTime(2024, 3, 1, 0, 0, 0));

    // Comparisons, and a time value taken where a CTime goes.
    const CTime a(2024, 5, 1, 8, 0, 0), b(2024, 5, 1, 8, 0, 1);
    EXPECT_TRUE(a < b && b > a && a <= b && b >= a && a != b && a <= a && a >= a);
    EXPECT_FALSE(a == b || a > b || b < a);
    CTime c;
    c = a.GetTime();
    EXPECT_EQ(c, a);
    EXPECT_TRUE(CTimeSpan(5) < CTimeSpan(6) && CTimeSpan(6) >= CTimeSpan(6) && CTimeSpan(1) != CTimeSpan(2));
    // The end minus the start in whole hours, cut toward zero both ways.
    EXPECT_EQ((b - a).GetTotalHours(), 0);
    EXPECT_EQ((CTime(2024, 5, 1, 9, 30, 0) - a).GetTotalHours(), 1);
    EXPECT_EQ((a - CTime(2024, 5, 1, 9, 30, 0)).GetTotalHours(), -1);
}

TEST(CTimeSpan, PartsTotalsAndFormat) {
    struct SpanCase {
        CTimeSpan span;
        std::int64_t days, totalHours, totalMinutes, totalSeconds;
        LONG hours, minutes, seconds;
        const char* text;  // "%D天 %H:%M:%S"
    };
    const SpanCase cases[] = {
        {CTimeSpan(1, 2, 3, 4), 1, 26, 1563, 93784, 2, 3, 4, "1天 02:03:04"},
        {CTimeSpan(0, 0, 0, 0), 0, 0, 0, 0, 0, 0, 0, "0天 00:00:00"},
        {CTimeSpan(0, 25, 61, 61), 1, 26, 1562, 93721, 2, 2, 1, "1天 02:02:01"},
        {CTimeSpan(-93784), -1, -26, -1563, -93784, -2, -3, -4, "-1天 -2:-3:-4"},
        {CTimeSpan(400, 0, 0, 0), 400, 9600, 576000, 34560000, 0, 0, 0, "400天 00:00:00"},
    };
    for (const SpanCase& c : cases) {
        SCOPED_TRACE(c.totalSeconds);
        EXPECT_EQ(c.span.GetDays(), c.days);
        EXPECT_EQ(c.span.GetTotalHours(), c.totalHours);
        EXPECT_EQ(c.span.GetTotalMinutes(), c.totalMinutes);
        EXPECT_EQ(c.span.GetTotalSeconds(), c.totalSeconds);
        EXPECT_EQ(c.span.GetTimeSpan(), c.totalSeconds);
        EXPECT_EQ(c.span.GetHours(), c.hours);
        EXPECT_EQ(c.span.GetMinutes(), c.minutes);
        EXPECT_EQ(c.span.GetSeconds(), c.seconds);
        EXPECT_EQ(c.span.Format("%D天 %H:%M:%S"), c.text);
    }
    EXPECT_EQ(CTimeSpan(61).Format("%M分%S秒 100%%"), "01分01秒 100%");
    EXPECT_EQ((CTimeSpan(90) + CTimeSpan(30)).GetTotalMinutes(), 2);
    EXPECT_EQ((CTimeSpan(90) - CTimeSpan(120)).GetTotalSeconds(), -30);
    EXPECT_EQ(CTimeSpan().Format(nullptr), "");
}

TEST(CTime, FormatKeepsGbkTextAroundTheCodes) {
    const ScopedZone zone(kChina);
    const CTime t(2024, 2, 29, 8, 5, 3);
    struct FormatCase {
        const char* format;
        const char* text;
    };
    const FormatCase cases[] = {
        {"%Y%m%d%H%M%S", "20240229080503"},
        {"%Y-%m-%d %H:%M:%S", "2024-02-29 08:05:03"},
        {"%Y年%m月%d日 %H时%M分", "2024年02月29日 08时05分"},
        {"%#m月%#d日%#H点", "2月29日8点"},       // '#' drops leading zeros
        {"%A %a %B %b %j %y %p", "Thursday Thu February Feb 060 24 AM"},
        {"%x %X", "02/29/24 08:05:03"},
        {"100%% 完成%", "100% 完成"},            // a lone '%' at the end makes nothing
        {"%年", "%年"},                          // '%' before a GBK character is no code
        {"", ""},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(t.Format(c.format), c.text);
    }
    EXPECT_EQ(t.FormatGmt("%Y-%m-%d %H:%M"), "2024-02-29 00:05");
    EXPECT_EQ(t.Format(nullptr), "");
    // A long text is not cut.
    std::string longFormat;
    for (int i = 0; i < 60; ++i) longFormat += "%Y年";
    EXPECT_EQ(t.Format(longFormat.c_str()).size(), 60u * 6u);
}

}  // namespace
