// The rows of the vehicle state list: cell texts and colours per edition, the
// distance, driver and door columns, the filters, and the column choice file.
#include "CarInfo.h"
#include "CarStateListView.h"
#include "CarStateRow.h"
#include "ColumnChoice.h"
#include "TempFolder.h"
#include "VehicleStateTable.h"
#include "VirtualListGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

namespace {

// Checks how a vehicle record becomes a list row and how rows are filtered, shown by column and
// ordered. Car() makes one vehicle with known values; the row tests change a few fields, pass it
// to CCarStateRow with a Context and look at the cells by index, so a column added or moved there
// shifts the numbers here. The column choice test takes one file through reads and toggles, each
// step building on the one before. In the grid tests OrderByKeys is first held against
// std::stable_sort and then serves as the measure for OrderByClasses.
CCarInfo Car() {
    CCarInfo car;
    car.m_strCarID = "10000001";
    car.m_strPlate = "沪A10001";
    car.m_strCompanyName = "浦东客运";
    car.m_strBranch = "一队";
    car.m_strStateText = "行驶";
    car.m_nSpeed = 42;
    car.m_strGpsDate = "20261217";
    car.m_strGpsTime = "11:22:33";
    car.m_dLatDM = 3114.0;
    car.m_dLngDM = 12128.0;
    car.m_dRawLat = CCarStateRow::kDefaultRefLat + 1;
    car.m_dRawLng = CCarStateRow::kDefaultRefLng;
    car.m_strSupplier = "供应商";
    car.EditAddress().m_strPosition = "人民广场";
    car.EditAddress().m_strCrossing = "西藏路/南京路";
    return car;
}

// Keeps only the texts, in cell order, so that a whole row compares in one step; colours and the
// written flag have to be checked cell by cell.
std::vector<std::string> Texts(const std::vector<CarStateCell>& cells) {
    std::vector<std::string> out;
    for (const auto& c : cells) out.push_back(c.text);
    return out;
}

// Four driver entries go in and two come out: "bad" has no "|" and "|x|y" has an empty name, and
// neither leaves anything in the name, phone or card cells.
TEST(CarStateRow, MainEditionRowTextsAndColours) {
    CVehicleStateTable states;
    CCarStateRow::Context ctx;
    ctx.states = &states;
    ctx.doorColumn = true;
    CCarInfo car = Car();
    car.m_arrDriverInfo = {"张三|13900000001|C1", "李四|13900000002|", "bad", "|x|y"};
    auto cells = CCarStateRow::Build(car, 7, ctx);
    // Cell 0 is the row number passed in, so entry n of kColumnKeys is cell n + 1: the door state
    // is key 4 and cell 5. The card cell ends in "|" because the second driver's empty card is
    // joined to a text that already holds C1.
    EXPECT_EQ(Texts(cells), (std::vector<std::string> {"7", "浦东客运:一队", "沪A10001", "行驶", "未安装", "", "42 ",
                                                       "2026-12-17 11:22:33", "", "", "111", "张三|李四",
                                                       "13900000001|13900000002", "C1|", "供应商", "人民广场",
                                                       "西藏路/南京路"}));
    // A COLORREF has red in its low byte, so this is red 5B, green F5, blue 6D: a light green.
    EXPECT_EQ(cells[3].back, 0x006DF55Bu);
    // Car() sets no door, which counts as closed; the text is empty then, so only the background
    // tells it.
    EXPECT_EQ(cells[5].back, CCarStateRow::kDoorClosed);
    EXPECT_FALSE(cells[8].written);  // over-speed and idle are never written
    EXPECT_FALSE(cells[9].written);
    // The worker's address takes the place of the record's.
    const std::string address = "外滩", crossroad = "中山路";
    cells = CCarStateRow::Build(car, 7, ctx, &address, &crossroad);
    EXPECT_EQ(cells[15].text, "外滩");
    EXPECT_EQ(cells[16].text, "中山路");
    // No position: distance 0; door column off: not written.
    car.m_dLatDM = 0.00005;
    ctx.doorColumn = false;
    cells = CCarStateRow::Build(car, 7, ctx);
    // The raw latitude is still a degree away from the reference, which gave 111 above; the nearly
    // zero m_dLatDM alone brings the distance down to 0.
    EXPECT_EQ(cells[10].text, "0");
    EXPECT_FALSE(cells[5].written);
}

TEST(CarStateRow, DistanceDoorsDriversAndContractTimes) {
    EXPECT_EQ(CCarStateRow::GetDistance(31.2304173, 121.473684, 31.2304173, 121.473684), 0);
    // The result is in centimetres, so dividing by 100000 gives whole kilometres, cut off and not
    // rounded: 11131949 becomes 111.
    EXPECT_EQ(CCarStateRow::GetDistance(32.2304173, 121.473684, 31.2304173, 121.473684) / 100000, 111);
    // 1 degree of latitude: pi x 35434.09 m, in centimetres rounded up.
    EXPECT_EQ(CCarStateRow::GetDistance(1, 0, 0, 0), 11131949);

    // For each door 0 is closed and 1 is open, while 2 is neither and adds no text. With 2 and 0
    // the cell is left unwritten although door 3 is closed, but with 2 and 1 the open door still
    // shows.
    struct DoorCase {
        int door1, door3;
        const char* text;
        COLORREF back;
        bool written;
    } doors[] = {
        {0, 0, "", CCarStateRow::kDoorClosed, true}, {1, 0, "门1开", CCarStateRow::kDoorOpen, true},
        {0, 1, "门3开", CCarStateRow::kDoorOpen, true}, {1, 1, "门1开/门3开", CCarStateRow::kDoorOpen, true},
        {2, 0, "", 0xFF000000, false},               {2, 1, "门3开", CCarStateRow::kDoorOpen, true},
    };
    for (const DoorCase& d : doors) {
        SCOPED_TRACE(testing::Message() << d.door1 << d.door3);
        const CarStateCell cell = CCarStateRow::DoorCell(d.door1, d.door3);
        EXPECT_EQ(cell.text, d.text);
        EXPECT_EQ(cell.back, d.back);
        EXPECT_EQ(cell.written, d.written);
    }

    // The same three strings serve all the calls below, which also shows that each call replaces
    // what they held: "a|b|c" is followed by "a", not by "a|b|ca".
    std::string names, phones, cards;
    CCarStateRow::SplitDriverInfo({"a|1|", "b|2|", "c|3|X"}, names, phones, cards);
    EXPECT_EQ(names, "a|b|c");
    EXPECT_EQ(phones, "1|2|3");
    EXPECT_EQ(cards, "X");  // a card text gets its "|" only once it holds something
    // The business record's driver (name|phone): the phone is no card number.
    CCarStateRow::SplitDriverInfo({"a|1"}, names, phones, cards);
    EXPECT_EQ(names, "a");
    EXPECT_EQ(phones, "1");
    EXPECT_EQ(cards, "");
    // The driver without a card leaves no gap in the card text, so a card's place in that text
    // does not tell whose it is.
    CCarStateRow::SplitDriverInfo({"a|1", "b|2|C"}, names, phones, cards);
    EXPECT_EQ(names, "a|b");
    EXPECT_EQ(phones, "1|2");
    EXPECT_EQ(cards, "C");

    // Only the full 14 digits are split into date and time; with 13 digits, or none, the text
    // comes back as it went in.
    EXPECT_EQ(CCarStateRow::ContractTimeText("20150102030405"), "2015-01-02 03:04:05");
    EXPECT_EQ(CCarStateRow::ContractTimeText("2015010203040"), "2015010203040");
    EXPECT_EQ(CCarStateRow::ContractTimeText(""), "");
}

// The rent edition has its own column order: the rent state takes cell 4 and the speed moves to
// cell 5, where the main edition has it in cell 6. Indexes from one edition must not be used for
// the other.
TEST(CarStateRow, RentEditionRow) {
    CCarStateRow::Context ctx;
    ctx.rent = true;
    CCarInfo car = Car();
    car.m_byRentState = 2;
    car.m_bStopAlarm = 1;
    CCarInfoRent& rent = car.EditRent();
    rent.m_strCustomer = "客户";
    rent.m_strContractNo = "HT1";
    rent.m_strContractStart = "20150102030405";
    rent.m_strContractEnd = "2015";
    auto cells = CCarStateRow::Build(car, 3, ctx);
    // Asserted, not just expected: the lines below index up to cell 14, which would be out of
    // bounds in a shorter row.
    ASSERT_EQ(cells.size(), 15u);
    EXPECT_EQ(cells[4].text, "合同");
    EXPECT_EQ(cells[5].text, "42 ");
    EXPECT_EQ(cells[7].text, "怠");
    // Red and green without blue, so yellow.
    EXPECT_EQ(cells[7].back, 0x0000FFFFu);
    EXPECT_FALSE(cells[8].written);
    EXPECT_EQ(cells[9].text, "客户");
    EXPECT_EQ(cells[12].text, "HT1");
    EXPECT_EQ(cells[13].text, "2015-01-02 03:04:05");
    EXPECT_EQ(cells[14].text, "2015");
    // A rent state outside the known ones gives an empty text and the row is still built.
    car.m_byRentState = 9;
    EXPECT_EQ(CCarStateRow::Build(car, 3, ctx)[4].text, "");
}

// The filter's fields are filled by position: company, class, state, video, global eye, doors,
// rent state. An empty text sets no condition, so each case fills just the field it is about; a
// field inserted in the middle of Filter would silently shift the later cases.
TEST(CarStateRow, FiltersDecideWhichVehiclesAreListed) {
    CCarStateRow::Context ctx;
    // Stands in for the video lookup: ids other than DV1 get "未安装", so this vehicle fails the "在线"
    // filter.
    ctx.videoText = [](const std::string& id) { return id == "DV1" ? std::string("在线") : std::string("未安装"); };
    auto globalEye = [](const std::string& id) { return id == "10000001"; };
    CCarInfo car = Car();
    car.m_strStateText = "离线ABC";
    // Door 1 is 2 and door 3 stays 0, a pair that passes both the open and the closed filter, so
    // the two are not opposites. The state text has letters after "离线" to show that the offline
    // filter does not ask for an equal text.
    car.m_nDoor1 = 2;
    struct Case {
        const char* name;
        CCarStateRow::Filter filter;
        bool listed;
    } cases[] = {
        {"none", {}, true},
        {"company", {"浦东客运"}, true},
        {"other company", {"申城出租"}, false},
        {"class", {"", "二队"}, false},
        {"offline with more text", {"", "", "离线"}, true},
        {"state", {"", "", "行驶"}, false},
        {"video", {"", "", "", "在线"}, false},
        {"with global eye", {"", "", "", "", "有全球眼功能"}, true},
        {"without global eye", {"", "", "", "", "无全球眼功能"}, false},
        {"doors open (2 and 0)", {"", "", "", "", "", "开门"}, true},
        {"doors closed", {"", "", "", "", "", "关门"}, true},
        {"rent", {"", "", "", "", "", "", 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCarStateRow::Passes(car, c.filter, ctx, globalEye), c.listed);
    }
    // A vehicle without a plate is not listed, even with a filter that sets no condition.
    car.m_strPlate.clear();
    EXPECT_FALSE(CCarStateRow::Passes(car, {}, ctx, globalEye));
}

TEST(ColumnChoice, KeysInColumnOrderAndToggles) {
    const std::vector<std::string> keys(std::begin(CCarStateListView::kColumnKeys), std::end(CCarStateListView::kColumnKeys));
    EXPECT_EQ(keys, (std::vector<std::string> {"CompanyName", "CarId", "MonitorStatus", "VideoStatus", "DoorState", "Speed",
                                               "Time", "OverSpeed", "Stop", "Distance", "DriverName", "DriverPhone",
                                               "IcCardNum", "Supplier", "Position", "RoadName"}));
    // Command ids do not follow the column order: 1442 is column 15, the higher 1457 is column 13,
    // and 1445 between them has no column. A column cannot be worked out by subtracting a base id.
    EXPECT_EQ(CCarStateListView::ColumnOfCommand(1442), 15);
    EXPECT_EQ(CCarStateListView::ColumnOfCommand(1457), 13);
    EXPECT_EQ(CCarStateListView::ColumnOfCommand(1445), -1);
    EXPECT_EQ(CCarStateListView::kShownWidths[15], 250);

    TempFolder dir;
    const std::string file = CColumnChoice::FilePath(dir.Path());
    EXPECT_FALSE(CColumnChoice::IsShownAtStart(file, "CarListView", "Position"));  // no file: hidden
    dir.Write("config_item.dat", "[CarListView]\r\nPosition=1\r\nSpeed= 1\r\nTime=01\r\n");
    EXPECT_TRUE(CColumnChoice::IsShownAtStart(file, "CarListView", "Position"));
    EXPECT_TRUE(CColumnChoice::IsShownAtStart(file, "CarListView", "Speed"));  // values are trimmed
    EXPECT_FALSE(CColumnChoice::IsShownAtStart(file, "CarListView", "Time"));  // "01" is not "1" at start...
    EXPECT_TRUE(CColumnChoice::IsShown(file, "CarListView", "Time"));          // ...but is 1 as a number
    // Toggle answers the state after the change and writes it to the file: Position was 1, so it
    // becomes 0 and the answer is false. The second call reads that 0 back and returns to 1.
    EXPECT_FALSE(CColumnChoice::Toggle(file, "CarListView", "Position"));
    EXPECT_NE(dir.Read("config_item.dat").find("Position=0"), std::string::npos);
    EXPECT_TRUE(CColumnChoice::Toggle(file, "CarListView", "Position"));
    EXPECT_NE(dir.Read("config_item.dat").find("Position=1"), std::string::npos);
}

TEST(VirtualListGrid, RowsOrderedByTheirTextsStablyWhetherTheTextsAreFewOrMany) {
    // Few texts are counted into place, many are sorted; both must give the order a
    // stable sort gives, equal texts keeping their rows' order.
    struct Case {
        const char* name;
        int rows;
        int texts;  // distinct texts, row r has text (r * 7) % texts
    };
    // 7 shares no factor with 4, 64, 65 or 300, so (r * 7) % texts reaches each of the texts. 640
    // rows over 64 texts and 650 over 65 give ten rows a text on both sides of the limit.
    const Case cases[] = {{"empty", 0, 1}, {"one row", 1, 1},   {"doors", 1000, 4},
                          {"at the limit", 640, 64}, {"one over", 650, 65}, {"all differ", 300, 300}};
    for (const Case& c : cases) {
        for (bool ascending : {true, false}) {
            // Entry 0 is the header's and takes no part in the order; row r has its key at index
            // r, and the result lists row numbers from 1.
            std::vector<std::string> keys(static_cast<std::size_t>(c.rows) + 1, "header");
            // The order is that of texts, not of numbers: "门10" comes before "门2".
            for (int r = 1; r <= c.rows; ++r) keys[static_cast<std::size_t>(r)] = "门" + std::to_string((r * 7) % c.texts);
            std::vector<int> expected(static_cast<std::size_t>(c.rows));
            std::iota(expected.begin(), expected.end(), 1);
            // Descending swaps the operands instead of reversing the ascending result, which would
            // also reverse equal texts. In the "doors" case rows 1, 5, 9 share the highest text
            // and must come first in that order; a reversal would begin with row 997.
            std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                return ascending ? keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)]
                                 : keys[static_cast<std::size_t>(b)] < keys[static_cast<std::size_t>(a)];
            });
            EXPECT_EQ(CVirtualListGrid::OrderByKeys(keys, ascending), expected) << c.name << (ascending ? " up" : " down");
        }
    }
    EXPECT_TRUE(CVirtualListGrid::OrderByKeys({}, true).empty());
}

TEST(VirtualListGrid, RowsOrderedByTheirClassesAsByTheTextsTheClassesStandFor) {
    // The door column gives each row a class of a few texts: the order must be the one
    // the texts themselves give, also where two classes share a text (the closed
    // doors and the unknown ones both show nothing) or a class has no text.
    struct Case {
        const char* name;
        std::vector<std::string> texts;
    };
    const Case cases[] = {
        {"doors", {"", "门1开", "门3开", "门1开/门3开"}},
        {"two classes, one text", {"", "门1开", "", "门3开"}},
        {"a class without a text", {"门1开", "门3开"}},
        {"one text", {"x"}},
        {"none", {}},
    };
    // A fixed seed gives the same rows on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the shift drops the low bits, which repeat soonest in a
    // generator of this kind.
    std::uint32_t seed = 5;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (const Case& c : cases) {
        for (int rows : {0, 1, 2, 37, 1000}) {
            std::vector<std::uint8_t> classes(static_cast<std::size_t>(rows) + 1, 0);
            std::vector<std::string> keys(static_cast<std::size_t>(rows) + 1, "header");
            for (int r = 1; r <= rows; ++r) {
                // The + 1 lets a class equal to the number of texts come up, one past the last
                // text; its key is then the empty string. With no texts at all each row gets class
                // 0 and the rows keep their order.
                classes[static_cast<std::size_t>(r)] = static_cast<std::uint8_t>(next(static_cast<std::uint32_t>(c.texts.size()) + 1));
                const std::size_t k = classes[static_cast<std::size_t>(r)];
                keys[static_cast<std::size_t>(r)] = k < c.texts.size() ? c.texts[k] : std::string();
            }
            for (bool ascending : {true, false}) {
                // Written over what the room held before, as the grid keeps it.
                std::vector<int> order(static_cast<std::size_t>(next(3000)), -1);
                CVirtualListGrid::OrderByClasses(classes, c.texts, ascending, order);
                EXPECT_EQ(order, CVirtualListGrid::OrderByKeys(keys, ascending)) << c.name << " rows " << rows << (ascending ? " up" : " down");
            }
        }
    }
    // Without even a header entry the old contents must still go.
    std::vector<int> order {4, 2};
    CVirtualListGrid::OrderByClasses({}, {"a"}, true, order);
    EXPECT_TRUE(order.empty());
}

}  // namespace
