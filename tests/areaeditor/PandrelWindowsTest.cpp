// Pandrel's windows on the UI thread: the trees over a small company, the rule
// dialog's moves and checks, the small dialogs, the tool bar and the docking bar.
#include "AreaRuleData.h"
#include "AreaTree.h"
#include "ComboBox.h"
#include "CoordinateInput.h"
#include "CoolBar.h"
#include "FakeMapWindow.h"
#include "Messages.h"
#include "OOBmpToolBar.h"
#include "PandrelCommandLine.h"
#include "PandrelIds.h"
#include "PandrelTestApp.h"
#include "PointShape.h"
#include "ProgressCtrl.h"
#include "ProgressDlg.h"
#include "QueryNameDlg.h"
#include "RuleDlg.h"
#include "RuleTree.h"
#include "SelectCorpDlg.h"
#include "SplashDlg.h"
#include "Static.h"
#include "TempFolder.h"
#include "LoginSession.h"
#include "TreeCtrl.h"
#include "VehicleTree.h"

#include "platform/DialogDriver.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace pandrel;

// The XML is joined as plain text with no escaping, so plates, ids and group names must be free of
// markup characters. The order of the groups is the path in the vehicle tree: {"一队", "冷链"} files
// the plate under 一队, then 冷链. An empty list leaves the plate directly under the root.
std::string VehicleXml(const std::string& plate, const std::string& id, std::initializer_list<const char*> groups) {
    std::string xml = "<Vehicle><vehicleLicense>" + plate + "</vehicleLicense><vehicleID>" + id + "</vehicleID>";
    for (const char* g : groups) xml += std::string("<vehicletype>") + g + "</vehicletype>";
    return xml + "</Vehicle>";
}

// Builds a complete rule, so that a test only names what it cares about. The two lists are taken
// by value and moved in, which lets callers pass braces.
std::unique_ptr<CVehicleRule> Rule(const std::string& name, std::list<std::string> plates,
                                   std::list<std::string> areas = {}) {
    auto rule = std::make_unique<CVehicleRule>();
    rule->SetName(name);
    rule->m_vehicles = std::move(plates);
    rule->m_areas = std::move(areas);
    // Reads the member, not the parameter: `areas` was moved from one line above and its content
    // can no longer be relied on. With an area the type is 1, without one it is 0, which is the
    // type the dialog saves for a rule bound to areas or not.
    rule->m_nRuleType = rule->m_areas.empty() ? 0 : 1;
    rule->m_strRuleRemark = "备注";
    rule->m_strExpStartDay = "2026-01-01";
    rule->m_strExpEndDay = "2026-12-31";
    rule->m_strStartTime = "08:00:00";
    rule->m_strEndTime = "18:30:00";
    // The cycle and the ticked days belong together: a cycle of 5 has five days, so the day string
    // has five digits, and "10100" ticks days 1 and 3. The dialog test reads both back, so change
    // them as a pair.
    rule->m_nRuleCycle = 5;
    rule->m_strCheckDay = "10100";
    rule->m_strCycleStartDay = "2026-03-02";
    return rule;
}

// A parent window with the three trees over one company's data.
class Trees : public ::testing::Test {
protected:
    // The order matters: the application first, then the parent, the trees as its children, the
    // data, the pointers between the trees, and the filling last. A failed ASSERT leaves this
    // method, and gtest then skips the test body but still calls TearDown.
    void SetUp() override {
        ASSERT_TRUE(StartTestApp());
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "trees", WS_OVERLAPPEDWINDOW, RECT{0, 0, 400, 600}, nullptr, 0));
        const DWORD style = WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT;
        ASSERT_TRUE(rules.CreateEx(0, style, RECT{0, 0, 130, 600}, &parent, IDC_RULE_TREE));
        ASSERT_TRUE(vehicles.CreateEx(0, style, RECT{130, 0, 260, 600}, &parent, IDC_VEHICLE_TREE));
        // Only this tree gets TVS_EDITLABELS. Without the style the control opens no edit on a
        // label, and the test that calls EditLabel would get null.
        ASSERT_TRUE(areas.CreateEx(0, style | TVS_EDITLABELS, RECT{260, 0, 400, 600}, &parent, IDC_AREA_TREE));
        auto& set = data.GetVehicleSet();
        set.AddFromXml(VehicleXml("沪A1", "1", {"一队", "冷链"}));
        set.AddFromXml(VehicleXml("沪A2", "2", {"一队", "冷链"}));
        // Five vehicles therefore carry four different plates; tests that count plates or list a
        // group rely on that difference.
        set.AddFromXml(VehicleXml("沪A2", "3", {"一队", "冷链"}));  // the same plate twice
        set.AddFromXml(VehicleXml("沪B1", "4", {"二队"}));
        set.AddFromXml(VehicleXml("沪C1", "5", {}));
        for (const char* name : {"仓库", "码头"}) {
            auto area = std::make_unique<CArea>();
            area->SetName(name);
            auto point = std::make_unique<CPointShape>();
            point->m_strName = "点0";
            // Coordinates are whole numbers of 1/360000 degree: 121 degrees become 43560000 and 31
            // degrees 11160000. The selection test expects the map callback to get them back as
            // 121.0 and 31.0.
            point->AddPoint(121 * 360000, 31 * 360000);
            // The shape is handed over here and the area a line later, so `point` and `area` must
            // not be used after their moves.
            area->AddShape(std::move(point));
            data.GetAreaSet().AddArea(std::move(area));
        }
        // Together the two rules cover the cases the tests need: 沪A1 is in both, 沪B1 only in 夜间,
        // and 码头 only in 进港. 沪C1 and 仓库 are left out of both on purpose, as the plate and the area
        // that no rule uses.
        data.GetRuleSet().AddRule(Rule("夜间", {"沪A1", "沪B1"}));
        data.GetRuleSet().AddRule(Rule("进港", {"沪A1"}, {"码头"}));
        rules.SetRuleSet(&data.GetRuleSet());
        rules.SetData(&data);
        rules.SetVehicleTree(&vehicles);
        vehicles.SetData(&data);
        vehicles.SetRuleTree(&rules);
        areas.SetAreaSet(&data.GetAreaSet());
        areas.SetRuleSet(&data.GetRuleSet());
        areas.SetRuleTree(&rules);
        // The callback stands in for moving the real map: it only stores the position, so a test
        // can tell whether the map was centred and where. It captures the fixture, which therefore
        // has to outlive the tree's window.
        areas.SetMap(&map, [this](double lng, double lat) { centred = {lng, lat}; });
        // The root of the area tree is put in by hand, before the refresh that hangs the areas
        // under it. Path and the tests start from GetRootItem, which would be null without it.
        areas.InsertItem("区域路线");
        // The trees are filled only now, when the model and the pointers from one tree to another
        // are set; filled earlier, they would have nothing to show.
        rules.RefreshTree();
        areas.RefreshTree();
        vehicles.Fill();
    }
    void TearDown() override {
        // The modal hook is static and outlives a test, while the lambdas given to it often
        // capture locals by reference. It must be cleared here, or the next dialog would run a
        // lambda whose variables are gone. The message box hook needs no such line, as BoxLog
        // clears it in its destructor.
        CPandrelUi::SetModalHook(nullptr);
        // Destroying the parent destroys the child windows too. It happens here, while the members
        // are still alive, because `data` is declared after the trees and so is destroyed before
        // them.
        parent.DestroyWindow();
    }
    // The texts of an item's children.
    static std::vector<std::string> Children(CTreeCtrl& tree, HTREEITEM item) {
        // Lists direct children only, in the order the tree shows them, so comparisons also check
        // the sorting. A null item stands for the top level, which is how the rule dialog's day
        // list, having no root item, is read.
        std::vector<std::string> texts;
        for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c)) texts.push_back(tree.GetItemText(c));
        return texts;
    }
    static HTREEITEM Path(CTreeCtrl& tree, std::initializer_list<const char*> path) {
        // The root's own text is not part of the path, and an empty path gives the root. A step
        // that is not found gives null. Check that null before handing it to Children, which would
        // list the top level for it rather than fail.
        HTREEITEM item = tree.GetRootItem();
        for (const char* text : path) {
            HTREEITEM next = nullptr;
            // The loop does not stop at a match, so among siblings of the same text the last one
            // is taken.
            for (HTREEITEM c = tree.GetChildItem(item); c; c = tree.GetNextSiblingItem(c))
                if (tree.GetItemText(c) == text) next = c;
            if (!next) return nullptr;
            item = next;
        }
        return item;
    }

    // Declared first, so it is built before the windows and destroyed after them: a message box
    // raised while they come or go is still answered and does not wait for a user.
    BoxLog boxes;
    CWnd parent;
    CRuleTree rules;
    CVehicleTree vehicles;
    CAreaTree areas;
    CAreaRuleData data;
    CFakeMapWindow map;
    std::pair<double, double> centred{0, 0};
};

TEST_F(Trees, VehicleTreeGroupsPlatesOnceWithTheirRules) {
    HTREEITEM root = vehicles.GetRootItem();
    EXPECT_EQ(vehicles.GetItemText(root), "车辆列表");
    // Groups and ungrouped plates hang under the root, sorted (GBK order).
    EXPECT_EQ(Children(vehicles, root), (std::vector<std::string>{"二队", "沪C1", "一队"}));
    // 沪A2 was added with ids 2 and 3 and still appears once: items stand for plates, not for
    // vehicles.
    EXPECT_EQ(Children(vehicles, Path(vehicles, {"一队", "冷链"})), (std::vector<std::string>{"沪A1", "沪A2"}));
    EXPECT_EQ(Children(vehicles, Path(vehicles, {"一队", "冷链", "沪A1", "规则"})),
              (std::vector<std::string>{"进港", "夜间"}));
    EXPECT_EQ(Children(vehicles, Path(vehicles, {"二队", "沪B1", "规则"})), (std::vector<std::string>{"夜间"}));
    // No rule, no "规则" item.
    EXPECT_FALSE(vehicles.ItemHasChildren(Path(vehicles, {"沪C1"})));
    EXPECT_EQ(vehicles.m_mapPlateItems.size(), 4u);
    // A double click on a plate without rules, or on a group, opens nothing.
    int opened = 0;
    // The hook replaces the modal run of a dialog. It counts the calls and answers as if the user
    // had cancelled, so that opening a rule changes nothing.
    CPandrelUi::SetModalHook([&](CDialog&, UINT) { ++opened; return INT_PTR(IDCANCEL); });
    EXPECT_FALSE(vehicles.OpenRuleOf(Path(vehicles, {"沪C1"})));
    EXPECT_FALSE(vehicles.OpenRuleOf(Path(vehicles, {"一队"})));
    // The item opened here is the rule's own, below the "规则" item of its plate. This is the one
    // call of the three that may reach the hook, which the count of 1 confirms.
    EXPECT_TRUE(vehicles.OpenRuleOf(Path(vehicles, {"二队", "沪B1", "规则", "夜间"})));
    EXPECT_EQ(opened, 1);
}

TEST_F(Trees, RuleTreeListsRulesAndOffersMenusOnlyOnRulesAndRoot) {
    HTREEITEM root = rules.GetRootItem();
    EXPECT_EQ(Children(rules, root), (std::vector<std::string>{"进港", "夜间"}));
    EXPECT_EQ(Children(rules, Path(rules, {"进港", "区域"})), (std::vector<std::string>{"码头"}));
    EXPECT_EQ(rules.PopupFor(root), kPopupRuleRoot);
    EXPECT_EQ(rules.PopupFor(Path(rules, {"夜间"})), kPopupRule);
    // The headings "车辆" and "区域" and the leaves below them get -1, meaning no menu. The first list
    // is spelled out as an initializer_list because `auto` cannot deduce a type from nested braces
    // alone.
    for (auto path : {std::initializer_list<const char*>{"夜间", "车辆"}, {"进港", "区域"}, {"夜间", "车辆", "沪A1"},
                      {"进港", "区域", "码头"}})
        EXPECT_EQ(rules.PopupFor(Path(rules, path)), -1);
}

TEST_F(Trees, AddingARuleUnderATakenNameAppendsANumber) {
    CPandrelUi::SetModalHook([](CDialog& dlg, UINT id) {
        EXPECT_EQ(id, IDD_RULE);
        auto& rule = dynamic_cast<CRuleDlg&>(dlg);
        // The hook runs in place of DoModal, so no window exists yet. Create has to come before
        // UpdateData and MovePath, which work on the controls.
        EXPECT_TRUE(rule.Create(IDD_RULE));
        rule.m_strName = "夜间";
        rule.m_strRemark = "又一条";
        // UpdateData(FALSE) copies the members into the controls. Without it, the next
        // UpdateData(TRUE) would overwrite the new name and remark with what the controls still
        // hold.
        rule.UpdateData(FALSE);
        EXPECT_TRUE(rule.MovePath(CRuleDlg::IDC_VEHICLES, {"二队"}));
        // A new rule starts with the weekly cycle, so the string has seven digits; here the first
        // day is ticked. With no day ticked OnOK would refuse the rule.
        rule.SetCheckDays("1000000");
        rule.OnOK();
        return INT_PTR(IDOK);
    });
    rules.OnAddRule();
    // 夜间 is taken, and the numbers start at 0, so the new rule becomes 夜间0. This is an ASSERT
    // because the next line dereferences the result.
    ASSERT_NE(data.GetRuleSet().FindRule("夜间0"), nullptr);
    EXPECT_EQ(data.GetRuleSet().FindRule("夜间0")->m_vehicles, (std::list<std::string>{"沪B1"}));
    EXPECT_TRUE(data.GetRuleSet().IsModified());
    EXPECT_NE(Path(rules, {"夜间0"}), nullptr);
    EXPECT_NE(Path(vehicles, {"二队", "沪B1", "规则", "夜间0"}), nullptr);
}

TEST_F(Trees, DeletingARuleTakesItOutOfTheVehicleTree) {
    boxes.answer = IDYES;
    // The menu handlers find their rule by the text in m_strMenuText. Setting it replaces the
    // right click that would open the menu, and IDYES above answers the question before the
    // deletion.
    rules.m_strMenuText = "进港";
    rules.OnDeleteRule();
    // Deletion only marks the rule: FindRule still returns it with m_bDeleted set, while its item
    // leaves the tree. That is what makes the restore further down possible.
    EXPECT_TRUE(data.GetRuleSet().FindRule("进港")->m_bDeleted);
    EXPECT_EQ(Path(rules, {"进港"}), nullptr);
    EXPECT_EQ(Children(vehicles, Path(vehicles, {"一队", "冷链", "沪A1", "规则"})), (std::vector<std::string>{"夜间"}));
    rules.m_strMenuText = "夜间";
    rules.OnDeleteRule();
    // The vehicle's only rule went, and its "规则" item with it.
    EXPECT_FALSE(vehicles.ItemHasChildren(Path(vehicles, {"二队", "沪B1"})));
    // Deleted rules offer the restore menu, which brings them back.
    rules.m_strMenuText = "夜间";
    rules.OnRestoreRule();
    EXPECT_NE(Path(rules, {"夜间"}), nullptr);
    EXPECT_FALSE(data.GetRuleSet().FindRule("夜间")->m_bDeleted);
}

TEST_F(Trees, ARuleNamedWithABracketOrTheWordDeleteIsTheOneItsMenuActsOn) {
    // "夜间(冷链)" is not "夜间", and "删除旧车" is a rule in use, not a deleted one.
    for (const char* name : {"夜间(冷链)", "删除旧车"}) {
        SCOPED_TRACE(name);
        data.GetRuleSet().AddRule(Rule(name, {"沪C1"}));
        rules.RefreshTree();
        EXPECT_EQ(rules.PopupFor(Path(rules, {name})), kPopupRule);
        rules.m_strMenuText = name;
        std::string edited;
        CPandrelUi::SetModalHook([&](CDialog& dlg, UINT) {
            auto& rule = dynamic_cast<CRuleDlg&>(dlg);
            EXPECT_TRUE(rule.Create(IDD_RULE));
            // Reads the controls back into the members, so `edited` holds the name the dialog
            // really shows. It tells which rule the menu text was resolved to.
            rule.UpdateData(TRUE);
            edited = rule.m_strName;
            // The window made by Create has to be destroyed here, since no modal loop does it.
            // IDCANCEL then keeps the rule as it was for the deletion that follows.
            rule.DestroyWindow();
            return INT_PTR(IDCANCEL);
        });
        rules.OnModifyRule();
        EXPECT_EQ(edited, name);
        boxes.answer = IDYES;
        rules.OnDeleteRule();
        EXPECT_TRUE(data.GetRuleSet().FindRule(name)->m_bDeleted);
        EXPECT_FALSE(data.GetRuleSet().FindRule("夜间")->m_bDeleted);
        EXPECT_EQ(Path(rules, {name}), nullptr);
        EXPECT_NE(Path(rules, {"夜间"}), nullptr);
    }
}

TEST_F(Trees, ARuleRenamedOnlyInCaseIsFiledAndShownUnderItsNewName) {
    data.GetRuleSet().AddRule(Rule("night", {"沪C1"}));
    rules.RefreshTree();
    rules.m_strMenuText = "night";
    CPandrelUi::SetModalHook([](CDialog& dlg, UINT) {
        auto& rule = dynamic_cast<CRuleDlg&>(dlg);
        EXPECT_TRUE(rule.Create(IDD_RULE));
        rule.UpdateData(TRUE);
        rule.m_strName = "Night";
        rule.UpdateData(FALSE);
        rule.OnOK();
        return INT_PTR(IDOK);
    });
    rules.OnModifyRule();
    ASSERT_NE(data.GetRuleSet().FindRule("Night"), nullptr);
    // The stored name is compared as well, since a lookup that ignores case would also find a rule
    // still called "night".
    EXPECT_EQ(data.GetRuleSet().FindRule("Night")->GetName(), "Night");
    EXPECT_EQ(rules.PopupFor(Path(rules, {"Night"})), kPopupRule);
    // The menu of its new label still reaches it.
    boxes.answer = IDYES;
    rules.m_strMenuText = "Night";
    rules.OnDeleteRule();
    EXPECT_TRUE(data.GetRuleSet().FindRule("Night")->m_bDeleted);
}

TEST_F(Trees, QueriesHighlightEveryMatchAndASecondQueryClearsTheFirst) {
    EXPECT_TRUE(rules.HighlightMatches("夜间", rules.m_mapRuleItems));
    // Highlights maps each highlighted item to its colour, and each tree keeps its own map. A
    // query on one tree therefore leaves the marks in another alone.
    ASSERT_EQ(rules.Highlights().size(), 1u);
    EXPECT_EQ(rules.Highlights().begin()->second, CHighlightTree::kHighlight);
    // A plate found by its first characters; the earlier highlights are gone.
    EXPECT_TRUE(vehicles.HighlightMatches("沪A", vehicles.m_mapPlateItems));
    EXPECT_EQ(vehicles.Highlights().size(), 2u);
    // A query without a match still clears the marks of the one before it, returns FALSE and shows
    // one message. The two successful queries above said nothing, so that message is the only one
    // in the log.
    EXPECT_FALSE(rules.HighlightMatches("白天", rules.m_mapRuleItems));
    EXPECT_TRUE(rules.Highlights().empty());
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"没有查找到你要的数据！"}));
    // Through the query dialog: its text is what is looked for.
    CPandrelUi::SetModalHook([](CDialog& dlg, UINT id) {
        EXPECT_EQ(id, IDD_QUERY_AREA);
        dynamic_cast<CQueryNameDlg&>(dlg).m_strText = "码";
        return INT_PTR(IDOK);
    });
    areas.OnQuery();
    ASSERT_EQ(areas.Highlights().size(), 1u);
    EXPECT_EQ(areas.GetItemText(areas.Highlights().begin()->first), "码头");
}

TEST_F(Trees, AreaLabelsAreCheckedBeforeTheyAreTaken) {
    // ApplyLabel works from two fields: the item being renamed and the label it had before. Tests
    // that call it directly must set both.
    areas.m_hMenuItem = Path(areas, {"仓库"});
    areas.m_strOldLabel = "仓库";
    struct Case {
        const char* text;
        BOOL taken;
        const char* message;
    } cases[] = {
        {"", FALSE, "名称不能为空，请重新输入!"},
        {"已删除区", FALSE, "名称不能含有删除字样，请重新输入!"},
        {"码头", FALSE, "该名称已存在，请重新输入!"},
        {"仓库", TRUE, nullptr},
    };
    // The cases share one item and run in order. The first three are refused and leave its label
    // alone, so the last one, the area's own name, is no change: it is accepted without a message
    // and does not mark the set as modified.
    for (const Case& c : cases) {
        boxes.texts.clear();
        EXPECT_EQ(areas.ApplyLabel(c.text), c.taken) << c.text;
        EXPECT_EQ(boxes.texts, c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{}) << c.text;
    }
    EXPECT_FALSE(data.GetAreaSet().IsModified());
    // A label of more than 20 bytes is cut there, never inside a character.
    EXPECT_TRUE(areas.ApplyLabel("一二三四五六七八九十甲"));
    // The length is counted in GBK, where each of these characters takes two bytes: eleven need
    // 22, and the cut at 20 leaves ten. Counted in UTF-8, at three bytes each, only six would fit.
    EXPECT_EQ(areas.GetItemText(areas.m_hMenuItem), "一二三四五六七八九十");
    EXPECT_NE(data.GetAreaSet().FindArea("一二三四五六七八九十"), nullptr);
    EXPECT_TRUE(data.GetAreaSet().IsModified());
    // Renaming an area renames it in the rules.
    areas.m_hMenuItem = Path(areas, {"码头"});
    areas.m_strOldLabel = "码头";
    EXPECT_TRUE(areas.ApplyLabel("新码头"));
    // Rules refer to areas by name, not by pointer or id. A rename that did not reach the rules
    // would leave them naming an area that no longer exists.
    EXPECT_EQ(data.GetRuleSet().FindRule("进港")->m_areas, (std::list<std::string>{"新码头"}));
    EXPECT_EQ(Children(rules, Path(rules, {"进港", "区域"})), (std::vector<std::string>{"新码头"}))
        << "the rule tree shows the old name";
    // A shape is renamed within its area.
    areas.m_hMenuItem = Path(areas, {"新码头", "点0"});
    areas.m_strOldLabel = "点0";
    EXPECT_TRUE(areas.ApplyLabel("闸口"));
    EXPECT_NE(data.GetAreaSet().FindArea("新码头")->FindShape("闸口"), nullptr);
}

TEST_F(Trees, AreasNamedAlikeStayApartAndACaseOnlyTwinIsRefused) {
    // Does what the start of a label edit does, then applies the new text. The item is looked up
    // on every call, because a refresh rebuilds the tree and handles kept from before it are no
    // longer valid.
    auto rename = [&](const char* from, const char* to) {
        areas.m_hMenuItem = Path(areas, {from});
        areas.m_strOldLabel = from;
        return areas.ApplyLabel(to);
    };
    EXPECT_TRUE(rename("仓库", "A(1)"));
    EXPECT_TRUE(rename("码头", "A(2)"));
    areas.m_hMenuItem = areas.GetRootItem();
    areas.OnAddArea();  // the tree is built again from the model
    EXPECT_EQ(Children(areas, areas.GetRootItem()), (std::vector<std::string>{"A(1)", "A(2)", "区域0"}));
    EXPECT_EQ(Children(areas, Path(areas, {"A(2)"})), (std::vector<std::string>{"点0"}));
    // The model finds names without regard to case: a twin in case only would stand
    // for the other area.
    boxes.texts.clear();
    EXPECT_FALSE(rename("区域0", "a(1)"));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"该名称已存在，请重新输入!"}));
    // FindArea alone proves little after a refusal, so the stored name is checked too: the area
    // must have kept 区域0.
    EXPECT_EQ(data.GetAreaSet().FindArea("区域0")->GetName(), "区域0");
    // A change of case of the area's own name is taken.
    EXPECT_TRUE(rename("A(1)", "a(1)"));
    EXPECT_EQ(Children(areas, areas.GetRootItem()), (std::vector<std::string>{"a(1)", "A(2)", "区域0"}));
    EXPECT_TRUE(data.GetAreaSet().GetAreas().count("a(1)"));
    // A deleted shape keeps its name: another shape of its area cannot take it.
    auto second = std::make_unique<CPointShape>();
    second->m_strName = "点1";
    data.GetAreaSet().FindArea("A(2)")->AddShape(std::move(second));
    // The second shape went straight into the model, so the tree must be rebuilt before Path can
    // find its item.
    areas.RefreshTree();
    areas.m_hMenuItem = Path(areas, {"A(2)", "点0"});
    areas.m_strMenuText = "点0";
    areas.OnDelete();
    EXPECT_EQ(Children(areas, Path(areas, {"A(2)"})), (std::vector<std::string>{"点0(删除)", "点1"}));
    boxes.texts.clear();
    areas.m_hMenuItem = Path(areas, {"A(2)", "点1"});
    areas.m_strOldLabel = "点1";
    EXPECT_FALSE(areas.ApplyLabel("点0"));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"该名称已存在，请重新输入!"}));
    // So does a deleted area, which the tree no longer shows: the refusal is said.
    boxes.answer = IDYES;
    areas.m_hMenuItem = Path(areas, {"区域0"});
    areas.m_strMenuText = "区域0";
    areas.OnDelete();
    boxes.texts.clear();
    EXPECT_FALSE(rename("A(2)", "区域0"));
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"该名称已存在，请重新输入!"}));
    EXPECT_NE(data.GetAreaSet().FindArea("A(2)"), nullptr);
}

TEST_F(Trees, TheLabelEditedIsTheOneTheEditOpenedOn) {
    // A click on 仓库, then the arrows to 码头 and F2: the edit is 码头's.
    areas.m_hMenuItem = Path(areas, {"仓库"});
    areas.m_strOldLabel = "仓库";
    // Opening the edit makes the tree take over the edited item: m_hMenuItem moves from 仓库, left
    // there by the earlier click, to 码头. If it did not, the new text would rename the wrong area.
    ASSERT_NE(areas.EditLabel(Path(areas, {"码头"})), nullptr);
    EXPECT_EQ(areas.m_hMenuItem, Path(areas, {"码头"}));
    EXPECT_TRUE(areas.ApplyLabel("新码头"));
    // TRUE ends the edit as cancelled, so the text in the edit control is not applied on top of
    // the name just given to ApplyLabel.
    areas.EndEditLabelNow(TRUE);
    EXPECT_NE(data.GetAreaSet().FindArea("仓库"), nullptr);
    EXPECT_EQ(data.GetAreaSet().FindArea("码头"), nullptr);
    EXPECT_EQ(data.GetRuleSet().FindRule("进港")->m_areas, (std::list<std::string>{"新码头"}));
    // The root and a deleted shape's label are not edited.
    areas.m_hMenuItem = Path(areas, {"新码头", "点0"});
    areas.m_strMenuText = "点0";
    areas.OnDelete();
    for (HTREEITEM item : {areas.GetRootItem(), Path(areas, {"新码头", "点0(删除)"})}) {
        // Separates a path that no longer exists from an edit that was refused; otherwise a wrong
        // label in the list could pass for a refusal.
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(areas.EditLabel(item), nullptr) << areas.GetItemText(item);
    }
}

TEST_F(Trees, AnAreaARuleUsesIsNotDeletedAndShapesComeBack) {
    boxes.answer = IDYES;
    areas.m_hMenuItem = Path(areas, {"码头"});
    areas.m_strMenuText = "码头";
    areas.OnDelete();
    // The check for use by a rule comes before the question: the log holds only the refusal naming
    // the rule, although IDYES was ready as the answer.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"该区域已经被\"进港\"使用,请先修改规则后再删除!"}));
    EXPECT_EQ(data.GetAreaSet().FindArea("码头")->m_nDeleted, 0);
    // A shape's item stays, marked, until it is restored.
    areas.m_hMenuItem = Path(areas, {"码头", "点0"});
    areas.m_strMenuText = "点0";
    areas.OnDelete();
    EXPECT_EQ(Children(areas, Path(areas, {"码头"})), (std::vector<std::string>{"点0(删除)"}));
    EXPECT_EQ(areas.PopupFor(Path(areas, {"码头", "点0(删除)"})), kPopupAreaRestore);
    areas.m_hMenuItem = Path(areas, {"码头", "点0(删除)"});
    // For a deleted shape the menu text includes the "(删除)" mark, as the item shows it, and
    // OnRestore has to find the shape from that.
    areas.m_strMenuText = "点0(删除)";
    areas.OnRestore();
    EXPECT_EQ(Children(areas, Path(areas, {"码头"})), (std::vector<std::string>{"点0"}));
    // An area no rule uses goes after the question, from the tree and the model.
    boxes.texts.clear();
    areas.m_hMenuItem = Path(areas, {"仓库"});
    areas.m_strMenuText = "仓库";
    areas.OnDelete();
    // The question is the only message this time. As with rules, the area stays in the model with
    // m_nDeleted at 1, and only its item goes.
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"确定需要删除该区域吗?"}));
    EXPECT_EQ(Path(areas, {"仓库"}), nullptr);
    EXPECT_EQ(data.GetAreaSet().FindArea("仓库")->m_nDeleted, 1);
    EXPECT_GT(map.m_nInvalidated, 0);
}

TEST_F(Trees, SelectingAnAreaCentresTheMapOnItsFirstPoint) {
    areas.SelectItem(Path(areas, {"码头"}));
    EXPECT_DOUBLE_EQ(centred.first, 121.0);
    EXPECT_DOUBLE_EQ(centred.second, 31.0);
    EXPECT_EQ(data.GetAreaSet().GetCurrentArea()->GetName(), "码头");
    // An area whose first shape has no points leaves the map where it was.
    centred = {0, 0};
    areas.m_hMenuItem = areas.GetRootItem();
    areas.OnAddArea();
    HTREEITEM added = nullptr;
    // The new area is found by the start of its name, so the test does not depend on the number
    // appended to it; rfind(text, 0) == 0 means "starts with". The other two areas, 仓库 and 码头,
    // cannot match.
    for (HTREEITEM c = areas.GetChildItem(areas.GetRootItem()); c; c = areas.GetNextSiblingItem(c))
        if (areas.GetItemText(c).rfind("区域", 0) == 0) added = c;
    ASSERT_NE(added, nullptr);
    // Adding an area may already have repainted the map, so the count is taken just before the
    // selection. Selecting must still repaint the map, even though it does not centre it.
    const int before = map.m_nInvalidated;
    areas.SelectItem(added);
    EXPECT_EQ(centred, (std::pair<double, double>{0, 0}));
    EXPECT_GT(map.m_nInvalidated, before);
}

// ---------------------------------------------------------------- rule dialog

class RuleDialog : public Trees {
protected:
    // Hands the dialog its rule, data and tree before Create, because the controls are filled from
    // them while the window is being created. The caller keeps ownership of the rule.
    CRuleDlg& Open(CVehicleRule* rule) {
        dlg.SetRule(rule);
        dlg.SetData(&data);
        dlg.SetRuleTree(&rules);
        EXPECT_TRUE(dlg.Create(IDD_RULE));
        return dlg;
    }
    void TearDown() override {
        // The dialog goes before the trees and the parent that the base class destroys. The check
        // covers a test that ended without a window.
        if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
        Trees::TearDown();
    }
    CRuleDlg dlg;
};

TEST_F(RuleDialog, AnExistingRuleOpensWithItsChoicesAndCycle) {
    CVehicleRule* rule = data.GetRuleSet().FindRule("进港");
    Open(rule);
    EXPECT_EQ(Children(*dlg.Tree(CRuleDlg::IDC_CHOSEN_VEHICLES), dlg.Tree(CRuleDlg::IDC_CHOSEN_VEHICLES)->GetRootItem()),
              (std::vector<std::string>{"一队"}));
    EXPECT_EQ(dlg.CollectLeaves(CRuleDlg::IDC_CHOSEN_VEHICLES), (std::list<std::string>{"沪A1"}));
    EXPECT_EQ(dlg.CollectLeaves(CRuleDlg::IDC_CHOSEN_AREAS), (std::list<std::string>{"码头"}));
    // The two area lists share out the areas: 码头 was chosen by the rule, so only 仓库 is left to
    // choose from. CollectLeaves returns the plates or areas at the ends of the branches, not the
    // groups.
    EXPECT_EQ(dlg.CollectLeaves(CRuleDlg::IDC_AREAS), (std::list<std::string>{"仓库"}));
    // Cycle code 5: "5天" with five numbered days, first day picker enabled.
    EXPECT_EQ(dlg.m_strCycle, "5天");
    CTreeCtrl* days = dlg.Tree(CRuleDlg::IDC_CHECK_DAYS);
    EXPECT_EQ(Children(*days, nullptr), (std::vector<std::string>{"第1天", "第2天", "第3天", "第4天", "第5天"}));
    EXPECT_EQ(dlg.GetCheckDays(), "10100");
    EXPECT_EQ(dlg.m_nStartHour, 8);
    // The rule's end time "18:30:00" is split into hour and minute fields, of which this is the
    // minute.
    EXPECT_EQ(dlg.m_nEndMinute, 30);
    EXPECT_TRUE(dlg.GetDlgItem(CRuleDlg::IDC_FIRST_DAY)->IsWindowEnabled());
    EXPECT_TRUE(dlg.GetDlgItem(CRuleDlg::IDC_AREAS)->IsWindowEnabled());
}

TEST_F(RuleDialog, GroupsMoveWholeAndEmptyGroupsGo) {
    auto rule = data.GetRuleSet().NewRule();
    Open(rule.get());
    ASSERT_TRUE(dlg.MovePath(CRuleDlg::IDC_VEHICLES, {"一队"}));
    EXPECT_EQ(Path(*dlg.Tree(CRuleDlg::IDC_VEHICLES), {"一队"}), nullptr);
    // A plate that two vehicles carry is listed once.
    EXPECT_EQ(dlg.CollectLeaves(CRuleDlg::IDC_CHOSEN_VEHICLES), (std::list<std::string>{"沪A2", "沪A1"}));
    // A plate moved back recreates its group path; the group left empty goes.
    ASSERT_TRUE(dlg.MovePath(CRuleDlg::IDC_CHOSEN_VEHICLES, {"一队", "冷链", "沪A1"}));
    EXPECT_NE(Path(*dlg.Tree(CRuleDlg::IDC_VEHICLES), {"一队", "冷链", "沪A1"}), nullptr);
    ASSERT_TRUE(dlg.MovePath(CRuleDlg::IDC_CHOSEN_VEHICLES, {"一队", "冷链", "沪A2"}));
    // 沪A2 was the last plate below 冷链, and 冷链 the last group below 一队, so this one move has to
    // remove two levels of groups.
    EXPECT_EQ(Children(*dlg.Tree(CRuleDlg::IDC_CHOSEN_VEHICLES), dlg.Tree(CRuleDlg::IDC_CHOSEN_VEHICLES)->GetRootItem()),
              std::vector<std::string>{});
    // The roots never move.
    EXPECT_FALSE(dlg.MovePath(CRuleDlg::IDC_VEHICLES, {"没有"}));
}

TEST_F(RuleDialog, SavingChecksInOrderAndWritesNothingUntilAllPass) {
    auto rule = data.GetRuleSet().NewRule();
    Open(rule.get());
    // Each step mends what the previous message complained of and so uncovers the next check. The
    // steps build on one another and cannot be reordered or run alone.
    struct Step {
        std::function<void()> change;
        const char* message;
    } steps[] = {
        {[] {}, "规则名称不能为空！"},
        {[&] { dlg.m_strName = "  白天  "; }, "备注不能为空！"},
        {[&] { dlg.m_strRemark = "白天的规则"; }, "至少要选择一辆车！"},
        {[&] { dlg.MovePath(CRuleDlg::IDC_VEHICLES, {"沪C1"}); dlg.m_nType = 1; }, "至少要选择一个区域！"},
        {[&] { dlg.MovePath(CRuleDlg::IDC_AREAS, {"仓库"}); dlg.m_tEnd = dlg.m_tStart - 86400; },
         "规则有效期的终止日期不能早于起始日期！"},
        {[&] { dlg.m_tEnd = dlg.m_tStart + 86400; dlg.m_nStartHour = dlg.m_nEndHour = 8; dlg.m_nStartMinute = dlg.m_nEndMinute = 0; },
         "报警时间设置的终止时间不能早于起始时间！"},
        {[&] { dlg.m_nEndHour = 9; }, "必须为周期内某一天打上钩！"},
    };
    // Traced: the end date first lies a day (86400 seconds) before the start and is refused, then
    // a day after it. Next both times are 8:00, also refused, so the end time must be later than
    // the start time, not equal. With the end at 9:00 only the missing tick is left.
    for (const Step& step : steps) {
        boxes.texts.clear();
        step.change();
        dlg.UpdateData(FALSE);
        dlg.OnOK();
        // Exactly one message is expected: OnOK stops at the first failed check and does not list
        // them all.
        EXPECT_EQ(boxes.texts, std::vector<std::string>{step.message});
        // The name stands for the whole rule here: it stays empty as long as any check fails, even
        // when the name itself has long been valid.
        EXPECT_TRUE(rule->GetName().empty()) << step.message;
    }
    // A weekday ticked: the rule takes every field.
    dlg.SetCheckDays("0010000");
    boxes.texts.clear();
    dlg.OnOK();
    EXPECT_TRUE(boxes.texts.empty());
    // The name was entered as "  白天  " with spaces around it; it is stored without them.
    EXPECT_EQ(rule->GetName(), "白天");
    EXPECT_EQ(rule->m_vehicles, (std::list<std::string>{"沪C1"}));
    EXPECT_EQ(rule->m_areas, (std::list<std::string>{"仓库"}));
    EXPECT_EQ(rule->m_strStartTime, "08:00:00");
    EXPECT_EQ(rule->m_strEndTime, "09:00:00");
    EXPECT_EQ(rule->m_nRuleCycle, CVehicleRule::kCycleWeek);
    EXPECT_EQ(rule->m_strCheckDay, "0010000");
    EXPECT_EQ(rule->m_nRuleType, 1);
}

TEST_F(RuleDialog, ATimeRuleNeedsNoAreaAndEveryDayNeedsNoTick) {
    auto rule = data.GetRuleSet().NewRule();
    Open(rule.get());
    // A new rule starts as type 0, bound to no area, so the area list and the control for leaving
    // an area are disabled.
    EXPECT_FALSE(dlg.GetDlgItem(CRuleDlg::IDC_AREAS)->IsWindowEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(CRuleDlg::IDC_OUT_AREA)->IsWindowEnabled());
    dlg.m_strName = "全天";
    dlg.m_strRemark = "任何时候";
    dlg.m_strCycle = "每天";
    dlg.UpdateData(FALSE);
    // Setting a combo box from code sends no change notification, so the handler is called by
    // hand. Without it the day list would still be that of the previous cycle.
    dlg.OnCycleChange();
    EXPECT_FALSE(dlg.GetDlgItem(CRuleDlg::IDC_CHECK_DAYS)->IsWindowEnabled());
    dlg.MovePath(CRuleDlg::IDC_VEHICLES, {"二队", "沪B1"});
    dlg.OnOK();
    // gtest evaluates the streamed part only when the check fails, that is when the list is not
    // empty, so front() is not called on an empty vector.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(rule->m_nRuleCycle, CVehicleRule::kCycleEveryDay);
    EXPECT_TRUE(rule->m_areas.empty());
    // A month has 31 days to tick.
    dlg.m_strCycle = "月";
    dlg.UpdateData(FALSE);
    dlg.OnCycleChange();
    EXPECT_EQ(Children(*dlg.Tree(CRuleDlg::IDC_CHECK_DAYS), nullptr).size(), 31u);
}

// A rule valid for one day only: its end date is its start date, set through the
// date pickers as the user sets them.
TEST_F(RuleDialog, ARuleOfOneDayEndsOnTheDayItStarts) {
    auto rule = data.GetRuleSet().NewRule();
    Open(rule.get());
    dlg.m_strName = "一天";
    dlg.m_strRemark = "只在这一天";
    dlg.m_strCycle = "每天";
    // Equal dates are the boundary: a rule may end on the day it starts, while the same test on
    // the times refuses equality.
    dlg.m_tEnd = dlg.m_tStart;
    dlg.UpdateData(FALSE);
    dlg.OnCycleChange();
    dlg.MovePath(CRuleDlg::IDC_VEHICLES, {"二队", "沪B1"});
    dlg.OnOK();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    EXPECT_EQ(rule->GetName(), "一天");
    // Needed for the next line to mean anything, as two empty dates would compare equal as well.
    EXPECT_FALSE(rule->m_strExpStartDay.empty());
    EXPECT_EQ(rule->m_strExpEndDay, rule->m_strExpStartDay);
}

// ---------------------------------------------------------------- small windows

TEST(PandrelDialogs, CompanyChoiceKeepsThePresetIdForAnUnknownName) {
    ASSERT_TRUE(StartTestApp());
    BoxLog boxes;
    CLoginSession session("u", "p");
    CSelectCorpDlg dlg;
    dlg.SetLoginSession(&session);
    dlg.SetCompany("7", "旧公司");
    ASSERT_TRUE(dlg.Create(IDD_SELECT_CORP));
    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(1292));
    ASSERT_NE(combo, nullptr);
    // This name matches none of the companies, so no id belongs to it. The result mixes two
    // sources: the id stays the "7" given to SetCompany, the name is the text typed here.
    combo->SetWindowText("没有这家");
    dlg.OnOK();
    EXPECT_EQ(dlg.GetCorpId(), "7");
    EXPECT_EQ(dlg.GetCorpName(), "没有这家");
    dlg.DestroyWindow();
}

// "输入坐标" closed with Enter and no change gives back the vertex it was opened with,
// to the bit: six digits moved a vertex by tens of metres.
TEST(PandrelDialogs, CoordinatesComeBackUnchangedWhenNothingWasTyped) {
    ASSERT_TRUE(StartTestApp());
    const double longitude = 121.49812345678901, latitude = 31.189812345678;
    CCoordinateInput dlg;
    dlg.m_dLongitude = longitude;
    dlg.m_dLatitude = latitude;
    std::string shown;
    // The driver is started before DoModal, which does not return until the dialog is closed. Its
    // callback runs meanwhile, reads the longitude field and presses Enter in it.
    CDialogDriver driver("经纬度", [&](CWnd* w) {
        shown = w->GetDlgItem(1024)->GetWindowText();
        KeyInDlgItem(w, 1024, Qt::Key_Return);
    });
    ASSERT_TRUE(driver.Start());
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(shown, "121.49812345678902");  // the shortest text of that double
    // The bytes are compared because EXPECT_DOUBLE_EQ accepts values a few units in the last place
    // apart, and the point here is that not one bit changes on the way through the text.
    EXPECT_EQ(std::memcmp(&dlg.m_dLongitude, &longitude, sizeof longitude), 0) << dlg.m_dLongitude;
    EXPECT_EQ(std::memcmp(&dlg.m_dLatitude, &latitude, sizeof latitude), 0) << dlg.m_dLatitude;
}

TEST(PandrelDialogs, TheWaitDialogKeepsTheLow16BitsOfTheBound) {
    ASSERT_TRUE(StartTestApp());
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_PROGRESS));
    // 65536 + 50 is 0x10032; its low 16 bits are 0x32, which is 50. The position 10 fits and stays
    // as it is.
    dlg.SetStep("下载区域", 10, 65536 + 50);
    int low = 0, high = 0;
    dlg.Bar()->GetRange(low, high);
    EXPECT_EQ(high, 50);
    EXPECT_EQ(dlg.Bar()->GetPos(), 10);
    EXPECT_EQ(dlg.m_strText, "下载区域");
    dlg.DestroyWindow();
}

// The start-up picture fills its place above the progress bar: no band of the
// static's white shows right of it or below it.
TEST(PandrelDialogs, TheSplashPictureFillsItsPlace) {
    ASSERT_TRUE(StartTestApp());
    CSplashDlg dlg;
    ASSERT_TRUE(dlg.Create(IDD_SPLASH));
    auto* picture = dynamic_cast<CStatic*>(dlg.GetDlgItem(426));
    ASSERT_NE(picture, nullptr);
    CRect place;
    picture->GetClientRect(&place);
    BITMAP shown{};
    // An ASSERT, since the handle is used on the next line to get at the bitmap's size.
    ASSERT_NE(picture->GetBitmap(), nullptr);
    ASSERT_TRUE(CBitmap::FromHandle(picture->GetBitmap())->GetBitmap(&shown));
    EXPECT_EQ(shown.bmWidth, place.Width());
    EXPECT_EQ(shown.bmHeight, place.Height());
    dlg.DestroyWindow();
}

TEST(PandrelToolBar, LabelsComeFromTheCommandStringsAndButtonsFitTheImages) {
    ASSERT_TRUE(StartTestApp());
    struct {
        const char* string;
        const char* label;
    } cases[] = {{"多边形\n多边形", "多边形"}, {"下载区域设置\n下载", "下载"}, {"", "&"}, {"打开(&O)", "O)"}, {"选择", "选择"}};
    // The cases show the order of the rules: the text after the newline if there is one, otherwise
    // the text after "&", otherwise the whole string. "打开(&O)" therefore becomes "O)", and an
    // empty string gives "&".
    for (const auto& c : cases) EXPECT_EQ(COOExToolBar::LabelOf(c.string), c.label) << c.string;

    auto* frame = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(frame->Create(nullptr, "bar", WS_OVERLAPPEDWINDOW, RECT{0, 0, 800, 300}));
    COOBmpToolBar bar;
    ASSERT_TRUE(bar.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR));
    // A tool bar that does not exist loads nothing and makes no image lists.
    EXPECT_FALSE(bar.LoadToolBarEx(999));
    EXPECT_EQ(bar.GetList(4), nullptr);
    ASSERT_TRUE(bar.LoadToolBarEx(IDR_MAINFRAME));
    EXPECT_EQ(bar.GetButtonSize(), CSize(40, 39));
    EXPECT_EQ(bar.GetCount(), 12);
    // Bitmaps are registered first and turned into image lists by LoadBitmaps below. Indexes 3 to
    // 5 are the second set, from which the tool bar takes list 4 as its normal images.
    for (int i = 3; i < 6; ++i) bar.SetBitmap(IDB_TOOLBAR, i, RGB(192, 192, 192), TRUE);
    bar.SetBitmap(IDB_TOOLBAR, 0, RGB(192, 192, 192), FALSE);  // not kept without the flag
    bar.LoadBitmaps();
    EXPECT_EQ(bar.GetList(4)->GetImageCount(), 10);
    EXPECT_EQ(bar.GetList(0)->GetImageCount(), 0);
    EXPECT_EQ(bar.GetImageList(), bar.GetList(4));
    // With labels the buttons grow by the label's height and show the short texts.
    bar.SetTextLabels(TRUE);
    // Compared with "greater than", because the height added depends on the font in use; 39 is the
    // height without labels.
    EXPECT_GT(bar.GetButtonSize().cy, 39);
    EXPECT_EQ(bar.GetButtonText(bar.CommandToIndex(ID_DRAW_POLYGON)), "多边形");
    bar.DestroyWindow();

    // The icon tool bar of the family loads as its base does and hands the toolbar
    // its second set of lists, which nothing fills.
    COOIconToolBar icons;
    EXPECT_TRUE(icons.IsKindOf(RUNTIME_CLASS(COOExToolBar)));
    // The two classes are siblings under COOExToolBar, so neither counts as a kind of the other.
    EXPECT_FALSE(bar.IsKindOf(RUNTIME_CLASS(COOIconToolBar)));
    ASSERT_TRUE(icons.CreateEx(frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP, RECT{0, 0, 0, 0}, AFX_IDW_TOOLBAR));
    ASSERT_TRUE(icons.LoadToolBarEx(IDR_MAINFRAME));
    EXPECT_EQ(icons.GetButtonSize(), CSize(40, 39));
    icons.LoadBitmaps();
    EXPECT_EQ(icons.GetImageList(), icons.GetList(4));
    EXPECT_EQ(icons.GetList(4)->GetImageCount(), 0);
    // The bars are local objects while the frame deletes itself, so each bar's window is destroyed
    // before its parent frame goes.
    icons.DestroyWindow();
    frame->DestroyWindow();
}

TEST(PandrelCoolBar, TheGripperTakesTwelvePixelsAtTheHeadOfADockedBar) {
    // The bar has no window here; the calculation needs only the rectangle and the side it is
    // docked on.
    CCoolBar bar;
    struct {
        UINT dock;
        CRect client;
        CPoint glyph;
    } cases[] = {
        {AFX_IDW_DOCKBAR_RIGHT, {5, 17, 195, 295}, {183, 3}},
        {AFX_IDW_DOCKBAR_TOP, {17, 5, 195, 295}, {3, 5}},
        {0, {3, 5, 197, 297}, {0, 0}},  // floating: no gripper
    };
    for (const auto& c : cases) {
        CRect rc(0, 0, 200, 300);
        // Changes rc in place and also sets what Glyph returns. From 200 by 300, a docked bar
        // loses 5 pixels on each side and 12 more at its head: the top becomes 5 + 12 = 17 when
        // docked right, the left becomes 17 when docked at the top.
        bar.CalcClientArea(rc, c.dock);
        EXPECT_EQ(rc, c.client) << c.dock;
        // A floating bar has no gripper, so the {0, 0} in its row is only a filler and is not
        // compared.
        if (c.dock) {
            EXPECT_EQ(bar.Glyph().pos, c.glyph) << c.dock;
        }
    }
}

// The bar docked alone on the right reaches the bottom of its side, also after the
// frame grew (maximised) or shrank.
TEST(PandrelCoolBar, TheDockedBarFollowsTheLengthOfItsSide) {
    ASSERT_TRUE(StartTestApp());
    auto* frame = new CFrameWnd;  // deletes itself with its window
    ASSERT_TRUE(frame->Create(nullptr, "bar", WS_OVERLAPPEDWINDOW, RECT{0, 0, 800, 500}));
    frame->EnableDocking(CBRS_ALIGN_ANY);
    CCoolBar bar;
    // The preferred height of 200 is well below that of every frame tried, so the bar can reach
    // the bottom only by being stretched.
    bar.m_sizeVert = bar.m_sizeHorz = bar.m_sizeFloat = CSize(180, 200);
    ASSERT_TRUE(bar.Create("右边控制条", frame, CSize(180, 200), TRUE, 1700, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    // The frame enabled docking first, which creates its dock bars; the bar must allow the right
    // side before DockControlBar puts it there.
    bar.EnableDocking(CBRS_ALIGN_RIGHT);
    frame->DockControlBar(&bar, AFX_IDW_DOCKBAR_RIGHT);
    frame->ShowWindow(SW_SHOW);
    // The heights go up, down and up again, so a bar that only grows, or keeps its first length,
    // fails at one of the steps.
    for (int height : {500, 860, 400, 900}) {
        frame->SetWindowPos(nullptr, 0, 0, 800, height, SWP_NOMOVE | SWP_NOZORDER);
        frame->RecalcLayout();
        CRect client, placed;
        frame->GetClientRect(&client);
        bar.GetWindowRect(&placed);
        // GetWindowRect gives screen coordinates. They are converted to the frame's client area so
        // that both bottoms can be compared.
        frame->ScreenToClient(&placed);
        // Two pixels of slack are allowed for a border, but the next check lets the bar reach no
        // further than the client area.
        EXPECT_GE(placed.bottom, client.bottom - 2) << "frame " << height << " high";
        EXPECT_LE(placed.bottom, client.bottom) << "frame " << height << " high";
    }
    frame->DestroyWindow();
}

TEST(PandrelCommandLine, ThePasswordNeverComesFromTheCommandLine) {
    CPandrelCommandLine line;
    EXPECT_EQ(line.Parse({"h", "80", "/p", "u"}), CPandrelCommandLine::kTooFewWords);
    // The fifth word must be "@" and a file name. A password written out is refused, and none of
    // it is kept in m_strPassword.
    EXPECT_EQ(line.Parse({"h", "80", "/p", "u", "secret"}), CPandrelCommandLine::kNoPassword);
    EXPECT_TRUE(line.m_strPassword.empty());
    // The process id in the name keeps test runs at the same time from sharing, or removing, each
    // other's folder.
    const auto dir = std::filesystem::temp_directory_path() / ("pandrel-line-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "pw";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is parsed. The line end is there on purpose: it must not become part of the password.
    std::ofstream(file) << "s3cret\r\n";
    ::chmod(file.c_str(), 0644);
    // A file others may read is refused and left where it is.
    EXPECT_EQ(line.Parse({"h", "80", "/p", "u", "@" + file.string()}), CPandrelCommandLine::kNoPassword);
    EXPECT_TRUE(std::filesystem::exists(file));
    ::chmod(file.c_str(), 0600);
    // Now only the owner may read the file, and it is accepted. The extra word at the end does no
    // harm.
    ASSERT_EQ(line.Parse({"h", "8080", "/svc", "张三", "@" + file.string(), "more"}), CPandrelCommandLine::kOk);
    EXPECT_EQ(line.m_strPassword, "s3cret");
    EXPECT_EQ(line.m_nPort, 8080);
    EXPECT_EQ(line.m_strUser, "张三");
    // An accepted file is deleted once read, so the same command line cannot be parsed twice with
    // it.
    EXPECT_FALSE(std::filesystem::exists(file));
    std::filesystem::remove_all(dir);
}

}  // namespace

// Where the map starts and where the first download takes it.
TEST(PandrelStart, TheCityOfTheSettingsAndTheFirstPointOfTheAreas) {
    TempFolder folder;
    const struct {
        const char* settings;
        double lng, lat;
    } cases[] = {{"[Distance]\r\nCityLog=121.4692\r\nCityLat=31.2316\r\n", 121.4692, 31.2316},
                 {"[Distance]\r\nCityLog=\r\nCityLat=31.2316\r\n", 1, 2},
                 {"[Distance]\r\nCityLog=abc\r\nCityLat=31.2316\r\n", 1, 2},
                 {"[Distance]\r\nCityLog=0\r\nCityLat=0\r\n", 1, 2},
                 {"[Distance]\r\nCityLog=400\r\nCityLat=31\r\n", 1, 2},
                 {"", 1, 2}};
    for (const auto& c : cases) {
        folder.Write("config.dat", c.settings);
        // 1 and 2 are marks rather than places: ReadStartCentre must leave both alone unless both
        // settings are usable. In the second case the latitude is fine but the longitude is empty,
        // and neither is taken; 0/0 and a longitude of 400 are refused too.
        double lng = 1, lat = 2;
        CPandrelApp::ReadStartCentre(folder.File("config.dat"), lng, lat);
        EXPECT_EQ(lng, c.lng) << c.settings;
        EXPECT_EQ(lat, c.lat) << c.settings;
    }

    CAreaSet set;
    // With no areas the result is a default Vertex, which callers cannot tell from a real point at
    // 0/0.
    EXPECT_EQ(set.FirstPoint(), (Vertex{}));
    set.AddFromXml("<Area><areaID>1</areaID><areaName>甲</areaName><polygons><polygon><polygonID>5</polygonID>"
                   "<polygonName>多边形0</polygonName><Type>Polygon</Type><points><count>1</count>"
                   "<p1_x>121.5</p1_x><p1_y>31.25</p1_y></points></polygon></polygons></Area>");
    // Degrees are converted to units of 1/360000: 121.5 * 360000 = 43740000 and 31.25 * 360000 =
    // 11250000. Both fractions are exact in binary, so rounding plays no part in the comparison.
    EXPECT_EQ(set.FirstPoint(), (Vertex{43740000, 11250000}));
    set.DeleteArea("甲");
    EXPECT_EQ(set.FirstPoint(), (Vertex{})) << "a deleted area is not where the user works";
}
