// The position list's and the status view's row texts.
#include "CarInfo.h"
#include "CarStatusItem.h"
#include "MonitorListView.h"
#include "MonitorState.h"

#include <gtest/gtest.h>

namespace {

// One item runs through every case, so only its four state fields change between rows; the speed,
// date and position set here stay fixed for the column checks after the loop.
TEST(MonitorStateRow, StatesTextsAndColours) {
    CCarInfo car;
    car.m_strCompanyName = "浦东客运";
    car.m_strBranch = "一队";
    CCarStatusItem item;
    item.m_strText2 = "沪A10001";
    item.m_strDataTime = "2026年12月17日 11:22:33";
    item.m_strDate = "2026年12月17日";
    item.m_strTime = "11:22:33";
    item.m_strLngText = "121°28′25″";
    item.m_strLatText = "31°13′49″";
    item.m_nSpeed = 80;
    item.m_nTailByte = 80;
    item.m_nDirection = 91;
    // The third case holds values other than the two each state knows. Its texts stay empty and
    // its backgrounds are 0xFF000000, which no plain RGB colour equals because the top byte is
    // set.
    struct Case {
        int comm, acc, locate, power;
        const char *commText, *accText, *locateText, *powerText;
        COLORREF commBack, accBack, locateBack, powerBack;
    } cases[] = {
        {0, 1, 0, 1, "(在线)2026年12月17日 11:22:33", "行驶", "定位", "长电", 0x6DF55B, 0x6DF55B, 0x6DF55B, 0x6DF55B},
        {1, 0, 1, 0, "(离线)2026年12月17日 11:22:33", "熄火", "未定位", "断电", 0x0480FC, 0xCD930B, 0x0000FF, 0x0000FF},
        {2, 3, -1, 9, "", "", "", "", 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comm);
        item.m_nStatus1 = static_cast<std::int16_t>(c.comm);
        item.m_nStatus2 = static_cast<std::int16_t>(c.acc);
        item.m_nStatus3 = static_cast<std::int16_t>(c.locate);
        item.m_nStatus4 = static_cast<std::int16_t>(c.power);
        const auto cells = CMonitorState::BuildRow(item, &car, 4);
        EXPECT_EQ(cells[3].text, c.commText);
        EXPECT_EQ(cells[4].text, c.accText);
        EXPECT_EQ(cells[5].text, c.locateText);
        EXPECT_EQ(cells[6].text, c.powerText);
        EXPECT_EQ(cells[3].back, c.commBack);
        EXPECT_EQ(cells[4].back, c.accBack);
        EXPECT_EQ(cells[5].back, c.locateBack);
        EXPECT_EQ(cells[6].back, c.powerBack);
        // The columns after an unwritten state keep their own places.
        EXPECT_EQ(cells[7].text, "2026年12月17日 11:22:33");
    }
    auto cells = CMonitorState::BuildRow(item, &car, 4);
    EXPECT_EQ(cells[0].text, "4");
    EXPECT_EQ(cells[1].text, "浦东客运:一队");
    EXPECT_EQ(cells[2].text, "沪A10001");
    EXPECT_EQ(cells[8].text, "121°28′25″");
    EXPECT_EQ(cells[9].text, "31°13′49″");
    EXPECT_EQ(cells[10].text, "80");
    EXPECT_EQ(cells[10].back, 0x58FAD2u);  // at the limit
    // The item's m_nTailByte of 80 acts as the limit: a speed of 80 already takes the 0x58FAD2
    // background, while 79 leaves the cell white.
    item.m_nSpeed = 79;
    EXPECT_EQ(CMonitorState::BuildRow(item, &car, 4)[10].back, 0xFFFFFFu);
    EXPECT_EQ(cells[11].text, "东偏南1度");
    // Without a vehicle record only the index is written.
    cells = CMonitorState::BuildRow(item, nullptr, 4);
    EXPECT_EQ(cells[0].text, "4");
    // The written flag tells a column left alone from one set to an empty text.
    EXPECT_FALSE(cells[1].written);
}

TEST(MonitorListRow, TextsOverSpeedAndPositions) {
    CCarInfo car;
    car.m_strPlate = "沪A10001";
    car.m_strStateText = "行驶";
    car.m_listClass = {"一队", "浦东客运"};
    car.m_nSpeed = 60;
    car.m_bySpeedLimit = 60;
    car.m_nDirection = 45;
    car.m_strGpsDate = "20261217";
    car.m_strGpsTime = "11:22:33";
    // Both coordinates start just above the 0.0001 threshold tested at the end, so the position
    // counts as valid.
    car.m_dLatDM = 0.0002;
    car.m_dLngDM = 0.0002;
    auto row = CMonitorListView::MakeRow(car, 0x123456, "人民广场", "南京路");
    EXPECT_TRUE(row.validPosition);
    EXPECT_TRUE(row.overSpeed);  // equal to the limit
    EXPECT_EQ(row.back, 0x123456u);
    // Slot 0 is skipped, so the eight texts compared are those of columns 1 to 8.
    const std::vector<std::string> texts(row.texts + 1, row.texts + CMonitorListView::kColumns);
    EXPECT_EQ(texts, (std::vector<std::string> {"沪A10001", "行驶", "一队", "60", "人民广场", "南京路",
                                                "2026/12/17-11:22:33", "东偏北45度"}));
    // A date of seven characters is not split with slashes: it is joined straight to the time,
    // without the dash.
    car.m_strGpsDate = "2026121";
    car.m_nSpeed = 59;
    // With two classes the first one is shown in column 3; with a single class that column stays
    // empty.
    car.m_listClass = {"浦东客运"};
    row = CMonitorListView::MakeRow(car, 0, "", "");
    EXPECT_EQ(row.texts[7], "202612111:22:33");
    EXPECT_FALSE(row.overSpeed);
    EXPECT_EQ(row.texts[3], "");
    car.m_dLatDM = 0.0001;  // exactly 0.0001 is no position
    // Only the latitude has dropped to the threshold, yet that alone makes the position invalid.
    // The place passed in is then discarded, and the heading column is blank too although the
    // direction is still 45.
    row = CMonitorListView::MakeRow(car, 0, "人民广场", "");
    EXPECT_FALSE(row.validPosition);
    EXPECT_EQ(row.texts[4], "");
    EXPECT_EQ(row.texts[5], "");
    EXPECT_EQ(row.texts[8], "");
}

}  // namespace
