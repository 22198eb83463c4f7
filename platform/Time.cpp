/*
 * Turns second counts into calendar parts and text, and calendar parts back into second counts,
 * through the C library's time functions. Both CTime formatters break the time down first and then
 * share one loop, which gives strftime a single code at a time and converts its result to GBK, so
 * the text between codes never passes through the locale. One atomic value can pin the current
 * time for the whole process.
 */
#include "Time.h"

#include "GbkText.h"
#include "Log.h"

#include <atomic>
#include <iconv.h>
#include <langinfo.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool IsAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// What strftime made in the process's locale, as GBK. Day and month names of a
// Chinese locale are the only non-ASCII text it can make.
std::string LocaleToGbk(std::string_view s) {
    // Digits and punctuation end here, before any look at the locale.
    if (IsAscii(s)) return std::string(s);
    const char* codeset = nl_langinfo(CODESET);
    const std::string_view cs = codeset != nullptr ? codeset : "";
    if (cs == "UTF-8" || cs == "utf8") return gbk::FromUtf8(s);
    if (cs.rfind("GB", 0) == 0) return std::string(s);
    iconv_t cd = iconv_open("GBK//TRANSLIT", codeset);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(s);
    // Twice the input plus 8 bytes leaves room for the result, and the unused tail is cut off
    // afterwards: 10 input bytes get a buffer of 28, and with 6 left over the text is 22 long.
    std::string out(s.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(s.data());
    std::size_t inLeft = s.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    // A conversion that stops midway gives back the whole input unconverted, not the part finished
    // so far.
    if (rc == static_cast<std::size_t>(-1)) return std::string(s);
    out.resize(out.size() - outLeft);
    return out;
}

// Works through the format from left to right: for March 2024 "%Y-%#m" yields "2024", "-" and "3"
// in turn. A null format gives an empty text.
std::string FormatTm(const std::tm& tm, const char* format) {
    std::string out;
    if (format == nullptr) return out;
    const std::string_view f(format);
    std::size_t i = 0;
    while (i < f.size()) {
        if (f[i] != '%') {
            // A whole character at a time, so a GBK character is never split.
            const std::size_t n = std::max<std::size_t>(1, gbk::CharLength(f, i));
            out.append(f.substr(i, n));
            i += n;
            continue;
        }
        ++i;
        bool noZeros = false;
        if (i < f.size() && f[i] == '#') {
            noZeros = true;
            ++i;
        }
        if (i >= f.size()) break;  // a lone '%' at the end makes nothing
        const char code = f[i];
        if (static_cast<unsigned char>(code) >= 0x80) {
            // Not a code: the '%' stays, the character is copied whole next.
            out.push_back('%');
            continue;
        }
        ++i;
        if (code == '%') {
            out.push_back('%');
            continue;
        }
        char directive[4] = {'%', code, '\0', '\0'};
        // The '#' becomes the '-' flag of glibc's strftime, so "%#d" is sent as "%-d". For a code
        // outside this list the '#' is dropped and the plain code is used.
        if (noZeros && std::strchr("dHIjmMSUwWyY", code) != nullptr) {
            directive[1] = '-';
            directive[2] = code;
        }
        char buf[256];
        // A code may rightly make nothing, as %p does in some locales; n is then 0 and nothing is
        // added.
        const std::size_t n = std::strftime(buf, sizeof buf, directive, &tm);
        out += LocaleToGbk(std::string_view(buf, n));
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- CTimeSpan

CTimeSpan::CTimeSpan(LONG lDays, int nHours, int nMins, int nSecs) noexcept
    : m_span(static_cast<std::time_t>(nSecs) +
             60 * (static_cast<std::time_t>(nMins) + 60 * (static_cast<std::time_t>(nHours) + 24 * static_cast<std::time_t>(lDays)))) {}

// Each part carries the span's sign, so -3661 seconds under "%H:%M:%S" gives "-1:-1:-1". A null
// format gives an empty text.
std::string CTimeSpan::Format(const char* pFormat) const {
    std::string out;
    if (pFormat == nullptr) return out;
    char buf[32];
    for (const char* p = pFormat; *p != '\0'; ++p) {
        // Going byte by byte cannot take half a GBK character for a code, since a trail byte is
        // 0x40 or higher and '%' is 0x25.
        if (*p != '%') {
            out.push_back(*p);
            continue;
        }
        const char c = *++p;
        if (c == '\0') break;
        switch (c) {
        case 'D': std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(GetDays())); out += buf; break;
        case 'H': std::snprintf(buf, sizeof buf, "%02ld", static_cast<long>(GetHours())); out += buf; break;
        case 'M': std::snprintf(buf, sizeof buf, "%02ld", static_cast<long>(GetMinutes())); out += buf; break;
        case 'S': std::snprintf(buf, sizeof buf, "%02ld", static_cast<long>(GetSeconds())); out += buf; break;
        default: out.push_back(c); break;  // "%%" and unknown codes: the character itself
        }
    }
    return out;
}

// ---------------------------------------------------------------- CTime

namespace {
// 0 means not fixed, so the moment 0 itself cannot be pinned. Relaxed access is enough because no
// other data depends on this value.
std::atomic<std::time_t> g_fixedCurrentTime {0};
}  // namespace

CTime CTime::GetCurrentTime() noexcept {
    const std::time_t fixed = g_fixedCurrentTime.load(std::memory_order_relaxed);
    return CTime(fixed != 0 ? fixed : std::time(nullptr));
}

void CTime::SetFixedCurrentTime(std::time_t time) noexcept { g_fixedCurrentTime.store(time, std::memory_order_relaxed); }

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
    std::tm tm{};
    // The subtraction is done in long long because a year near the lowest int would overflow; the
    // result must still fit the int tm_year.
    const long long year = static_cast<long long>(nYear) - 1900;
    if (year < INT_MIN) {
        CLog::LogString(0, "CTime::CTime a year the system cannot hold");
        m_time = -1;
        return;
    }
    tm.tm_year = static_cast<int>(year);
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMin;
    tm.tm_sec = nSec;
    tm.tm_isdst = nDST;
    // mktime answers -1 both for failure and for one second before 1970; only a
    // success fills in the day of the week.
    tm.tm_wday = -1;
    m_time = std::mktime(&tm);
    // A value so far out that no local time shows it is no better than a failure.
    std::tm check{};
    // For a result of -1 this decides only whether it is logged, as m_time is -1 either way. A
    // value that localtime_r cannot show is replaced by -1.
    const bool failed = (m_time == static_cast<std::time_t>(-1) && tm.tm_wday == -1) ||
                        localtime_r(&m_time, &check) == nullptr;
    if (failed) {
        CLog::LogString(0, "CTime::CTime a date the system cannot place");
        m_time = -1;
    }
}

CTime::CTime(const SYSTEMTIME& st, int nDST) {
    // wDayOfWeek and wMilliseconds are not read: the weekday follows from the date, and CTime
    // holds whole seconds.
    if (st.wYear < 1900) {
        m_time = 0;
        return;
    }
    *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

std::tm* CTime::GetLocalTm(std::tm* ptm) const noexcept {
    if (ptm == nullptr) return nullptr;
    const std::time_t t = m_time;
    // As mktime does: a zone changed through TZ is taken at once.
    tzset();
    return localtime_r(&t, ptm);
}

std::tm* CTime::GetGmtTm(std::tm* ptm) const noexcept {
    if (ptm == nullptr) return nullptr;
    const std::time_t t = m_time;
    return gmtime_r(&t, ptm);
}

BOOL CTime::GetAsSystemTime(SYSTEMTIME& st) const noexcept {
    std::tm tm{};
    // Windows defines SYSTEMTIME years as 1601 to 30827. On FALSE st is left as it was.
    if (GetLocalTm(&tm) == nullptr || tm.tm_year + 1900 < 1601 || tm.tm_year + 1900 > 30827) return FALSE;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

namespace {
// Each part getter breaks the time down afresh through this. The 0 for a failure looks the same as
// a real 0 from GetHour, GetMinute or GetSecond.
template <typename F>
int LocalPart(const CTime& t, F part) {
    std::tm tm{};
    return t.GetLocalTm(&tm) != nullptr ? part(tm) : 0;
}
}  // namespace

int CTime::GetYear() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_year + 1900; }); }
int CTime::GetMonth() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_mon + 1; }); }
int CTime::GetDay() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_mday; }); }
int CTime::GetHour() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_hour; }); }
int CTime::GetMinute() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_min; }); }
int CTime::GetSecond() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_sec; }); }
int CTime::GetDayOfWeek() const noexcept { return LocalPart(*this, [](const std::tm& tm) { return tm.tm_wday + 1; }); }

std::string CTime::Format(const char* pFormat) const {
    std::tm tm{};
    if (GetLocalTm(&tm) == nullptr) return {};
    return FormatTm(tm, pFormat);
}

std::string CTime::FormatGmt(const char* pFormat) const {
    std::tm tm{};
    if (GetGmtTm(&tm) == nullptr) return {};
    return FormatTm(tm, pFormat);
}
