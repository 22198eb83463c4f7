#include "RecordFieldReader.h"

#include "CarInfo.h"
#include "CarStatusItem.h"
#include "CarStatusRecord.h"
#include "GbkText.h"
#include "Hex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

using R = CRecordFieldReader;

TEST(RecordFieldReaderTest, DecodesCoordinates) {
    struct Case {
        const char* hex;
        bool valid;
        double degrees, number;
        std::string text;
    } cases[] = {
        {"1E 0C 13 88", true, 30.2083334, 3012.5, "30°12′30″"},
        {"1E 8C 13 88", true, -30.2083333, 30140.5, "30°140′30″"},  // sign bit; number and text from the raw byte
        {"79 1E 00 00", true, 121.5, 12130.0, "121°30′0″"},
        {"00 00 00 01", true, 0.0000017, 0.0001, "0°0′0″"},  // rounded up at the seventh decimal
        {"FF 0C 13 88", false, 0, 0, ""},
        {"FC 00 00 00", false, 0, 0, ""},
    };
    for (const Case& c : cases) {
        auto bytes = Hex(c.hex);
        R::Coordinate out;
        EXPECT_EQ(R::DecodeCoordinate(bytes.data(), out), c.valid ? TRUE : FALSE) << c.hex;
        if (!c.valid) continue;
        EXPECT_NEAR(out.degrees, c.degrees, 1e-9) << c.hex;
        EXPECT_DOUBLE_EQ(out.number, c.number) << c.hex;
        EXPECT_EQ(out.text, c.text) << c.hex;
    }
}

TEST(RecordFieldReaderTest, ReadsTextsWithinTheRecord) {
    struct Case {
        const char* hex;
        int length, cursor;
        std::string text;
        int cursorAfter;
    } cases[] = {
        {"41 42 00 43", 4, 0, "AB", 3},
        {"41 42 00 43", 4, 3, "C", 4},   // no terminating zero: ends at L
        {"41 42 00 43", 4, 4, "", 4},    // cursor at L: empty, unchanged
        {"41 42 00 43", 2, 0, "AB", 2},  // the record ends before the zero
        {"00 41", 2, 0, "", 1},
        {"41", 1, -1, "", -1},
        {"C9 CF BA A3 00", 5, 0, "\xC9\xCF\xBA\xA3", 5},  // GBK bytes as they stand
    };
    for (const Case& c : cases) {
        auto bytes = Hex(c.hex);
        int cursor = c.cursor;
        EXPECT_EQ(R::ReadZString(bytes.data(), cursor, c.length), c.text) << c.hex << " @" << c.cursor;
        EXPECT_EQ(cursor, c.cursorAfter) << c.hex << " @" << c.cursor;
    }
    auto bytes = Hex("32 30 31 37 30 31 30 32 00 39");
    EXPECT_EQ(ReadFixedString(bytes.data(), 8, 0, 10), "20170102");
    EXPECT_EQ(ReadFixedString(bytes.data(), 4, 6, 10), "02");  // a zero ends it early
    EXPECT_EQ(ReadFixedString(bytes.data(), 8, 7, 9), "2");    // so does the end of the record
    EXPECT_EQ(ReadFixedString(bytes.data(), 8, 10, 10), "");
    EXPECT_EQ(ReadFixedString(bytes.data(), 8, -2, 10), "");
}

TEST(RecordFieldReaderTest, NumbersBeyondTheEndReadAsZero) {
    auto bytes = Hex("12 34 56 78");
    EXPECT_EQ(R::ReadByteAt(bytes.data(), 3, 4), 0x78);
    EXPECT_EQ(R::ReadByteAt(bytes.data(), 4, 4), 0);
    EXPECT_EQ(R::ReadWordAt(bytes.data(), 0, 4), 0x1234);  // high byte first
    EXPECT_EQ(R::ReadWordAt(bytes.data(), 3, 4), 0);
    EXPECT_EQ(R::ReadDwordAt(bytes.data(), 0, 4), 0x78563412u);  // low byte first
    EXPECT_EQ(R::ReadDwordAt(bytes.data(), 1, 4), 0u);
}

namespace {

// The position a reader wrote, whichever fields it writes; -7 where nothing was written.
struct Written {
    double lat = -7, lng = -7;
};
using PositionReader = int (*)(const BYTE*, int&, int, Written&);

int CarPosition(const BYTE* r, int& c, int l, Written& w) {
    CCarInfo car;
    car.m_dRawLat = car.m_dRawLng = -7;
    int result = R::ReadCarPosition(r, c, l, &car);
    w = {car.m_dRawLat, car.m_dRawLng};
    return result;
}
int LatLngValues(const BYTE* r, int& c, int l, Written& w) {
    double latN = 0, lngN = 0;
    std::string latT, lngT;
    return R::ReadLatLngValues(r, c, l, latN, lngN, w.lat, w.lng, latT, lngT);
}
int BinaryLatLng(const BYTE* r, int& c, int l, Written& w) {
    CCarInfo car;
    car.m_dLat2 = car.m_dLng2 = -7;
    int result = R::ReadBinaryLatLng(r, c, l, &car);
    w = {car.m_dLat2, car.m_dLng2};
    return result;
}
int ThirdPosition(const BYTE* r, int& c, int l, Written& w) {
    CCarInfo car;
    car.m_dWebLat = car.m_dWebLng = -7;
    int result = R::ReadThirdPosition(r, c, l, &car);
    w = {car.m_dWebLat, car.m_dWebLng};
    return result;
}
int FourthPosition(const BYTE* r, int& c, int l, Written& w) {
    CCarInfo car;
    car.m_dLat4 = car.m_dLng4 = -7;
    int result = R::ReadFourthPosition(r, c, l, &car);
    w = {car.m_dLat4, car.m_dLng4};
    return result;
}
int StatusPosition(const BYTE* r, int& c, int l, Written& w) {
    CCarStatusItem item;
    item.m_dLat = item.m_dLng = -7;
    int result = R::ReadStatusPosition(r, c, l, &item);
    w = {item.m_dLat, item.m_dLng};
    return result;
}

}  // namespace

TEST(RecordFieldReaderTest, PositionReadersFollowTheirBounds) {
    const std::string lat = "1E 0C 13 88 ", lng = "79 1E 00 00 ", none = "FC 00 00 00 ", small = "00 80 00 00 ";
    const double LAT = 30.2083334, LNG = 121.5, NO = -7;
    struct Case {
        const char* reader;
        PositionReader read;
        std::string hex;
        int length, result, cursorAfter;
        double lat, lng;
    } cases[] = {
        {"car", CarPosition, lat + lng + "00", 9, 1, 8, LAT, LNG},
        {"car", CarPosition, lat + lng, 8, 0, 4, LAT, NO},  // cursor + 8 < L fails at the very end
        {"car", CarPosition, lat, 4, 0, 0, NO, NO},         // the first bound fails: nothing read, cursor stays
        {"car", CarPosition, none + lng + "00", 9, 0, 8, NO, LNG},  // no position: skipped, the cursor moves
        {"car", CarPosition, lat + none + "00", 9, 0, 8, LAT, NO},
        {"latlng", LatLngValues, lat + lng, 8, 1, 8, LAT, LNG},  // second bound cursor + 4 <= L after the move
        {"latlng", LatLngValues, lat + lng, 7, 0, 4, LAT, NO},
        {"latlng", LatLngValues, lng, 4, 0, 4, NO, LNG},  // first bound fails: second read at the unmoved cursor
        {"binary", BinaryLatLng, lat + lng, 8, 1, 8, LAT, LNG},
        {"binary", BinaryLatLng, small + small, 8, 1, 8, NO, NO},  // values of 1 degree or less are not written
        {"binary", BinaryLatLng, lat, 4, 0, 0, NO, NO},
        {"third", ThirdPosition, lat + lng, 8, 1, 8, LAT, LNG},  // a record may end right after it
        {"third", ThirdPosition, lat + lng, 7, 0, 4, LAT, NO},
        {"third", ThirdPosition, lat, 4, 0, 4, LAT, NO},  // cursor + 4 <= L
        {"fourth", FourthPosition, lat + lng, 8, 1, 8, LAT, LNG},
        {"fourth", FourthPosition, small + lng, 8, 1, 8, NO, LNG},
        {"fourth", FourthPosition, lat, 4, 0, 0, NO, NO},  // cursor + 4 < L
        {"status", StatusPosition, lat + lng + "00", 9, 1, 8, LAT, LNG},
        {"status", StatusPosition, lat + lng, 8, 0, 4, LAT, NO},
        {"status", StatusPosition, none + none + "00", 9, 0, 8, NO, NO},
    };
    for (const Case& c : cases) {
        auto bytes = Hex(c.hex);
        std::vector<BYTE> record(bytes.begin(), bytes.begin() + c.length);  // nothing readable past L
        int cursor = 0;
        Written w;
        EXPECT_EQ(c.read(record.data(), cursor, c.length, w), c.result) << c.reader << " " << c.hex << " L=" << c.length;
        EXPECT_EQ(cursor, c.cursorAfter) << c.reader << " " << c.hex << " L=" << c.length;
        EXPECT_NEAR(w.lat, c.lat, 1e-9) << c.reader << " " << c.hex << " L=" << c.length;
        EXPECT_NEAR(w.lng, c.lng, 1e-9) << c.reader << " " << c.hex << " L=" << c.length;
    }
}

TEST(RecordFieldReaderTest, PositionReadersWriteTheirForms) {
    auto bytes = Hex("1E 0C 13 88 79 1E 00 00 00");
    CCarInfo car;
    int cursor = 0;
    ASSERT_EQ(R::ReadCarPosition(bytes.data(), cursor, 9, &car), 1);
    EXPECT_DOUBLE_EQ(car.m_dLatDM, 3012.5);
    EXPECT_DOUBLE_EQ(car.m_dLngDM, 12130.0);
    EXPECT_EQ(car.m_strLatText, "30°12′30″");
    EXPECT_EQ(car.m_strLngText, "121°30′0″");
    double latN = 0, lngN = 0, lat = 0, lng = 0;
    std::string latT, lngT;
    cursor = 0;
    ASSERT_EQ(R::ReadLatLngValues(bytes.data(), cursor, 9, latN, lngN, lat, lng, latT, lngT), 1);
    EXPECT_DOUBLE_EQ(latN, 3012.5);
    EXPECT_EQ(lngT, "121°30′0″");
    CCarStatusItem item;
    cursor = 0;
    ASSERT_EQ(R::ReadStatusPosition(bytes.data(), cursor, 9, &item), 1);
    EXPECT_EQ(item.m_strLatText, "30°12′30″");
    EXPECT_EQ(item.m_strLngText, "121°30′0″");
}

// The link keeps a status update's coordinates as their bytes and decodes them when a
// view asks: it must answer, move and keep exactly as decoding at once does, over
// positions, marks of none and records cut anywhere.
TEST(RecordFieldReaderTest, StatusPositionKeptAsBytesReadsAsDecoded) {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> byte(0, 255), kind(0, 5), length(0, 10);
    for (int round = 0; round < 5000; ++round) {
        std::vector<BYTE> record(10);
        for (BYTE& b : record) b = static_cast<BYTE>(byte(random));
        for (int at : {0, 4}) {
            const int k = kind(random);
            if (k == 0) record[at] = 0xFF;
            if (k == 1) record[at] = 0xFC;
        }
        const int l = length(random);
        // What the vehicle had before: a position of its own, or none.
        CCarStatusItem before;
        before.m_strDate = "2024年01月02日";
        if (round % 2) {
            const BYTE old[] = {30, 12, 0x13, 0x88, 121, 30, 0, 0, 0};
            int at = 0;
            R::ReadStatusPosition(old, at, 9, &before);
        }
        CCarStatusItem decoded = before;
        CCarStatusRecord kept(before);
        int decodedAt = 0, keptAt = 0;
        const int decodedResult = R::ReadStatusPosition(record.data(), decodedAt, l, &decoded);
        const int keptResult = R::ReadStatusPosition(record.data(), keptAt, l, &kept);
        const CCarStatusItem expanded = kept.Expand(std::string());
        ASSERT_EQ(keptResult, decodedResult) << "round " << round;
        ASSERT_EQ(keptAt, decodedAt) << "round " << round;
        ASSERT_EQ(expanded.m_strLatText, decoded.m_strLatText) << "round " << round;
        ASSERT_EQ(expanded.m_strLngText, decoded.m_strLngText) << "round " << round;
        ASSERT_EQ(expanded.m_dLat, decoded.m_dLat) << "round " << round;
        ASSERT_EQ(expanded.m_dLng, decoded.m_dLng) << "round " << round;
    }
}

TEST(RecordFieldReaderTest, SplitsAtTheFirstSeparatorAboveZero) {
    struct Case {
        std::string text, separator, left, right;
    } cases[] = {
        {"a,b", ",", "a", "b"},
        {"a,b,c", ",", "a", "b,c"},
        {",b", ",", ",b", "kept"},
        {"ab", ",", "ab", "kept"},
        {"ab", "", "ab", "kept"},
        {"\x81\x7C|x", "|", "\x81\x7C", "x"},  // '|' as the trail byte of a double-byte character is no separator
    };
    for (const Case& c : cases) {
        std::string left, right = "kept";
        R::SplitAt(c.text, c.separator, left, right);
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
}

// The C library's own conversion of a local time, the reference for report times.
static std::time_t FullConversion(int y, int mo, int d, int h, int mi, int s) {
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Reports of a whole fleet share the same few hours: the conversion keeps the start
// of the last hour. It must agree with the full conversion on the days the clocks
// change, also where they change by half an hour. An hour that comes twice may be
// read either way, as long as the time reads back as the one asked for.
TEST(RecordFieldReaderTest, GpsTimesAgreeWithTheFullConversionWhenClocksChange) {
    const char* const zones[] = {"CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0",
                                 "<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", "CST-8"};
    const char* const days[] = {"20240310", "20240331", "20240407", "20241006", "20241027", "20241103"};
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    for (const char* zone : zones) {
        SCOPED_TRACE(zone);
        // Each zone starts on another hour than the last one ended on, so nothing
        // kept from the zone before is reused.
        setenv("TZ", zone, 1);
        tzset();
        int mismatches = 0;
        for (const char* day : days) {
            for (int minuteOfDay = 0; minuteOfDay < 24 * 60; ++minuteOfDay) {
                const int h = minuteOfDay / 60, mi = minuteOfDay % 60, sec = (minuteOfDay * 7) % 60;
                const std::string text = StrFormat("%02d:%02d:%02d", h, mi, sec);
                const std::time_t got = R::MakeGpsTime(day, text);
                const std::time_t full = FullConversion(std::atoi(std::string(day, 4).c_str()),
                                                        std::atoi(std::string(day + 4, 2).c_str()),
                                                        std::atoi(std::string(day + 6, 2).c_str()), h, mi, sec);
                if (got == full) continue;
                auto readsBack = [&](std::time_t t) {
                    std::tm back {};
                    localtime_r(&t, &back);
                    return back.tm_hour == h && back.tm_min == mi && back.tm_sec == sec;
                };
                if (readsBack(got) && readsBack(full)) continue;  // an hour that comes twice
                if (++mismatches <= 5) ADD_FAILURE() << day << " " << text << ": " << got << " vs " << full;
            }
        }
        EXPECT_EQ(mismatches, 0);
    }
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST(RecordFieldReaderTest, MakesGpsTimesWithFallbacks) {
    const auto local = FullConversion;
    EXPECT_EQ(R::MakeGpsTime("20170102", "10:20:30"), local(2017, 1, 2, 10, 20, 30));
    EXPECT_EQ(R::MakeGpsTime("20171340", "10:00:00"), local(2000, 1, 1, 10, 0, 0));  // month 13, day 40
    EXPECT_EQ(R::MakeGpsTime("19600505", "00:00:01"), local(1970, 5, 5, 0, 0, 1));
    EXPECT_EQ(R::MakeGpsTime("", ""), local(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(CompareTime("20170102100000", "20170102100000", 100), 1);
    EXPECT_EQ(CompareTime("20170102100140", "20170102100000", 100), 0);  // 100 s after
    EXPECT_EQ(CompareTime("20170102100139", "20170102100000", 100), 1);
    EXPECT_EQ(CompareTime("2017010210014", "20170102100000", 0), 1);  // wrong length
}

// CompareTime takes a text of digits as its numbers at once; it must answer as the
// date and the "hh:mm:ss" made of the text's pieces do, in range or not, and texts
// with other characters still take that way.
TEST(RecordFieldReaderTest, AlarmTimesOfDigitsCompareAsTheirPiecesDo) {
    std::mt19937 random(14);
    auto digits = [&random](int low, int high, int width) {
        std::string text = std::to_string(std::uniform_int_distribution<int>(low, high)(random));
        return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
    };
    auto time = [&] {
        std::string t = digits(1965, 2030, 4) + digits(0, 13, 2) + digits(0, 32, 2) + digits(0, 24, 2) +
                        digits(0, 61, 2) + digits(0, 61, 2);
        if (std::uniform_int_distribution<int>(0, 9)(random) == 0)
            t[std::uniform_int_distribution<std::size_t>(0, 13)(random)] = " :a-"[random() % 4];
        return t;
    };
    auto plain = [](const std::string& t) {
        return R::MakeGpsTime(t.substr(0, 8), t.substr(8, 2) + ":" + t.substr(10, 2) + ":" + t.substr(12, 2));
    };
    for (int round = 0; round < 3000; ++round) {
        const std::string a = time();
        // Mostly a time near the first, so that the limit falls between them.
        std::string b = round % 3 ? a.substr(0, 10) + digits(0, 59, 2) + digits(0, 59, 2) : time();
        const long long diff = static_cast<long long>(plain(a)) - static_cast<long long>(plain(b));
        const int limit = std::uniform_int_distribution<int>(-3600, 3600)(random);
        ASSERT_EQ(CompareTime(a, b, limit), diff >= limit ? 0 : 1) << a << " " << b << " limit " << limit;
    }
}

TEST(RecordFieldReaderTest, ParsesDegreesAndMinutesAndMeasuresDistances) {
    EXPECT_NEAR(R::ParseDdmmValue(12130.5, TRUE), 121 + 30 / 60.0 + 5000 / 600000.0, 1e-12);
    EXPECT_DOUBLE_EQ(R::ParseDdmmValue(121.5, TRUE), -1.0);
    EXPECT_NEAR(R::ParseDdmmValue(3012.5, FALSE), 30 + 12 / 60.0 + 5000 / 600000.0, 1e-12);
    EXPECT_DOUBLE_EQ(R::ParseDdmmValue(30.5, FALSE), -1.0);
    EXPECT_EQ(R::GetDistance(121.0, 31.0, 121.0, 31.001), 11132);
    EXPECT_EQ(R::GetDistance(121.0, 31.0, 121.0, 31.0), 0);
    // The pending-destination rule: distance / 100 below 300 m.
    EXPECT_LT(R::GetDistance(121.0, 31.0, 121.0, 31.0 + 120 / 111319.5) / 100, 300);
    EXPECT_GE(R::GetDistance(121.0, 31.0, 121.0, 31.0 + 400 / 111319.5) / 100, 300);
}
