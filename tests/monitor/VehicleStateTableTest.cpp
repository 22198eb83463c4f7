// The vehicle state table: state texts to colours, colour indexes and icon folders,
// heading arithmetic, icon paths and the icon lookups over the drawn icon sets.
#include "DirectionText.h"
#include "GdiObjects.h"
#include "OrvekApp.h"
#include "TempFolder.h"
#include "VehicleStateTable.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The trailing separator is needed because the table puts its folder names directly behind the
// root it is given, as the CarIconPath cases below show.
const std::string kIcons = std::string(ORVEK_BIN_DIR) + "\\GpsIcon\\GpsCar\\";

// Colour and icon index are looked up separately, so a text such as 停车 can get the default colour
// and still have no icon. The first two characters are enough to decide: 未定 reads as 未定位, 离线ABC as
// 离线, and 行驶断电 takes index 4 from its start, not 5 from its end.
TEST(VehicleStateTable, StateTextsGiveColoursAndIconFolders) {
    CVehicleStateTable table;
    struct Case {
        const char* text;
        COLORREF colour;
        int colourIndex;  // -1: no icon
    } cases[] = {
        {"正常", 0x006DF55B, 0},    {"行驶", 0x006DF55B, 4},     {"断电", 0x003120E6, 5},
        {"熄火", 0x00CB9409, 1},    {"离线", 0x000480FC, 2},     {"未上线", 0x00808080, 3},
        {"未安装", 0x00808080, 6},  {"未定位", 0x0056FCD3, 7},   {"离线ABC", 0x000480FC, 2},
        {"未定", 0x0056FCD3, 7},    {"行驶断电", 0x006DF55B, 4}, {"停车", 0x006DF55B, -1},
        {"", 0x006DF55B, -1},
        // Neither first two characters name a state: the two orders decide apart.
        {"ABCD正常断电", 0x006DF55B, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(table.GetStateColor(c.text), c.colour);
        EXPECT_EQ(table.GetColorIndex(c.text), c.colourIndex);
    }
    // The names run from index 0 to 7; an index on either side of that range gives an empty text
    // and no failure.
    EXPECT_EQ(table.GetStateName(0), "正常");
    EXPECT_EQ(table.GetStateName(7), "未定位");
    EXPECT_EQ(table.GetStateName(8), "");
    EXPECT_EQ(table.GetStateName(-1), "");
}

TEST(VehicleStateTable, HeadingsRoundAndQuantise) {
    struct Case {
        int heading, direction, rounded;
    } cases[] = {
        {353, 0, 345}, {352, 23, 345}, {170, 11, 165}, {359, 0, 345}, {360, 0, 0},   {0, 0, 0},
        {-5, 0, -5},   {400, 3, 400},  {8, 1, 0},      {7, 0, 0},     {-8, 0, -8},  {15, 1, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // The expected indexes follow (heading + 7) / 15, wrapped at 24: 352 gives 359 / 15 = 23,
        // 353 gives 360 / 15 = 24 and wraps to 0, and 400 gives 27 and wraps to 3.
        EXPECT_EQ(CVehicleStateTable::DirectionIndex(c.heading), c.direction);
        // RoundHeading cuts down to a multiple of 15 and does not go to the nearest one, so
        // heading 8 has direction 1 but rounds to 0. Headings below 0 or above 360 come back
        // unchanged.
        EXPECT_EQ(CVehicleStateTable::RoundHeading(c.heading), c.rounded);
    }
    // The division truncates: only headings of -22 and below give a negative index.
    EXPECT_EQ(CVehicleStateTable::DirectionIndex(-21), 0);
    // Here -22 + 7 is -15, and -15 / 15 is -1; for -21 the sum is -14, which still truncates to 0.
    EXPECT_LT(CVehicleStateTable::DirectionIndex(-22), 0);
}

TEST(VehicleStateTable, IconPathsAndTaxiSlots) {
    CVehicleStateTable table;
    table.LoadCarIcons("/nowhere\\");  // fills the folder maps; every icon is missing
    // The numbers after the root are type, colour index and direction. The file name is the
    // direction times 15 in three digits, so 1 gives 015 and 23 gives 345. Type 4 is past the last
    // folder and gives an empty path.
    EXPECT_EQ(table.CarIconPath("<program>\\GpsIcon\\GpsCar\\", 0, 0, 1), "<program>\\GpsIcon\\GpsCar\\DefCar\\green\\015.ico");
    EXPECT_EQ(table.CarIconPath("r\\", 3, 7, 23), "r\\BusCar\\yellow\\345.ico");
    EXPECT_EQ(table.CarIconPath("r\\", 4, 0, 0), "");
    // Four types, eight colours and 24 directions make 768 entries, present even though no file
    // exists behind them.
    EXPECT_EQ(table.CarIcons().size(), 4u * 8u * 24u);
    EXPECT_EQ(table.GetCarIcon("行驶", 0, 90), nullptr);  // stored, but not loaded
    // Each motion state owns 120 slots, five dispatch states of 24 headings: 行驶 starts at 0, 熄火 at
    // 120 and 离线 at 240. 作业中 is the fifth block, so offline it starts at 240 + 96 = 336.
    EXPECT_EQ(CVehicleStateTable::TaxiSlot("行驶", "待上车"), 0);
    EXPECT_EQ(CVehicleStateTable::TaxiSlot("行驶", "作业中"), 96);
    EXPECT_EQ(CVehicleStateTable::TaxiSlot("熄火", "待上车"), 120);
    EXPECT_EQ(CVehicleStateTable::TaxiSlot("离线", "作业中"), 336);
    EXPECT_EQ(CVehicleStateTable::TaxiSlot("正常", "作业中"), -1);
}

// The start reads none of the 768 vehicle icon files: each is read when a vehicle
// first needs it, and only once.
TEST(VehicleStateTable, ReadsEachVehicleAndDirectionIconWhenFirstAskedForAndKeepsIt) {
    TempFolder root;
    CVehicleStateTable table;
    // The folder is still empty here, so success does not depend on the icon files. They are
    // copied in afterwards, which proves that the later reads happen on request.
    ASSERT_TRUE(table.LoadCarIcons(root.Path() + "\\"));
    const std::filesystem::path folder = std::filesystem::path(root.Path()) / "DefCar" / "green";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(ORVEK_BIN_DIR) + "/GpsIcon/GpsCar/DefCar/green/015.ico", folder / "015.ico");
    HICON first = table.GetCarIcon("正常", 0, 15);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(table.GetCarIcon("正常", 0, 90), nullptr);  // no such file
    std::filesystem::remove(folder / "015.ico");
    // With the file gone, the same handle can only come from the table.
    EXPECT_EQ(table.GetCarIcon("正常", 0, 15), first);
    EXPECT_EQ(table.CarIcons().at({0, 0, 1}), first);

    // The direction icons: the folder is taken, each file read when first asked for.
    const std::filesystem::path way = std::filesystem::path(root.Path()) / "WayIco";
    std::filesystem::create_directories(way);
    table.LoadDirectionIcons(way.string() + "\\");
    std::filesystem::copy_file(std::string(ORVEK_BIN_DIR) + "/GpsIcon/WayIco/030.ico", way / "030.ico");
    HICON thirty = table.GetDirectionIcon(30);
    ASSERT_NE(thirty, nullptr);
    EXPECT_EQ(table.GetDirectionIcon(45), nullptr);  // no such file
    std::filesystem::copy_file(std::string(ORVEK_BIN_DIR) + "/GpsIcon/WayIco/045.ico", way / "045.ico");
    EXPECT_EQ(table.GetDirectionIcon(45), nullptr);  // not looked for again
    std::filesystem::remove(way / "030.ico");
    // Heading 25 shares slot 2 with 30, since (25 + 7) / 15 and (30 + 7) / 15 both give 2. The
    // file is already deleted, so the stored handle must answer.
    EXPECT_EQ(table.GetDirectionIcon(25), thirty);
    // The failed lookup of 45 leaves no entry among the direction icons.
    ASSERT_EQ(table.DirectionIcons().size(), 1u);
    EXPECT_EQ(table.DirectionIcons().at(2), thirty);
}

TEST(VehicleStateTable, DrawnIconSetsLoadAndAnswerLookups) {
    COrvekApp app;
    app.m_nDefIcon = 2;
    CVehicleStateTable table;
    ASSERT_TRUE(table.LoadCarIcons(kIcons));
    for (const auto& [key, icon] : table.CarIcons()) ASSERT_NE(icon, nullptr);
    EXPECT_NE(table.GetCarIcon("行驶", 0, 15), nullptr);
    EXPECT_EQ(table.GetCarIcon("行驶", 0, 15), table.CarIcons().at({0, 4, 1}));
    // Type 255 or 7 takes the icon kind setting.
    EXPECT_EQ(table.GetCarIcon("离线", 255, 0), table.CarIcons().at({2, 2, 0}));
    EXPECT_EQ(table.GetCarIcon("离线", 7, 0), table.CarIcons().at({2, 2, 0}));
    EXPECT_EQ(table.GetCarIcon("停车", 0, 0), nullptr);
    // Heading -30 gives direction -1, which has no icon.
    EXPECT_EQ(table.GetCarIcon("行驶", 0, -30), nullptr);

    // Three motion states, five dispatch states and 24 headings fill 360 slots. The offline part
    // starts at 240 and its second dispatch block at 264, where heading 30 adds 2.
    table.LoadTaxiIcons(std::string(ORVEK_BIN_DIR) + "\\GpsIcon2\\");
    EXPECT_EQ(table.TaxiIcons().size(), 360u);
    EXPECT_EQ(table.TaxiIcons().at(1).heading, 15);
    EXPECT_EQ(table.TaxiIcons().at(1).motionState, "行驶");
    EXPECT_EQ(table.TaxiIcons().at(1).dispatchState, "待上车");
    EXPECT_EQ(table.GetTaxiIcon("行驶", "待上车", 20), table.TaxiIcons().at(1).icon);
    // 正常 is answered from the 行驶 slots here: 调度中 is the third block, 2 * 24 = 48.
    EXPECT_EQ(table.GetTaxiIcon("正常", "调度中", 0), table.TaxiIcons().at(48).icon);
    // No dispatch state: the offline, idle icon whatever the motion.
    EXPECT_EQ(table.GetTaxiIcon("行驶", "", 30), table.TaxiIcons().at(264 + 2).icon);
    EXPECT_EQ(table.GetTaxiIcon("行驶", "没有的", 30), nullptr);

    table.LoadDirectionIcons(std::string(ORVEK_BIN_DIR) + "\\GpsIcon\\WayIco\\");
    EXPECT_EQ(table.DirectionIcons().size(), 24u);
    EXPECT_EQ(table.GetDirectionIcon(353), table.DirectionIcons().at(0));
    EXPECT_EQ(table.GetDirectionIcon(352), table.DirectionIcons().at(23));

    // A reload replaces the set: the handles it answers are the new, live ones.
    table.LoadDirectionIcons(std::string(ORVEK_BIN_DIR) + "\\GpsIcon\\WayIco\\");
    ASSERT_EQ(table.DirectionIcons().size(), 24u);
    // Asking for the size needs a live handle, so this would expose one left over from the
    // replaced set, which the count cannot.
    EXPECT_EQ(GetIconSize(table.GetDirectionIcon(0)), CSize(32, 32));
}

TEST(VehicleStateTable, LargeIconFollowsTheSizeModeTypeAndKind) {
    COrvekApp app;
    struct Case {
        int mode, kind;
        BYTE type;
        int large;
    } cases[] = {
        {0, 0, 0, 0}, {0, 0, 255, 0}, {0, 1, 255, 1}, {0, 0, 3, 1}, {0, 0, 4, 1},
        {0, 0, 5, 0}, {1, 0, 0, 1},   {1, 0, 255, 1}, {2, 1, 3, 0},
    };
    // Mode 1 is large and mode 2 small in the cases tried, whatever the type. Mode 0 goes by type:
    // 3 and 4 are large, 0 and 5 small, and 255 follows the kind setting.
    for (const Case& c : cases) {
        // The cast prints the type as a number; a BYTE would be streamed as a character.
        SCOPED_TRACE(testing::Message() << c.mode << "/" << c.kind << "/" << int(c.type));
        app.m_nIconSizeMode = c.mode;
        app.m_nDefIcon = c.kind;
        EXPECT_EQ(CVehicleStateTable::IsLargeIcon(c.type), c.large);
    }
}

TEST(DirectionText, HeadingsReadAsCompassTexts) {
    struct Case {
        int heading;
        const char* text;
    } cases[] = {
        {0, "正北方向"},     {360, "正北方向"},   {90, "正东方向"},    {180, "正南方向"},   {270, "正西方向"},
        {1, "北偏东1度"},    {44, "北偏东44度"},  {45, "东偏北45度"},  {89, "东偏北1度"},   {91, "东偏南1度"},
        {135, "南偏东45度"}, {179, "南偏东1度"},  {181, "南偏西1度"},  {225, "西偏南45度"}, {269, "西偏南1度"},
        {271, "西偏北1度"},  {315, "北偏西45度"}, {359, "北偏西1度"},  {-10, "北偏西370度"}, {400, "北偏西-40度"},
    };
    // Each text counts degrees away from the direction it names first, so 135 is 180 - 135 = 45
    // from south. The four diagonals fall to east, south, west and north in turn. Headings out of
    // range are not wrapped: -10 gives 360 + 10 = 370 and 400 gives -40.
    for (const Case& c : cases) EXPECT_EQ(HeadingToDirectionText(c.heading), c.text) << c.heading;
}

}  // namespace
