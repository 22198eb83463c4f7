// The documents exchanged with the area and rule service, byte for byte.
#include "Area.h"
#include "AreaRuleData.h"
#include "LoginSession.h"
#include "PointShape.h"
#include "Vehicle.h"
#include "VehicleRule.h"

#include <gtest/gtest.h>

namespace {

// Pins the request text exactly, so a change of tag order, spacing or escaping in the builders
// fails here. Both requests are one line without CRLF, unlike the save document.
TEST(RequestDocuments, LoginAndDownloadAreOneLineWithEscapedValues) {
    CLoginSession login("U", "P");
    EXPECT_EQ(login.BuildLoginRequest(),
              "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>login</OPERType><UserName>U</UserName>"
              "<Password>P</Password></root>");
    // Characters with a meaning in XML are replaced in the values while the tags around them stay
    // as they are: "a&b" goes out as "a&amp;b" and "<p>" as "&lt;p&gt;".
    CLoginSession odd("a&b", "<p>");
    EXPECT_EQ(odd.BuildLoginRequest(),
              "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>login</OPERType><UserName>a&amp;b</UserName>"
              "<Password>&lt;p&gt;</Password></root>");
    CAreaRuleData data;
    // The fourth argument, the company's name, does not appear in the download request; the
    // company is named there by its id, 1001.
    data.SetAccount("U", "P", "1001", "公司");
    EXPECT_EQ(data.BuildDownloadRequest(),
              "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>download</OPERType><UserName>U</UserName>"
              "<Password>P</Password><CorpId>1001</CorpId></root>");
}

// With no changes the save document still has its Areas and VehicleRules sections, each with a
// count of 0. Here lines end in CRLF, and the two spaces after the Password element and the blank
// line before the closing root tag are part of the expected text.
TEST(RequestDocuments, SaveWithNothingPendingStillSendsBothCounts) {
    CAreaRuleData data;
    data.SetAccount("u", "p", "1001", "c");
    EXPECT_EQ(data.BuildSaveDocument(data.GetAreaSet()),
              "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<root>\r\n<OPERType>save</OPERType>\r\n"
              "<UserName>u</UserName>\r\n<Password>p</Password>  \r\n<CorpId>1001</CorpId>\r\n"
              "<Areas>\r\n<count>0</count>\r\n\r\n</Areas>\r\n"
              "<VehicleRules>\r\n<count>0</count>\r\n\r\n</VehicleRules>\r\n\r\n</root>");
}

TEST(ShapeDocuments, VerticesTravelAsDegreesThroughSinglePrecision) {
    CPolygonShape shape;
    shape.m_strName = "多边形0";
    // Vertices are held as integers at 360000 units to the degree: 43200000 / 360000 = 120 and
    // 14400000 / 360000 = 40. The x written is nevertheless 120.000001, because the conversion
    // goes through single precision; the error at 40 is too small to reach the sixth decimal.
    shape.AddPoint(43200000, 14400000);
    EXPECT_NE(shape.WriteXml().find("<p1_x>120.000001</p1_x><p1_y>40.000000</p1_y>\r\n"), std::string::npos);

    CPolygonShape read;
    read.ReadXml("<polygon><polygonName>a</polygonName><Type>Line</Type><points><count>1</count>"
                 "<p1_x>121.500000</p1_x><p1_y>31.250000</p1_y></points></polygon>");
    ASSERT_EQ(read.m_vertices.size(), 1u);
    // 121.5 * 360000 = 43740000 and 31.25 * 360000 = 11250000, so reading gives whole units with
    // no rounding left over.
    EXPECT_EQ(read.m_vertices[0], (Vertex{43740000, 11250000}));
    // Without the modified flag a shape that has an id writes an empty string, and the searches
    // below would find nothing. Flag and id together give the action "update".
    read.m_bModified = true;
    read.m_strId = "7";
    EXPECT_NE(read.WriteXml().find("<p1_x>121.500000</p1_x><p1_y>31.250000</p1_y>"), std::string::npos)
        << "a vertex not moved goes back as it came";
    // One unit is about 0.0000028 degrees, so 31.250000 becomes 31.250003. The x was not touched,
    // yet it changes from 121.500000 to 121.500001: moving either coordinate makes the whole
    // vertex be converted anew instead of returning the text it was read from.
    read.m_vertices[0].y += 1;
    EXPECT_NE(read.WriteXml().find("<p1_x>121.500001</p1_x><p1_y>31.250003</p1_y>"), std::string::npos)
        << "a moved one through single precision";
}

struct ShapeCase {
    const char* name;
    std::string element;   // as the service sends it
    bool point;            // read into a CPointShape
    std::string rewritten;  // written back with action "update"
};

// Each case is read inside an area and written back. The vertices are not moved, so their text
// must return unchanged, while the layout changes from one line to CRLF lines. In the last case
// the service claims 2000000000 vertices but sends one; the count written back is 1, so the
// claimed number must not drive the reading or the output.
TEST(ShapeDocuments, RoundTripEveryKindOfShape) {
    const ShapeCase cases[] = {
        {"polygon",
         "<polygon><dbaction></dbaction><polygonID>11</polygonID><polygonName>多边形0</polygonName><Type>Polygon</Type>"
         "<points><count>3</count><p1_x>120.000001</p1_x><p1_y>30.000001</p1_y><p2_x>120.500001</p2_x>"
         "<p2_y>30.000001</p2_y><p3_x>120.500001</p3_x><p3_y>30.500001</p3_y></points></polygon>",
         false,
         "<polygon>\r\n<dbaction>update</dbaction>\r\n<polygonID>11</polygonID>\r\n<polygonName>多边形0</polygonName>\r\n"
         "<Type>Polygon</Type>\r\n<points>\r\n<count>3</count>\r\n"
         "<p1_x>120.000001</p1_x><p1_y>30.000001</p1_y>\r\n<p2_x>120.500001</p2_x><p2_y>30.000001</p2_y>\r\n"
         "<p3_x>120.500001</p3_x><p3_y>30.500001</p3_y>\r\n</points>\r\n</polygon>\r\n"},
        {"point with escaped name",
         "<polygon><polygonID>12</polygonID><polygonName>A&amp;B&lt;1&gt;</polygonName><Type>Point</Type>"
         "<points><count>1</count><p1_x>100.000001</p1_x><p1_y>20.000001</p1_y></points></polygon>",
         true,
         "<polygon>\r\n<dbaction>update</dbaction>\r\n<polygonID>12</polygonID>\r\n"
         "<polygonName>A&amp;B&lt;1&gt;</polygonName>\r\n<Type>Point</Type>\r\n<points>\r\n<count>1</count>\r\n"
         "<p1_x>100.000001</p1_x><p1_y>20.000001</p1_y>\r\n</points>\r\n</polygon>\r\n"},
        {"empty line",
         "<polygon><polygonID>13</polygonID><polygonName>线路1</polygonName><Type>Line</Type>"
         "<points><count>0</count></points></polygon>",
         false,
         "<polygon>\r\n<dbaction>update</dbaction>\r\n<polygonID>13</polygonID>\r\n<polygonName>线路1</polygonName>\r\n"
         "<Type>Line</Type>\r\n<points>\r\n<count>0</count>\r\n</points>\r\n</polygon>\r\n"},
        {"count beyond the vertices sent",
         "<polygon><polygonID>14</polygonID><polygonName>矩形2</polygonName><Type>Rectangle</Type>"
         "<points><count>2000000000</count><p1_x>1.000001</p1_x><p1_y>2.000001</p1_y></points></polygon>",
         false,
         "<polygon>\r\n<dbaction>update</dbaction>\r\n<polygonID>14</polygonID>\r\n<polygonName>矩形2</polygonName>\r\n"
         "<Type>Rectangle</Type>\r\n<points>\r\n<count>1</count>\r\n"
         "<p1_x>1.000001</p1_x><p1_y>2.000001</p1_y>\r\n</points>\r\n</polygon>\r\n"},
    };
    for (const ShapeCase& c : cases) {
        // The shape is read through CArea because the area picks the class from the Type element;
        // a shape read directly would not test that choice.
        CArea area;
        area.ReadXml("<Area><areaID>1</areaID><areaName>区域</areaName><polygons>" + c.element +
                     "</polygons></Area>");
        // Must stop the test on failure, since the next line dereferences the first entry of the
        // map.
        ASSERT_EQ(area.GetShapes().size(), 1u) << c.name;
        // The area keeps ownership; this pointer is valid while the area lives, which is to the
        // end of the loop body.
        CAreaShape* shape = area.GetShapes().begin()->second.get();
        EXPECT_EQ(dynamic_cast<CPointShape*>(shape) != nullptr, c.point) << c.name;
        EXPECT_FALSE(shape->m_bModified);
        EXPECT_EQ(shape->WriteXml(), "") << c.name << ": unchanged shapes are not sent";
        shape->m_bModified = true;
        EXPECT_EQ(shape->WriteXml(), c.rewritten) << c.name;
    }
}

// The comparison is case-sensitive: "point" does not give a CPointShape, "Point" does. The polygon
// elements stand directly under Area here, without the polygons wrapper, and are still found.
TEST(ShapeDocuments, OnlyTheExactTypePointMakesAPoint) {
    CArea area;
    area.ReadXml("<Area><polygon><polygonName>a</polygonName><Type>point</Type></polygon>"
                 "<polygon><polygonName>b</polygonName><Type>Point</Type></polygon></Area>");
    EXPECT_EQ(dynamic_cast<CPointShape*>(area.FindShape("a")), nullptr);
    EXPECT_NE(dynamic_cast<CPointShape*>(area.FindShape("b")), nullptr);
}

// Shapes and rules follow the same decision. Deleted is looked at first: with an id the action is
// "delete", without one the service never knew the item and nothing is sent. If not deleted, a
// missing id means "insert" whatever the modified flag says, and an id means "update" when
// modified and nothing otherwise.
TEST(ChangeActions, FollowDeletedIdAndModified) {
    struct Case {
        int deleted;
        const char* id;
        bool modified;
        const char* action;
    } cases[] = {
        {0, "", false, "insert"}, {0, "", true, "insert"}, {0, "5", true, "update"},
        {0, "5", false, ""},      {1, "", true, ""},       {1, "5", false, "delete"},
    };
    for (const Case& c : cases) {
        CPolygonShape shape;
        shape.m_nDeleted = c.deleted;
        shape.m_strId = c.id;
        shape.m_bModified = c.modified;
        // WriteXml also sets m_strDbAction, so it has to run before the action is compared.
        std::string element = shape.WriteXml();
        EXPECT_EQ(shape.m_strDbAction, c.action);
        // An empty action and an empty element go together: an item with nothing to do adds no
        // text to the save document.
        EXPECT_EQ(element.empty(), std::string(c.action).empty());
        CVehicleRule rule;
        rule.m_bDeleted = c.deleted;
        rule.m_strVehicleRuleId = c.id;
        rule.m_bModified = c.modified;
        rule.WriteXml();
        EXPECT_EQ(rule.m_strDbAction, c.action);
    }
}

// Builds a polygon without vertices in a given change state; the caller hands its ownership on to
// the area.
std::unique_ptr<CPolygonShape> Shape(const char* name, const char* id, bool modified, int deleted = 0) {
    auto s = std::make_unique<CPolygonShape>();
    s->m_strName = name;
    s->m_strId = id;
    s->m_bModified = modified;
    s->m_nDeleted = deleted;
    return s;
}

// An area's action depends on its own state and on whether its shapes have something to send. The
// blocks below go through the combinations.
TEST(ChangeActions, AreaTravelsWithItsChangedShapes) {
    {  // unchanged area, one changed shape: "update" with that shape only
        CArea area;
        area.m_strName = "区域1";
        area.m_strId = "9";
        area.AddShape(Shape("a", "1", true));
        // Has an id and is not modified, so it writes nothing and is left out of the count, which
        // is 1 for two shapes.
        area.AddShape(Shape("b", "2", false));
        EXPECT_EQ(area.WriteXml(),
                  "<Area>\r\n<dbaction>update</dbaction>\r\n<areaID>9</areaID>\r\n<areaName>区域1</areaName>\r\n"
                  "<polygons>\r\n<count>1</count>\r\n<polygon>\r\n<dbaction>update</dbaction>\r\n<polygonID>1</polygonID>\r\n"
                  "<polygonName>a</polygonName>\r\n<Type>Polygon</Type>\r\n<points>\r\n<count>0</count>\r\n</points>\r\n"
                  "</polygon>\r\n</polygons>\r\n</Area>");
    }
    {  // a shape deleted before it was ever saved makes nothing
        CArea area;
        area.m_strId = "9";
        // Deleted without an id gives the shape no action, so the area, itself unchanged, has no
        // reason to be sent either.
        area.AddShape(Shape("a", "", true, 1));
        EXPECT_EQ(area.WriteXml(), "");
        EXPECT_EQ(area.m_strDbAction, "");
    }
    {  // deleted area with id: "delete", shape count 0 when none changed
        CArea area;
        area.m_strId = "9";
        // The area is still empty when it is marked, so the shape added next keeps its own
        // unchanged state and the count comes out as 0.
        area.MarkDeleted();
        area.AddShape(Shape("a", "1", false));
        std::string xml = area.WriteXml();
        EXPECT_NE(xml.find("<dbaction>delete</dbaction>"), std::string::npos);
        EXPECT_NE(xml.find("<count>0</count>"), std::string::npos);
    }
    {  // deleted area never stored: nothing, whatever its shapes hold
        CArea area;
        area.MarkDeleted();
        // On its own this shape would be an "insert"; the area being deleted without an id
        // overrides that.
        area.AddShape(Shape("a", "", true));
        EXPECT_EQ(area.WriteXml(), "");
    }
    {  // a new area and its new shape are inserts
        CArea area;
        area.m_strName = "新";
        area.AddShape(Shape("a", "", false));
        std::string xml = area.WriteXml();
        const std::string insert = "<dbaction>insert</dbaction>";
        ASSERT_NE(xml.find(insert), std::string::npos);
        // The second search starts one character past the first hit, so it succeeds only if there
        // are two inserts: one for the area, one for the shape.
        EXPECT_NE(xml.find(insert, xml.find(insert) + 1), std::string::npos);
        EXPECT_NE(xml.find("<count>1</count>"), std::string::npos);
    }
}

// A rule as the service sends it, on one line, with an escaped name, a list of three vehicles and
// a list of two areas.
const char* const kRuleElement =
    "<VehicleRule><dbaction></dbaction><vehicleRuleID>31</vehicleRuleID><RuleName>夜间&amp;禁行</RuleName>"
    "<RuleStatus>1</RuleStatus><RuleType>2</RuleType><Ruleremark>备注</Ruleremark>"
    "<Rulevehicles><count>3</count><Rulevehicle>A</Rulevehicle><Rulevehicle>B</Rulevehicle>"
    "<Rulevehicle>C</Rulevehicle></Rulevehicles><IsInArea>TRUE</IsInArea>"
    "<Ruleareas><count>2</count><Rulearea>区域0</Rulearea><Rulearea>区域1</Rulearea></Ruleareas>"
    "<Ruleexp_startday>2020-01-01</Ruleexp_startday><Ruleexp_endday>2020-12-31</Ruleexp_endday>"
    "<Rulecycle>WEEK</Rulecycle><Rulecyclestartday>1</Rulecyclestartday><Rulecheckday>1,3</Rulecheckday>"
    "<Rulestarttime>22:00:00</Rulestarttime><Ruleendtime>06:00:00</Ruleendtime></VehicleRule>";

// Reading stores the lists back to front, and writing follows the stored order: A, B, C is held
// and sent as C, B, A. Code that depends on the order must allow for this flip on each reading.
TEST(RuleDocuments, RoundTripReversesTheListsAsTheServiceHasAlwaysSeen) {
    CVehicleRule rule;
    rule.ReadXml(kRuleElement);
    EXPECT_EQ(rule.GetName(), "夜间&禁行");
    // The flag is inverted against its text: TRUE is held as 0, and 1 is written as false.
    EXPECT_EQ(rule.m_nInArea, 0);
    EXPECT_EQ(rule.m_nRuleCycle, 50);
    EXPECT_EQ(rule.m_vehicles, (std::list<std::string>{"C", "B", "A"}));
    // The rule has id 31, so without this call WriteXml would return an empty string.
    rule.SetModified();
    EXPECT_EQ(rule.WriteXml(),
              "<VehicleRule>\r\n<dbaction>update</dbaction>\r\n<vehicleRuleID>31</vehicleRuleID>\r\n"
              "<RuleName>夜间&amp;禁行</RuleName>\r\n<RuleStatus>1</RuleStatus>\r\n<RuleType>2</RuleType>\r\n"
              "<Ruleremark>备注</Ruleremark>\r\n<Rulevehicles>\r\n<count>3</count>\r\n<Rulevehicle>C</Rulevehicle>\r\n"
              "<Rulevehicle>B</Rulevehicle>\r\n<Rulevehicle>A</Rulevehicle>\r\n</Rulevehicles>\r\n"
              "<IsInArea>true</IsInArea>\r\n<Ruleareas>\r\n<count>2</count>\r\n<Rulearea>区域1</Rulearea>\r\n"
              "<Rulearea>区域0</Rulearea>\r\n</Ruleareas>\r\n<Ruleexp_startday>2020-01-01</Ruleexp_startday>\r\n"
              "<Ruleexp_endday>2020-12-31</Ruleexp_endday>\r\n<Rulecycle>WEEK</Rulecycle>\r\n"
              "<Rulecyclestartday>1</Rulecyclestartday>\r\n<Rulecheckday>1,3</Rulecheckday>\r\n"
              "<Rulestarttime>22:00:00</Rulestarttime>\r\n<Ruleendtime>06:00:00</Ruleendtime>\r\n</VehicleRule>");
}

// Codes 50, 51 and 52 travel as words, and the other codes tried travel as decimal digits, so 7
// goes out as "7" and reads back as 7.
TEST(RuleDocuments, CycleCodesInAreaFlagAndTypeZeroAreas) {
    const std::pair<int, const char*> cycles[] = {{50, "WEEK"}, {51, "MONTH"}, {52, "EVERYDAY"}, {7, "7"}, {0, "0"}};
    for (auto& [code, text] : cycles) {
        // No id is set, so the rule counts as an insert and is written without being marked
        // modified.
        CVehicleRule rule;
        rule.m_nRuleCycle = code;
        std::string xml = rule.WriteXml();
        EXPECT_NE(xml.find(std::string("<Rulecycle>") + text + "</Rulecycle>"), std::string::npos) << code;
        CVehicleRule back;
        back.ReadXml(xml);
        EXPECT_EQ(back.m_nRuleCycle, code);
    }
    CVehicleRule rule;  // a new rule: in-area flag 1, type 0
    // The rule holds an area, yet the document must give a count of 0 and name none.
    rule.m_areas = {"区域0"};
    std::string xml = rule.WriteXml();
    EXPECT_NE(xml.find("<IsInArea>false</IsInArea>\r\n<Ruleareas>\r\n<count>0</count>\r\n</Ruleareas>\r\n"),
              std::string::npos);
    // The closing bracket in the search text matters: without it the search would also match the
    // Ruleareas tag.
    EXPECT_EQ(xml.find("<Rulearea>"), std::string::npos);
    CVehicleRule lower;
    // Cycle words are matched by case, so "week" is not WEEK and ends as code 0. The text "yes"
    // does not count as true, which leaves the flag at 1.
    lower.ReadXml("<VehicleRule><Rulecycle>week</Rulecycle><IsInArea>yes</IsInArea></VehicleRule>");
    EXPECT_EQ(lower.m_nRuleCycle, 0);
    EXPECT_EQ(lower.m_nInArea, 1);
}

// Repeated vehicletype elements keep their document order, unlike the lists of a rule, and their
// text is unescaped. Empty input leaves the id and the types empty.
TEST(VehicleDocuments, ReadsPlateIdAndEveryTypeInOrder) {
    CVehicle vehicle;
    vehicle.ReadXml("<Vehicle><vehicleLicense>京A-12345</vehicleLicense><vehicleID>88</vehicleID>"
                    "<vehicletype>总公司</vehicletype><vehicletype>一分队</vehicletype><vehicletype>A&amp;B</vehicletype>"
                    "</Vehicle>");
    EXPECT_EQ(vehicle.m_strVehicleLicense, "京A-12345");
    EXPECT_EQ(vehicle.m_strVehicleId, "88");
    EXPECT_EQ(vehicle.m_vehicleTypes, (std::vector<std::string>{"总公司", "一分队", "A&B"}));
    CVehicle empty;
    empty.ReadXml("");
    EXPECT_TRUE(empty.m_strVehicleId.empty());
    EXPECT_TRUE(empty.m_vehicleTypes.empty());
}

}  // namespace
