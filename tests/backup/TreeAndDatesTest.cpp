// The vehicle tree's tick boxes in three states, and the date range's rules.
#include "BackupDates.h"
#include "VehicleTickTree.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

// One vehicletype element for each level of the group path, outermost first. The texts go in
// unescaped, so they must hold no markup characters.
std::string VehicleXml(const std::string& plate, const std::string& id, const std::vector<std::string>& types) {
    std::string xml = "<Vehicle><vehicleLicense>" + plate + "</vehicleLicense><vehicleID>" + id + "</vehicleID>";
    for (const auto& t : types) xml += "<vehicletype>" + t + "</vehicletype>";
    return xml + "</Vehicle>";
}

class TickTree : public ::testing::Test {
protected:
    void SetUp() override {
        list.AddVehicle(VehicleXml("A1", "1", {"客运", "一队"}));
        list.AddVehicle(VehicleXml("A2", "2", {"客运", "一队"}));
        list.AddVehicle(VehicleXml("A3", "3", {"客运", "二队"}));
        list.AddVehicle(VehicleXml("B1", "4", {}));
        // The item pointers below lead into the tree, so they can be looked up only once it is
        // filled.
        tree.FillVehicles(list);
        root = tree.GetRoot();
        bus = tree.FindChild(root, "客运");
        team1 = tree.FindChild(bus, "一队");
        team2 = tree.FindChild(bus, "二队");
    }
    CVehicleList list;
    CVehicleTickTree tree;
    CVehicleTickTree::Item *root, *bus, *team1, *team2;
};

TEST_F(TickTree, VehiclesStandUnderTheirGroupPaths) {
    // FillVehicles takes the vehicles out of the list and leaves it empty.
    EXPECT_TRUE(list.GetVehicles().empty());
    // Stops the test before a missing group is used through a null pointer.
    ASSERT_TRUE(bus && team1 && team2);
    ASSERT_EQ(team1->children.size(), 2u);  // one group item for two vehicles
    EXPECT_EQ(team1->children[0]->text, "A1");
    EXPECT_EQ(team1->children[1]->text, "A2");
    EXPECT_NE(tree.FindChild(root, "B1"), nullptr);  // no group path: under the root
    // B1 was added last but stands before the group.
    EXPECT_EQ(root->children[0]->text, "B1");       // sorted by text
}

TEST_F(TickTree, TickingAGroupTicksItsVehiclesAndUntickingOneMakesAncestorsPartly) {
    tree.OnClickTick(bus);
    // Only the plates are returned, not the names of the ticked groups.
    EXPECT_EQ(tree.GetTicked(), (std::set<std::string>{"A1", "A2", "A3"}));
    EXPECT_TRUE(tree.HasNewTicks());
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_ON);
    EXPECT_EQ(root->state, CVehicleTickTree::TICK_PARTLY);  // B1 is not ticked

    tree.OnClickTick(tree.FindChild(team1, "A2"));
    // Unticking one vehicle leaves its neighbour A1 and the other team as they were.
    EXPECT_EQ(tree.GetTicked(), (std::set<std::string>{"A1", "A3"}));
    EXPECT_FALSE(tree.HasNewTicks());  // an untick: adding does nothing until a new tick
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_PARTLY);
    EXPECT_EQ(bus->state, CVehicleTickTree::TICK_PARTLY);
    EXPECT_EQ(root->state, CVehicleTickTree::TICK_PARTLY);

    // The last unticked vehicle of a group: the group, and its parent, become ticked.
    tree.OnSpace(tree.FindChild(team1, "A2"));
    EXPECT_TRUE(tree.HasNewTicks());
    EXPECT_EQ(team1->state, CVehicleTickTree::TICK_ON);
    EXPECT_EQ(bus->state, CVehicleTickTree::TICK_ON);
    tree.OnClickTick(tree.FindChild(root, "B1"));
    // B1 was the only item still missing, so the root goes from partly to fully ticked.
    EXPECT_EQ(root->state, CVehicleTickTree::TICK_ON);
    EXPECT_EQ(tree.GetTicked().size(), 4u);
    // A click on a fully ticked item unticks everything below it, down to the vehicles two groups
    // deep.
    tree.OnClickTick(root);
    EXPECT_TRUE(tree.GetTicked().empty());
    EXPECT_EQ(team2->children[0]->state, CVehicleTickTree::TICK_OFF);
}

TEST(BackupDatesTest, PreviousMonthByDefaultAndOnlyPastDays) {
    year_month_day start, end;
    // From January the range goes back into the previous year.
    CBackupDates::DefaultRange(year{2013} / January / 15, start, end);
    EXPECT_EQ(start, year{2012} / December / 1);
    EXPECT_EQ(end, year{2012} / December / 31);
    CBackupDates::DefaultRange(year{2012} / March / 3, start, end);
    // The last day follows the calendar: 2012 is a leap year, so its February ends on the 29th.
    EXPECT_EQ(end, year{2012} / February / 29);

    std::string warning;
    year_month_day picked = year{2013} / January / 15;
    // True means that the date was changed: today is not allowed, so the 15th becomes the 14th and
    // the warning is set.
    EXPECT_TRUE(CBackupDates::ClampToYesterday(year{2013} / January / 15, picked, warning));
    EXPECT_EQ(picked, year{2013} / January / 14);
    EXPECT_EQ(warning, "备份数据截至日期必须是今天之前的数据!");
    picked = year{2013} / January / 14;
    // Yesterday is the latest date allowed and stays as it is.
    EXPECT_FALSE(CBackupDates::ClampToYesterday(year{2013} / January / 15, picked, warning));

    // A range of a single day is accepted; the check fails only when the end lies before the
    // start.
    EXPECT_TRUE(CBackupDates::CheckDates(year{2013} / January / 5, year{2013} / January / 5, warning));
    EXPECT_FALSE(CBackupDates::CheckDates(year{2013} / January / 5, year{2013} / January / 4, warning));
    EXPECT_EQ(warning, "备份数据截至日期必须大于起始日期!");
}

}  // namespace
