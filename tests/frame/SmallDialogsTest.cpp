// The frame's small dialogs: the cost reminder logs in on its page by a form and
// arms the next reminder only when it closes by itself; the playback statistics
// follow the conversion count and cancel the playback without closing; the
// picture panel and the position report's company.
#include "CostCallDlg.h"
#include "GdiObjects.h"
#include "GprsMsgHtmlView.h"
#include "HtmlCtrl.h"
#include "HttpJob.h"
#include "MonitorSim.h"
#include "OrvekApp.h"
#include "ParseStatDlg.h"
#include "PictureDlg.h"
#include "PositionReportDlg.h"
#include "ResourceData.h"
#include "SimFleet.h"
#include "TempFolder.h"
#include "WinApp.h"
#include "platform/DialogDriver.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The main window as the dialogs meet it: the timers set on it and the commands sent.
class CMainStandIn : public CWnd {
public:
    std::vector<UINT_PTR> timers;
    std::vector<UINT> commands;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        KillTimer(nIDEvent);
        timers.push_back(nIDEvent);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMainStandIn, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class SmallDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
    }
    void SetUp() override {
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strUserName = "admin";
        m_app->m_strPassword = "admin";
        ASSERT_TRUE(m_main.CreateEx(0, "STATIC", "main", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
        m_app->m_pMainWnd = &m_main;
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        m_main.DestroyWindow();
    }

    TempFolder m_dir;
    std::unique_ptr<COrvekApp> m_app;
    CMainStandIn m_main;
};

TEST_F(SmallDialogs, CostReminderShowsItsPageAndArmsTheNextOneOnlyWhenItClosesByItself) {
    SimConfig config;
    config.fleetSize = 2;
    CMonitorSim sim(config);
    ASSERT_TRUE(sim.Start());
    m_app->m_strCostCallUrl = "http://127.0.0.1:" + std::to_string(sim.GetHttpPort()) + "/platform/cost.do";
    {
        // Shown 1 s, the next one 1 s after that.
        CCostCallDlg dlg(&m_main, 1, 1);
        ASSERT_TRUE(dlg.Create(346, &m_main));
        ASSERT_NE(dlg.GetBrowser(), nullptr);
        EXPECT_FALSE(dlg.GetDlgItem(IDOK)->IsWindowVisible());
        EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        // The page took the login from the form, not from the address.
        ASSERT_TRUE(PumpUntil([&] { return dlg.GetBrowser()->GetLocationName() == "费用提醒"; }, 30000))
            << dlg.GetBrowser()->GetLocationName();
        EXPECT_EQ(dlg.GetBrowser()->GetLocationURL().find("password"), std::string::npos);
        ASSERT_TRUE(PumpUntil([&] { return !m_main.timers.empty(); }, 5000));
        EXPECT_EQ(m_main.timers, std::vector<UINT_PTR> {999});
        dlg.DestroyWindow();
    }
    m_main.timers.clear();
    {
        // A display time of 0 stays until the user closes it, and arms nothing.
        CCostCallDlg dlg(&m_main, 0, 1);
        ASSERT_TRUE(dlg.Create(346, &m_main));
        PumpFor(2500);
        EXPECT_TRUE(m_main.timers.empty());
        EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);
        dlg.DestroyWindow();
    }
    sim.Stop();
}

// A display time or an interval too long for a timer waits the longest period a
// timer keeps: neither wraps to a second or less (4294968 s would be 704 ms).
TEST_F(SmallDialogs, CostReminderTimesTooLongForATimerNeverWrapToShortOnes) {
    const struct {
        const char* name;
        int showSeconds, intervalSeconds;
    } cases[] = {{"display time", 4294968, 1}, {"interval", 1, 4294968}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_main.timers.clear();
        CCostCallDlg dlg(&m_main, c.showSeconds, c.intervalSeconds);
        ASSERT_TRUE(dlg.Create(346, &m_main));
        dlg.ShowWindow(SW_SHOW);
        if (c.showSeconds == 1) {
            // It closes itself after its second, arming the next one.
            EXPECT_TRUE(PumpUntil([&] { return !dlg.IsWindowVisible(); }, 5000));
        }
        PumpFor(2500);
        EXPECT_EQ(dlg.IsWindowVisible() != FALSE, c.showSeconds != 1);
        EXPECT_TRUE(m_main.timers.empty()) << "a reminder armed within seconds";
        dlg.DestroyWindow();
    }
}

TEST_F(SmallDialogs, MessagePageNamesTheVehiclesAndSendsTheText) {
    SimConfig config;
    config.fleetSize = 3;
    CMonitorSim sim(config);
    ASSERT_TRUE(sim.Start());
    const auto& fleet = sim.Fleet().Vehicles();
    m_app->m_strConfigFile = "config.dat";
    m_dir.Write("config.dat", "[SvrFlag]\r\nSendMsgUrl=http://127.0.0.1:" + std::to_string(sim.GetHttpPort()) +
                                  "/platform/sendmsg.do\r\n");
    CGprsMsgHtmlView::SetPendingVehicle(fleet[0].id + "," + fleet[2].id);
    auto* view = new CGprsMsgHtmlView;
    ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &m_main, AFX_IDW_PANE_FIRST));
    view->OnInitialUpdate();
    ASSERT_TRUE(PumpUntil([&] { return view->GetLocationName() == "发送消息"; }, 30000)) << view->GetLocationName();
    EXPECT_EQ(view->GetLocationURL().find("password"), std::string::npos);
    // What the page shows, read through its title.
    auto shown = [&](const char* id, const std::string& expected) {
        return PumpUntil([&] {
            view->ExecScript((std::string("var e=document.getElementById('") + id +
                              "');if(e)document.title=e.textContent;").c_str());
            PumpFor(50);
            return view->GetLocationName() == expected;
        }, 10000);
    };
    EXPECT_TRUE(shown("plates", fleet[0].plate + "、" + fleet[2].plate)) << view->GetLocationName();
    ASSERT_TRUE(view->ExecScript("document.forms[0].submit()"));
    EXPECT_TRUE(shown("result", "已向 2 辆车发送: 请注意安全驾驶")) << view->GetLocationName();
    EXPECT_EQ(CGprsMsgHtmlView::TakePendingVehicle(), "");  // read once
    view->DestroyWindow();
    sim.Stop();
}

TEST_F(SmallDialogs, StatisticsFollowTheCountAndCancelThePlaybackWithoutClosing) {
    g_nConvertedCount = 42;
    CParseStatDlg dlg(&m_main);
    ASSERT_TRUE(dlg.Create(332, &m_main));
    dlg.ShowWindow(SW_SHOW);
    std::string parsed, fetched;
    ASSERT_TRUE(PumpUntil([&] {
        dlg.GetDlgItemText(1386, parsed);
        return parsed == "42";
    }, 3000)) << parsed;
    dlg.GetDlgItemText(1385, fetched);
    EXPECT_EQ(fetched, "0");
    g_nConvertedCount = 43;
    ASSERT_TRUE(PumpUntil([&] {
        dlg.GetDlgItemText(1386, parsed);
        return parsed == "43";
    }, 3000));
    // The button and Escape alike.
    ClickDlgItem(&dlg, 1361);
    KeyInWnd(&dlg, Qt::Key_Escape);
    PumpFor(100);
    EXPECT_EQ(m_main.commands, (std::vector<UINT> {33003, 33003}));
    EXPECT_TRUE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
    g_nConvertedCount = 0;
}

TEST_F(SmallDialogs, PicturePanelAndPositionReport) {
    CPictureDlg picture;
    ASSERT_TRUE(picture.Create(426, &m_main));
    // Without the program's "res" folder the panel stays plain; the drawn picture
    // is 180 x 180.
    EXPECT_EQ(picture.GetPictureWidth(), 0);
    CBitmap art;
    ASSERT_TRUE(art.LoadFromFile(ORVEK_RESOURCES_DIR "/orvek/res/425.bmp"));
    EXPECT_EQ(art.GetSize().cx, 180);
    EXPECT_EQ(art.GetSize().cy, 180);
    picture.DestroyWindow();

    // The company typed is what the frame takes after 生存报表.
    CPositionReportDlg report(&m_main);
    ASSERT_TRUE(report.Create(263, &m_main));
    report.SetDlgItemText(1333, "全部分公司");
    ClickDlgItem(&report, IDOK);
    EXPECT_EQ(report.m_strCompany, "全部分公司");
    report.DestroyWindow();
}

}  // namespace
