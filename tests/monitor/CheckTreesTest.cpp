// The tick trees: the track report's copy of the classification tree (ticks that
// spread, the names in the edit, the search), the send-message dialog's grouped
// three-state tree, and the list whose fixed column cannot be dragged.
#include "CarInfo.h"
#include "CheckCarTree.h"
#include "CustomDraw.h"
#include "Edit.h"
#include "FixedColumnListCtrl.h"
#include "HeaderCtrl.h"
#include "SocketManager.h"
#include "TreeTestSupport.h"
#include "VehicleCheckTree.h"
#include "platform/ItemViewTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives the tick trees and the fixed-column list as real child windows and reads the outcome back
// from the controls. The first fixture fills a hidden source tree that CopyTree copies into the
// tree under test; ticks there are mouse presses on the boxes, and their effect is read from the
// check states and the linked edit. The second fixture puts vehicles into a CSocketManager, fills
// the grouped tree from it and toggles items directly. Outline turns either tree into lines of
// text, so that its whole shape compares at once.
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;

// Makes OnCustomDraw callable from the tests, so that Back can ask for one item's background by
// handing it a made-up draw notification, without painting anything.
class CProbeCheckTree : public CCheckCarTree {
public:
    using CCheckCarTree::OnCustomDraw;
    COLORREF Back(HTREEITEM h) {
        NMTVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(h);
        // A marker no highlight uses: if the handler leaves the item's background alone, Back
        // returns 7.
        cd.clrTextBk = 7;
        LRESULT result = 0;
        OnCustomDraw(&cd.nmcd.hdr, &result);
        return cd.clrTextBk;
    }
};

// The texts of a tree, depth-first, with their depth as leading dots.
std::vector<std::string> Outline(const CTreeCtrl& tree) {
    // Walks with a stack of its own instead of recursion. Siblings can only be read forwards, so
    // each level is gathered in run and pushed in reverse; the first sibling is then popped first,
    // and its children come out before the next sibling.
    std::vector<std::string> lines;
    std::vector<std::pair<HTREEITEM, int>> work;
    std::vector<HTREEITEM> run;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) run.push_back(h);
    for (auto it = run.rbegin(); it != run.rend(); ++it) work.emplace_back(*it, 0);
    while (!work.empty()) {
        // Taken by value: pop_back destroys the entry, and the pushes below may move the vector's
        // storage.
        auto [h, depth] = work.back();
        work.pop_back();
        lines.push_back(std::string(static_cast<size_t>(depth), '.') + tree.GetItemText(h));
        run.clear();
        for (HTREEITEM c = tree.GetChildItem(h); c; c = tree.GetNextSiblingItem(c)) run.push_back(c);
        for (auto it = run.rbegin(); it != run.rend(); ++it) work.emplace_back(*it, depth + 1);
    }
    return lines;
}

HTREEITEM ByText(const CTreeCtrl& tree, const std::string& text) { return FindItemByText(tree, text); }

class CheckCarTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can count on the
    // windows and on this small tree being there.
    void SetUp() override {
        ASSERT_TRUE(parent.Make(340, 420));
        ASSERT_TRUE(source.Create(kTreeStyle, CRect(0, 0, 10, 10), &parent, 1132));
        // 一公司 > 一队 > 沪A1(行驶), 沪A2 ; 一公司 > 二队 > 沪B1 ; 沪Z9 at the root
        HTREEITEM company = source.InsertItem("一公司(1/3)");
        HTREEITEM team1 = source.InsertItem("一队", company);
        source.InsertItem("沪A1(行驶)", team1);
        source.InsertItem("沪A2", team1);
        // The inner call runs first and returns the new group, which becomes the vehicle's parent.
        source.InsertItem("沪B1**", source.InsertItem("二队", company));
        source.InsertItem("沪Z9");
        source.ShowWindow(SW_HIDE);
        ASSERT_TRUE(tree.Create(kTreeStyle | TVS_CHECKBOXES, CRect(0, 0, 320, 300), &parent, 1));
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, CRect(0, 310, 320, 330), &parent, 2));
        // Linked before any tick, since the edit is where the tests read the ticked names.
        tree.SetLinkedEdit(&edit);
    }
    // Ticks an item the way a user does. The box's position depends on depth and indent, so it is
    // looked for with HitTest along the middle of the item's row. A failed check here ends only
    // this helper, and the calling test goes on.
    void Tick(const std::string& text) {
        HTREEITEM h = ByText(tree, text);
        ASSERT_NE(h, nullptr) << text;
        // An item under a collapsed group has no rectangle; this expands its parents and scrolls
        // it into view, and the pump lets the window catch up before the coordinates are read.
        tree.EnsureVisible(h);
        PumpFor(10);
        CRect r;
        ASSERT_TRUE(tree.GetItemRect(h, &r, FALSE));
        const int y = (r.top + r.bottom) / 2;
        for (int x = 0; x < 300; ++x) {
            UINT flags = 0;
            if (tree.HitTest(CPoint(x, y), &flags) == h && (flags & TVHT_ONITEMSTATEICON)) {
                // x is the first column that hits the box, so the press goes three pixels further
                // in, off its edge.
                MouseAt(&tree, x + 3, y);
                return;
            }
        }
        FAIL() << "no box for " << text;
    }
    BOOL Checked(const std::string& text) { return tree.GetCheck(ByText(tree, text)); }

    // Declared first and so destroyed last, after the objects of the child windows made in it.
    CNotifyParent parent;
    CTreeCtrl source;
    CProbeCheckTree tree;
    CEdit edit;
};

// The first copy finds an empty tree and goes to the root level. The second puts all of the
// source, 沪Z9 included, under 一公司.
TEST_F(CheckCarTreeTest, CopiesTheTreeAtTheRootOrUnderItsFirstRoot) {
    tree.CopyTree(source);
    const std::vector<std::string> copy = {"一公司(1/3)", ".一队", "..沪A1(行驶)", "..沪A2", ".二队", "..沪B1**", "沪Z9"};
    EXPECT_EQ(Outline(tree), copy);
    // A second copy goes under the first root, after its children.
    tree.CopyTree(source);
    // The first copy without its last line, then the seven copied lines one level deeper, then
    // 沪Z9, which is still the last root: 6 + 7 + 1 = 14 lines.
    std::vector<std::string> twice = {copy.begin(), copy.end() - 1};
    for (const std::string& line : copy) twice.push_back("." + line);
    twice.push_back("沪Z9");
    EXPECT_EQ(Outline(tree), twice);
    EXPECT_EQ(tree.GetCheck(ByText(tree, "一队")), FALSE);
}

TEST_F(CheckCarTreeTest, TicksSpreadDownAndUpAndTheEditListsTheTickedNames) {
    tree.CopyTree(source);
    tree.Expand(ByText(tree, "一公司(1/3)"), TVE_EXPAND);
    PumpFor(10);
    Tick("一队");
    EXPECT_TRUE(Checked("沪A1(行驶)"));
    EXPECT_TRUE(Checked("沪A2"));
    EXPECT_FALSE(Checked("一公司(1/3)"));  // 二队 is not ticked
    // Only vehicles are listed, not the ticked group, each followed by a comma. The state in
    // brackets is cut off, so "沪A1(行驶)" gives "沪A1", while the asterisks of "沪B1**" stay.
    EXPECT_EQ(edit.GetWindowText(), "沪A1,沪A2,");
    // The last unticked vehicle of a level ticks its group, and the company above.
    Tick("沪B1**");
    EXPECT_TRUE(Checked("二队"));
    EXPECT_TRUE(Checked("一公司(1/3)"));
    EXPECT_EQ(edit.GetWindowText(), "沪A1,沪A2,沪B1**,");
    // Unticking one vehicle unticks its group and every ancestor.
    Tick("沪A2");
    EXPECT_FALSE(Checked("沪A2"));
    EXPECT_FALSE(Checked("一队"));
    EXPECT_FALSE(Checked("一公司(1/3)"));
    EXPECT_TRUE(Checked("二队"));
    EXPECT_EQ(edit.GetWindowText(), "沪A1,沪B1**,");
    // Ticked beats found in the colours.
    tree.SetFindText("A");
    EXPECT_EQ(tree.Back(ByText(tree, "沪A1(行驶)")), CCheckCarTree::kTickedColor);
    EXPECT_EQ(tree.Back(ByText(tree, "沪A2")), CCheckCarTree::kFoundColor);
    EXPECT_EQ(tree.Back(ByText(tree, "二队")), CCheckCarTree::kTickedColor);
    EXPECT_EQ(tree.Back(ByText(tree, "一公司(1/3)")), COLORREF(7));
    // A press beside every item changes nothing.
    MouseAt(&tree, 200, 290);
    EXPECT_EQ(edit.GetWindowText(), "沪A1,沪B1**,");
}

// The cases share one tree, so each must also clear the last one's results: after "A" collected
// 一队, "B1" may hold only 一公司 and 二队. The answer tells whether parents were collected, not whether
// a leaf matched: "Z9" answers FALSE and still has a first found item.
TEST_F(CheckCarTreeTest, SearchCollectsTheParentsOfFoundLeavesAndExpandsThem) {
    tree.CopyTree(source);
    struct Case {
        const char* text;
        BOOL found;
        std::set<std::string> parents;
        const char* first;
    };
    const Case cases[] = {
        {"A", TRUE, {"一公司(1/3)", "一队"}, "沪A1(行驶)"},
        {"B1", TRUE, {"一公司(1/3)", "二队"}, "沪B1**"},
        {"Z9", FALSE, {}, "沪Z9"},  // a root-level leaf has no parents
        {"粤", FALSE, {}, nullptr},
    };
    for (const Case& c : cases) {
        tree.SetFindText(c.text);
        EXPECT_EQ(tree.CollectChecked(), c.found) << c.text;
        std::set<std::string> parents;
        for (HTREEITEM h : tree.GetFoundParents()) parents.insert(tree.GetItemText(h));
        EXPECT_EQ(parents, c.parents) << c.text;
        EXPECT_EQ(tree.GetFirstFound(), c.first ? ByText(tree, c.first) : nullptr) << c.text;
    }
    tree.SetFindText("B1");
    // ExpandFound works on the parents gathered here. Without this call it would have the empty
    // set left by the last case above.
    tree.CollectChecked();
    tree.ExpandFound(TRUE);
    EXPECT_TRUE(tree.GetItemState(ByText(tree, "二队"), TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_FALSE(tree.GetItemState(ByText(tree, "一队"), TVIS_EXPANDED) & TVIS_EXPANDED);
    tree.ExpandFound(FALSE);
    EXPECT_FALSE(tree.GetItemState(ByText(tree, "二队"), TVIS_EXPANDED) & TVIS_EXPANDED);
}

class VehicleCheckTreeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    void SetUp() override {
        ASSERT_TRUE(parent.Make(320, 400));
        ASSERT_TRUE(tree.Create(kTreeStyle, CRect(0, 0, 300, 380), &parent, 1));
        // The root gets its state image on insertion, because the three states are drawn as state
        // images and an item without one would show no box.
        root = tree.InsertItem(TVIF_TEXT | TVIF_STATE, "车辆列表", 0, 0, CVehicleCheckTree::kUnticked,
                               TVIS_STATEIMAGEMASK, 0, TVI_ROOT, TVI_LAST);
    }
    // Classes as the record keeps them: its own class first, the top class last.
    void AddCar(const std::string& id, const std::string& plate, std::list<std::string> classes) {
        // The map finds a record by its id and the array gives the order, so a vehicle needs both.
        // The grouping test adds the id "missing" to the array alone, and it leaves no item.
        auto car = std::make_shared<CCarInfo>();
        car->m_strCarID = id;
        car->m_strPlate = plate;
        car->m_listClass.assign(classes.begin(), classes.end());
        link.m_mapCarList[id] = car;
        link.m_arrCarID.push_back(id);
    }
    UINT State(HTREEITEM h) { return tree.GetItemCheckState(h); }
    std::set<std::string> Ticked() {
        std::set<std::string> plates;
        for (const auto& e : tree.GetChecked()) plates.insert(e.first);
        return plates;
    }

    CNotifyParent parent;
    CVehicleCheckTree tree;
    CSocketManager link{0, 4096};
    HTREEITEM root{};
};

// Seven ids give five vehicles: one has no record and one repeats the plate 沪A1. The own class
// alone does not tell groups apart, since 车队1 appears once for each company, and 沪A3 still joins
// the first one although the other was opened in between.
TEST_F(VehicleCheckTreeTest, GroupsVehiclesByTheirOwnClassUnderTheRoot) {
    AddCar("1", "沪A1", {"车队1", "公司甲"});
    AddCar("2", "沪A2", {"车队1", "公司甲"});
    AddCar("3", "沪B1", {"车队1", "公司乙"});  // same own class, other company: a group of its own
    AddCar("4", "沪A3", {"车队1", "公司甲"});  // back with its own company's team, after the other's came
    AddCar("5", "沪C1", {"车队2", "公司甲"});
    link.m_arrCarID.push_back("missing");
    AddCar("6", "沪A1", {"车队2", "公司甲"});  // a plate already in the tree is not added again
    tree.FillFromVehicleTable(link);
    EXPECT_EQ(Outline(tree), (std::vector<std::string>{"车辆列表", ".车队1", "..沪A1", "..沪A2", "..沪A3", ".车队1",
                                                         "..沪B1", ".车队2", "..沪C1"}));
    EXPECT_EQ(tree.GetVehicles().size(), 5u);
    EXPECT_EQ(State(tree.GetVehicles().at("沪C1")), CVehicleCheckTree::kUnticked);
    // Ticking the first company's team sends to that team's vehicles, none of the other's.
    tree.ToggleItemCheck(tree.GetChildItem(root));
    EXPECT_EQ(Ticked(), (std::set<std::string>{"沪A1", "沪A2", "沪A3"}));
}

// Each toggle sets the item and those below it, then works out the levels above: one of two
// vehicles makes the team partly ticked, both make it ticked, and the root stays partly ticked
// until 车队2 follows.
TEST_F(VehicleCheckTreeTest, TicksAreThreeStateAndTheTickedMapFollowsThem) {
    AddCar("1", "沪A1", {"车队1", "公司甲"});
    AddCar("2", "沪A2", {"车队1", "公司甲"});
    AddCar("3", "沪C1", {"车队2", "公司甲"});
    tree.FillFromVehicleTable(link);
    const HTREEITEM team1 = tree.GetGroups().at("车队1");
    const auto& cars = tree.GetVehicles();
    tree.ToggleItemCheck(cars.at("沪A1"));
    EXPECT_EQ(State(cars.at("沪A1")), CVehicleCheckTree::kTicked);
    EXPECT_EQ(State(team1), CVehicleCheckTree::kPartly);
    EXPECT_EQ(State(root), CVehicleCheckTree::kPartly);
    // Toggling a box also selects its item.
    EXPECT_EQ(tree.GetSelectedItem(), cars.at("沪A1"));
    tree.ToggleItemCheck(cars.at("沪A2"));
    EXPECT_EQ(State(team1), CVehicleCheckTree::kTicked);
    EXPECT_EQ(State(root), CVehicleCheckTree::kPartly);
    EXPECT_EQ(Ticked(), (std::set<std::string>{"沪A1", "沪A2"}));
    tree.ToggleItemCheck(tree.GetGroups().at("车队2"));
    EXPECT_EQ(State(root), CVehicleCheckTree::kTicked);
    EXPECT_EQ(Ticked(), (std::set<std::string>{"沪A1", "沪A2", "沪C1"}));
    // The root is fully ticked at this point, so toggling it clears the whole tree.
    tree.ToggleItemCheck(root);
    EXPECT_EQ(State(cars.at("沪C1")), CVehicleCheckTree::kUnticked);
    EXPECT_EQ(State(team1), CVehicleCheckTree::kUnticked);
    EXPECT_TRUE(Ticked().empty());
    // One vehicle alone, then a plate the tree does not hold: nothing ticked.
    tree.ToggleItemCheck(team1);
    tree.CheckOnly("沪C1");
    EXPECT_EQ(Ticked(), std::set<std::string>{"沪C1"});
    EXPECT_EQ(State(team1), CVehicleCheckTree::kUnticked);
    // The old ticks go even when the plate is not found, so 沪C1 does not stay ticked from the call
    // before.
    tree.CheckOnly("粤Z1");
    EXPECT_TRUE(Ticked().empty());
    EXPECT_EQ(State(root), CVehicleCheckTree::kUnticked);
    tree.Reset();
    EXPECT_TRUE(tree.GetVehicles().empty());
    EXPECT_TRUE(tree.GetGroups().empty());
}

// DragHeader presses at x and moves by the second number. The dividers start at 60 and 140; once
// column 1 has grown from 80 to 110 its divider is at 170, which is why the later drag begins
// there.
TEST(FixedColumnListCtrl, TheFixedColumnsDividerDoesNotMoveOthersDo) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CFixedColumnListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &parent, 1292));
    EXPECT_EQ(list.GetFixedColumn(), 0);
    list.InsertColumn(0, "类型", LVCFMT_LEFT, 60);
    list.InsertColumn(1, "车牌", LVCFMT_LEFT, 80);
    list.InsertColumn(2, "内容", LVCFMT_LEFT, 100);
    PumpFor(20);
    DragHeader(&list, 60, 40);
    EXPECT_EQ(list.GetColumnWidth(0), 60);
    DragHeader(&list, 140, 30);
    EXPECT_EQ(list.GetColumnWidth(1), 110);
    list.SetFixedColumn(1);
    DragHeader(&list, 170, 30);
    EXPECT_EQ(list.GetColumnWidth(1), 110);
    // Only one column is fixed at a time: with column 1 set, column 0 can be dragged again, from
    // 60 to 80.
    DragHeader(&list, 60, 20);
    EXPECT_EQ(list.GetColumnWidth(0), 80);
}

}  // namespace
