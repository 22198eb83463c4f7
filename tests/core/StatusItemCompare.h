/*
 * Compares two status snapshots field by field and fills five integer codes in one. Both helpers
 * work directly on the members of CCarStatusItem, so a field added there goes uncompared until it
 * gets a line here.
 */
#pragma once
// Status snapshots in tests: every value of two alike, named by the case on failure;
// the state byte and the four status codes set at once.
#include "CarStatusItem.h"

#include <gtest/gtest.h>

// The checks are non-fatal, so one call reports all differing fields. Doubles must match exactly:
// 0.1 + 0.2 against 0.3 fails, and NaN never equals itself.
inline void ExpectSame(const CCarStatusItem& a, const CCarStatusItem& b, const char* name) {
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

// The casts narrow to 16 bits without a check, so pass values from -32768 to 32767; 40000 would be
// stored as -25536.
inline void SetStatusCodes(CCarStatusItem& item, int state, int s1, int s2, int s3, int s4) {
    item.m_nStateByte = static_cast<std::int16_t>(state);
    item.m_nStatus1 = static_cast<std::int16_t>(s1);
    item.m_nStatus2 = static_cast<std::int16_t>(s2);
    item.m_nStatus3 = static_cast<std::int16_t>(s3);
    item.m_nStatus4 = static_cast<std::int16_t>(s4);
}
