// Editing of user signs and roads: the state machines with scripted dialogs, the
// names they accept, and what reaches "Sign.sys" and "Road.sys".
#include <gtest/gtest.h>

#include "KorbexTestSupport.h"
#include "Paths.h"

namespace {

// The data core over the generated city with scripted dialogs and the view centred.
class CScriptedEngine : public CKorbexEngine {
public:
    std::vector<std::string> messages;
    std::deque<CSignNameInput> signAnswers;  // name "" and category -2: Cancel
    std::deque<CRoadInput> roadAnswers;      // number -2: Cancel
    int signRuns = 0, roadRuns = 0;
    bool yes = true;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& q) override {
        messages.push_back(q);
        return yes;
    }
    bool RunSignNameDialog(CSignNameInput& input) override {
        ++signRuns;
        if (signAnswers.empty() || signAnswers.front().category == -2) {
            if (!signAnswers.empty()) signAnswers.pop_front();
            return false;
        }
        input.name = signAnswers.front().name;
        input.category = signAnswers.front().category;
        signAnswers.pop_front();
        return true;
    }
    bool RunRoadDialog(CRoadInput& input) override {
        ++roadRuns;
        if (roadAnswers.empty() || roadAnswers.front().number == -2) {
            if (!roadAnswers.empty()) roadAnswers.pop_front();
            return false;
        }
        input.name = roadAnswers.front().name;
        roadAnswers.pop_front();
        return true;
    }
};

struct EditCity {
    TempFolder folder;
    mapgen::City city;
    CScriptedEngine e;
    EditCity() {
        ResetKorbexProcessState();
        mapgen::CityOptions o;
        o.grid = 12;
        city = mapgen::GenerateCity(o);
        std::filesystem::create_directories(folder.Path() + "/Map");
        mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
        e.SetMapFolder(folder.Path());
        e.LoadMap();
        const mapgen::Pt p = city.crossings[6 * 12 + 6];
        e.RecenterAndName(p.x, p.y);
        e.SetDrawArea(640, 480);
    }
    std::list<CMapSign> SignsOnDisk() {
        std::list<CMapSign> signs;
        CMapFile f;
        if (f.OpenUserRead(e.m_strSignPath)) {
            f.ReadUserSigns(signs);
            f.CloseUser();
        }
        return signs;
    }
    std::list<CRoad> RoadsOnDisk() {
        std::list<CRoad> roads;
        CMapFile f;
        if (f.OpenUserRead(e.m_strRoadPath)) {
            f.ReadUserRoads(roads);
            f.CloseUser();
        }
        return roads;
    }
};

CSignNameInput Answer(const std::string& name, int category) { return CSignNameInput{"", name, category}; }
CSignNameInput Cancel() { return CSignNameInput{"", "", -2}; }

}  // namespace

TEST(KorbexEditing, SignNamesAcceptedAndRefused) {
    const std::string fifteen = [] {
        std::string s;
        for (int i = 0; i < 15; ++i) s += "路";
        return s;
    }();
    struct Case {
        std::string name;
        bool accepted;
    } cases[] = {{"ab", true},  {"a", false},     {"a b", false}, {fifteen, true},   {"AZaz09@", true},
                 {"a-b", false}, {"a\x80", false}, {"a\tb", false}, {"\xB1\xB1\xBE\xA9", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditCity t;
        t.e.signAnswers = {Answer(c.name, 2), Cancel()};
        const BOOL created = t.e.CreateSignOnlyPoint(320, 240);
        EXPECT_EQ(created != FALSE, c.accepted);
        if (c.accepted) {
            EXPECT_TRUE(t.e.messages.empty());
            auto disk = t.SignsOnDisk();
            ASSERT_EQ(disk.size(), 1u);
            EXPECT_EQ(disk.front().name, c.name);
            EXPECT_EQ(disk.front().category, 3);
        } else {
            // Refused with the message, the dialog runs again (then cancelled).
            ASSERT_EQ(t.e.messages.size(), 1u);
            EXPECT_EQ(t.e.messages[0], "输入名称不合法!!!!");
            EXPECT_EQ(t.e.signRuns, 2);
            EXPECT_TRUE(t.e.m_listUserSigns.empty());
        }
    }
}

TEST(KorbexEditing, SignsAreCreatedRenamedMovedAndDeletedInTheFile) {
    EditCity t;
    CScriptedEngine& e = t.e;
    t.e.signAnswers = {Answer("加油一站", 13)};
    ASSERT_TRUE(e.CreateSignOnlyPoint(300, 200));
    EXPECT_EQ(e.m_nSignCategory, 13);  // remembered for the next sign
    CSignNameInput seen;
    e.signAnswers = {Answer("第二", 4)};
    ASSERT_TRUE(e.CreateSignOnlyPoint(100, 100));
    ASSERT_EQ(t.SignsOnDisk().size(), 2u);

    // Rename: a 1-byte name is refused with its own message, then accepted.
    e.messages.clear();
    e.signAnswers = {Answer("x", 1), Answer("改名", 1)};
    ASSERT_TRUE(e.ChangeSignOnlyPoint(300, 200));
    ASSERT_EQ(e.messages.size(), 1u);
    EXPECT_EQ(e.messages[0], "输入更改名称不合法!!!!");
    auto disk = t.SignsOnDisk();
    EXPECT_TRUE(std::any_of(disk.begin(), disk.end(), [](const CMapSign& s) { return s.name == "改名" && s.category == 2; }));
    // No sign near the point: FALSE without a dialog.
    const int runs = e.signRuns;
    EXPECT_FALSE(e.ChangeSignOnlyPoint(600, 450));
    EXPECT_EQ(e.signRuns, runs);

    // Move: pick within 15 map units only, drop restores, save writes.
    const CMapSign& first = *std::find_if(e.m_listUserSigns.begin(), e.m_listUserSigns.end(),
                                          [](const CMapSign& s) { return s.name == "改名"; });
    short fx = 0, fy = 0;
    e.MapToScreen(first.x, first.y, &fx, &fy);
    EXPECT_TRUE(e.MoveSignOnlyPoint(fx, fy, 0));
    EXPECT_TRUE(e.MoveSignOnlyPoint(fx + 50, fy, 1));
    EXPECT_TRUE(e.MoveSignOnlyPoint(0, 0, 2));  // dropped: the file's position is back
    disk = t.SignsOnDisk();
    EXPECT_TRUE(std::any_of(e.m_listUserSigns.begin(), e.m_listUserSigns.end(),
                            [&](const CMapSign& s) { return s.name == "改名" && s.sx == fx; }));
    EXPECT_TRUE(e.MoveSignOnlyPoint(fx, fy, 0));
    EXPECT_TRUE(e.MoveSignOnlyPoint(fx + 50, fy, 1));
    EXPECT_TRUE(e.MoveSignOnlyPoint(0, 0, 3));
    int nx = 0, ny = 0;
    e.ScreenToMap(static_cast<short>(fx + 50), fy, &nx, &ny);
    disk = t.SignsOnDisk();
    EXPECT_TRUE(std::any_of(disk.begin(), disk.end(), [&](const CMapSign& s) { return s.name == "改名" && s.x == nx; }));
    EXPECT_TRUE(e.MoveSignOnlyPoint(0, 0, 7));  // other values change nothing

    // Delete: the first within 54 units; the file follows.
    EXPECT_FALSE(e.DelSignOnlyPoint(600, 450));
    EXPECT_TRUE(e.DelSignOnlyPoint(fx + 50, fy));
    EXPECT_EQ(t.SignsOnDisk().size(), 1u);
}

TEST(KorbexEditing, PickTolerancesInMapUnits) {
    EditCity t;
    CScriptedEngine& e = t.e;
    CMapPoint p;
    p.x = t.city.crossings[6 * 12 + 6].x;
    p.y = t.city.crossings[6 * 12 + 6].y;
    AddUserSign(1, "近处", p, e.m_listUserSigns);
    // Screen points whose map position is a known offset away: a transform of
    // one map unit per pixel makes the offsets exact.
    e.m_rcView = {p.x - 320, p.y + 240, p.x + 320, p.y - 240};
    e.SetDrawArea(640, 480);
    struct Case {
        int dx;
        bool move, rename;
    } cases[] = {{14, true, true}, {15, false, true}, {54, false, true}, {55, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        EXPECT_EQ(e.MoveSignOnlyPoint(320 + c.dx, 240 - c.dx, 0) != FALSE, c.move);
        e.signAnswers = {Cancel()};
        const int runs = e.signRuns;
        e.ChangeSignOnlyPoint(320 + c.dx, 240 - c.dx);
        EXPECT_EQ(e.signRuns > runs, c.rename);
    }
}

TEST(KorbexEditing, RoadBuilderStatesNumbersAndFile) {
    EditCity t;
    CScriptedEngine& e = t.e;
    EXPECT_FALSE(e.CreateOnlyRoad(0, 0, 5));
    // Names: shorter than 4 bytes or with a space are refused, the dialog runs again.
    CRoadInput bad, good, cancel;
    bad.name = "abc";
    good.name = "新路一号";
    cancel.number = -2;
    e.roadAnswers = {bad, good};
    ASSERT_TRUE(e.CreateOnlyRoad(10, 10, 0));
    EXPECT_EQ(e.messages, std::vector<std::string>{"输入道路名称不合法!!!!"});
    EXPECT_EQ(e.m_road.number, 1000);
    EXPECT_EQ(e.m_road.roadClass, 3);  // level index 2 + 1
    EXPECT_EQ(e.m_road.speedLimit, 150);
    EXPECT_TRUE(e.CreateOnlyRoad(10, 10, 2));  // no points: nothing to remove
    EXPECT_TRUE(e.m_road.points.empty());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(e.CreateOnlyRoad(100 + 40 * i, 200, 1));
    EXPECT_TRUE(e.CreateOnlyRoad(0, 0, 2));
    EXPECT_EQ(e.m_road.points.size(), 3u);
    EXPECT_TRUE(e.CreateOnlyRoad(0, 0, 3));
    EXPECT_FALSE(e.m_road.active);
    auto disk = t.RoadsOnDisk();
    ASSERT_EQ(disk.size(), 1u);
    EXPECT_EQ(disk.front().number, 1000);
    EXPECT_EQ(disk.front().letter, 'r');
    ASSERT_EQ(disk.front().segments.front().vertices.size(), 3u);
    // Stored in the order the points were set.
    int x0 = 0, y0 = 0;
    e.ScreenToMap(100, 200, &x0, &y0);
    EXPECT_EQ(disk.front().segments.front().vertices.front().x, x0);
    EXPECT_EQ(e.m_listUserRoads.size(), 1u);

    // Numbers: the first free from 1000; all of 1000 to 1200 used: FALSE without a dialog.
    e.m_listUserRoads.clear();
    for (int n : {1000, 1001, 1003}) {
        CRoad r;
        r.number = static_cast<WORD>(n);
        e.m_listUserRoads.push_back(r);
    }
    EXPECT_EQ(e.FreeRoadNumber(), 1002);
    e.m_listUserRoads.clear();
    for (int n = 1000; n <= 1200; ++n) {
        CRoad r;
        r.number = static_cast<WORD>(n);
        e.m_listUserRoads.push_back(r);
    }
    const int runs = e.roadRuns;
    EXPECT_FALSE(e.CreateOnlyRoad(0, 0, 0));
    EXPECT_EQ(e.roadRuns, runs);
    // Cancel resets the builder.
    e.m_listUserRoads.clear();
    e.roadAnswers = {cancel};
    EXPECT_FALSE(e.CreateOnlyRoad(0, 0, 0));
    EXPECT_EQ(e.m_road.number, -1);
    EXPECT_EQ(e.m_road.letter, 255);
    // Dictates 1 to 4 while idle: TRUE and nothing changes.
    EXPECT_TRUE(e.CreateOnlyRoad(5, 5, 1));
    EXPECT_TRUE(e.m_road.points.empty());
}

TEST(KorbexEditing, RoadDeletionAndFileEffects) {
    EditCity t;
    CScriptedEngine& e = t.e;
    // No user roads at all: an empty "Road.sys" is written and the answer is TRUE.
    EXPECT_TRUE(e.DelOnlyRoad(100, 100));
    EXPECT_EQ(std::filesystem::file_size(paths::ToFsPath(e.m_strRoadPath)), 220u);
    // Build one road, then delete it after the question; No keeps it.
    CRoadInput good;
    good.name = "删除测试";
    e.roadAnswers = {good};
    ASSERT_TRUE(e.CreateOnlyRoad(0, 0, 0));
    e.CreateOnlyRoad(200, 200, 1);
    e.CreateOnlyRoad(260, 200, 1);
    ASSERT_TRUE(e.CreateOnlyRoad(0, 0, 3));
    // Appended to the emptied file: the record stands where records start, not after
    // the filler.
    ASSERT_EQ(t.RoadsOnDisk().size(), 1u);
    EXPECT_EQ(t.RoadsOnDisk().front().segments.front().name, "删除测试");
    EXPECT_EQ(t.RoadsOnDisk().front().segments.front().vertices.size(), 2u);
    e.yes = false;
    EXPECT_FALSE(e.DelOnlyRoad(200, 200));
    EXPECT_EQ(e.messages.back(), "是否删除编号为:r1000 路名为:删除测试 吗?");
    EXPECT_EQ(t.RoadsOnDisk().size(), 1u);
    EXPECT_FALSE(e.DelOnlyRoad(500, 50));  // nothing near
    e.yes = true;
    EXPECT_TRUE(e.DelOnlyRoad(200, 200));
    EXPECT_TRUE(t.RoadsOnDisk().empty());
    EXPECT_TRUE(e.m_listUserRoads.empty());
}

TEST(KorbexEditing, AFailedWriteKeepsTheFileAndTheList) {
    EditCity t;
    CScriptedEngine& e = t.e;
    e.signAnswers = {Answer("原有", 0)};
    ASSERT_TRUE(e.CreateSignOnlyPoint(300, 200));
    const auto before = t.folder.Read("Map/Sign.sys");
    // The folder of the file is gone: the rewrite cannot start; nothing is added.
    const std::string signPath = e.m_strSignPath;
    e.m_strSignPath = t.folder.Path() + "\\missing\\Sign.sys";
    e.signAnswers = {Answer("新的", 0)};
    EXPECT_FALSE(e.CreateSignOnlyPoint(100, 100));
    EXPECT_EQ(e.m_listUserSigns.size(), 1u);
    e.m_strSignPath = signPath;
    EXPECT_EQ(t.folder.Read("Map/Sign.sys"), before);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(t.folder.Path() + "/Map")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 2);  // Map.bin and Sign.sys
}
