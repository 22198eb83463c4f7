// The link's compact status snapshots give back exactly the item they were made from.
#include "CarStatusRecord.h"
#include "GbkText.h"
#include "StatusItemCompare.h"

#include <gtest/gtest.h>

namespace {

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


TEST(CarStatusRecord, GivesBackTheItemWhateverItHolds) {
    struct Case {
        const char* name;
        void (*change)(CCarStatusItem&);
    } cases[] = {
        {"typical", [](CCarStatusItem&) {}},
        {"empty", [](CCarStatusItem& i) { i = CCarStatusItem(); }},
        {"a short record's texts", [](CCarStatusItem& i) { i.m_strDate = "2024年年月月日"; i.m_strDataTime.clear(); }},
        {"texts of the same length made otherwise", [](CCarStatusItem& i) {
             i.m_strDate = "2024-01-02 (周)";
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
        item.m_strCarID = "10000001";
        const CCarStatusRecord record(item);
        ExpectSame(record.Expand("10000001"), item, c.name);
        // Copies and later stores keep everything too.
        CCarStatusRecord copy;
        copy = record;
        ExpectSame(copy.Expand("10000001"), item, c.name);
        CCarStatusRecord reused(Typical());
        reused.Store(item);
        ExpectSame(reused.Expand("10000001"), item, c.name);
        EXPECT_EQ(static_cast<CCarStatusItem>(record).m_strCarID, "") << c.name;
    }
    // What the fleet's table holds per vehicle is well under the full item.
    EXPECT_LE(sizeof(CCarStatusRecord) * 3, sizeof(CCarStatusItem) * 2);
}

}  // namespace

// The values of a status record as read, stored one by one, read back as the texts
// the record's parser made of them with "%s" pieces (which end at a zero byte),
// whatever form the record was in before.
TEST(CarStatusRecord, ValuesSetAsReadGiveTheParsersTexts) {
    auto date = [](const std::string& d) {
        return StrFormat("%s年%s月%s日", d.substr(0, 4).c_str(), d.size() > 4 ? d.substr(4, 2).c_str() : "",
                         d.size() > 6 ? d.substr(6, 2).c_str() : "");
    };
    auto dataTime = [](const std::string& d) {
        return StrFormat("%s年%s月%s日 %s:%s:%s", d.substr(0, 4).c_str(), d.substr(4, 2).c_str(), d.substr(6, 2).c_str(),
                         d.substr(8, 2).c_str(), d.substr(10, 2).c_str(), d.substr(12, 2).c_str());
    };
    struct Case {
        const char* name;
        void (*before)(CCarStatusItem&);  // the item the record holds first
        std::string date, time, dataTime, latText;
    };
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"typical", [](CCarStatusItem&) {}, "20250304", "111213", "20250304111213", "30°2′0″"},
        {"from an empty record", [](CCarStatusItem& i) { i = CCarStatusItem(); }, "20250304", "111213",
         "20250304111213", "30°2′0″"},
        {"over a record kept whole", [](CCarStatusItem& i) { i.m_nStatus3 = 300; }, "20250304", "111213",
         "20250304111213", "30°2′0″"},
        {"zero bytes in the digits", [](CCarStatusItem&) {}, "2025\0" "304"s, "11\0" "213"s, "2025030\0" "111213"s,
         "30°2′0″"},
        {"a short date and an empty one", [](CCarStatusItem&) {}, "2025", "111213", "20250304111213", ""},
        {"a position text longer than any record makes", [](CCarStatusItem&) {}, "", "111213", "20250304111213",
         "a text of more than fifteen bytes"},
    };
    for (const Case& c : cases) {
        CCarStatusItem expected = Typical();
        c.before(expected);
        CCarStatusRecord record(expected);
        record.SetDate(c.date);
        record.SetTime(c.time);
        record.SetDataTime(c.dataTime);
        record.SetLat(c.latText, 30.0333);
        record.SetLng("120°3′0″", 120.05);
        record.SetStateAndStatus(1, 5, 6, 7, 8);
        expected.m_strDate = date(c.date);
        expected.m_strTime = c.time.substr(0, 2) + ":" + c.time.substr(2, 2) + ":" + c.time.substr(4, 2);
        expected.m_strDataTime = dataTime(c.dataTime);
        expected.m_strLatText = c.latText;
        expected.m_dLat = 30.0333;
        expected.m_strLngText = "120°3′0″";
        expected.m_dLng = 120.05;
        SetStatusCodes(expected, 1, 5, 6, 7, 8);
        ExpectSame(record.Expand(expected.m_strCarID), expected, c.name);
        // A copy holds the same.
        ExpectSame(CCarStatusRecord(record).Expand(expected.m_strCarID), expected, c.name);
    }
}
