// The model's own rules: names, renames, deletes, the current area, rules' area lists.
#include "AreaRuleData.h"
#include "FakeMapWindow.h"
#include "PointShape.h"
#include "FixedClock.h"

#include <gtest/gtest.h>

namespace {

// The id stays empty unless the test gives one.
std::unique_ptr<CArea> NamedArea(const std::string& name, const std::string& id = "") {
    auto area = std::make_unique<CArea>();
    area->m_strName = name;
    area->m_strId = id;
    return area;
}

// The shape gets exactly one vertex, so its first point is always the value passed in, or (0, 0)
// by default.
std::unique_ptr<CPolygonShape> NamedShape(const std::string& name, Vertex first = {}) {
    auto shape = std::make_unique<CPolygonShape>();
    shape->m_strName = name;
    shape->m_vertices = {first};
    return shape;
}

TEST(Names, NewAreasCountOnPastNamesTaken) {
    CAreaSet set;
    EXPECT_EQ(set.NewArea()->GetName(), "区域0");
    CAreaSet fromServer;
    fromServer.AddArea(NamedArea("区域0", "1"));
    fromServer.AddArea(NamedArea("区域1", "2"));
    // The counter starts at 0 and steps over both taken names: 0 and 1 are in use, 2 is free, and
    // the counter is left at 3.
    EXPECT_EQ(fromServer.NewArea()->GetName(), "区域2");
    EXPECT_EQ(fromServer.m_nAreaCounter, 3);
    fromServer.RemoveAll();  // the counter is never reset
    // The name with 0 is free again after RemoveAll, yet numbering goes on at 3.
    EXPECT_EQ(fromServer.NewArea()->GetName(), "区域3");
}

TEST(Names, ShapeNamesUsePrefixAndOneCounterPerArea) {
    CArea area;
    area.AddShape(NamedShape("点0"));
    // Number 0 is taken, so the first free name gets 1. Each call uses up a number even though no
    // shape is added, and the prefixes share the counter, hence 2, 3 and 4 below.
    EXPECT_EQ(area.MakeShapeName("点"), "点1");
    EXPECT_EQ(area.MakeShapeName("矩形"), "矩形2");
    EXPECT_EQ(area.MakeShapeName("多边形"), "多边形3");
    EXPECT_EQ(area.MakeShapeName("线路"), "线路4");
}

// A free name comes back unchanged. For a taken one, numbers are tried from 0 upwards: the second
// rule gets 0, and the third finds 0 taken as well and gets 1. MakeRuleName only returns the name;
// the rule keeps its own until SetName is called.
TEST(Names, TakenRuleNamesGetANumberAppended) {
    CVehicleRuleSet rules;
    auto rule = rules.NewRule();
    rule->SetName("限速");
    EXPECT_EQ(rules.MakeRuleName(*rule), "限速");
    rules.AddRule(std::move(rule));
    auto second = rules.NewRule();
    second->SetName("限速");
    EXPECT_EQ(rules.MakeRuleName(*second), "限速0");
    second->SetName("限速0");
    rules.AddRule(std::move(second));
    auto third = rules.NewRule();
    third->SetName("限速");
    EXPECT_EQ(rules.MakeRuleName(*third), "限速1");
}

TEST(Renames, LookUpWithoutCaseButFileUnderTheExactNewName) {
    CAreaSet set;
    set.AddArea(NamedArea("Depot"));
    set.AddArea(NamedArea("Yard"));
    EXPECT_TRUE(set.RenameArea("DEPOT", "yard"));  // differs from "Yard" only in case
    EXPECT_EQ(set.GetAreas().size(), 2u);
    EXPECT_TRUE(set.GetAreas().count("yard"));
    EXPECT_TRUE(set.GetAreas().at("yard")->m_bModified);
    // An exact clash would drop the other area: refused, nothing changes.
    set.AddArea(NamedArea("Dock"));
    // This time the exact key "yard" exists, left by the rename above.
    EXPECT_FALSE(set.RenameArea("dock", "yard"));
    EXPECT_TRUE(set.GetAreas().count("Dock"));
    EXPECT_EQ(set.GetAreas().size(), 3u);
    EXPECT_FALSE(set.RenameArea("missing", "x"));

    CArea area;
    area.AddShape(NamedShape("a"));
    area.AddShape(NamedShape("b"));
    EXPECT_FALSE(area.RenameShape("A", "b"));
    EXPECT_TRUE(area.RenameShape("A", "c"));
    // A rename files the shape again under its new name, which makes it the last one added,
    // although "b" was added after "a".
    EXPECT_EQ(area.m_strLastAddedShape, "c");
    EXPECT_TRUE(area.FindShape("c")->m_bModified);
    EXPECT_EQ(area.GetShapes().size(), 2u);
}

TEST(Renames, TheNameItselfComesBeforeATwinInCase) {
    // The service may hold "yard" beside "Yard": each name reaches its own area.
    CAreaSet set;
    set.AddArea(NamedArea("Yard"));
    set.AddArea(NamedArea("yard"));
    // The shape goes into "yard" alone, so the checks below can tell which of the two areas was
    // selected and renamed.
    set.FindArea("yard")->AddShape(NamedShape("p", {7, 8}));
    EXPECT_EQ(set.FindArea("yard")->GetName(), "yard");
    EXPECT_EQ(set.FindArea("YARD")->GetName(), "Yard");  // no exact name: the first without case
    EXPECT_EQ(set.SelectArea("yard"), (Vertex{7, 8}));
    EXPECT_EQ(set.GetCurrentArea()->GetName(), "yard");
    EXPECT_TRUE(set.RenameArea("yard", "dock"));
    EXPECT_TRUE(set.GetAreas().count("Yard"));
    EXPECT_EQ(set.FindArea("dock")->GetShapes().size(), 1u);

    CArea area;
    area.AddShape(NamedShape("P"));
    area.AddShape(NamedShape("p"));
    EXPECT_EQ(area.FindShape("p")->m_strName, "p");
    EXPECT_TRUE(area.RenameShape("p", "q"));
    EXPECT_NE(area.FindShape("P"), nullptr);
    EXPECT_EQ(area.FindShape("P")->m_strName, "P");
}

TEST(CurrentArea, DeletingItFallsBackToTheFirstAreaNotDeleted) {
    CAreaSet set;
    set.AddArea(NamedArea("a"));
    set.AddArea(NamedArea("b"));
    EXPECT_EQ(set.GetCurrentArea()->GetName(), "b");  // the last added
    // Names are looked up without case here too, so "B" deletes "b".
    set.DeleteArea("B");
    EXPECT_EQ(set.GetCurrentArea()->GetName(), "a");
    set.DeleteArea("a");
    EXPECT_EQ(set.GetCurrentArea(), nullptr);
    // A deleted area stays in the set and can be restored. As no area is current at this point,
    // the restored one becomes current.
    set.RestoreArea("b");
    EXPECT_EQ(set.GetCurrentArea()->GetName(), "b");
}

TEST(CurrentArea, ReplacingTheCurrentShapeNeverLeavesAStalePointer) {
    CArea area;
    area.AddShape(NamedShape("a"));
    area.SelectShape("a");
    // The first shape is destroyed when the second takes its name. The current pointer has to be
    // cleared with it, or it would point to freed memory.
    area.AddShape(NamedShape("a"));  // replaces the current one
    EXPECT_EQ(area.GetCurrentShape(), nullptr);
}

TEST(Selection, SelectAreaGivesTheFirstShapesFirstVertexEvenWhenDeleted) {
    CAreaSet set;
    auto area = NamedArea("a");
    area->AddShape(NamedShape("only", {5, 6}));
    // Deleting only marks the shape, so its vertex is still there for SelectArea to return.
    area->DeleteShape("ONLY");
    set.AddArea(std::move(area));
    set.AddArea(NamedArea("empty"));
    EXPECT_EQ(set.SelectArea("A"), (Vertex{5, 6}));
    EXPECT_EQ(set.GetCurrentArea()->GetName(), "a");
    EXPECT_EQ(set.SelectArea("empty"), (Vertex{0, 0}));
    // An unknown name gives the same origin as an empty area, so the returned point alone does not
    // tell whether the area exists.
    EXPECT_EQ(set.SelectArea("none"), (Vertex{0, 0}));
    // Selecting a shape also makes its area current again, after "empty" was selected above.
    EXPECT_EQ(set.SelectShape("a", "Only"), (Vertex{5, 6}));
    EXPECT_EQ(set.GetCurrentArea()->GetCurrentShape()->m_nSelected, 1);
}

TEST(Rules, AreaListsFollowRenamesAndRemovals) {
    CVehicleRuleSet rules;
    auto rule = rules.NewRule();
    rule->SetName("r");
    rule->m_areas = {"区域0", "Depot", "区域1"};
    rules.AddRule(std::move(rule));
    // The new name comes first, the old one second. The old name is matched without case, and the
    // new one goes to the front of the list instead of taking the old place: Depot was second,
    // Yard is now first.
    rules.RenameAreaInRules("Yard", "DEPOT");
    EXPECT_EQ(rules.FindRule("r")->m_areas, (std::list<std::string>{"Yard", "区域0", "区域1"}));
    EXPECT_EQ(rules.FindRuleUsingArea("yard"), rules.FindRule("r"));
    rules.RemoveAreaFromRules("区域0");
    EXPECT_EQ(rules.FindRule("r")->m_areas, (std::list<std::string>{"Yard", "区域1"}));
    EXPECT_EQ(rules.FindRuleUsingArea("区域0"), nullptr);
    // The rule is handed over to the caller rather than destroyed, and the set no longer finds it.
    auto taken = rules.RemoveRule("r");
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(rules.FindRule("r"), nullptr);
}

TEST(Rules, DatesAndTimesOfTheRuleDialog) {
    std::time_t day = ParseRuleDate("2020-03-04");
    std::tm tm = *std::localtime(&day);
    // In std::tm years count from 1900 and months from 0, so 2020 is 120 and March is 2. The date
    // is read as local midnight.
    EXPECT_EQ(tm.tm_year, 120);
    EXPECT_EQ(tm.tm_mon, 2);
    EXPECT_EQ(tm.tm_mday, 4);
    EXPECT_EQ(tm.tm_hour, 0);
    {
        // The clock is held still so that the fallback can be compared exactly.
        const FixedClock clock(2026, 12, 17, 23, 59, 59);  // a date not of ten characters: now
        EXPECT_EQ(ParseRuleDate("2020-3-4"), clock.Now());
    }
    EXPECT_EQ(ParseRuleHour("22:30:00"), 22);
    EXPECT_EQ(ParseRuleMinute("22:30:00"), 30);
    // An hour of one digit is not read as 2: the result falls back to 0, as it does for empty
    // text.
    EXPECT_EQ(ParseRuleHour("2:30:00"), 0);
    EXPECT_EQ(ParseRuleMinute(""), 0);
}

TEST(Data, ModifiedWhenEitherSetIs) {
    CAreaRuleData data;
    EXPECT_FALSE(data.IsDataModified());
    data.GetRuleSet().SetModified(true);
    EXPECT_TRUE(data.IsDataModified());
    // The first flag is lowered again so that the last check depends on the area set alone.
    data.GetRuleSet().SetModified(false);
    data.GetAreaSet().SetModified(true);
    EXPECT_TRUE(data.IsDataModified());
}

}  // namespace
