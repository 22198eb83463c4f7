// The link's compact status snapshots give back exactly the item they were made from.
#include "CarStatusRecord.h"
#include "GbkText.h"
#include "RecordFieldReader.h"
#include "StatusItemCompare.h"

#include <gtest/gtest.h>

namespace {

// A coordinate as the record reader makes it of four bytes.
void Read(std::vector<BYTE> bytes, std::string& text, double& degrees) {
    // A failed decode ends only this helper, not the calling test; text and degrees then keep what
    // they held.
    CRecordFieldReader::Coordinate c;
    ASSERT_TRUE(CRecordFieldReader::DecodeCoordinate(bytes.data(), c));
    text = c.text;
    degrees = c.degrees;
}

// The coordinate texts carry whole seconds and the numbers carry more: 121°28′25″ is about
// 121.473611, not 121.473684. A record therefore cannot rebuild the number from the text.
CCarStatusItem Typical() {
    CCarStatusItem item;
    item.m_strDate = "2024年01月02日";
    item.m_strTime = "10:10:10";
    item.m_strCarID = "10000001";
    item.m_strLngText = "121°28′25″";
    item.m_strLatText = "31°13′49″";
    item.m_dLat = 31.2304173;
    item.m_dLng = 121.473684;
    item.m_nSpeed = -3;
    item.m_nTailByte = 80;
    item.m_nDirection = 359;
    item.m_strDataTime = "2024年01月02日 10:10:10";
    SetStatusCodes(item, 255, 1, 0, 1, 0);
    item.m_strText1 = "上海浦东新区某某出租汽车有限公司";
    item.m_strText2 = "沪A10001";
    return item;
}


// Each case alters a typical item, packs it and expands it, first directly, then after assignment
// to an empty record and after Store over a used one. Unusual values must come back unchanged as
// well.
TEST(CarStatusRecord, GivesBackTheItemWhateverItHolds) {
    struct Case {
        const char* name;
        void (*change)(CCarStatusItem&);
    } cases[] = {
        {"typical", [](CCarStatusItem&) {}},
        {"empty", [](CCarStatusItem& i) { i = CCarStatusItem(); }},
        {"a short record's texts", [](CCarStatusItem& i) { i.m_strDate = "2024年年月月日"; i.m_strDataTime.clear(); }},
        {"coordinates as the reader makes them", [](CCarStatusItem& i) {
             Read({31, 14, 0x12, 0x34}, i.m_strLatText, i.m_dLat);
             Read({121, 28 + 0x80, 0xFF, 0xFF}, i.m_strLngText, i.m_dLng);
         }},
        {"a coordinate the reader does not make", [](CCarStatusItem& i) {
             // Both coordinates start as matching pairs of text and degrees. The latitude's number
             // and the longitude's text are then shifted a little, so the two halves no longer
             // belong together.
             Read({31, 14, 0x12, 0x34}, i.m_strLatText, i.m_dLat);
             i.m_dLat += 1e-7;
             Read({121, 28, 0, 9}, i.m_strLngText, i.m_dLng);
             i.m_strLngText += " ";
         }},
        {"texts of the same length made otherwise", [](CCarStatusItem& i) {
             i.m_strDate = "2024-01-02 (周)";
             // Eight characters like 10:10:10, but with dots for the colons: a record that went by
             // length alone would give back the wrong text.
             i.m_strTime = "10.10.10";
             i.m_strDataTime = "2024/01/02 10:10:10 UTC";
         }},
        {"a text longer than any record makes", [](CCarStatusItem& i) { i.m_strDataTime += " and more text"; }},
        {"a status beyond a byte", [](CCarStatusItem& i) { i.m_nStatus3 = 300; }},
        {"a negative byte", [](CCarStatusItem& i) { i.m_nTailByte = -1; }},
        {"the spare doubles set", [](CCarStatusItem& i) { i.m_dReserved2 = 1.5; }},
    };
    for (const Case& c : cases) {
        CCarStatusItem item = Typical();
        c.change(item);
        // Expand fills in the ID it is given, and the empty case has wiped the item's own, so the
        // expected item gets it again.
        item.m_strCarID = "10000001";
        const CCarStatusRecord record(item);
        ExpectSame(record.Expand("10000001"), item, c.name);
        // Copies and later stores keep everything too.
        CCarStatusRecord copy;
        copy = record;
        ExpectSame(copy.Expand("10000001"), item, c.name);
        // This record already holds the typical item, and nothing of that may survive the Store.
        CCarStatusRecord reused(Typical());
        reused.Store(item);
        ExpectSame(reused.Expand("10000001"), item, c.name);
        // Converted without an ID, the record gives an empty one, because the ID is not stored in
        // it.
        EXPECT_EQ(static_cast<CCarStatusItem>(record).m_strCarID, "") << c.name;
    }
    // What the fleet's table holds per vehicle is well under the full item.
    EXPECT_LE(sizeof(CCarStatusRecord) * 3, sizeof(CCarStatusItem) * 2);
}

}  // namespace

// The values of a status record as read, stored one by one, read back as the texts
// the record's parser made of them with "%s" pieces (which end at a zero byte) and the
// coordinates as the reader makes them, whatever form the record was in before.
TEST(CarStatusRecord, ValuesSetAsReadGiveTheParsersTexts) {
    // c_str() ends a piece at its first zero byte: 2025, a zero byte and 304 give 2025年月04日. The
    // size checks are there because substr throws when it starts past the end; the short date 2025
    // gives 2025年月日.
    auto date = [](const std::string& d) {
        return StrFormat("%s年%s月%s日", d.substr(0, 4).c_str(), d.size() > 4 ? d.substr(4, 2).c_str() : "",
                         d.size() > 6 ? d.substr(6, 2).c_str() : "");
    };
    // Without size checks, each case must supply at least twelve characters. 2025030, a zero byte
    // and 111213 give 2025年03月0日 11:12:13.
    auto dataTime = [](const std::string& d) {
        return StrFormat("%s年%s月%s日 %s:%s:%s", d.substr(0, 4).c_str(), d.substr(4, 2).c_str(), d.substr(6, 2).c_str(),
                         d.substr(8, 2).c_str(), d.substr(10, 2).c_str(), d.substr(12, 2).c_str());
    };
    struct Case {
        const char* name;
        void (*before)(CCarStatusItem&);  // the item the record holds first
        std::string date, time, dataTime;
        std::vector<BYTE> lat;  // as read
    };
    using namespace std::string_literals;
    // The s suffix keeps zero bytes inside the strings. The literals are split after \0 because a
    // digit right behind it would be read as part of the octal escape.
    const std::vector<Case> cases = {
        {"typical", [](CCarStatusItem&) {}, "20250304", "111213", "20250304111213", {30, 2, 0, 7}},
        {"from an empty record", [](CCarStatusItem& i) { i = CCarStatusItem(); }, "20250304", "111213",
         "20250304111213", {30, 2, 0, 7}},
        {"over a record kept whole", [](CCarStatusItem& i) { i.m_nStatus3 = 300; }, "20250304", "111213",
         "20250304111213", {30, 2 + 0x80, 1, 7}},
        {"zero bytes in the digits", [](CCarStatusItem&) {}, "2025\0" "304"s, "11\0" "213"s, "2025030\0" "111213"s,
         {30, 2, 0, 7}},
        {"a short date and an empty one", [](CCarStatusItem&) {}, "2025", "111213", "20250304111213", {30, 2, 0, 7}},
        {"no latitude: the one before stays", [](CCarStatusItem&) {}, "20250304", "111213", "20250304111213",
         {0xFF, 0, 0, 0}},
        {"no latitude over a record kept whole", [](CCarStatusItem& i) { i.m_dReserved1 = 1; }, "20250304", "111213",
         "20250304111213", {0xFC, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CCarStatusItem expected = Typical();
        c.before(expected);
        CCarStatusRecord record(expected);
        record.SetDate(c.date);
        record.SetTime(c.time);
        record.SetDataTime(c.dataTime);
        const std::vector<BYTE> lng = {120, 3, 0x10, 0};
        record.SetLat(c.lat.data());
        record.SetLng(lng.data());
        record.SetStateAndStatus(1, 5, 6, 7, 8);
        expected.m_strDate = date(c.date);
        // These pieces are joined as strings, not through %s, so a zero byte stays in the time:
        // 11, a zero byte and 213 put that byte after the first colon.
        expected.m_strTime = c.time.substr(0, 2) + ":" + c.time.substr(2, 2) + ":" + c.time.substr(4, 2);
        expected.m_strDataTime = dataTime(c.dataTime);
        // With 0xFF or 0xFC as first byte there is no latitude, and the expected item keeps its
        // earlier text and number.
        if (c.lat[0] != 0xFF && c.lat[0] != 0xFC) Read(c.lat, expected.m_strLatText, expected.m_dLat);
        Read(lng, expected.m_strLngText, expected.m_dLng);
        SetStatusCodes(expected, 1, 5, 6, 7, 8);
        ExpectSame(record.Expand(expected.m_strCarID), expected, c.name);
        // A copy holds the same.
        ExpectSame(CCarStatusRecord(record).Expand(expected.m_strCarID), expected, c.name);
    }
}
