// The platform's pages in a real web view, served by the simulator: the login goes
// as a form, a command link of a platform page reaches the frame, and the same link
// on a page of another origin does nothing.
#include "HeldPage.h"
#include "HtmlNewsView.h"
#include "HtmlViewEx.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "MonitorSim.h"
#include "OrvekApp.h"
#include "PageCommandHost.h"
#include "SimFleet.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "WebBrowserDlg.h"
#include "WebBrowser2.h"
#include "WebGisView.h"
#include "WinApp.h"
#include "Wnd.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class CPageTestHost : public CWnd, public CPageCommandHost {
public:
    BOOL IsLinkOpen() override { return TRUE; }
    std::string VehicleIdToPlate(const std::string& id) override {
        auto found = plates.find(id);
        return found == plates.end() ? std::string() : found->second;
    }
    std::string PlateToVehicleId(const std::string&) override { return {}; }
    std::string GetManagerUrl() override { return managerUrl; }
    std::string GetNewsUrl() override { return newsUrl; }
    void OpenVehicleView(const std::string& plate) override { calls.push_back("open " + plate); }
    void PlaybackVehicle(const std::string& plate, const std::string& from, const std::string& to) override {
        calls.push_back("playback " + plate + " " + from + " " + to);
    }
    void ShowTrackReport(const std::string& plate, const std::string&, const std::string&, const std::string&) override {
        calls.push_back("report " + plate);
    }
    void OpenMultiCarView(const std::string& name, const std::string& lon, const std::string& lat) override {
        calls.push_back("point " + name + " " + lon + " " + lat);
    }
    void ReopenLineTrackView(const std::string& url) override { calls.push_back("lineplan " + url); }
    void OpenMapManagerView(const std::string& title, const std::string&) override {
        calls.push_back("mapmanager " + title);
    }
    void SetReloadRequest() override { calls.push_back("reload"); }
    int ShowMessage(const std::string& text, const std::string& caption, UINT) override {
        calls.push_back("box " + text + "|" + caption);
        return IDOK;
    }

    std::map<std::string, std::string> plates;
    std::string managerUrl, newsUrl;
    std::vector<std::string> calls;
};

class PlatformPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        EnsureUi();
    }
    void SetUp() override {
        SimConfig config;
        config.fleetSize = 4;
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        m_base = "http://127.0.0.1:" + std::to_string(m_sim->GetHttpPort()) + "/platform/";
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_app->m_strUserName = "admin";
        m_app->m_strPassword = "admin";
        m_app->m_strManagerUrl = m_base + "index.do";
        m_app->m_strNewsUrl = m_base + "infodata.InfoDataAction.do?CMD=infodataIndex&";
        m_host = std::make_unique<CPageTestHost>();
        m_host->managerUrl = m_app->m_strManagerUrl;
        m_host->newsUrl = m_app->m_strNewsUrl;
        for (const SimVehicle& v : m_sim->Fleet().Vehicles()) m_host->plates[v.id] = v.plate;
        ASSERT_TRUE(m_host->CreateEx(0, nullptr, "pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT {0, 0, 800, 600},
                                     nullptr, 0));
        m_app->m_pMainWnd = m_host.get();
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        if (m_host) m_host->DestroyWindow();
        m_host.reset();
        m_app.reset();
        m_sim->Stop();
    }
    // A view of the host, its first page loaded (the page's title tells which).
    void Open(CHtmlView* view, const std::string& title) {
        RECT rc;
        m_host->GetClientRect(&rc);
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, m_host.get(), AFX_IDW_PANE_FIRST));
        view->OnInitialUpdate();
        ASSERT_TRUE(PumpUntil([&] { return view->GetLocationName() == title; }, 30000)) << view->GetLocationName();
    }
    void Click(CHtmlView* view, const std::string& id) {
        ASSERT_TRUE(view->ExecScript(("document.getElementById('" + id + "').click()").c_str()));
    }
    const std::vector<SimVehicle>& Fleet() const { return m_sim->Fleet().Vehicles(); }

    TempFolder m_dir;
    std::unique_ptr<CMonitorSim> m_sim;
    std::string m_base;
    std::unique_ptr<COrvekApp> m_app;
    std::unique_ptr<CPageTestHost> m_host;
};

}  // namespace

TEST_F(PlatformPageTest, BusinessPageLinksOpenTheirWindows) {
    auto* view = new CHtmlViewEx;
    Open(view, "事务管理");
    const std::string page = view->GetLocationURL();
    Click(view, "monitor");
    ASSERT_TRUE(PumpUntil([&] { return !m_host->calls.empty(); }, 10000));
    EXPECT_EQ(m_host->calls, std::vector<std::string> {"open " + Fleet()[2].plate});
    m_host->calls.clear();
    Click(view, "playback");
    ASSERT_TRUE(PumpUntil([&] { return !m_host->calls.empty(); }, 10000));
    EXPECT_EQ(m_host->calls.at(0), "playback " + Fleet()[0].plate + " 20240101080000 20240101120000");
    m_host->calls.clear();
    Click(view, "mapmanager");
    ASSERT_TRUE(PumpUntil([&] { return !m_host->calls.empty(); }, 10000));
    EXPECT_EQ(m_host->calls.at(0), "mapmanager 围栏管理");
    // The commands were not followed: the page stays.
    PumpFor(300);
    EXPECT_EQ(view->GetLocationURL(), page);
}

TEST_F(PlatformPageTest, NewsPageLinkOpensEveryListedVehicle) {
    auto* view = new CHtmlNewsView;
    Open(view, "最新消息");
    // The login went in the body: the address carries no password.
    EXPECT_EQ(view->GetLocationURL().find("password"), std::string::npos);
    Click(view, "monitor");
    ASSERT_TRUE(PumpUntil([&] { return m_host->calls.size() == 3; }, 10000));
    EXPECT_EQ(m_host->calls, (std::vector<std::string> {"open " + Fleet()[0].plate, "open " + Fleet()[1].plate,
                                                         "open " + Fleet()[2].plate}));
}

TEST_F(PlatformPageTest, LinksOfAnotherOriginDoNothing) {
    // The same server under another name is another origin.
    m_app->m_strManagerUrl = "http://localhost:" + std::to_string(m_sim->GetHttpPort()) + "/platform/index.do";
    auto* view = new CHtmlViewEx;
    Open(view, "事务管理");
    const std::string page = view->GetLocationURL();
    Click(view, "monitor");
    Click(view, "playback");
    PumpFor(1500);
    EXPECT_TRUE(m_host->calls.empty());
    EXPECT_EQ(view->GetLocationURL(), page);
}

// A map page in front that has not reported ready (its page is never asked for:
// only its readiness is looked at).
class CLoadingMapView : public CWebGisView {
public:
    BOOL IsPageReady() const override { return m_bReady; }
    BOOL m_bReady = FALSE;
};

// The main frame with its window tabs, shown.
CMDIFrameWnd* MakeMainFrame() {
    auto* frame = new CMDIFrameWnd;
    if (!frame->LoadFrame(0, WS_OVERLAPPEDWINDOW)) return nullptr;
    frame->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    return frame;
}

// A window of the frame's tabs holding the view, active; null when not made.
CMDIChildWnd* OpenTab(CMDIFrameWnd* frame, const char* title, CHtmlView* view) {
    auto* child = new CMDIChildWnd;
    if (!child->Create(nullptr, title, WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame))
        return nullptr;
    RECT rc;
    child->GetClientRect(&rc);
    if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, child, AFX_IDW_PANE_FIRST)) return nullptr;
    child->SetActiveView(view, FALSE);
    return child;
}

// The start-up opens "最新消息" and then "多车监控" in front of it: the news page is
// asked for once the map page is ready, or once its window comes in front first.
TEST_F(PlatformPageTest, NewsBehindALoadingMapPageWaitsForItOrForComingInFront) {
    CMDIFrameWnd* frame = MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    m_app->m_pMainWnd = frame;
    for (const bool mapReadyFirst : {true, false}) {
        SCOPED_TRACE(mapReadyFirst ? "the map page gets ready" : "the news window comes in front");
        auto* news = new CHtmlNewsView;
        CMDIChildWnd* newsFrame = OpenTab(frame, "最新消息", news);
        ASSERT_NE(newsFrame, nullptr);
        news->OnInitialUpdate();
        auto* map = new CLoadingMapView;
        CMDIChildWnd* mapFrame = OpenTab(frame, "多车监控", map);
        ASSERT_NE(mapFrame, nullptr);
        ASSERT_EQ(frame->MDIGetActive(), mapFrame);

        PumpFor(1500);
        EXPECT_EQ(news->GetLocationURL(), "") << "asked for while the page in front loads";
        if (mapReadyFirst) map->m_bReady = TRUE;
        else frame->MDIActivate(newsFrame);
        EXPECT_TRUE(PumpUntil([&] { return news->GetLocationName() == "最新消息"; }, 30000)) << news->GetLocationName();
        mapFrame->DestroyWindow();
        newsFrame->DestroyWindow();
        PumpFor(10);
    }
    m_app->m_pMainWnd = m_host.get();
    frame->DestroyWindow();
}

// The big-screen bar's page, made hidden with the frame's hidden windows before the
// start-up opens "多车监控" in front: asked for once that map page is ready, once the
// bar is shown, or at the time limit, and not while none of these has come.
TEST_F(PlatformPageTest, BigScreenPageWaitsForTheMapPageInFrontForItsBarOrForTheLimit) {
    ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/pages.rc"));
    // Any page of the server: without a login it is the refusal.
    m_app->m_strBigScreenUrl = m_base + "index.do";
    CMDIFrameWnd* frame = MakeMainFrame();
    ASSERT_NE(frame, nullptr);
    m_app->m_pMainWnd = frame;
    enum class Trigger { MapReady, BarShown, Limit };
    const struct {
        Trigger trigger;
        const char* name;
    } cases[] = {
        {Trigger::MapReady, "the map page gets ready"},
        {Trigger::BarShown, "the bar is shown"},
        {Trigger::Limit, "the time is up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHeldPage::SetMaxMs(c.trigger == Trigger::Limit ? 4000 : CHeldPage::kMaxMs);
        CWnd bar;
        ASSERT_TRUE(bar.CreateEx(0, nullptr, "", WS_CHILD, RECT {0, 0, 640, 500}, frame, 999));
        auto dlg = std::make_unique<CWebBrowserDlg>(&bar);
        ASSERT_TRUE(dlg->Create(IDD_WEB_BROWSER, &bar));
        ASSERT_NE(dlg->GetBrowser(), nullptr);
        // No window in the tabs yet, then the map page in front, loading.
        PumpFor(300);
        auto* map = new CLoadingMapView;
        CMDIChildWnd* mapFrame = OpenTab(frame, "多车监控", map);
        ASSERT_NE(mapFrame, nullptr);
        ASSERT_EQ(frame->MDIGetActive(), mapFrame);

        PumpFor(1500);
        EXPECT_TRUE(dlg->IsPageHeld());
        EXPECT_EQ(dlg->GetBrowser()->GetLocationURL(), "") << "asked for while nobody sees it";
        if (c.trigger == Trigger::MapReady) map->m_bReady = TRUE;
        if (c.trigger == Trigger::BarShown) bar.ShowWindow(SW_SHOW);
        EXPECT_TRUE(PumpUntil([&] { return dlg->GetBrowser()->GetLocationName() == "登录失败"; }, 30000))
            << dlg->GetBrowser()->GetLocationName();
        EXPECT_FALSE(dlg->IsPageHeld());
        dlg->DestroyWindow();
        dlg.reset();
        bar.DestroyWindow();
        mapFrame->DestroyWindow();
        PumpFor(10);
    }
    CHeldPage::SetMaxMs(CHeldPage::kMaxMs);
    m_app->m_pMainWnd = m_host.get();
    frame->DestroyWindow();
}
