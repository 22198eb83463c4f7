// The link's compact status snapshots give back exactly the item they were made from.
#include "CarStatusRecord.h"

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
    item.m_nStateByte = 255;
    item.m_strDataTime = "2024年01月02日 10:10:10";
    item.m_nStatus1 = 1;
    item.m_nStatus2 = 0;
    item.m_nStatus3 = 1;
    item.m_nStatus4 = 0;
    item.m_strText1 = "上海浦东新区某某出租汽车有限公司";
    item.m_strText2 = "沪A10001";
    return item;
}

void ExpectSame(const CCarStatusItem& a, const CCarStatusItem& b, const char* name) {
    EXPECT_EQ(a.m_strDate, b.m_strDate) << name;
    EXPECT_EQ(a.m_strTime, b.m_strTime) << name;
    EXPECT_EQ(a.m_strCarID, b.m_strCarID) << name;
    EXPECT_EQ(a.m_strLngText, b.m_strLngText) << name;
    EXPECT_EQ(a.m_strLatText, b.m_strLatText) << name;
    EXPECT_EQ(a.m_dLat, b.m_dLat) << name;
    EXPECT_EQ(a.m_dLng, b.m_dLng) << name;
    EXPECT_EQ(a.m_dReserved1, b.m_dReserved1) << name;
    EXPECT_EQ(a.m_dReserved2, b.m_dReserved2) << name;
    EXPECT_EQ(a.m_nSpeed, b.m_nSpeed) << name;
    EXPECT_EQ(a.m_nTailByte, b.m_nTailByte) << name;
    EXPECT_EQ(a.m_nDirection, b.m_nDirection) << name;
    EXPECT_EQ(a.m_nStateByte, b.m_nStateByte) << name;
    EXPECT_EQ(a.m_strDataTime, b.m_strDataTime) << name;
    EXPECT_EQ(a.m_nStatus1, b.m_nStatus1) << name;
    EXPECT_EQ(a.m_nStatus2, b.m_nStatus2) << name;
    EXPECT_EQ(a.m_nStatus3, b.m_nStatus3) << name;
    EXPECT_EQ(a.m_nStatus4, b.m_nStatus4) << name;
    EXPECT_EQ(a.m_strText1, b.m_strText1) << name;
    EXPECT_EQ(a.m_strText2, b.m_strText2) << name;
}

TEST(CarStatusRecord, GivesBackTheItemWhateverItHolds) {
    struct Case {
        const char* name;
        void (*change)(CCarStatusItem&);
    } cases[] = {
        {"typical", [](CCarStatusItem&) {}},
        {"empty", [](CCarStatusItem& i) { i = CCarStatusItem(); }},
        {"a short record's texts", [](CCarStatusItem& i) { i.m_strDate = "2024年年月月日"; i.m_strDataTime.clear(); }},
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
