// Orvek's start-up and shutdown offscreen, and its login dialog against the
// monitoring-server simulator.
#include "AboutDlg.h"
#include "ComboBox.h"
#include "DC.h"
#include "ClientMessages.h"
#include "Dialog.h"
#include "DesCipher.h"
#include "Edit.h"
#include "GbkText.h"
#include "Log.h"
#include "LoginDlg.h"
#include "MonitorSim.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ResourceData.h"
#include "ServerInfo.h"
#include "Static.h"
#include "TempFolder.h"
#include "UpgradeDlg.h"
#include "WinApp.h"
#include "platform/DialogDriver.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include "platform/LoopbackServer.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The file is read in binary so that CRLF pairs stay as they are for the tests that search for
// "\r\n". A file that can't be opened gives an empty string, so a search in it fails instead of
// throwing.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A program folder with the files the start-up reads, a simulator to log in to,
// and every message box answered and recorded.
class StartupTest : public ::testing::Test {
protected:
    // Runs once per test suite, before any fixture object exists. The UI is brought up before the
    // resource script is loaded, and the tests then create dialogs by number, such as 221 and 313.
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
    }
    void SetUp() override {
        // The single-instance lock lives in the runtime folder: each test gets its
        // own, so tests running at the same time in other processes don't collide.
        setenv("XDG_RUNTIME_DIR", m_dir.Path().c_str(), 1);
        // The simulator has to be running before WriteConfig, because the port it listens on goes
        // into config.dat.
        SimConfig config;
        config.fleetSize = 3;
        config.intervalMs = 200;
        config.key = CDesCipher::GetLinkKey();
        // The one account is admin with password "admin". Its two rights are compared as an
        // ordered list after a login, so changing or reordering them here breaks those tests.
        config.users["admin"] = SimUser {"admin", {"VIEW_NEWS", "SendMessage"}};
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        m_dir.Write("LogConfigFile.ini", "[Log]\nLevel=2\n");
        // The version here must match what the command-line login test expects: "8.05" is checked
        // there as major 8, minor 5 and the about box text "v8.05".
        m_dir.Write("version_config.xml", "<?xml version=\"1.0\" encoding=\"GB2312\"?><xmlRoot><Product><File><FileName>" +
                                              paths::ProgramFileName() +
                                              ".zip</FileName><FileVersion>8.05</FileVersion></File></Product></xmlRoot>");
        m_dir.Write("interface.xml", "<root><toolbar><TBButton name=\"a\" show=\"true\"/></toolbar></root>");
        WriteConfig("MAIN");
        // Each message box is answered with OK at once, so no test waits for a user. The hook
        // holds this fixture's address and must be removed before the fixture goes.
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    // The hook goes first, so a box raised later can't write into a fixture being torn down.
    // NoReplyInTimeEndsWithTheTimeOutText has already stopped the simulator by now, so Stop must
    // bear a second call.
    void TearDown() override {
        AfxSetMessageBoxHook(nullptr);
        m_sim->Stop();
    }
    // Replaces the whole of config.dat. The extra text lands right behind [LOGINCONFIG]: a bare
    // "IMAGETYPE=BIG" becomes a key of that section, while text starting with a header such as
    // "[Extra]" opens a section of its own. Call it after the simulator has started, since it asks
    // for the port.
    void WriteConfig(const std::string& edition, const std::string& extra = "") {
        m_dir.Write("config.dat", "; kept as it is\r\n[FUNCTION]\r\nFUNCTION_TYPE=" + edition +
                                      "\r\n[SvrCount]\r\nSvrCount=1\r\n[DefSvrName]\r\nDefSvrName=sim\r\n[SvrInfo]\r\n"
                                      "SVR_NAME_0=sim\r\nIP_0=127.0.0.1\r\nPORT_0=" +
                                      std::to_string(m_sim->GetPort()) + "\r\n[LOGINCONFIG]\r\nTimeOut=3000\r\n" + extra);
    }
    // Stands in for the platform's launch: the program folder, the argument list and the joined
    // command line are set by hand, and InitInstance is left to the caller.
    std::unique_ptr<COrvekApp> MakeApp(const std::vector<std::string>& args) {
        auto app = std::make_unique<COrvekApp>();
        app->m_strProgramFolder = m_dir.Path();
        app->m_args = args;
        app->m_strCmdLine.clear();
        // The program name args[0] is left out and the rest joined by single spaces: {"Orvek",
        // "AppRun"} gives "AppRun", and {"Orvek"} alone gives an empty command line.
        for (std::size_t i = 1; i < args.size(); ++i) app->m_strCmdLine += (i > 1 ? " " : "") + args[i];
        return app;
    }
    // Every call writes the same file "pw", so a later call replaces both the password and the
    // permissions of an earlier one. With ownerOnly false, group and others may read it too. The
    // line break at the end must not count as part of the password, or the accepted logins would
    // be refused.
    std::string PasswordFile(const std::string& password, bool ownerOnly = true) {
        m_dir.Write("pw", password + "\n");
        namespace fs = std::filesystem;
        fs::permissions(m_dir.File("pw"), ownerOnly ? fs::perms::owner_read | fs::perms::owner_write
                                                    : fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::others_read);
        return m_dir.File("pw");
    }
    // Flushed first, so that lines still held in memory are in the file when it is read.
    std::string LogText() {
        CLog::Flush();
        return ReadAll(CLog::CurrentFile());
    }
    // Compares the whole text, not a part of it, so punctuation and trailing spaces count, as in
    // "Application has already run! ".
    bool BoxShown(const std::string& text) const {
        for (const std::string& b : m_boxes)
            if (b == text) return true;
        return false;
    }

    // Declared first and therefore destroyed last: the folder outlives the simulator and the
    // recorded boxes.
    TempFolder m_dir;
    std::unique_ptr<CMonitorSim> m_sim;
    std::vector<std::string> m_boxes;
};

// Each case runs a whole start-up that must fail, then the shutdown, which has to cope with a
// start-up that stopped halfway. A null expectedLog or expectedBox means that this output isn't
// checked for the case.
TEST_F(StartupTest, EndsAsEachFailedStepSays) {
    struct Case {
        const char* name;
        std::string edition;
        bool removeInterface;
        std::vector<std::string> args;
        std::string password;  // written to an owner-only file when not empty
        const char* expectedLog;
        const char* expectedBox;
    } cases[] = {
        {"missing interface.xml", "MAIN", true, {}, "", "InitVersion Failed! m_strFunctionType is ", nullptr},
        {"unknown edition", "main", false, {}, "", "InitVersion Failed! m_strFunctionType is main", nullptr},
        {"refused login", "MAIN", false, {"Orvek", "admin&"}, "wrong", nullptr, "用户名或密码错误!"},
        {"password in the command line", "MAIN", false, {"Orvek", "admin&admin"}, "",
         "a password on the command line is refused", nullptr},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        // Written anew for each case, because the edition differs and the shutdown of the case
        // before has saved to the same file.
        WriteConfig(c.edition);
        if (c.removeInterface) std::remove(m_dir.File("interface.xml").c_str());
        // The first two cases have no arguments, so they become {"Orvek"} and then get "AppRun"
        // below. The refused login grows to four entries with its password file and is left alone.
        std::vector<std::string> args = c.args.empty() ? std::vector<std::string> {"Orvek"} : c.args;
        if (!c.password.empty()) {
            args.push_back("--password-file");
            args.push_back(PasswordFile(c.password));
        }
        // Without a command line the login dialog would wait for a user: these
        // cases end before it or log in from the command line.
        if (args.size() == 1) args.push_back("AppRun");
        auto app = MakeApp(args);
        EXPECT_FALSE(app->InitInstance());
        app->ExitInstance();
        if (c.expectedLog) {
            EXPECT_NE(LogText().find(c.expectedLog), std::string::npos);
        }
        if (c.expectedBox) {
            EXPECT_TRUE(BoxShown(c.expectedBox));
        }
        EXPECT_TRUE(app->m_arrRights.empty());
        // Puts back the file that the first case removed, so that the later cases fail for their
        // own reason and not for lack of it.
        m_dir.Write("interface.xml", "<root><toolbar/></root>");
    }
}

// Presses Cancel in whatever dialog is active once one is.
class CCancelPresser : public CWnd {
public:
    // A timer needs a window, so a one-pixel popup carries it. Start must come before
    // InitInstance, which doesn't return while the login dialog is open; the ticks arrive through
    // the dialog's own message loop.
    BOOL Start() {
        if (!CreateEx(0, nullptr, "presser", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0)) return FALSE;
        return SetTimer(1, 50) != 0;
    }
    // Stays empty when no dialog ever became active, so comparing it with the caption also proves
    // that the dialog was shown.
    std::string m_strCaption;

protected:
    // Until another window is active it returns with the timer still running and tries again 50 ms
    // later. The caption is read while the dialog still exists, and the timer is stopped before
    // the command is sent, so Cancel is pressed once. Posting lets this handler finish before the
    // dialog handles the command.
    void OnTimer(UINT_PTR) {
        CWnd* active = CWnd::GetActiveWindow();
        if (!active || active == this) return;
        m_strCaption = active->GetWindowText();
        KillTimer(1);
        active->PostMessage(WM_COMMAND, IDCANCEL, 0);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCancelPresser, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

TEST_F(StartupTest, CancelledLoginDialogEndsTheStartUpAndStillSaves) {
    CCancelPresser presser;
    ASSERT_TRUE(presser.Start());
    auto app = MakeApp({"Orvek"});
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(presser.m_strCaption, "登录");
    EXPECT_TRUE(app->m_arrRights.empty());
    // Set between start-up and shutdown, so that finding 16 in config.dat shows that ExitInstance
    // saved it even though the login was cancelled.
    app->m_nWndCount = 16;
    app->ExitInstance();
    EXPECT_NE(ReadAll(m_dir.File("config.dat")).find("WndCount=16"), std::string::npos);
    presser.DestroyWindow();
}

int g_nFramesMade = 0;
// Returning no frame makes InitInstance fail even after an accepted login, so its result can't
// tell the cases apart. The counter does: 1 means that the start-up got as far as the main window,
// 0 that it stopped at the login.
CFrameWnd* CountingFrameFactory() {
    ++g_nFramesMade;
    return nullptr;
}

TEST_F(StartupTest, LoginButtonAndEnterLogInOnlyWhenTheServerAccepts) {
    // The button and the key run the same login: the dialog ends with OK only from
    // the server's acceptance, so a wrong password never reaches the main window.
    struct Case {
        const char* password;
        bool click;
        bool accepted;
    } cases[] = {
        {"nope", true, false},
        {"nope", false, false},
        {"admin", true, true},
        {"admin", false, true},
    };
    COrvekApp::SetMainFrameFactory(&CountingFrameFactory);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.password) + (c.click ? " by click" : " by Enter"));
        m_boxes.clear();
        g_nFramesMade = 0;
        const int logins = m_sim->GetLogins();
        // Shared by the two callbacks below. It is noted just before the press, so a box that
        // comes later is the answer to it: with a wrong password the count goes from 0 to 1, and
        // the second callback cancels the dialog. After an accepted login no box comes and the
        // second callback has nothing to do.
        std::size_t boxesAtPress = 0;
        CDialogDriver driver(
            "登录",
            [&](CWnd* dlg) {
                dlg->GetDlgItem(1232)->SetWindowText("admin");
                dlg->GetDlgItem(1234)->SetWindowText(c.password);
                boxesAtPress = m_boxes.size();
                if (c.click) ClickDlgItem(dlg, IDOK);
                else KeyInDlgItem(dlg, 1234, Qt::Key_Return);
            },
            // Still open after the server's answer: the user gives up.
            [&](CWnd* dlg) {
                if (m_boxes.size() == boxesAtPress) return false;
                dlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
                return true;
            });
        ASSERT_TRUE(driver.Start());
        auto app = MakeApp({"Orvek"});
        EXPECT_FALSE(app->InitInstance());  // the factory makes no frame here
        EXPECT_TRUE(driver.m_bActed);
        // The simulator's count rises by one for refused logins as well as accepted ones. Exactly
        // one more means that a click or a key press didn't send the login twice.
        EXPECT_EQ(m_sim->GetLogins(), logins + 1);
        if (c.accepted) {
            EXPECT_EQ(g_nFramesMade, 1);
            EXPECT_EQ(app->m_arrRights, (std::vector<std::string> {"VIEW_NEWS", "SendMessage"}));
            EXPECT_TRUE(m_boxes.empty());
        } else {
            EXPECT_EQ(g_nFramesMade, 0);
            EXPECT_TRUE(app->m_arrRights.empty());
            EXPECT_EQ(m_boxes, (std::vector<std::string> {"用户名或密码错误!"}));
            EXPECT_TRUE(driver.m_bDone);
        }
        app->ExitInstance();
        driver.DestroyWindow();
    }
    // The factory is static and outlives this test.
    // CommandLineLoginTakesThePasswordFromAnOwnerOnlyFile counts on there being none.
    COrvekApp::SetMainFrameFactory(nullptr);
}

TEST_F(StartupTest, CommandLineLoginTakesThePasswordFromAnOwnerOnlyFile) {
    // The text before '&' is the user name. Nothing follows it here, because a password in that
    // place is refused; it comes from the file instead.
    auto app = MakeApp({"Orvek", "admin&", "--password-file", PasswordFile("admin")});
    // No frame factory here: the start-up goes as far as the main frame.
    EXPECT_FALSE(app->InitInstance());
    EXPECT_EQ(app->m_strUserName, "admin");
    EXPECT_EQ(app->m_arrRights, (std::vector<std::string> {"VIEW_NEWS", "SendMessage"}));
    EXPECT_EQ(app->m_byVersionMajor, 8);
    EXPECT_EQ(app->m_byVersionMinor, 5);
    // The about box has its version and its icon, though no login dialog was painted.
    std::string shownVersion;
    bool iconShown = false;
    // OnAppAbout doesn't return while its box is open, so the driver is started first. It reads
    // the fields from inside the box and then closes it with Escape; the values are checked
    // afterwards.
    CDialogDriver about("版本信息", [&](CWnd* dlg) {
        dlg->GetDlgItem(1354)->GetWindowText(shownVersion);
        auto* icon = dynamic_cast<CStatic*>(dlg->GetDlgItem(CAboutDlg::IDC_ICON));
        // The picture itself lies in the program folder's res/, which tests lack.
        iconShown = icon && (icon->GetStyle() & SS_TYPEMASK) == SS_ICON;
        KeyInDlgItem(dlg, 1354, Qt::Key_Escape);
    });
    ASSERT_TRUE(about.Start());
    app->OnAppAbout();
    EXPECT_EQ(shownVersion, "v8.05");
    EXPECT_TRUE(iconShown);
    // Ended before the next app starts: a start beside a running one stops at the single-instance
    // check, which would hide whether the shared password file was the reason.
    app->ExitInstance();

    // A file others may read is no place for a password.
    auto shared = MakeApp({"Orvek", "admin&", "--password-file", PasswordFile("admin", false)});
    EXPECT_FALSE(shared->InitInstance());
    EXPECT_TRUE(shared->m_arrRights.empty());
    shared->ExitInstance();
}

TEST_F(StartupTest, SecondStartWithACommandLineEndsWhileTheFirstRuns) {
    auto first = MakeApp({"Orvek", "admin&", "--password-file", PasswordFile("admin")});
    // The result isn't checked, as it is false without a frame factory. The app still counts as
    // running until its ExitInstance, and that is what the second start must notice.
    first->InitInstance();
    auto second = MakeApp({"Orvek", "AppRun"});
    EXPECT_FALSE(second->InitInstance());
    EXPECT_TRUE(BoxShown("Application has already run! "));
    second->ExitInstance();
    first->ExitInstance();
}

TEST_F(StartupTest, ConfigWrittenAtExitKeepsEverythingElse) {
    // The edition "main" is one the start-up rejects, so the run ends before any login and the
    // file must survive even that. The extra section stands for content the program doesn't know.
    WriteConfig("main", "[Extra]\r\nKeep=this line\r\n");
    auto app = MakeApp({"Orvek", "AppRun"});
    EXPECT_FALSE(app->InitInstance());
    app->m_nWndCount = 8;
    // Placed in memory just before the save, so that the last check can show it isn't written to
    // config.dat.
    app->m_strPassword = "secret-of-this-run";
    app->ExitInstance();
    const std::string text = ReadAll(m_dir.File("config.dat"));
    EXPECT_NE(text.find("; kept as it is\r\n"), std::string::npos);
    EXPECT_NE(text.find("FUNCTION_TYPE=main\r\n"), std::string::npos);
    EXPECT_NE(text.find("Keep=this line\r\n"), std::string::npos);
    EXPECT_NE(text.find("WndCount=8"), std::string::npos);
    EXPECT_EQ(text.find("secret-of-this-run"), std::string::npos);
}

TEST_F(StartupTest, UpgradePromptShowsItsTextWithItsLineBreaks) {
    CUpgradeDlg dlg;
    dlg.SetMessage("发现新的版本,当前版本仍然可用\r\n\r\n请确定是否升级 ?");
    ASSERT_TRUE(dlg.Create(313));
    std::string text;
    dlg.GetDlgItemText(1377, text);
    EXPECT_EQ(text, "发现新的版本,当前版本仍然可用\r\n\r\n请确定是否升级 ?");
    EXPECT_EQ(dlg.GetWindowText(), "GPS监控客户端版本升级");
    dlg.DestroyWindow();
}

// The login dialog, made as the start-up makes it, against the simulator.
class LoginDialogTest : public StartupTest {
protected:
    // Prepares the app without InitInstance, so no login is tried before the test makes its own
    // dialog. The base class goes first, since it writes the files that LoadConfig reads. The
    // timeout is set after LoadConfig, so loading can't replace it.
    void SetUp() override {
        StartupTest::SetUp();
        m_app = MakeApp({"Orvek"});
        m_app->GetAppPath();
        m_app->m_strConfigFile = "config.dat";
        m_app->m_InterfaceConfig.m_strPath = m_dir.File("interface.xml");
        m_app->LoadConfig(TRUE);
        m_app->m_nLoginTimeoutMs = 3000;
    }
    // The app goes before the simulator and the folder it was set up with.
    void TearDown() override {
        m_app.reset();
        StartupTest::TearDown();
    }
    std::unique_ptr<COrvekApp> m_app;
};

TEST_F(LoginDialogTest, AcceptedLoginFillsTheRightsAndARefusalShowsTheText) {
    {
        CLoginDlg dlg;
        EXPECT_EQ(dlg.RunDirectLogin("admin", "admin"), IDOK);
        EXPECT_EQ(m_app->m_arrRights.size(), 2u);
    }
    {
        // Emptied because the accepted login filled it; otherwise the check below couldn't show
        // that a refusal grants nothing.
        m_app->m_arrRights.clear();
        CLoginDlg dlg;
        EXPECT_EQ(dlg.RunDirectLogin("admin", "nope"), IDCANCEL);
        EXPECT_TRUE(BoxShown("用户名或密码错误!"));
        EXPECT_TRUE(m_app->m_arrRights.empty());
    }
}

TEST_F(LoginDialogTest, FieldsHoldSixteenCharactersAndTheFrameCarriesNoMore) {
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(221));
    auto* user = dynamic_cast<CEdit*>(dlg.GetDlgItem(1232));
    auto* password = dynamic_cast<CEdit*>(dlg.GetDlgItem(1234));
    ASSERT_TRUE(user && password);
    EXPECT_EQ(user->GetLimitText(), 16u);
    EXPECT_EQ(password->GetLimitText(), 16u);
    EXPECT_EQ(user->GetWindowText(), m_app->m_strUserName);
    // The server of config.dat is selected, so OK is enabled.
    EXPECT_TRUE(dlg.GetDlgItem(IDOK)->IsWindowEnabled());
    dlg.DestroyWindow();

    CLoginDlg direct;
    // The 19 characters are cut to the first 16, "admin67890123456", just as the edit field would
    // have limited them. The simulator has no such user, hence the refusal.
    EXPECT_EQ(direct.RunDirectLogin("admin67890123456789", "admin"), IDCANCEL);
    EXPECT_EQ(m_app->m_strUserName, "admin67890123456");
}

// The command line's login makes no dialog controls, yet logs in as the dialog's
// fields would have: on the default server (the first when the list lacks it), and
// the password kept or forgotten as the remember box says where the layout has one.
TEST_F(LoginDialogTest, CommandLineLoginMakesNoControlsAndKeepsWhatTheFieldsWouldHold) {
    // The name list and the server list are kept in the same order. The second server is a copy of
    // the first with another name and port, so that choosing it makes the connection fail.
    m_app->m_arrServerNames = {"sim", "other"};
    m_app->m_vecServers.push_back(std::make_unique<CServerInfo>(*m_app->m_vecServers.front()));
    m_app->m_vecServers.back()->m_strName = "other";
    m_app->m_vecServers.back()->m_nPort = 1;  // nothing listens there
    // SMALL and MIDDLE store "admin" when remember is "1", and SMALL empties the saved password
    // when it is "0". BIG leaves "old" in both cases, and so does a failed connection. "gone" is
    // in no list, so the first server is used and the login succeeds.
    const struct {
        const char* layout;
        const char* remember;
        const char* defaultServer;
        INT_PTR result;
        const char* rememberAfter;
        const char* savedAfter;
    } cases[] = {
        {"SMALL", "1", "sim", IDOK, "1", "admin"},      {"SMALL", "0", "sim", IDOK, "0", ""},
        {"MIDDLE", "1", "sim", IDOK, "1", "admin"},     {"BIG", "1", "sim", IDOK, "1", "old"},
        {"BIG", "0", "sim", IDOK, "0", "old"},          {"SMALL", "1", "other", IDCANCEL, "1", "old"},
        {"SMALL", "0", "gone", IDOK, "0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.remember + " " + c.defaultServer);
        m_app->m_strLoginImageType = c.layout;
        m_app->m_strRememberPassword = c.remember;
        m_app->m_strSavedPassword = "old";
        m_app->m_strDefSvrName = c.defaultServer;
        m_boxes.clear();
        CLoginDlg dlg;
        // -1 means that no box was shown. The hook sets it to 0 and adds one for each control
        // found, so 0 proves both that the box came and that there were no controls.
        int controls = -1;
        // A refusal's box stands while the hidden window does.
        AfxSetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            controls = 0;
            for (UINT id : {1232u, 1234u, 1280u, 1425u, 1u, 2u}) controls += dlg.GetDlgItem(id) != nullptr;
            return IDOK;
        });
        EXPECT_EQ(dlg.RunDirectLogin("admin", "admin"), c.result);
        if (c.result == IDCANCEL) {
            EXPECT_TRUE(BoxShown("网络连接失败，请检查网络后重试！"));
            EXPECT_EQ(controls, 0);
        }
        EXPECT_EQ(m_app->m_strRememberPassword, c.rememberAfter);
        EXPECT_EQ(m_app->m_strSavedPassword, c.savedAfter);
    }
    // And a refused password: its text, with no controls made.
    m_app->m_strDefSvrName = "sim";
    CLoginDlg refused;
    int controls = -1;
    AfxSetMessageBoxHook([&](const std::string& text, const std::string&, UINT) {
        m_boxes.push_back(text);
        controls = refused.GetDlgItem(1232) != nullptr || refused.GetDlgItem(IDOK) != nullptr;
        return IDOK;
    });
    EXPECT_EQ(refused.RunDirectLogin("admin", "nope"), IDCANCEL);
    EXPECT_TRUE(BoxShown("用户名或密码错误!"));
    EXPECT_EQ(controls, 0);
}

TEST_F(LoginDialogTest, NoReplyInTimeEndsWithTheTimeOutText) {
    // A server that takes the connection and never answers.
    m_sim->Stop();
    // Holds the connection for up to 5 s, well past the 300 ms login timeout set below, so the
    // client gives up first. The text expected is not the one for a failed connection, which keeps
    // the two failures apart.
    LoopbackServer silent([&silent](int&) { silent.WaitStop(5000); });
    m_app->m_vecServers.front()->m_nPort = static_cast<WORD>(silent.Port());
    m_app->m_nLoginTimeoutMs = 300;
    CLoginDlg dlg;
    EXPECT_EQ(dlg.RunDirectLogin("admin", "admin"), IDCANCEL);
    EXPECT_TRUE(BoxShown("登录失败，请重新登录!"));
}

TEST_F(LoginDialogTest, EnterOnTheCancelButtonCancelsAndOnATextLogsIn) {
    CLoginDlg dlg;
    ASSERT_TRUE(dlg.Create(221));
    // The message is built by hand and given straight to PreTranslateMessage, so the test doesn't
    // depend on how key presses are delivered. Only the target window changes between the two
    // halves.
    MSG enter {};
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    dlg.ShowWindow(SW_SHOW);
    dlg.GetDlgItem(IDCANCEL)->SetFocus();
    // Focus may arrive only once messages are handled, and what Enter does depends on the focused
    // control, so the test waits for it before sending the key.
    ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == dlg.GetDlgItem(IDCANCEL); }));
    enter.hwnd = dlg.GetDlgItem(IDCANCEL)->GetSafeHwnd();
    EXPECT_TRUE(dlg.PreTranslateMessage(&enter));
    EXPECT_EQ(dlg.m_nResult, IDCANCEL);

    // On the user field, with text, Enter logs in: the server answers.
    CLoginDlg other;
    ASSERT_TRUE(other.Create(221));
    other.ShowWindow(SW_SHOW);
    other.GetDlgItem(1232)->SetWindowText("admin");
    other.GetDlgItem(1234)->SetWindowText("admin");
    other.GetDlgItem(1232)->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return CWnd::GetFocus() == other.GetDlgItem(1232); }));
    enter.hwnd = other.GetDlgItem(1232)->GetSafeHwnd();
    const int logins = m_sim->GetLogins();
    EXPECT_TRUE(other.PreTranslateMessage(&enter));
    // The login is answered over the network, so messages are pumped until the simulator's count
    // passes the one taken before the key.
    EXPECT_TRUE(PumpUntil([&] { return m_sim->GetLogins() > logins; }));
    other.DestroyWindow();
}

// Every layout paints its own skin: each field has its label just left of it, and
// the server box shows the local server's whole name.
TEST_F(LoginDialogTest, EachLayoutsSkinLabelsItsFieldsAndTheServerNameFits) {
    namespace fs = std::filesystem;
    fs::copy(ORVEK_RESOURCES_DIR "/orvek/LoginImages", m_dir.File("LoginImages"), fs::copy_options::recursive);
    m_app->m_arrServerNames = {"本地模拟服务器"};
    m_app->m_strDefSvrName = "本地模拟服务器";
    m_app->m_vecServers.front()->m_strName = "本地模拟服务器";
    const struct {
        const char* layout;
        UINT dialog;
    } layouts[] = {{"SMALL", 221}, {"MIDDLE", 266}, {"BIG", 148}};
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.layout);
        m_app->m_strLoginImageType = l.layout;
        // Emptied so that the image path of the layout before isn't carried into this one when the
        // configuration is loaded again.
        m_app->m_strLoginImagePath.clear();
        WriteConfig("MAIN", std::string("IMAGETYPE=") + l.layout + "\r\n");
        m_app->LoadConfig(TRUE);
        CLoginDlg dlg;
        // The constructor has already picked the template from the layout, so the setting must be
        // in place before the dialog object is made.
        ASSERT_EQ(dlg.m_lpszTemplateName, l.dialog);
        ASSERT_TRUE(dlg.Create(l.dialog));
        dlg.ShowWindow(SW_SHOW);
        // Gives the window time to paint; the picture taken next would otherwise lack the skin.
        PumpFor(50);
        CBitmap shot;
        ASSERT_TRUE(dlg.CaptureClient(shot));
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        CBitmap* old = mem.SelectObject(&shot);
        for (UINT field : {1232u, 1234u, 1280u}) {
            SCOPED_TRACE(field);
            CRect box;
            dlg.GetDlgItem(field)->GetWindowRect(&box);
            // GetWindowRect answers in screen coordinates, while the captured picture starts at
            // the client area's corner.
            dlg.ScreenToClient(&box);
            // The label's dark strokes in the 80 pixels before the field, on its rows
            // (the combo's rows: its closed box, as tall as an edit).
            CRect user;
            dlg.GetDlgItem(1232)->GetWindowRect(&user);
            const int bottom = field == 1280u ? box.top + user.Height() : box.bottom;
            // For a field whose left edge is at 200, columns 120 to 197 are searched; the last two
            // are left out to keep clear of the field's border. Near the window's edge the search
            // starts at 0.
            int dark = 0;
            for (int y = box.top; y < bottom; ++y)
                for (int x = std::max(0, static_cast<int>(box.left) - 80); x < box.left - 2; ++x) {
                    const COLORREF c = mem.GetPixel(x, y);
                    // Dark means an average below 110 per channel, a sum under 330: a grey of 100
                    // counts with 300, a grey of 120 doesn't with 360.
                    if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110) ++dark;
                }
            EXPECT_GT(dark, 40);
        }
        // The bitmap is taken out of the device context before either is destroyed, as GDI
        // requires.
        mem.SelectObject(old);
        auto* server = dynamic_cast<CComboBox*>(dlg.GetDlgItem(1280));
        ASSERT_NE(server, nullptr);
        CClientDC dc(server);
        // A fresh device context has the system font, so the box's own font is selected before
        // measuring. A name 84 pixels wide would then need a box of at least 84 + 4 + 20 = 108.
        dc.SelectObject(server->GetFont());
        CRect box;
        server->GetClientRect(&box);
        // The text, its margins and the drop-down arrow.
        EXPECT_GE(box.Width(), dc.GetTextExtent("本地模拟服务器").cx + 4 + 20);
        dlg.DestroyWindow();
    }
}

}  // namespace
