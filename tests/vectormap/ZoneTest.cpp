// Alert zones: the inside test, the zone list members and the zone builder.
#include <gtest/gtest.h>

#include <filesystem>

#include "KorbexEngine.h"
#include "TempFolder.h"

namespace {
// The first point is repeated at the end because the zones under test are closed rings: a square
// comes out with five points. The list must not be empty, since front() of an empty vector is
// undefined.
CAlertZone Zone(std::vector<std::pair<int, int>> pts, const std::string& code = "ZONE0001") {
    CAlertZone z;
    z.name = "区";
    z.code = code;
    for (auto [x, y] : pts) {
        CMapPoint p;
        p.x = x;
        p.y = y;
        z.points.push_back(p);
    }
    z.points.push_back(z.points.front());
    return z;
}

// Replaces the engine's three user prompts with scripted ones, so the zone builder runs without a
// window. Dialog answers are used up from the front, one per call, and shown messages are kept in
// order for comparison.
struct DialogEngine : CKorbexEngine {
    std::vector<CAlertZoneInput> answers;
    std::vector<std::string> messages;
    bool yes = false;
    bool RunZoneDialog(CAlertZoneInput& input) override {
        // Running out of answers acts like a cancelled dialog.
        if (answers.empty()) return false;
        input = answers.front();
        answers.erase(answers.begin());
        return true;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string&) override { return yes; }
};
}  // namespace

TEST(AlertZones, InsideTestOfASquare) {
    // The cases pin down the border: points on the left and right edges (x 1000 and 2000) count as
    // inside. Of the horizontal edges the one at y 2000 counts and the one at y 1000 does not.
    CAlertZone square = Zone({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}});
    struct Case {
        int x, y;
        bool inside;
    } cases[] = {{1500, 1500, true}, {1000, 1500, true}, {2000, 1500, true}, {2001, 1500, false},
                 {1500, 1000, false}, {1500, 2000, true}, {999, 1500, false}, {1500, 2001, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CKorbexEngine::PtInAlertZone(c.x, c.y, square), c.inside) << c.x << "," << c.y;
}

TEST(AlertZones, ThinSlantedZoneIsInterpolated) {
    // A sliver from (0,0) to (10000,10000) and back 200 units east.
    CAlertZone sliver = Zone({{0, 0}, {10000, 10000}, {10200, 10000}, {200, 0}});
    // At y 5000 the slanted sides lie at x 5000 and x 5200, so 5150 and 5199 are inside, while
    // 5201 and 4990 are outside. A test against the bounding box would accept all four.
    EXPECT_TRUE(CKorbexEngine::PtInAlertZone(5150, 5000, sliver));
    EXPECT_TRUE(CKorbexEngine::PtInAlertZone(5199, 5000, sliver));
    EXPECT_FALSE(CKorbexEngine::PtInAlertZone(5201, 5000, sliver));
    EXPECT_FALSE(CKorbexEngine::PtInAlertZone(4990, 5000, sliver));
}

TEST(AlertZones, ListMembers) {
    CKorbexEngine e;
    e.m_listAlertZones = {Zone({{1000, 1000}, {2000, 1000}, {2000, 2000}, {1000, 2000}}, "AAAA0001"),
                          Zone({{0, 0}, {100, 0}, {100, 100}}, "BBBB0002")};
    e.m_listAlertZones.back().name = "第二";
    EXPECT_EQ(e.GetAdmonishCount(), 2);
    std::string name = "x", code = "y";
    // The zone number in the second argument counts from 1. Numbers 0 and 3 are out of range for
    // two zones and leave both strings as they were, which is why they are preset here.
    e.GetAdmonishNC(99, 0, &name, &code);
    EXPECT_EQ(name + code, "xy");
    e.GetAdmonishNC(0, 2, &name, &code);
    EXPECT_EQ(name, "第二");
    EXPECT_EQ(code, "BBBB0002");
    e.GetAdmonishNC(0, 3, &name, &code);
    EXPECT_EQ(code, "BBBB0002");
    EXPECT_TRUE(e.IsAdmonishInterMap(1500, 1500, "AAAA0001"));
    EXPECT_FALSE(e.IsAdmonishInterMap(1500, 1500, "BBBB0002"));
    // The code has to match in full; a seven-character prefix finds no zone.
    EXPECT_FALSE(e.IsAdmonishInterMap(1500, 1500, "AAAA000"));
    // The automation form takes ddmm.mmmm.
    e.m_listAlertZones = {Zone({{41940000, 8280000}, {41946000, 8280000}, {41946000, 8286000}, {41940000, 8286000}}, "DDMM0001")};
    // 11630.5 means 116 degrees 30.5 minutes. At 360000 map units a degree that is 116 * 360000 +
    // 30.5 * 6000 = 41943000, between the zone's 41940000 and 41946000. 11640.0 gives 42000000,
    // which is east of it.
    EXPECT_TRUE(e.IsAdmonishInter(11630.5, 2300.5, "DDMM0001"));
    EXPECT_FALSE(e.IsAdmonishInter(11640.0, 2300.5, "DDMM0001"));
}

TEST(AlertZones, BuilderChecksTheDialogAndSavesTheZone) {
    ResetKorbexProcessState();
    TempFolder folder;
    DialogEngine e;
    e.m_strCpoPath = folder.File("Cpo.sys");
    // The top is 10000 and the bottom 0, so map y falls as pixel y grows: pixel (100, 100) becomes
    // map (1000, 9000).
    e.m_rcView = {0, 10000, 10000, 0};
    e.SetDrawArea(1000, 1000);  // 10 map units a pixel
    // The last argument selects the action. The result is true even when adding a point does
    // nothing, and false for the unknown action 7.
    EXPECT_TRUE(e.NewAddAdmonishOne(10, 10, 1));  // not building: nothing added
    EXPECT_TRUE(e.m_lstZoneVertices.empty());
    EXPECT_FALSE(e.NewAddAdmonishOne(10, 10, 7));

    // The dialog comes back until its entries pass. The first answer fails on both name and code
    // (seven characters), the second on the name only, and the third is accepted, which makes
    // three messages.
    e.answers = {{"", "1234567", 3}, {"", "12345678", 3}, {"北区", "NORTH001", 5}};
    ASSERT_TRUE(e.NewAddAdmonishOne(0, 0, 0));
    EXPECT_EQ(e.messages, (std::vector<std::string>{"输入警界名称不合法!!!!!", "输入警界代号不合法!!!!!",
                                                    "输入警界名称不合法!!!!!"}));
    EXPECT_TRUE(e.m_bZoneBuilding);
    for (auto [x, y] : {std::pair{100, 100}, {200, 100}, {900, 900}, {200, 200}}) EXPECT_TRUE(e.NewAddAdmonishOne(x, y, 1));
    EXPECT_TRUE(e.NewAddAdmonishOne(0, 0, 2));  // drops (900, 900)
    EXPECT_EQ(e.m_lstZoneVertices.size(), 3u);
    // Saving needs the file: the first try fails and keeps the zone being built.
    EXPECT_FALSE(e.NewAddAdmonishOne(0, 0, 5));
    // Only the flag is set again by hand. Vertices, name, code and colour are not entered a second
    // time, so the retry saves what the failed attempt left behind.
    e.m_bZoneBuilding = true;
    CMapFile file;
    ASSERT_TRUE(file.CreateUser(e.m_strCpoPath));
    file.WriteAlertZones({});
    file.CloseUser();
    ASSERT_TRUE(e.NewAddAdmonishOne(0, 0, 5));
    ASSERT_EQ(e.m_listAlertZones.size(), 1u);
    const CAlertZone& z = e.m_listAlertZones.front();
    EXPECT_EQ(z.name, "北区");
    EXPECT_EQ(z.code, "NORTH001");
    EXPECT_EQ(z.colour, 5);
    // Three vertices plus the repeated first one.
    ASSERT_EQ(z.points.size(), 4u);
    EXPECT_EQ(z.points[0].x, 1000);  // in the order set, ring closed
    EXPECT_EQ(z.points[0].y, 9000);
    EXPECT_EQ(z.points[3].x, z.points[0].x);
    EXPECT_FALSE(e.m_bZoneBuilding);

    // A new start while building asks; No keeps the builder.
    e.answers = {{"南区", "SOUTH001", 1}};
    ASSERT_TRUE(e.NewAddAdmonishOne(0, 0, 0));
    e.NewAddAdmonishOne(100, 100, 1);
    e.yes = false;
    EXPECT_FALSE(e.NewAddAdmonishOne(0, 0, 0));
    EXPECT_EQ(e.m_lstZoneVertices.size(), 1u);
    EXPECT_TRUE(e.NewAddAdmonishOne(0, 0, 4));
    EXPECT_FALSE(e.m_bZoneBuilding);

    // Deleting the zone under a point rewrites the file without it.
    EXPECT_FALSE(e.NewAddAdmonishOne(999, 0, 10));
    // Pixel (150, 150) is map (1500, 8500), on the zone's slanted edge. The miss before it, (999,
    // 0), is map (9990, 10000), above the zone's top at y 9000.
    EXPECT_TRUE(e.NewAddAdmonishOne(150, 150, 10));
    EXPECT_TRUE(e.m_listAlertZones.empty());
    EXPECT_EQ(folder.Read("Cpo.sys").size(), 204u);
}

TEST(AlertZones, LoadReadsTheUserFilesBesideTheMap) {
    ResetKorbexProcessState();
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "/Map");
    CMapFile file;
    ASSERT_TRUE(file.CreateUser(folder.Path() + "/Map/Cpo.sys"));
    file.WriteAlertZones({Zone({{1, 1}, {5, 1}, {5, 5}}, "FILE0001")});
    ASSERT_TRUE(file.CloseUser());
    std::list<CMapSign> signs;
    CMapPoint p;
    AddUserSign(2, "用户标志", p, signs);
    ASSERT_TRUE(file.CreateUser(folder.Path() + "/Map/Sign.sys"));
    file.WriteUserSigns(signs);
    ASSERT_TRUE(file.CloseUser());
    CKorbexEngine e;
    e.SetMapFolder(folder.Path());
    // The files were written with forward slashes, but the engine builds its path with
    // backslashes. The load below therefore also shows that such a path reaches the same file.
    EXPECT_EQ(e.m_strCpoPath, folder.Path() + "\\Map\\Cpo.sys");
    ASSERT_TRUE(e.LoadMap());
    EXPECT_EQ(e.GetAdmonishCount(), 1);
    ASSERT_EQ(e.m_listUserSigns.size(), 1u);
    EXPECT_EQ(e.m_listUserSigns.front().name, "用户标志");
    // No user road file was written; loading succeeds without it and leaves the list empty.
    EXPECT_TRUE(e.m_listUserRoads.empty());
    // The reload opens the path as built; a missing file keeps the list.
    EXPECT_TRUE(e.ReloadAlertZones());
    std::filesystem::remove(folder.Path() + "/Map/Cpo.sys");
    EXPECT_FALSE(e.ReloadAlertZones());
    EXPECT_EQ(e.GetAdmonishCount(), 1);
}
