// Pandrel started as the program starts, against the area and rule service's
// stand-in on 127.0.0.1: login, first download, an area drawn with the mouse, a
// rule for two vehicles, the save, and a second start that finds both unchanged.
#include "AreaService.h"
#include "AreaServiceServer.h"
#include "LoginSession.h"
#include "MainFrame.h"
#include "PandrelIds.h"
#include "PandrelTestApp.h"
#include "PandrelView.h"
#include "PolygonShape.h"
#include "RuleDlg.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pandrel;

class PandrelProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartTestApp());
        std::string error;
        ASSERT_TRUE(service.LoadSeed("corp 1001 演示车队\nuser demo demo 1001\n"
                                     "vehicle 1001 沪A10001 V1 一队 冷链\nvehicle 1001 沪A10002 V2 一队 冷链\n"
                                     "vehicle 1001 沪B20001 V3 二队\n",
                                     error))
            << error;
        ASSERT_TRUE(server.Start(0));
        dir = std::filesystem::temp_directory_path() / ("pandrel-program-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        CPandrelApp& app = TestApp();
        app.m_nSplashMs = 0;
        app.m_bSingleInstance = false;
        app.m_strResourceFolder = PANDREL_RESOURCE_DIR;
    }
    void TearDown() override {
        CPandrelUi::SetModalHook(nullptr);
        CloseFrame();
        server.Stop();
        std::filesystem::remove_all(dir);
    }
    // The command line of a start, the password in an owner-only file.
    void CommandLine(const std::string& password, std::size_t words = 6) {
        const auto file = dir / "password";
        std::ofstream(file) << password << "\n";
        ::chmod(file.c_str(), 0600);
        std::vector<std::string> args = {"Pandrel", "127.0.0.1", std::to_string(server.GetPort()), server.GetPath(),
                                         "demo", "@" + file.string()};
        args.resize(words);
        TestApp().m_args = args;
    }
    CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(TestApp().m_pMainWnd); }
    void CloseFrame() {
        if (CMainFrame* frame = Frame()) {
            TestApp().m_pMainWnd = nullptr;
            frame->DestroyWindow();
        }
        PumpWaitingMessages();
    }
    static void Click(CWnd* view, int x, int y, bool twice = false) {
        view->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        if (twice) view->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    }

    BoxLog boxes;
    CAreaService service;
    CAreaServiceServer server{service};
    std::filesystem::path dir;
};

TEST_F(PandrelProgram, DrawsAnAreaMakesARuleSavesAndFindsThemAgain) {
    boxes.answer = IDYES;
    CommandLine("demo");
    ASSERT_TRUE(TestApp().InitInstance());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetWindowText(), TestApp().GetCaptionTitle());
    EXPECT_NE(TestApp().GetCaptionTitle().find("V1.0-[区域规则设置模块]"), std::string::npos);
    EXPECT_EQ(frame->GetVehicleTree().m_mapPlateItems.size(), 3u);

    // A polygon of three clicks, the last one a double click.
    auto* view = dynamic_cast<CPandrelView*>(frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    view->MoveWindow(0, 0, 800, 600);
    frame->SendMessage(WM_COMMAND, ID_DRAW_POLYGON, 0);
    ASSERT_EQ(frame->GetMapWnd().GetEditMode(), CAreaEditState::kPolygon);
    Click(view, 200, 150);
    Click(view, 400, 160);
    Click(view, 300, 350, true);
    EXPECT_EQ(frame->GetMapWnd().GetEditMode(), CAreaEditState::kSelect);
    CAreaSet& areas = frame->GetData().GetAreaSet();
    ASSERT_EQ(areas.GetAreas().size(), 1u);
    const CArea& area = *areas.GetAreas().begin()->second;
    ASSERT_EQ(area.GetShapes().size(), 1u);
    const auto* drawn = dynamic_cast<const CPolygonShape*>(area.GetShapes().begin()->second.get());
    ASSERT_NE(drawn, nullptr);
    const std::vector<Vertex> vertices = drawn->m_vertices;
    ASSERT_EQ(vertices.size(), 3u);
    const ViewPoint second = frame->GetMapWnd().ToView(vertices[1].x, vertices[1].y);
    EXPECT_NEAR(second.x, 400, 1);
    EXPECT_NEAR(second.y, 160, 1);
    // The area tree lists the new area with its shape.
    HTREEITEM areaItem = frame->GetAreaTree().GetChildItem(frame->GetAreaTree().GetRootItem());
    ASSERT_NE(areaItem, nullptr);
    EXPECT_EQ(frame->GetAreaTree().GetItemText(areaItem), area.GetName());

    // A rule on it for two vehicles, through the rule dialog.
    CPandrelUi::SetModalHook([&](CDialog& dlg, UINT id) {
        if (id != IDD_RULE) return INT_PTR(IDCANCEL);
        auto& rule = dynamic_cast<CRuleDlg&>(dlg);
        EXPECT_TRUE(rule.Create(IDD_RULE));
        rule.m_strName = "冷链进出";
        rule.m_strRemark = "两辆冷链车";
        rule.m_nType = 1;
        rule.m_strCycle = "每天";
        rule.UpdateData(FALSE);
        rule.OnCycleChange();
        EXPECT_TRUE(rule.MovePath(CRuleDlg::IDC_VEHICLES, {"一队", "冷链"}));
        EXPECT_TRUE(rule.MovePath(CRuleDlg::IDC_AREAS, {area.GetName()}));
        rule.OnOK();
        rule.DestroyWindow();
        return INT_PTR(IDOK);
    });
    frame->GetRuleTree().OnAddRule();
    ASSERT_NE(frame->GetData().GetRuleSet().FindRule("冷链进出"), nullptr);
    EXPECT_TRUE(frame->GetData().IsDataModified());

    // Saved; "继续操作" answered Yes downloads again without asking.
    boxes.texts.clear();
    frame->SendMessage(WM_COMMAND, ID_SAVE, 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"数据已经成功保存到服务器，继续操作吗？"}));
    const CAreaService::Company stored = service.GetCompany("1001");
    ASSERT_EQ(stored.areas.size(), 1u);
    ASSERT_EQ(stored.areas[0].shapes.size(), 1u);
    EXPECT_EQ(stored.areas[0].shapes[0].points.size(), 3u);
    ASSERT_EQ(stored.rules.size(), 1u);
    EXPECT_EQ(stored.rules[0].vehicles.size(), 2u);
    EXPECT_EQ(stored.rules[0].areas, (std::vector<std::string>{area.GetName()}));
    EXPECT_FALSE(frame->GetData().IsDataModified());
    const std::string areaName = area.GetName();

    // A second start downloads both as they were saved.
    CloseFrame();
    boxes.texts.clear();
    CommandLine("demo");
    ASSERT_TRUE(TestApp().InitInstance());
    frame = Frame();
    ASSERT_NE(frame, nullptr);
    const CArea* again = frame->GetData().GetAreaSet().FindArea(areaName);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetShapes().size(), 1u);
    const auto* shape = dynamic_cast<const CPolygonShape*>(again->GetShapes().begin()->second.get());
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->m_vertices.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        // The documents carry degrees with six decimals.
        EXPECT_NEAR(shape->m_vertices[i].x, vertices[i].x, 4) << i;
        EXPECT_NEAR(shape->m_vertices[i].y, vertices[i].y, 4) << i;
    }
    const CVehicleRule* rule = frame->GetData().GetRuleSet().FindRule("冷链进出");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->m_vehicles.size(), 2u);
    EXPECT_EQ(rule->m_nRuleCycle, CVehicleRule::kCycleEveryDay);
    EXPECT_NE(frame->GetRuleTree().m_mapRuleItems.count("冷链进出"), 0u);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(PandrelProgram, StartsThatCannotLogInEndWithoutAWindow) {
    // Four words: nothing is asked of the service.
    CommandLine("demo", 5);
    EXPECT_FALSE(TestApp().InitInstance());
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_TRUE(server.GetRequestBodies().empty());
    // A refused login keeps the splash its full time before it says why.
    TestApp().m_nSplashMs = 400;
    CommandLine("wrong");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(TestApp().InitInstance());
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(400));
    EXPECT_EQ(Frame(), nullptr);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_FALSE(boxes.texts[0].empty());
}

TEST_F(PandrelProgram, UnsavedChangesAreKeptWhenTheUserSaysNo) {
    CommandLine("demo");
    ASSERT_TRUE(TestApp().InitInstance());
    CMainFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    frame->GetData().GetAreaSet().NewArea();
    frame->GetData().GetAreaSet().SetModified(true);
    boxes.answer = IDNO;
    frame->SendMessage(WM_COMMAND, ID_DOWNLOAD, 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"下载数据将会覆盖您刚所做的修改，要下载吗？"}));
    EXPECT_EQ(frame->GetData().GetAreaSet().GetAreas().size(), 1u);
    boxes.texts.clear();
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"有数据未保存，真得要退出吗？"}));
    EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
}

}  // namespace
