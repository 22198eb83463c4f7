#include "RecordFieldReader.h"

#include "CarInfo.h"
#include "CarStatusItem.h"
#include "Hex.h"

#include <gtest/gtest.h>

#include <cmath>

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

TEST(RecordFieldReaderTest, ReadsCarPositionsWithTheirBounds) {
    const std::string lat = "1E 0C 13 88 ", lng = "79 1E 00 00 ", none = "FC 00 00 00 ";
    struct Case {
        std::string hex;
        int length, result, cursorAfter;
        bool latWritten, lngWritten;
    } cases[] = {
        {lat + lng + "00", 9, 1, 8, true, true},
        {lat + lng, 8, 0, 4, true, false},  // the second bound (cursor + 8 < L) fails at the very end
        {lat, 4, 0, 0, false, false},       // the first bound fails: nothing read, cursor stays
        {none + lng + "00", 9, 0, 8, false, true},  // no position: skipped, the cursor still moves
        {lat + none + "00", 9, 0, 8, true, false},
    };
    for (const Case& c : cases) {
        auto bytes = Hex(c.hex);
        CCarInfo car;
        car.m_dRawLat = car.m_dRawLng = -7;
        int cursor = 0;
        EXPECT_EQ(R::ReadCarPosition(bytes.data(), cursor, c.length, &car), c.result) << c.hex;
        EXPECT_EQ(cursor, c.cursorAfter) << c.hex;
        EXPECT_EQ(car.m_dRawLat != -7, c.latWritten) << c.hex;
        EXPECT_EQ(car.m_dRawLng != -7, c.lngWritten) << c.hex;
        if (c.latWritten) {
            EXPECT_DOUBLE_EQ(car.m_dLatDM, 3012.5);
            EXPECT_EQ(car.m_strLatText, "30°12′30″");
        }
        if (c.lngWritten) {
            EXPECT_DOUBLE_EQ(car.m_dRawLng, 121.5);
        }
    }
}

TEST(RecordFieldReaderTest, OtherPositionReadersFollowTheirOwnBounds) {
    auto both = Hex("1E 0C 13 88 79 1E 00 00");
    auto small = Hex("00 80 00 00 00 00 00 00");  // 0 and -0 degrees: not above 1
    {
        CCarInfo car;
        int cursor = 0;
        EXPECT_EQ(R::ReadBinaryLatLng(both.data(), cursor, 8, &car), 1);  // cursor + 8 <= L
        EXPECT_EQ(cursor, 8);
        EXPECT_NEAR(car.m_dLat2, 30.2083334, 1e-9);
        EXPECT_DOUBLE_EQ(car.m_dLng2, 121.5);
        car.m_dLat2 = car.m_dLng2 = 5;
        cursor = 0;
        EXPECT_EQ(R::ReadBinaryLatLng(small.data(), cursor, 8, &car), 1);
        EXPECT_EQ(car.m_dLat2, 5);  // values of 1 degree or less are not written
        EXPECT_EQ(car.m_dLng2, 5);
    }
    {
        CCarInfo car;
        int cursor = 0;
        // A record may end right after its third position.
        EXPECT_EQ(R::ReadThirdPosition(both.data(), cursor, 8, &car), 1);
        EXPECT_EQ(cursor, 8);
        EXPECT_NEAR(car.m_dWebLat, 30.2083334, 1e-9);
        cursor = 0;
        EXPECT_EQ(R::ReadThirdPosition(both.data(), cursor, 7, &car), 0);  // the second would cross the end
        EXPECT_EQ(cursor, 4);
        cursor = 0;
        EXPECT_EQ(R::ReadFourthPosition(both.data(), cursor, 4, &car), 0);  // cursor + 4 < L fails
        EXPECT_EQ(cursor, 0);
        auto longer = Hex("1E 0C 13 88 79 1E 00 00 00 00 00 00");
        cursor = 0;
        EXPECT_EQ(R::ReadThirdPosition(longer.data(), cursor, 12, &car), 1);
        EXPECT_DOUBLE_EQ(car.m_dWebLng, 121.5);
        cursor = 0;
        EXPECT_EQ(R::ReadFourthPosition(longer.data(), cursor, 12, &car), 1);
        EXPECT_DOUBLE_EQ(car.m_dLng4, 121.5);
    }
    {
        double latN = 0, lngN = 0, lat = 0, lng = 0;
        std::string latT, lngT;
        int cursor = 0;
        EXPECT_EQ(R::ReadLatLngValues(both.data(), cursor, 8, latN, lngN, lat, lng, latT, lngT), 1);
        EXPECT_EQ(cursor, 8);
        EXPECT_DOUBLE_EQ(lngN, 12130.0);
        EXPECT_EQ(lngT, "121°30′0″");
        // First bound fails (4 < 4 is false): the second coordinate is still read at the unmoved cursor.
        auto one = Hex("79 1E 00 00");
        cursor = 0;
        lng = 0;
        EXPECT_EQ(R::ReadLatLngValues(one.data(), cursor, 4, latN, lngN, lat, lng, latT, lngT), 0);
        EXPECT_DOUBLE_EQ(lng, 121.5);
        EXPECT_EQ(cursor, 4);
    }
    {
        auto status = Hex("1E 0C 13 88 79 1E 00 00 00");
        CCarStatusItem item;
        int cursor = 0;
        EXPECT_EQ(R::ReadStatusPosition(status.data(), cursor, 9, &item), 1);
        EXPECT_EQ(item.m_strLatText, "30°12′30″");
        EXPECT_DOUBLE_EQ(item.m_dLng, 121.5);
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

TEST(RecordFieldReaderTest, MakesGpsTimesWithFallbacks) {
    auto local = [](int y, int mo, int d, int h, int mi, int s) {
        std::tm tm {};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = s;
        tm.tm_isdst = -1;
        return std::mktime(&tm);
    };
    EXPECT_EQ(R::MakeGpsTime("20170102", "10:20:30"), local(2017, 1, 2, 10, 20, 30));
    EXPECT_EQ(R::MakeGpsTime("20171340", "10:00:00"), local(2000, 1, 1, 10, 0, 0));  // month 13, day 40
    EXPECT_EQ(R::MakeGpsTime("19600505", "00:00:01"), local(1970, 5, 5, 0, 0, 1));
    EXPECT_EQ(R::MakeGpsTime("", ""), local(2000, 1, 1, 0, 0, 0));
    EXPECT_EQ(CompareTime("20170102100000", "20170102100000", 100), 1);
    EXPECT_EQ(CompareTime("20170102100140", "20170102100000", 100), 0);  // 100 s after
    EXPECT_EQ(CompareTime("20170102100139", "20170102100000", 100), 1);
    EXPECT_EQ(CompareTime("2017010210014", "20170102100000", 0), 1);  // wrong length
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
