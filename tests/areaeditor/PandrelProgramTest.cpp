// Pandrel started as the program starts, against the area and rule service's
// stand-in on 127.0.0.1: login, first download, an area drawn with the mouse, a
// rule for two vehicles, the save, and a second start that finds both unchanged.
#include "AreaService.h"
#include "AreaServiceServer.h"
#include "DocManager.h"
#include "LoginSession.h"
#include "MainFrame.h"
#include "PandrelIds.h"
#include "PandrelTestApp.h"
#include "PandrelView.h"
#include "PolygonShape.h"
#include "ProgramFolders.h"
#include "RuleDlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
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
    // Pandrel started with the right password; its view, 800 x 600, or null.
    CPandrelView* StartPandrel() {
        CommandLine("demo");
        if (!TestApp().InitInstance() || !Frame()) return nullptr;
        auto* view = dynamic_cast<CPandrelView*>(Frame()->GetActiveView());
        if (view) view->MoveWindow(0, 0, 800, 600);
        return view;
    }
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

    // Saved; "继续操作" answered Yes downloads again without asking, which replaces
    // the area set: `area` is gone after the save.
    const std::string areaName = area.GetName();
    boxes.texts.clear();
    frame->SendMessage(WM_COMMAND, ID_SAVE, 0);
    EXPECT_EQ(boxes.texts, (std::vector<std::string>{"数据已经成功保存到服务器，继续操作吗？"}));
    const CAreaService::Company stored = service.GetCompany("1001");
    ASSERT_EQ(stored.areas.size(), 1u);
    ASSERT_EQ(stored.areas[0].shapes.size(), 1u);
    EXPECT_EQ(stored.areas[0].shapes[0].points.size(), 3u);
    ASSERT_EQ(stored.rules.size(), 1u);
    EXPECT_EQ(stored.rules[0].vehicles.size(), 2u);
    EXPECT_EQ(stored.rules[0].areas, (std::vector<std::string>{areaName}));
    EXPECT_FALSE(frame->GetData().IsDataModified());
    // The download after the save leaves the map where the user drew (the start's
    // found no area to bring it to).
    const CArea* reloaded = frame->GetData().GetAreaSet().FindArea(areaName);
    ASSERT_NE(reloaded, nullptr);
    const auto* redrawn = dynamic_cast<const CPolygonShape*>(reloaded->GetShapes().begin()->second.get());
    ASSERT_NE(redrawn, nullptr);
    const ViewPoint seen = frame->GetMapWnd().ToView(redrawn->m_vertices[1].x, redrawn->m_vertices[1].y);
    EXPECT_NEAR(seen.x, 400, 1) << "the map moved after the save";
    EXPECT_NEAR(seen.y, 160, 1) << "the map moved after the save";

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
    // The close box and "返回监控平台" ask alike.
    for (const auto& [message, command] : {std::pair<UINT, UINT>{WM_CLOSE, 0}, {WM_COMMAND, ID_APP_EXIT}}) {
        boxes.texts.clear();
        frame->SendMessage(message, command, 0);
        EXPECT_EQ(boxes.texts, (std::vector<std::string>{"有数据未保存，真得要退出吗？"})) << message;
        EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd())) << message;
    }
}

TEST_F(PandrelProgram, TheViewsCommandsDriveTheMapWindow) {
    CPandrelView* view = StartPandrel();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = Frame();
    CAreaMapWnd& map = frame->GetMapWnd();
    // The two sub-modes of the shape menu exclude each other.
    view->OnEditModify();
    EXPECT_EQ(map.GetSubMode(), 1);
    view->OnMoveShape();
    EXPECT_FALSE(view->m_bEditModify);
    EXPECT_EQ(map.GetSubMode(), 2);
    view->OnMoveShape();
    view->OnEditModify();
    view->OnEditModify();
    EXPECT_FALSE(view->m_bEditModify || view->m_bMoveShape);
    EXPECT_EQ(map.GetSubMode(), 0);
    // The photo pictures' effect variant goes off and comes back.
    EXPECT_EQ(TestApp().GetTileCache().GetEffect(), 1);
    frame->SendMessage(WM_COMMAND, ID_SHOW_EFFECT, 0);
    EXPECT_EQ(TestApp().GetTileCache().GetEffect(), 0);
    frame->SendMessage(WM_COMMAND, ID_SHOW_EFFECT, 0);
    EXPECT_EQ(TestApp().GetTileCache().GetEffect(), 1);
    // The tool buttons show the current tool pressed.
    for (UINT id : {ID_DRAW_RECT, ID_DRAW_POINT, ID_MOVE_MAP}) {
        frame->SendMessage(WM_COMMAND, id, 0);
        TestApp().OnIdle(0);
        COOBmpToolBar& bar = frame->GetToolBar();
        for (UINT other : {ID_DRAW_RECT, ID_DRAW_POINT, ID_MOVE_MAP, ID_SELECT})
            EXPECT_EQ(bar.IsButtonChecked(other) != FALSE, other == id) << id << " " << other;
    }
    // A point placed with the point tool, then deleted with the Delete key: it shows
    // marked in the area tree.
    frame->SendMessage(WM_COMMAND, ID_DRAW_POINT, 0);
    Click(view, 300, 300);
    EXPECT_EQ(map.GetEditMode(), CAreaEditState::kSelect);
    Click(view, 300, 300);
    view->SendMessage(WM_KEYDOWN, 46, 0);
    CAreaTree& tree = frame->GetAreaTree();
    HTREEITEM area = tree.GetChildItem(tree.GetRootItem());
    ASSERT_NE(area, nullptr);
    HTREEITEM shape = tree.GetChildItem(area);
    ASSERT_NE(shape, nullptr);
    EXPECT_NE(tree.GetItemText(shape).find("(删除)"), std::string::npos) << tree.GetItemText(shape);
    // A save the service does not answer says why and keeps the changes.
    server.QueueDroppedConnection();
    boxes.texts.clear();
    frame->SendMessage(WM_COMMAND, ID_SAVE, 0);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(frame->GetData().IsDataModified());
    EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
}

// A user's tour of the main menu and the tool bar: every entry has a handler, and a
// tool button does just what the menu entry of its command does.
TEST_F(PandrelProgram, EveryMenuEntryAndToolButtonWorksAndAButtonAgreesWithItsEntry) {
    boxes.answer = IDYES;  // a save goes on with a fresh download
    CPandrelView* view = StartPandrel();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = Frame();
    CAreaMapWnd& map = frame->GetMapWnd();
    std::vector<UINT> dialogs;
    CPandrelUi::SetModalHook([&](CDialog&, UINT id) {
        dialogs.push_back(id);
        return INT_PTR(IDCANCEL);
    });

    std::vector<UINT> entries;
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
        CMenu* popup = menu->GetSubMenu(int(i));
        ASSERT_NE(popup, nullptr);
        for (UINT j = 0; j < popup->GetMenuItemCount(); ++j) {
            const UINT id = popup->GetMenuItemID(int(j));
            if (id != 0 && id != UINT(-1)) entries.push_back(id);
        }
    }
    EXPECT_EQ(entries.size(), 13u);
    for (UINT id : entries) {
        AFX_CMDHANDLERINFO info{};
        EXPECT_TRUE(frame->OnCmdMsg(id, CN_COMMAND, nullptr, &info)) << "menu entry " << id << " has no handler";
    }

    // What the commands change: the tool, the map's scale, the photo pictures, the
    // service's requests, the questions asked and the dialogs opened.
    struct State {
        int mode;
        double span;
        int effect;
        std::size_t requests, questions, dialogs;
    };
    const auto state = [&] {
        return State{map.GetEditMode(), map.getLngbyViewX(800) - map.getLngbyViewX(0),
                     TestApp().GetTileCache().GetEffect(), server.GetRequestBodies().size(), boxes.texts.size(),
                     dialogs.size()};
    };
    // The change from `before` to `after`, the span as a ratio.
    const auto change = [](const State& before, const State& after) {
        return std::make_tuple(after.mode, std::round(after.span / before.span * 100), after.effect - before.effect,
                               after.requests - before.requests, after.questions - before.questions,
                               after.dialogs - before.dialogs);
    };
    // Room to zoom in: the map starts at its finest level.
    map.ZoomOut();
    map.ZoomOut();
    COOBmpToolBar& bar = frame->GetToolBar();
    int buttons = 0;
    for (int i = 0; i < bar.GetCount(); ++i) {
        if (bar.GetButtonStyle(i) & TBBS_SEPARATOR) continue;
        ++buttons;
        const UINT id = bar.GetItemID(i);
        EXPECT_NE(std::find(entries.begin(), entries.end(), id), entries.end()) << "button " << id << " has no entry";
        // Each starts from a tool other than its own.
        const int start = id == ID_SELECT ? CAreaEditState::kMoveMap : CAreaEditState::kSelect;
        map.SetEditMode(start);
        State before = state();
        frame->SendMessage(WM_COMMAND, id, 0);
        PumpWaitingMessages();
        const auto byMenu = change(before, state());
        map.SetEditMode(start);
        before = state();
        CRect r;
        bar.GetItemRect(i, &r);
        bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
        bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(r.CenterPoint().x, r.CenterPoint().y));
        PumpWaitingMessages();
        const auto byButton = change(before, state());
        EXPECT_EQ(byButton, byMenu) << "button " << id;
        EXPECT_NE(byMenu, std::make_tuple(start, 100.0, 0, std::size_t(0), std::size_t(0), std::size_t(0)))
            << "command " << id << " changed nothing";
    }
    EXPECT_EQ(buttons, 10);

    // The entries without a button.
    const State before = state();
    frame->SendMessage(WM_COMMAND, ID_SHOW_EFFECT, 0);
    EXPECT_EQ(state().effect, 1 - before.effect);
    frame->SendMessage(WM_COMMAND, ID_SHOW_EFFECT, 0);
    frame->SendMessage(WM_COMMAND, ID_APP_ABOUT, 0);
    EXPECT_EQ(dialogs.back(), UINT(IDD_ABOUT));
    // "返回监控平台" with the close box, in UnsavedChangesAreKeptWhenTheUserSaysNo.
}

// The framework's new and open document keys (Ctrl+N, Ctrl+O) have no role in
// Pandrel: the caption, the one map control and the data stay as they were.
TEST_F(PandrelProgram, NewAndOpenDocumentKeepTheCaptionAndTheOneMap) {
    CPandrelView* view = StartPandrel();
    ASSERT_NE(view, nullptr);
    CMainFrame* frame = Frame();
    const std::string caption = TestApp().GetCaptionTitle();
    ASSERT_EQ(frame->GetWindowText(), caption);
    frame->GetData().GetAreaSet().NewArea();
    const HWND control = frame->GetMapWnd().GetSafeHwnd();
    const auto children = [&] {
        int n = 0;
        for (CWnd* w = view->GetWindow(GW_CHILD); w; w = w->GetWindow(GW_HWNDNEXT)) ++n;
        return n;
    };
    ASSERT_EQ(children(), 1);
    const auto file = dir / "some.txt";
    std::ofstream(file) << "x\n";
    bool offered = true;  // the open dialog's answer: the file, or cancelled
    AfxGetDocManager()->SetFilePromptHook([&](const std::string&, std::string& path) {
        path = file.string();
        return offered;
    });
    struct {
        const char* what;
        UINT command;
        bool offered;
    } cases[] = {{"Ctrl+N", ID_FILE_NEW, true}, {"Ctrl+O", ID_FILE_OPEN, true}, {"Ctrl+O cancelled", ID_FILE_OPEN, false}};
    for (const auto& c : cases) {
        offered = c.offered;
        // As the accelerator table sends it.
        frame->SendMessage(WM_COMMAND, MAKEWPARAM(c.command, 1), 0);
        PumpWaitingMessages();
        EXPECT_EQ(frame->GetWindowText(), caption) << c.what;
        EXPECT_EQ(frame->GetMapWnd().GetSafeHwnd(), control) << c.what;
        EXPECT_EQ(children(), 1) << c.what;
        EXPECT_EQ(view->GetMapWnd(), &frame->GetMapWnd()) << c.what;
        EXPECT_EQ(frame->GetData().GetAreaSet().GetAreas().size(), 1u) << c.what;
    }
    AfxGetDocManager()->SetFilePromptHook(nullptr);
    // A company chosen later stays in the caption as well.
    frame->SetCaption(caption + "[演示车队]");
    frame->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_NEW, 1), 0);
    EXPECT_EQ(frame->GetWindowText(), caption + "[演示车队]");
}

// The program itself, as a user starts it: it logs in and downloads; a second start
// while it runs ends at once without logging in.
TEST_F(PandrelProgram, TheProgramRunsOnceAUser) {
    // Folders of its own: another Pandrel of the user holds the lock of the user's.
    ProgramFolders folders(dir / "user");
    const auto start = [&](const std::string& name) {
        const auto file = dir / name;
        std::ofstream(file) << "demo\n";
        ::chmod(file.c_str(), 0600);
        std::vector<std::string> words = {PANDREL_PROGRAM, "127.0.0.1", std::to_string(server.GetPort()),
                                          server.GetPath(), "demo", "@" + file.string()};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        EXPECT_EQ(posix_spawn(&pid, PANDREL_PROGRAM, nullptr, nullptr, argv.data(), folders.Environment()), 0);
        return pid;
    };
    const auto exited = [](pid_t pid, int ms) {
        for (int i = 0; i < ms / 20; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    const auto requests = [&](const char* command) {
        int n = 0;
        for (const std::string& body : server.GetRequestBodies()) n += body.find(command) != std::string::npos;
        return n;
    };
    const pid_t first = start("first");
    ASSERT_GT(first, 0);
    // Logged in and downloaded, past the splash's three seconds.
    for (int i = 0; i < 500 && requests("<OPERType>download<") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(requests("<OPERType>download<"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "first"));  // the password file is gone
    const pid_t second = start("second");
    EXPECT_TRUE(exited(second, 5000));
    EXPECT_EQ(requests("<OPERType>login<"), 1);
    EXPECT_FALSE(exited(first, 200));
    ::kill(first, SIGTERM);
    EXPECT_TRUE(exited(first, 5000));
}

}  // namespace
