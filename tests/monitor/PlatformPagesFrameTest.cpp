// The frame with the platform's pages in real web views, served by the simulator:
// the tip and ask pages' web logins and what their links do, the day's over-speed
// page of "事务管理", a page's playback link reaching the server, and the vehicle
// window's Global Eye channels through the stand-in player.
#include "FrameWithSim.h"
#include "GlobalEyeDlg.h"
#include "GlobalEyePageBar.h"
#include "HtmlCtrl.h"
#include "HtmlCtrlWatch.h"
#include "HtmlTipDlg.h"
#include "HtmlViewEx.h"
#include "MapViews.h"
#include "ClientMessages.h"
#include "Menu.h"
#include "ProblemDlg.h"
#include "SimFleet.h"
#include "SuperSpeedView.h"
#include "WatchedHtmlCtrl.h"
#include "platform/DialogDriver.h"

#include <algorithm>

namespace {

class PlatformPagesFrameTest : public FrameWithSim {
protected:
    static void SetUpTestSuite() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        FrameWithSim::SetUpTestSuite();
        for (const char* rc : {"/rc/pages.rc", "/rc/framework.rc", "/rc/video.rc", "/rc/history.rc", "/rc/playback.rc"})
            ASSERT_TRUE(CResourceData::Get().LoadFile((std::string(ORVEK_RESOURCES_DIR) + rc).c_str()));
        InstallMapViews(nullptr);
    }
    PlatformPagesFrameTest() {
        m_fleetSize = 4;
        m_startInSetUp = false;
    }
    void ConfigureSim(SimConfig& config) override { config.users["admin"] = SimUser {"admin", m_rights}; }
    void WriteSettings() override { m_dir.Write("config.dat", "[GlobalEye]\r\nFlag=1\r\n"); }
    void BeforeFrame() override {
        const std::string base = "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/platform/";
        m_app->m_strManagerUrl = base + "index.do";
        m_app->m_strManagerBaseUrl = base;
        m_app->m_strNewsUrl = base + "infodata.InfoDataAction.do?CMD=infodataIndex&";
        m_app->m_strTipsUrl = m_tipsUrl.empty() ? base + "tip.do" : m_tipsUrl;
        m_app->m_strAskUrl = m_askUrl.empty() ? base + "ask.do" : m_askUrl;
        m_app->m_vecAskParams = {"remind.do", "newQuestion"};
        m_app->m_arrRights = m_rights;
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override {
        FrameWithSim::TearDown();
        m_boxes.clear();
    }
    CHtmlView* BusinessView() { return dynamic_cast<CHtmlView*>(m_frame->FindView("事务管理")); }
    int Boxes(const std::string& text) const { return static_cast<int>(std::count(m_boxes.begin(), m_boxes.end(), text)); }

    std::vector<std::string> m_rights {"VIEW_NEWS"};
    std::string m_tipsUrl, m_askUrl;
    std::vector<std::string> m_boxes;
};

}  // namespace

TEST_F(PlatformPagesFrameTest, TipAndAskPagesLogInAndTheirLinksShowTheDialogs) {
    m_rights = {"VIEW_NEWS", "CORP_ASK", "AUTO_REMIND"};
    Start();
    // Five seconds after connecting, both pages log in; the tip page, logged in,
    // asks to be shown; the ask page's first question only arms the pop-up.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetTipDlg() && m_frame->GetTipDlg()->IsWindowVisible(); }, 30000));
    CProblemDlg* ask = m_frame->GetProblemDlg();
    ASSERT_NE(ask, nullptr);
    ASSERT_TRUE(ask->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_bProblemArmed == 1; }, 20000));
    EXPECT_FALSE(ask->IsWindowVisible());
    // The second question pops it up over the frame.
    ASSERT_TRUE(PumpUntil([&] { return ask->IsWindowVisible() != FALSE; }, 20000));
    auto* html = static_cast<CWatchedHtmlCtrl*>(ask->GetHtml());
    EXPECT_FALSE(html->Watch().IsWaiting()) << "the page said loadOver";
    EXPECT_EQ(html->Watch().m_nNavigateTries, 0);
    EXPECT_TRUE(ask->m_postData.empty()) << "the login form is not kept";
    // The tip page's own close link hides its dialog.
    CHtmlCtrl* tip = m_frame->GetTipDlg()->GetHtml();
    ASSERT_TRUE(tip->ExecScript("document.getElementById('close').click()"));
    EXPECT_TRUE(PumpUntil([&] { return !m_frame->GetTipDlg()->IsWindowVisible(); }, 10000));
    ASSERT_TRUE(PumpUntil([&] { return tip->GetLocationName() == "提醒"; }, 10000));
    // Closed so, it stays hidden until its next reminder is due: also when the tip
    // page logs in anew (the link's time-out renews the web logins).
    PumpFor(2000);
    EXPECT_FALSE(m_frame->GetTipDlg()->IsWindowVisible());
    m_frame->SendMessage(WM_LINK_TIMEOUT, m_frame->m_SocketManager.GetConnectionId(), 0);
    ASSERT_TRUE(PumpUntil([&] { return tip->GetLocationName() == "提示"; }, 20000));
    PumpFor(2500);
    EXPECT_FALSE(m_frame->GetTipDlg()->IsWindowVisible());
    EXPECT_EQ(m_boxes, std::vector<std::string>());
}

TEST_F(PlatformPagesFrameTest, ASilentServerRenewsTheWebLoginsWithTheLink) {
    m_rights = {"VIEW_NEWS", "CORP_ASK", "AUTO_REMIND"};
    Start();
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetTipDlg() && m_frame->GetTipDlg()->IsWindowVisible(); }, 30000));
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetProblemDlg() && m_frame->m_bProblemArmed; }, 20000));
    m_frame->ShowTipDialog(FALSE);
    auto* ask = static_cast<CWatchedHtmlCtrl*>(m_frame->GetProblemDlg()->GetHtml());
    ASSERT_TRUE(PumpUntil([&] { return !ask->Watch().IsWaiting(); }, 20000));
    // The link's time-out: the link logs in again, and so do both pages; the tip
    // page, logged in anew, asks to be shown, the ask page waits for its answer.
    const int logins = m_sim->GetLogins();
    m_frame->SendMessage(WM_LINK_TIMEOUT, m_frame->m_SocketManager.GetConnectionId(), 0);
    EXPECT_TRUE(ask->Watch().IsWaiting());
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetTipDlg()->IsWindowVisible() != FALSE; }, 20000));
    EXPECT_TRUE(PumpUntil([&] { return !ask->Watch().IsWaiting(); }, 20000));
    EXPECT_EQ(m_sim->GetLogins(), logins + 1);
}

TEST_F(PlatformPagesFrameTest, AnUnansweredAskPageIsPostedThreeTimesMoreThenReportedOnce) {
    // A page that never says "loadOver".
    m_askUrl = "http://127.0.0.1:1/never";
    Start();
    m_askUrl.clear();
    m_frame->PostCorpAskLogin();
    CProblemDlg* ask = m_frame->GetProblemDlg();
    ASSERT_NE(ask, nullptr);
    ask->m_nLoginWaitMs = 300;
    m_app->m_strAskUrl = "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/platform/svrcenter.html";
    m_frame->PostCorpAskLogin();
    auto* html = static_cast<CWatchedHtmlCtrl*>(ask->GetHtml());
    ASSERT_TRUE(PumpUntil([&] { return Boxes(CHtmlCtrlWatch::kConnectFailed) == 1; }, 20000));
    EXPECT_EQ(html->Watch().m_nNavigateTries, 3);
    PumpFor(1500);
    EXPECT_EQ(Boxes(CHtmlCtrlWatch::kConnectFailed), 1) << "said once, not again and again";
    // The real ask page answers: the wait ends without a repeat.
    ask->m_nLoginWaitMs = 4000;
    m_app->m_strAskUrl = "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/platform/ask.do";
    m_frame->PostCorpAskLogin();
    ASSERT_TRUE(PumpUntil([&] { return !html->Watch().IsWaiting(); }, 20000));
    EXPECT_EQ(html->Watch().m_nNavigateTries, 0);
    EXPECT_EQ(Boxes(CHtmlCtrlWatch::kConnectFailed), 1);
}

TEST_F(PlatformPagesFrameTest, TodayOverSpeedOpensTheOverSpeedListOfTheBusinessPage) {
    Start();
    m_frame->OpenView(CSuperSpeedView::kTitle, FALSE);
    auto* view = dynamic_cast<CSuperSpeedView*>(m_frame->FindView(CSuperSpeedView::kTitle));
    ASSERT_NE(view, nullptr);
    ClickDlgItem(view, 137);
    ASSERT_TRUE(PumpUntil([&] { return BusinessView() != nullptr; }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return BusinessView()->GetLocationName() == "当前超速车辆"; }, 30000))
        << BusinessView()->GetLocationName();
}

TEST_F(PlatformPagesFrameTest, PlaybackLinkOfTheBusinessPageAsksTheServerForTheLinksRange) {
    Start();
    m_frame->OpenView("事务管理", FALSE);
    ASSERT_TRUE(PumpUntil([&] { return BusinessView() && BusinessView()->GetLocationName() == "事务管理"; }, 30000));
    const std::string plate = m_sim->Fleet().Vehicles()[0].plate;
    ASSERT_TRUE(BusinessView()->ExecScript("document.getElementById('playback').click()"));
    ASSERT_TRUE(PumpUntil([&] { return m_sim->GetTrackRequests() == 1; }, 15000));
    EXPECT_NE(m_frame->FindView(plate), nullptr);
    EXPECT_EQ(m_boxes, std::vector<std::string>());
}

TEST_F(PlatformPagesFrameTest, GlobalEyeChannelOfTheVehicleWindowPlaysInTheGlobalEyeBar) {
    m_rights = {"VIEW_NEWS", "GLOBAL_EYE"};
    Start();
    CGlobalEyeDlg* eye = m_frame->GetGlobalEyeDlg();
    ASSERT_NE(eye, nullptr) << "[GlobalEye] Flag=1 makes the page";
    ASSERT_TRUE(eye->Player(0).GetWindow(GW_CHILD)) << "the stand-in player did not load";
    const SimVehicle& car = m_sim->Fleet().Vehicles()[0];
    CGlobalEyeChannelInfo entry;
    entry.m_strVehicleID = car.id;
    entry.m_strUserName = "eye";
    entry.m_strPassWord = "secret";
    entry.m_strChannels[1] = "cam-2";
    m_frame->m_mapGlobalEye[car.id] = entry;
    m_frame->OpenView(car.plate, TRUE);
    CView* view = m_frame->FindView(car.plate);
    ASSERT_NE(view, nullptr);
    // The vehicle's menu offers channel 2, as the view builds it.
    CMenu menu;
    menu.CreatePopupMenu();
    m_frame->AppendGlobalEyeMenu(&menu, car.id);
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    // Channel 1 has no device: nothing plays.
    view->SendMessage(WM_COMMAND, ID_GLOBALEYE_CHANNEL1, 0);
    EXPECT_FALSE(eye->IsBusy(0));
    view->SendMessage(WM_COMMAND, ID_GLOBALEYE_CHANNEL1 + 1, 0);
    EXPECT_TRUE(eye->IsBusy(0));
    EXPECT_TRUE(m_frame->GetGlobalEyeBar()->IsWindowVisible());
    EXPECT_EQ(m_boxes, std::vector<std::string>());
}
