#include "RecordFieldReader.h"

#include "CarInfo.h"
#include "CarStatusItem.h"
#include "CarStatusRecord.h"
#include "GbkText.h"
#include "Log.h"
#include "Time.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kPi = 3.1415926535897932;
constexpr double kMetresPerDegreeOverPi = 35434.091611111115;

bool Inside(int offset, int count, int length) {
    return offset >= 0 && count >= 0 && length >= 0 && offset <= length - count;
}

int Number(const std::string& text, std::size_t pos, std::size_t count) {
    return std::atoi(text.substr(pos, count).c_str());
}

// The local time of a GPS date and time given as numbers, with MakeGpsTime's
// fall-backs for numbers out of range.
std::time_t LocalGpsTime(int year, int month, int day, int hour, int minute, int second);

// Decimal degrees alone, for the readers that keep no other form.
bool Degrees(const BYTE* p, double& out) {
    if (p[0] == 0xFF || p[0] == 0xFC) return false;
    const int rawMinutes = p[1];
    const bool negative = (rawMinutes & 0x80) != 0;
    double value = p[0] + (negative ? rawMinutes - 128 : rawMinutes) / 60.0 + (p[2] * 256 + p[3]) / 600000.0;
    if (negative) value = -value;
    out = std::ceil(value * 10000000.0) * 0.0000001;
    return true;
}

}  // namespace

std::string ReadFixedString(const BYTE* record, int n, int start, int length) {
    if (!record || n <= 0 || start < 0 || start >= length) return {};
    std::string out;
    for (int i = start; i < length && i - start < n && record[i] != 0; ++i) out += char(record[i]);
    return out;
}

int CompareTime(const std::string& a, const std::string& b, int limit) {
    if (a.size() != 14 || b.size() != 14) return 1;
    // Asked at every position of a vehicle with a stop or illegal-use alarm until it
    // clears: a text of digits is taken as its numbers at once, which is what the
    // date and the "hh:mm:ss" made of its pieces read as.
    auto split = [](const std::string& t) {
        if (std::all_of(t.begin(), t.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            auto at = [&t](std::size_t pos, std::size_t count) {
                int n = 0;
                for (std::size_t i = pos; i < pos + count; ++i) n = n * 10 + (t[i] - '0');
                return n;
            };
            return LocalGpsTime(at(0, 4), at(4, 2), at(6, 2), at(8, 2), at(10, 2), at(12, 2));
        }
        return CRecordFieldReader::MakeGpsTime(t.substr(0, 8),
                                               t.substr(8, 2) + ":" + t.substr(10, 2) + ":" + t.substr(12, 2));
    };
    long long diff = static_cast<long long>(split(a)) - static_cast<long long>(split(b));
    if (diff >= limit) {
        // How a stop or illegal-use alarm ends (the position record asks at each of the
        // vehicle's positions until then): information, not a failure. Every alarm that
        // ends brings it, so it is counted as a flood.
        CLog::LogFlood(2, "CSocketManager::CompareTime ts TotalSeconds >= nval", {}, [&] {
            return StrFormat("CSocketManager::CompareTime ts TotalSeconds is %lld, nval is %d", diff, limit);
        });
        return 0;
    }
    return 1;
}

BOOL CRecordFieldReader::DecodeCoordinate(const BYTE* p, Coordinate& out) {
    if (p[0] == 0xFF || p[0] == 0xFC) return FALSE;
    int degrees = p[0];
    int rawMinutes = p[1];
    bool negative = (rawMinutes & 0x80) != 0;
    int minutes = negative ? rawMinutes - 128 : rawMinutes;
    int fraction = p[2] * 256 + p[3];
    double value = degrees + minutes / 60.0 + fraction / 600000.0;
    if (negative) value = -value;
    out.degrees = std::ceil(value * 10000000.0) * 0.0000001;
    // The number is the text "%03d%02d.%04d" read back as a double. Built from its
    // digits instead: an integer over a power of ten is one correctly rounded
    // division, the same double the text conversion gives, without formatting four
    // texts per position record.
    const long long minuteScale = rawMinutes >= 100 ? 1000 : 100;
    const long long fractionScale = fraction >= 10000 ? 100000 : 10000;
    out.number = static_cast<double>((degrees * minuteScale + rawMinutes) * fractionScale + fraction) /
                 static_cast<double>(fractionScale);
    static const char kDegree[] = "°", kMinute[] = "′", kSecond[] = "″";
    char text[32];
    char* end = std::to_chars(text, text + 8, degrees).ptr;
    end = std::copy(kDegree, kDegree + sizeof kDegree - 1, end);
    end = std::to_chars(end, end + 8, rawMinutes).ptr;
    end = std::copy(kMinute, kMinute + sizeof kMinute - 1, end);
    end = std::to_chars(end, end + 8, fraction * 60 / 10000).ptr;
    end = std::copy(kSecond, kSecond + sizeof kSecond - 1, end);
    out.text.assign(text, static_cast<std::size_t>(end - text));
    return TRUE;
}

std::string CRecordFieldReader::ReadZString(const BYTE* record, int& cursor, int length) {
    std::string out;
    ReadZStringInto(record, cursor, length, out);
    return out;
}

void CRecordFieldReader::ReadZStringInto(const BYTE* record, int& cursor, int length, std::string& out) {
    out.clear();
    if (!record || cursor < 0 || cursor >= length) return;
    int i = cursor;
    while (i < length && record[i] != 0) ++i;
    out.assign(reinterpret_cast<const char*>(record + cursor), static_cast<std::size_t>(i - cursor));
    cursor = i < length ? i + 1 : length;
}

BYTE CRecordFieldReader::ReadByteAt(const BYTE* record, int offset, int length) {
    return record && Inside(offset, 1, length) ? record[offset] : 0;
}

WORD CRecordFieldReader::ReadWordAt(const BYTE* record, int offset, int length) {
    return record && Inside(offset, 2, length) ? WORD((record[offset] << 8) | record[offset + 1]) : 0;
}

DWORD CRecordFieldReader::ReadDwordAt(const BYTE* record, int offset, int length) {
    if (!record || !Inside(offset, 4, length)) return 0;
    return DWORD(record[offset]) | (DWORD(record[offset + 1]) << 8) | (DWORD(record[offset + 2]) << 16) |
           (DWORD(record[offset + 3]) << 24);
}

void CRecordFieldReader::SplitAt(const std::string& text, const std::string& separator, std::string& left,
                                 std::string& right) {
    std::size_t pos = separator.empty() ? std::string::npos : gbk::Find(text, separator);
    if (pos == std::string::npos || pos == 0) {
        left = text;
        return;
    }
    std::string whole = text;  // text may be one of the outputs
    left = whole.substr(0, pos);
    right = whole.substr(pos + separator.size());
}

std::time_t CRecordFieldReader::MakeGpsTime(const std::string& date, const std::string& time) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!date.empty()) {
        year = Number(date, 0, 4);
        month = date.size() > 4 ? Number(date, 4, 2) : 0;
        day = date.size() > 6 ? Number(date, 6, 2) : 0;
    }
    if (!time.empty()) {
        std::string h, rest, m, s;
        SplitAt(time, ":", h, rest);
        if (h.size() == time.size()) rest.clear();
        SplitAt(rest, ":", m, s);
        if (m.size() == rest.size()) s.clear();
        hour = std::atoi(h.c_str());
        minute = std::atoi(m.c_str());
        second = std::atoi(s.c_str());
    }
    return LocalGpsTime(year, month, day, hour, minute, second);
}

namespace {

std::time_t LocalGpsTime(int year, int month, int day, int hour, int minute, int second) {
    if (month < 1 || month > 12) {
        month = 1;
        year = 2000;
    }
    if (day < 1 || day > 31) {
        day = 1;
        year = 2000;
    } else if (year < 1970) {
        year = 1970;
    }
    const auto local = [](int y, int mo, int d, int h, int mi, int sec) { return CTime(y, mo, d, h, mi, sec).GetTime(); };
    if (minute < 0 || minute > 59 || second < 0 || second > 59) return local(year, month, day, hour, minute, second);
    // Every position report asks for its time, and the reports of a whole fleet share
    // the same few hours. The full conversion takes the time zone's lock, which every
    // other thread asking for a local time contends for; so the start of the last hour
    // is kept per thread, and a time within it is the start plus its minutes and
    // seconds, as long as the clock does not change within that hour (the next hour
    // starts 3600 s later). An hour with a change is converted in full.
    struct Hour {
        int year = -1, month = 0, day = 0, hour = 0;
        std::time_t start = -1;
        bool steady = false;
    };
    thread_local Hour last;
    if (last.year != year || last.month != month || last.day != day || last.hour != hour) {
        const std::time_t start = local(year, month, day, hour, 0, 0);
        const std::time_t next = local(year, month, day, hour + 1, 0, 0);
        last = Hour{year, month, day, hour, start, start != -1 && next != -1 && next - start == 3600};
    }
    if (!last.steady) return local(year, month, day, hour, minute, second);
    return last.start + minute * 60 + second;
}

}  // namespace

double CRecordFieldReader::ParseDdmmValue(double value, BOOL threeDigit) {
    std::string text = StrFormat("%f", value);
    std::size_t dot = text.find('.');
    if (dot == std::string::npos) return -1.0;
    int degrees, minutes, fraction;
    if (threeDigit) {
        if (!(dot > 4 && text.size() > 10)) return -1.0;
        degrees = Number(text, 0, 3);
        minutes = Number(text, 3, 2);
        fraction = Number(text, 6, 4);
    } else {
        if (!(dot > 3 && text.size() > 8)) return -1.0;
        degrees = Number(text, 0, 2);
        minutes = Number(text, 2, 2);
        fraction = Number(text, 5, 4);
    }
    return degrees + minutes / 60.0 + fraction / 600000.0;
}

int CRecordFieldReader::GetDistance(double lng1, double lat1, double lng2, double lat2) {
    double ns = (lat2 - lat1) * kPi * kMetresPerDegreeOverPi;
    double ew = (lng2 - lng1) * std::cos(kPi * (lat1 + lat2) / 2 / 180) * kPi * kMetresPerDegreeOverPi;
    return static_cast<int>(std::ceil(std::sqrt(ns * ns + ew * ew) * 100));
}

int CRecordFieldReader::ReadCarPosition(const BYTE* record, int& cursor, int length, CCarInfo* car) {
    if (!record || !car || cursor < 0) return 0;
    int start = cursor;
    Coordinate lat, lng;
    bool latOk = false, lngOk = false;
    if (!(start + 4 < length)) return 0;
    if ((latOk = DecodeCoordinate(record + cursor, lat))) {
        car->m_dLatDM = lat.number;
        car->m_strLatText = lat.text;
        car->m_dRawLat = lat.degrees;
    }
    cursor += 4;
    if (!(start + 8 < length)) return 0;
    if ((lngOk = DecodeCoordinate(record + cursor, lng))) {
        car->m_dLngDM = lng.number;
        car->m_strLngText = lng.text;
        car->m_dRawLng = lng.degrees;
    }
    cursor += 4;
    return latOk && lngOk ? 1 : 0;
}

int CRecordFieldReader::ReadLatLngValues(const BYTE* record, int& cursor, int length, double& latNumber,
                                         double& lngNumber, double& lat, double& lng, std::string& latText,
                                         std::string& lngText) {
    if (!record || cursor < 0) return 0;
    Coordinate c;
    bool latOk = false, lngOk = false, latRead = false;
    if (cursor + 4 < length) {
        latRead = true;
        if ((latOk = DecodeCoordinate(record + cursor, c))) {
            latNumber = c.number;
            lat = c.degrees;
            latText = c.text;
        }
        cursor += 4;
    }
    if (cursor + 4 <= length) {
        if ((lngOk = DecodeCoordinate(record + cursor, c))) {
            lngNumber = c.number;
            lng = c.degrees;
            lngText = c.text;
        }
        cursor += 4;
    }
    return latRead && latOk && lngOk ? 1 : 0;
}

int CRecordFieldReader::ReadBinaryLatLng(const BYTE* record, int& cursor, int length, CCarInfo* car) {
    if (!record || !car || cursor < 0) return 0;
    int start = cursor;
    double c = 0;
    bool latOk = false, lngOk = false;
    if (!(start + 4 < length)) return 0;
    if ((latOk = Degrees(record + cursor, c)) && c > 1) car->m_dLat2 = c;
    cursor += 4;
    if (!(start + 8 <= length)) return 0;
    if ((lngOk = Degrees(record + cursor, c)) && c > 1) car->m_dLng2 = c;
    cursor += 4;
    return latOk && lngOk ? 1 : 0;
}

int CRecordFieldReader::ReadThirdPosition(const BYTE* record, int& cursor, int length, CCarInfo* car) {
    if (!record || !car || cursor < 0) return 0;
    int start = cursor;
    double c = 0;
    bool latOk = false, lngOk = false;
    if (!(start + 4 <= length)) return 0;
    if ((latOk = Degrees(record + cursor, c))) car->m_dWebLat = c;
    cursor += 4;
    if (!(start + 8 <= length)) return 0;
    if ((lngOk = Degrees(record + cursor, c))) car->m_dWebLng = c;
    cursor += 4;
    return latOk && lngOk ? 1 : 0;
}

int CRecordFieldReader::ReadFourthPosition(const BYTE* record, int& cursor, int length, CCarInfo* car) {
    if (!record || !car || cursor < 0) return 0;
    int start = cursor;
    double c = 0;
    bool latOk = false, lngOk = false;
    if (!(start + 4 < length)) return 0;
    if ((latOk = Degrees(record + cursor, c)) && c > 1) car->m_dLat4 = c;
    cursor += 4;
    if (!(start + 8 <= length)) return 0;
    if ((lngOk = Degrees(record + cursor, c)) && c > 1) car->m_dLng4 = c;
    cursor += 4;
    return latOk && lngOk ? 1 : 0;
}

namespace {

bool IsPosition(const BYTE* p) { return p[0] != 0xFF && p[0] != 0xFC; }

// The latitude and the longitude of a status record, each handed to its setter with
// its bytes when it is a position: 1 when both were. A setter that keeps the bytes
// takes no decoded form: the link keeps the record's bytes and decodes them only
// when a view asks, so an update costs no texts.
template <bool Decode, class SetLat, class SetLng>
int ReadStatusCoordinates(const BYTE* record, int& cursor, int length, SetLat setLat, SetLng setLng) {
    if (!record || cursor < 0) return 0;
    int start = cursor;
    CRecordFieldReader::Coordinate c;
    bool latOk = false, lngOk = false;
    if (!(start + 4 < length)) return 0;
    if constexpr (Decode) latOk = CRecordFieldReader::DecodeCoordinate(record + cursor, c);
    else latOk = IsPosition(record + cursor);
    if (latOk) setLat(record + cursor, c);
    cursor += 4;
    if (!(start + 8 < length)) return 0;
    if constexpr (Decode) lngOk = CRecordFieldReader::DecodeCoordinate(record + cursor, c);
    else lngOk = IsPosition(record + cursor);
    if (lngOk) setLng(record + cursor, c);
    cursor += 4;
    return latOk && lngOk ? 1 : 0;
}

}  // namespace

int CRecordFieldReader::ReadStatusPosition(const BYTE* record, int& cursor, int length, CCarStatusItem* item) {
    if (!item) return 0;
    return ReadStatusCoordinates<true>(
        record, cursor, length,
        [item](const BYTE*, const Coordinate& c) {
            item->m_strLatText = c.text;
            item->m_dLat = c.degrees;
        },
        [item](const BYTE*, const Coordinate& c) {
            item->m_strLngText = c.text;
            item->m_dLng = c.degrees;
        });
}

int CRecordFieldReader::ReadStatusPosition(const BYTE* record, int& cursor, int length, CCarStatusRecord* item) {
    if (!item) return 0;
    return ReadStatusCoordinates<false>(
        record, cursor, length, [item](const BYTE* bytes, const Coordinate&) { item->SetLat(bytes); },
        [item](const BYTE* bytes, const Coordinate&) { item->SetLng(bytes); });
}
