// Login, download and save against the stand-in service over a real loopback socket.
#include "AreaRuleData.h"
#include "AreaService.h"
#include "AreaServiceServer.h"
#include "FakeMapWindow.h"
#include "LoginSession.h"
#include "MonitorSim.h"
#include "HttpClientPost.h"
#include "PointShape.h"
#include "ProgressSink.h"
#include "RefusedPort.h"
#include "TempFolder.h"
#include "TcpListener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <set>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs a model, a service and its HTTP server in one process, with requests crossing a loopback
// port. SetUp loads the seed, starts the server and gives m_data its transport, account and
// staging folder. Tests then edit the model, Save it, Download it and compare Describe texts.
// Queued replies or a queued dropped connection take the place of the service's own answer where a
// failure is wanted.
class ServiceExchange : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The password holds &, < and >, which XML text has to escape, so a login succeeds only if
        // both ends agree on the escaping. User solo may act for company 1002 alone, which the
        // single-company and refusal tests rely on.
        ASSERT_TRUE(m_service.LoadSeed("corp 1001 第一车队\ncorp 1002 第二车队\n"
                                       "user 调度员 p&<1> 1001,1002\nuser solo pw 1002\n"
                                       "vehicle 1001 京A-12345 88 总公司 一分队\nvehicle 1001 沪B-0001 89\n",
                                       error))
            << error;
        // The port is not fixed here: the tests ask GetPort() after the start, so Start has to
        // come before any request.
        ASSERT_TRUE(m_server.Start(0));
        m_data.SetHttpPost(&m_post);
        m_data.SetAccount("调度员", "p&<1>", "1001", "第一车队");
        m_data.SetStagingRoot(m_staging.Path());
    }

    // Takes the model as an argument so that a test can load a second, fresh model from the same
    // service and compare it with m_data.
    int Download(CAreaRuleData& data) { return data.Download(m_map, "127.0.0.1", m_server.GetPort(), Path()); }
    int Download() { return Download(m_data); }
    int Save() { return m_data.Save(m_map, "127.0.0.1", m_server.GetPort(), Path()); }
    std::string Path() const { return m_server.GetPath(); }

    // A company with one area of every kind of shape and one rule, saved and
    // downloaded again so that everything carries the service's ids.
    void SeedCompany() {
        // The order of the shapes matters to the tests: the number in a shape's name runs on
        // across the kinds, giving 多边形0, 线路2 and 点3, and the tests look shapes up by these names.
        CArea* area = m_data.GetAreaSet().NewArea();
        auto polygon = std::make_unique<CPolygonShape>("Polygon");
        polygon->m_strName = area->MakeShapeName("多边形");
        // Coordinates are whole numbers at 360000 to the degree: 43200000 is 120 degrees, and 3600
        // is a hundredth of a degree.
        polygon->m_vertices = {{43200000, 14400400}, {43203600, 14400400}, {43203600, 14407600}};
        area->AddShape(std::move(polygon));
        auto rect = std::make_unique<CPolygonShape>("Rectangle");
        rect->m_strName = area->MakeShapeName("矩形");
        rect->m_vertices = {{43000000, 11000000}, {43000000, 11003600}, {43003600, 11003600}, {43003600, 11000000}};
        area->AddShape(std::move(rect));
        // Polygon, rectangle and line share one class and differ in the type string, which
        // Describe prints, so a kind lost on the way would show in a comparison.
        auto line = std::make_unique<CPolygonShape>("Line");
        line->m_strName = area->MakeShapeName("线路");
        line->m_vertices = {{43100000, 12000000}, {43100400, 12000400}};
        area->AddShape(std::move(line));
        auto point = std::make_unique<CPointShape>();
        point->m_strName = area->MakeShapeName("点");
        point->m_vertices = {{43300000, 13000000}};
        area->AddShape(std::move(point));
        auto rule = m_data.GetRuleSet().NewRule();
        rule->SetName("夜间禁行");
        rule->m_nRuleType = 1;
        rule->m_nRuleStatus = 1;
        // Markup characters in a free text field check that the remark is escaped when sent and
        // unescaped when read.
        rule->m_strRuleRemark = "A&B <备注>";
        rule->m_vehicles = {"88", "89"};
        // A rule refers to its areas by name and not by id, which is why renaming an area has to
        // be carried into the rules as well.
        rule->m_areas = {area->GetName()};
        rule->m_nInArea = 0;
        rule->m_strExpStartDay = "2020-01-01";
        rule->m_strExpEndDay = "2020-12-31";
        rule->m_nRuleCycle = CVehicleRule::kCycleWeek;
        // The end is earlier in the day than the start, a span over midnight; both times have to
        // come back as they were written.
        rule->m_strStartTime = "22:00:00";
        rule->m_strEndTime = "06:00:00";
        m_data.GetRuleSet().AddRule(std::move(rule));
        m_data.GetAreaSet().SetModified(true);
        // A failed ASSERT leaves only this function, not the test that called it, and it needs a
        // function returning void. The save comes first because the download after it replaces the
        // model with what the service stored.
        ASSERT_EQ(Save(), 1) << m_data.GetMessage();
        ASSERT_EQ(Download(), 1) << m_data.GetMessage();
    }

    // The order of these members matters: m_server is built from m_service, and m_data holds a
    // pointer to m_post. Members are destroyed in reverse, so m_data goes before the transport it
    // points to.
    CAreaService m_service;
    CAreaServiceServer m_server{m_service};
    CHttpClientPost m_post;
    CFakeMapWindow m_map;
    TempFolder m_staging;
    CAreaRuleData m_data;
};

// Areas, shapes and rules as plain values, to compare two models.
// The backup tool's hand-written request frame (an absolute target, "Content-Length:"
// without a blank, Keep-Alive) posted to the port; the whole reply, read until the
// service closes the connection.
std::string PostAsTheBackupTool(WORD port, const std::string& path, const std::string& body) {
    // Content-Length is the size of the body in bytes, so Chinese text counts with its encoded
    // length and not by characters.
    const std::string frame = "POST http://127.0.0.1:" + std::to_string(port) + path +
                              " HTTP/1.0\r\nConnection: Keep-Alive\r\nContent-Length:" + std::to_string(body.size()) +
                              "\r\n\r\n" + body;
    CTcpConnection connection;
    // An empty result stands for a failed connect or write; the callers then fail on their
    // starts_with check.
    if (!connection.Connect("127.0.0.1", port, 1000) || !connection.WriteAll(frame, 1000)) return {};
    std::string reply;
    char buffer[512];
    // Ends at the first Read without a positive count. A closed connection and a read error look
    // alike to the caller, who gets whatever had arrived by then.
    for (int n; (n = connection.Read(buffer, sizeof(buffer), 2000)) > 0;) reply.append(buffer, n);
    return reply;
}

// Ids are reduced to set or not set, so the text shows that an area has an id without depending on
// its value. Modified flags and shape ids are left out, so equal texts say nothing about those.
std::string Describe(CAreaRuleData& data) {
    std::string out;
    for (auto& [name, area] : data.GetAreaSet().GetAreas()) {
        out += "area " + name + " id?" + std::to_string(!area->m_strId.empty()) + "\n";
        for (auto& [shapeName, shape] : area->GetShapes()) {
            out += "  " + shape->m_strType + " " + shapeName + ":";
            // The cast to a reference throws std::bad_cast for a shape that is not a
            // CPolygonShape, so points have to derive from that class too.
            for (const Vertex& v : dynamic_cast<CPolygonShape&>(*shape).m_vertices)
                out += " " + std::to_string(v.x) + "," + std::to_string(v.y);
            out += "\n";
        }
    }
    for (auto& [name, rule] : data.GetRuleSet().GetRules()) {
        // Sets make the order of vehicles and areas irrelevant: 89, 88 prints the same as 88, 89.
        // A name listed twice prints once, so duplicates do not show in a comparison.
        std::set<std::string> vehicles(rule->m_vehicles.begin(), rule->m_vehicles.end());
        std::set<std::string> areas(rule->m_areas.begin(), rule->m_areas.end());
        out += "rule " + name + " " + std::to_string(rule->m_nRuleType) + " " + std::to_string(rule->m_nRuleStatus) +
               " " + rule->m_strRuleRemark + " in" + std::to_string(rule->m_nInArea) + " " + rule->m_strExpStartDay +
               " " + rule->m_strExpEndDay + " " + std::to_string(rule->m_nRuleCycle) + " " + rule->m_strStartTime +
               " " + rule->m_strEndTime + " vehicles";
        for (auto& v : vehicles) out += " " + v;
        out += " areas";
        for (auto& a : areas) out += " " + a;
        out += "\n";
    }
    return out;
}

TEST_F(ServiceExchange, LoginListsTheCompaniesAndSendsTheDocumentAsBuilt) {
    CLoginSession login("调度员", "p&<1>");
    login.SetHttpPost(&m_post);
    ASSERT_TRUE(login.Login("127.0.0.1", m_server.GetPort(), Path()));
    EXPECT_TRUE(login.HasManyCompanies());
    EXPECT_EQ(login.GetFirstCorpId(), "1001");
    EXPECT_EQ(login.GetFirstCorpName(), "第一车队");
    EXPECT_EQ(login.GetCorpNamesById().size(), 2u);
    EXPECT_EQ(login.GetCorpIdsByName().at("第二车队"), "1002");
    // Compares the whole list of bodies, so it also proves that exactly one request was sent. It
    // has to stand before the second login, which adds another body.
    EXPECT_EQ(m_server.GetRequestBodies(), (std::vector<std::string>{login.BuildLoginRequest()}));

    CLoginSession solo("solo", "pw");
    solo.SetHttpPost(&m_post);
    ASSERT_TRUE(solo.Login("127.0.0.1", m_server.GetPort(), Path()));
    EXPECT_FALSE(solo.HasManyCompanies());
    EXPECT_EQ(solo.GetFirstCorpId(), "1002");
}

TEST_F(ServiceExchange, RefusedOrUnreachableLoginsSayWhy) {
    CLoginSession wrong("调度员", "nope");
    wrong.SetHttpPost(&m_post);
    EXPECT_FALSE(wrong.Login("127.0.0.1", m_server.GetPort(), Path()));
    EXPECT_EQ(wrong.GetMessage(), "用户名或密码错误");

    RefusedPort closed;
    const WORD port = closed.Port();
    CLoginSession login("调度员", "p&<1>");
    login.SetHttpPost(&m_post);
    EXPECT_FALSE(login.Login("127.0.0.1", port, Path()));
    EXPECT_EQ(login.GetMessage(), "无法连接到服务器！");

    // The same session object is used again after its failed login, so an earlier failure must not
    // block a later success. Whether there are many companies follows the announced count, while
    // the map holds what really came.
    m_server.QueueCannedReply("<Command>success</Command><count>2</count><CorpId>7</CorpId><CorpName>x</CorpName>");
    EXPECT_TRUE(login.Login("127.0.0.1", m_server.GetPort(), Path()));
    EXPECT_TRUE(login.HasManyCompanies());  // announced two, one came
    EXPECT_EQ(login.GetCorpNamesById().size(), 1u);
}

TEST_F(ServiceExchange, WhatWasSavedIsWhatIsDownloadedAgain) {
    SeedCompany();
    const std::string seeded = Describe(m_data);
    EXPECT_NE(seeded.find("Polygon 多边形0: 43200000,14400400 43203600,14400400 43203600,14407600"), std::string::npos)
        << seeded;
    // The service keeps true GPS: the map offset came off before sending.
    const CAreaService::Company stored = m_service.GetCompany("1001");
    ASSERT_EQ(stored.areas.size(), 1u);
    ASSERT_EQ(stored.rules.size(), 1u);
    EXPECT_EQ(stored.rules[0].fields.at("Ruleremark"), "A&B <备注>");
    bool found = false;
    for (const auto& shape : stored.areas[0].shapes) {
        if (shape.type != "Point") continue;
        found = true;
        // 43296400 divided by 360000 is about 120.2678 degrees; the service keeps it as decimal
        // text, so the check compares strings.
        EXPECT_EQ(shape.points[0].first, "120.267779");  // 43300000 less the offset of 3600
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(m_data.GetVehicleSet().GetVehicles().size(), 2u);
    // The types are the words after the vehicle's id in the seed line, in the same order.
    EXPECT_EQ(m_data.GetVehicleSet().Find("88")->m_vehicleTypes, (std::vector<std::string>{"总公司", "一分队"}));

    // Edit: move a vertex, delete a shape, add one, rename the area, change the rule.
    CAreaSet& areas = m_data.GetAreaSet();
    CArea* area = areas.GetCurrentArea();
    ASSERT_NE(area, nullptr);
    const std::string oldName = area->GetName();
    auto* line = dynamic_cast<CPolygonShape*>(area->FindShape("线路2"));
    ASSERT_NE(line, nullptr);
    // The drag works on the selected vertex, so the index is set first; 1 is the second and last
    // vertex of this line.
    line->m_nSelectedVertex = 1;
    line->DragTo({431020, 120020}, 1, m_map);
    // The deleted shape stays in the model's list, so Describe still prints it, even after the
    // save. That is why the expected text below has to be cut before it is compared with a fresh
    // download.
    area->DeleteShape("点3");
    auto extra = std::make_unique<CPolygonShape>("Polygon");
    extra->m_strName = area->MakeShapeName("多边形");
    extra->m_vertices = {{43400000, 15000000}, {43400400, 15000000}, {43400400, 15000400}};
    area->AddShape(std::move(extra));
    ASSERT_TRUE(areas.RenameArea(oldName, "仓库"));
    // The argument order is the reverse of RenameArea: here the new name comes first and the old
    // one second.
    m_data.GetRuleSet().RenameAreaInRules("仓库", oldName);
    CVehicleRule* rule = m_data.GetRuleSet().FindRule("夜间禁行");
    rule->m_nRuleCycle = 7;
    // Vehicle 90 is not in the seed, yet the comparison below expects it back: the service keeps a
    // rule's vehicle ids without requiring them in its fleet.
    rule->m_vehicles.push_back("90");
    rule->SetModified();
    areas.SetModified(true);
    // Taken before the save, so that comparing with it afterwards shows whether the conversion for
    // sending left traces in the model.
    const std::string edited = Describe(m_data);
    ASSERT_EQ(Save(), 1) << m_data.GetMessage();
    EXPECT_EQ(m_data.GetMessage(), "数据成功保存到服务器！");
    EXPECT_FALSE(m_data.IsDataModified());
    EXPECT_EQ(Describe(m_data), edited) << "the save must not change the model";

    // A fresh model holds nothing from the edits, so what it shows can only come from the service.
    // It needs no staging root because it does not save.
    CAreaRuleData again;
    again.SetHttpPost(&m_post);
    again.SetAccount("调度员", "p&<1>", "1001", "第一车队");
    ASSERT_EQ(Download(again), 1) << again.GetMessage();
    EXPECT_EQ(again.GetMessage(), "数据下载成功！");
    // The cut runs from the two leading blanks of the point's line through its newline, hence the
    // 1 added to the newline's position. Were the line missing, find would give npos and erase
    // would throw std::out_of_range.
    std::string expected = edited;
    // The deleted point is gone from the service.
    expected.erase(expected.find("  Point 点3:"), expected.find('\n', expected.find("  Point 点3:")) + 1 -
                                                       expected.find("  Point 点3:"));
    EXPECT_EQ(Describe(again), expected);
}

TEST_F(ServiceExchange, ARenamedAreaIsRenamedInTheRulesTheServiceKeeps) {
    // The rules name their areas: a rename of nothing but the area still reaches the
    // rule that uses it, or the next download finds the rule on a name no area has.
    SeedCompany();
    CAreaSet& areas = m_data.GetAreaSet();
    const std::string oldName = areas.GetCurrentArea()->GetName();
    ASSERT_TRUE(areas.RenameArea(oldName, "仓库"));
    // Unlike the test before, nothing here calls SetModified on the rule, so the new name reaches
    // the service through this call alone.
    m_data.GetRuleSet().RenameAreaInRules("仓库", oldName);
    areas.SetModified(true);
    ASSERT_EQ(Save(), 1) << m_data.GetMessage();
    ASSERT_EQ(Download(), 1) << m_data.GetMessage();
    EXPECT_EQ(m_data.GetRuleSet().FindRule("夜间禁行")->m_areas, (std::list<std::string>{"仓库"}));
}

TEST_F(ServiceExchange, AFailedSaveKeepsChangesPendingAndCoordinatesInPlace) {
    SeedCompany();
    CArea* area = m_data.GetAreaSet().GetCurrentArea();
    auto* polygon = dynamic_cast<CPolygonShape*>(area->FindShape("多边形0"));
    polygon->m_nSelectedVertex = 0;
    polygon->DragTo({432010, 144010}, 1, m_map);
    m_data.GetAreaSet().SetModified(true);
    // Every failed save below is measured against this text. Had the offset of 3600 stayed off
    // after a failure, the polygon's vertex at x 43203600 would read 43200000, and the next save
    // would take it off again.
    const std::string before = Describe(m_data);

    // An error reply shows the service's own text. A reply without a Command is reported as no
    // connection although something answered, and a dropped connection, tried after the loop, has
    // a third message.
    const std::vector<std::pair<std::string, std::string>> replies = {
        {"<Command>error</Command><info>保存失败：数据库忙</info>", "保存失败：数据库忙"},
        {"<html>502</html>", "无法连接到服务器！"},
    };
    for (const auto& [reply, message] : replies) {
        m_server.QueueCannedReply(reply);
        EXPECT_EQ(Save(), 0);
        EXPECT_EQ(m_data.GetMessage(), message);
        EXPECT_TRUE(m_data.IsDataModified());
        EXPECT_EQ(Describe(m_data), before);
    }
    m_server.QueueDroppedConnection();
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(m_data.GetMessage(), "数据保存失败，请重试！");
    // The next save still sends the vertex converted exactly once.
    ASSERT_EQ(Save(), 1);
    ASSERT_EQ(Download(), 1);
    EXPECT_EQ(Describe(m_data), before);
}

TEST_F(ServiceExchange, ConversionFailureSendsNothing) {
    SeedCompany();
    auto* polygon = dynamic_cast<CPolygonShape*>(m_data.GetAreaSet().GetCurrentArea()->FindShape("多边形0"));
    // The shape is marked without being moved, and the area set is not marked at all; Save still
    // gets as far as converting coordinates.
    polygon->m_bModified = true;
    // Seeding has already sent a save and a download, so the test compares counts instead of
    // expecting an empty list.
    const std::size_t sent = m_server.GetRequestBodies().size();
    // Set after SeedCompany, whose own save and download have to succeed.
    m_map.m_nFailuresToCome = 21;
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(m_data.GetMessage(), "GPS经纬度处理失败！");
    EXPECT_EQ(m_server.GetRequestBodies().size(), sent);
    EXPECT_TRUE(fs::is_empty(m_staging.Path()));
}

TEST_F(ServiceExchange, TheStagingFileIsPrivateNamedWithoutServerTextAndRemoved) {
    // Looks at the staging folder while the request is on its way.
    class CInspectingPost : public IHttpPost {
    public:
        CInspectingPost(IHttpPost& next, std::string root) : m_next(next), m_root(std::move(root)) {}
        BOOL Post(const std::string& url, const std::string& body, int& status, std::string& reply) override {
            // Runs inside Save, the one moment when the folder and file exist: the save must have
            // written them before posting and removes them afterwards. Names pile up over all
            // folders found, so a single entry proves there was one file.
            for (auto& folder : fs::directory_iterator(m_root)) {
                // The mask drops bits outside the owner, group and other permissions, so the
                // result can be compared exactly with owner_all.
                m_folderPerms = fs::status(folder).permissions() & fs::perms::all;
                for (auto& file : fs::directory_iterator(folder)) m_files.push_back(file.path().filename().string());
            }
            return m_next.Post(url, body, status, reply);
        }
        IHttpPost& m_next;
        std::string m_root;
        fs::perms m_folderPerms = fs::perms::none;
        std::vector<std::string> m_files;
    } inspecting(m_post, m_staging.Path());
    // m_data now points to a local object that ends with the test body, so no request may follow
    // after that.
    m_data.SetHttpPost(&inspecting);
    m_data.SetCompany("../../etc/c1001", "x");  // whatever the service called the company
    // The seed has no company of this name, so a prepared success stands in for the service's
    // answer.
    m_server.QueueCannedReply("<Command>success</Command>");
    ASSERT_EQ(Save(), 1);
    ASSERT_EQ(inspecting.m_files.size(), 1u);
    // "save_", the time's digits and ".xml": no part of the company's text (the
    // time may hold its digits).
    const std::string& name = inspecting.m_files[0];
    EXPECT_TRUE(name.starts_with("save_") && name.ends_with(".xml")) << name;
    // Position 5 is just past "save_". In save_123.xml, 12 characters long, the first character
    // that is no digit is the dot at 8, which is 12 less the 4 of ".xml".
    EXPECT_EQ(name.find_first_not_of("0123456789", 5), name.size() - 4) << name;
    EXPECT_EQ(inspecting.m_folderPerms, fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(m_staging.Path()));
    // The body is the document, with the company id escaped as text.
    EXPECT_NE(m_server.GetRequestBodies().back().find("<CorpId>../../etc/c1001</CorpId>"), std::string::npos);
}

TEST_F(ServiceExchange, NoStagingFolderMeansNothingIsSent) {
    m_data.GetAreaSet().NewArea();
    // The parent folder does not exist either, so the staging folder cannot be made.
    m_data.SetStagingRoot(m_staging.File("missing/folder"));
    EXPECT_EQ(Save(), 0);
    EXPECT_EQ(m_data.GetMessage(), "数据保存失败，请重试！");
    EXPECT_TRUE(m_server.GetRequestBodies().empty());
    // WriteSaveFile takes a full path and does not use the staging root, so it can still write
    // below while Save fails. It returns -1 on failure and otherwise the length in bytes.
    EXPECT_EQ(m_data.WriteSaveFile(m_staging.File("missing/save.xml")), -1);
    const long length = m_data.WriteSaveFile(m_staging.File("save.xml"));
    EXPECT_EQ(static_cast<std::size_t>(length), m_staging.Read("save.xml").size());
    EXPECT_EQ(m_staging.Read("save.xml"), m_data.BuildSaveDocument(m_data.GetAreaSet()));
}

struct ReplyCase {
    const char* name;
    std::string reply;  // empty: the connection is dropped
    int result;
    const char* message;
};

TEST_F(ServiceExchange, DownloadRepliesThatGoWrongEndPromptly) {
    // The bare counts are read in the order vehicles, areas, rules. The command is compared
    // without regard to case, and an info ahead of it is not kept, hence the empty message. Result
    // and message are separate: an unknown command gives 1 together with the failure text.
    const ReplyCase cases[] = {
        {"not a service reply", "<html>oops</html>", 0, "无法连接到服务器！"},
        {"refused", "<Command>error</Command><info>无此公司</info>", 0, "无此公司"},
        {"info before Command", "<info>early</info><Command>ERROR</Command>", 0, ""},
        {"dropped connection", "", 0, "数据下载失败！"},
        {"fewer areas than announced",
         "<Command>success</Command><count>0</count><count>2</count><Area><areaName>a</areaName></Area>", 0,
         "数据下载失败！"},
        {"millions of vehicles announced, none sent", "<Command>success</Command><count>2000000000</count>", 0,
         "数据下载失败！"},
        {"fewer rules than announced",
         "<Command>success</Command><count>0</count><count>0</count><count>3</count>"
         "<VehicleRule><RuleName>r</RuleName></VehicleRule>",
         0, "数据下载失败！"},
        {"unknown command counts as done", "<Command>busy</Command>", 1, "数据下载失败！"},
        {"all empty", "<Command>Success</Command><count>0</count><count>0</count><count>0</count>", 1,
         "数据下载成功！"},
    };
    for (const ReplyCase& c : cases) {
        // Gives each download an old area to discard; if areas were kept, they would add up from
        // case to case and break the size check below.
        m_data.GetAreaSet().NewArea();
        if (c.reply.empty())
            m_server.QueueDroppedConnection();
        else
            m_server.QueueCannedReply(c.reply);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(Download(), c.result) << c.name;
        // Guards against a loop that runs to the announced count: with 2000000000 vehicles
        // announced and none sent, reading has to stop at the first one missing.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
        EXPECT_EQ(m_data.GetMessage(), c.message) << c.name;
        EXPECT_TRUE(m_data.GetAreaSet().GetAreas().size() <= 1u) << c.name << ": a download starts from nothing";
    }
}

// The upper bounds the download shows its steps with.
class CStepBounds : public IProgressSink {
public:
    // Keeps the upper bound alone, since the test is about bounds worked out from counts the
    // service sent.
    void SetStep(const std::string&, int, int upper) override { uppers.push_back(upper); }
    void SetPos(int) override {}
    std::vector<int> uppers;
};

TEST_F(ServiceExchange, DownloadCountsMustMatchWhatFollows) {
    const std::string vehicle = "<Vehicle><vehicleID>88</vehicleID></Vehicle>";
    const std::string area = "<Area><areaID>1</areaID><areaName>a</areaName><polygons><count>0</count></polygons></Area>";
    const std::string rule = "<VehicleRule><RuleID>1</RuleID><RuleName>r</RuleName></VehicleRule>";
    auto reply = [](const std::string& vehicles, const std::string& areas, const std::string& rules) {
        return "<Command>success</Command><Vehicles>" + vehicles + "</Vehicles><Areas>" + areas + "</Areas><VehicleRules>" +
               rules + "</VehicleRules>";
    };
    // Takes text rather than a number, so that a case can announce 99999999999, which does not fit
    // an int.
    auto count = [](const std::string& n) { return "<count>" + n + "</count>"; };
    // Counts refer to elements and not to distinct ids: the first case sends vehicle 88 twice,
    // announces 2 and succeeds. A count has to match exactly, so one element too many fails like
    // one too few.
    const struct {
        const char* name;
        std::string reply;
        int result;
    } cases[] = {
        {"counts as announced", reply(count("2") + vehicle + vehicle, count("1") + area, count("1") + rule), 1},
        {"vehicles beyond their count", reply(count("1") + vehicle + vehicle, count("1") + area, count("1") + rule), 0},
        {"areas beyond their count", reply(count("0"), count("1") + area + area, count("1") + rule), 0},
        {"rules beyond their count", reply(count("0"), count("0"), count("1") + rule + rule), 0},
        {"a vehicle count of INT_MAX", reply(count("2147483647") + vehicle, count("0"), count("0")), 0},
        {"an area count of INT_MAX", reply(count("0"), count("2147483647") + area, count("0")), 0},
        {"a rule count past INT_MAX", reply(count("0"), count("0"), count("99999999999") + rule), 0},
        {"a negative count", reply(count("-1"), count("0"), count("0")), 0},
        {"a count past the bound", reply(count(std::to_string(CAreaRuleData::kMaxDownloadCount + 1)), "", ""), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.QueueCannedReply(c.reply);
        CStepBounds steps;
        EXPECT_EQ(m_data.Download(m_map, "127.0.0.1", m_server.GetPort(), Path(), &steps), c.result);
        EXPECT_EQ(m_data.GetMessage(), c.result ? "数据下载成功！" : "数据下载失败！");
        // Holds for a count of 0 too, and would catch a bound that turned negative by overflowing
        // from INT_MAX. A download that showed no steps passes, as there is nothing to check.
        for (int upper : steps.uppers) EXPECT_GT(upper, 0);
    }
}

TEST_F(ServiceExchange, AnswersTheBackupToolsHandWrittenRequestFrame) {
    // The reply still comes on the same connection, which the service then closes.
    const std::string body = CLoginSession("solo", "pw").BuildLoginRequest();
    const std::string reply = PostAsTheBackupTool(m_server.GetPort(), Path(), body);
    EXPECT_TRUE(reply.starts_with("HTTP/1.0 200"));
    EXPECT_NE(reply.find("<Command>success</Command>"), std::string::npos);
    EXPECT_NE(reply.find("<CorpId>1002</CorpId><CorpName>第二车队</CorpName>"), std::string::npos);
    // The service must have read the length from the header without a blank, or the body would not
    // arrive whole.
    EXPECT_EQ(m_server.GetRequestBodies().back(), body);
}

TEST_F(ServiceExchange, VehicleListOfTheBackupToolAndForeignCompaniesRefused) {
    int status = 0;
    std::string reply;
    const std::string url = "http://127.0.0.1:" + std::to_string(m_server.GetPort()) + Path();
    ASSERT_TRUE(m_post.Post(url,
                            "<?xml version=\"1.0\" encoding=\"GBK\"?><root><OPERType>downloadVehicles</OPERType>"
                            "<UserName>调度员</UserName><Password>p&amp;&lt;1&gt;</Password><CorpId>1001</CorpId></root>",
                            status, reply));
    EXPECT_EQ(status, 200);
    EXPECT_NE(reply.find("<Command>success</Command>"), std::string::npos);
    EXPECT_NE(reply.find("<vehicleLicense>京A-12345</vehicleLicense>"), std::string::npos);
    // The vehicle request is answered without the areas section, unlike the download of a whole
    // company.
    EXPECT_EQ(reply.find("<Areas>"), std::string::npos);

    // Name and password are valid here, so the refusal is about company 1001, which solo may not
    // act for.
    m_data.SetAccount("solo", "pw", "1001", "");
    EXPECT_EQ(Download(), 0);
    EXPECT_EQ(m_data.GetMessage(), "无权操作该公司的数据");
}

// The monitoring-server simulator answers Pandrel too: its users act for one company
// running the whole fleet, and what is saved there is downloaded again.
TEST(MonitorSimAreaService, TakesWhatPandrelSavesAndServesItBack) {
    // The settings are filled in before the simulator is built from them; the fleet size comes
    // back below as the number of vehicles.
    SimConfig config;
    config.fleetSize = 7;
    config.users["admin"] = SimUser{"admin", {}};
    CMonitorSim sim(config);
    ASSERT_TRUE(sim.Start());
    CHttpClientPost post;
    CLoginSession login("admin", "admin");
    login.SetHttpPost(&post);
    ASSERT_TRUE(login.Login("127.0.0.1", sim.GetHttpPort(), "/AreaRuleService")) << login.GetMessage();
    CFakeMapWindow map;
    // No staging root is set, unlike in the fixture, so this save runs with the model's default
    // one.
    CAreaRuleData data;
    data.SetHttpPost(&post);
    data.SetAccount("admin", "admin", login.GetFirstCorpId(), login.GetFirstCorpName());
    ASSERT_EQ(data.Download(map, "127.0.0.1", sim.GetHttpPort(), "/AreaRuleService"), 1) << data.GetMessage();
    EXPECT_EQ(data.GetVehicleSet().GetVehicles().size(), 7u);
    CArea* area = data.GetAreaSet().NewArea();
    auto point = std::make_unique<CPointShape>();
    point->m_strName = "点0";
    // 121 and 31 degrees at 360000 to the degree, that is 43560000 and 11160000.
    point->AddPoint(121 * 360000, 31 * 360000);
    point->m_bModified = true;
    area->AddShape(std::move(point));
    data.GetAreaSet().SetModified(true);
    ASSERT_EQ(data.Save(map, "127.0.0.1", sim.GetHttpPort(), "/AreaRuleService"), 1) << data.GetMessage();
    CAreaRuleData again;
    again.SetHttpPost(&post);
    again.SetAccount("admin", "admin", login.GetFirstCorpId(), login.GetFirstCorpName());
    ASSERT_EQ(again.Download(map, "127.0.0.1", sim.GetHttpPort(), "/AreaRuleService"), 1) << again.GetMessage();
    ASSERT_EQ(again.GetAreaSet().GetAreas().size(), 1u);
    EXPECT_NE(again.GetAreaSet().GetAreas().begin()->second->FindShape("点0"), nullptr);
    sim.Stop();
}

// The backup tool's hand-written frame (an absolute target) reaches the simulator's
// service, and the simulator logs each request of it.
TEST(MonitorSimAreaService, AnswersTheBackupToolsHandWrittenRequestFrame) {
    SimConfig config;
    config.fleetSize = 3;
    config.users["admin"] = SimUser{"admin", {}};
    CMonitorSim sim(config);
    std::vector<std::string> logged;
    std::mutex loggedLock;
    // The callback may run on a thread of the simulator, hence the lock. It refers to locals
    // declared after sim, which are destroyed before it, so sim has to be stopped before the test
    // ends.
    sim.SetCommandLog([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(loggedLock);
        logged.push_back(line);
    });
    ASSERT_TRUE(sim.Start());
    const std::string reply =
        PostAsTheBackupTool(sim.GetHttpPort(), "/AreaRuleService", CLoginSession("admin", "admin").BuildLoginRequest());
    // The whole reply has been read by now, and stopping first means the log is complete when it
    // is searched.
    sim.Stop();
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200")) << reply.substr(0, 40);
    EXPECT_NE(reply.find("<Command>success</Command>"), std::string::npos);
    std::lock_guard<std::mutex> lock(loggedLock);
    // The search compares whole lines, so any change to the wording of the log message fails here.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "area and rule service: login by admin"), logged.end());
}

}  // namespace
