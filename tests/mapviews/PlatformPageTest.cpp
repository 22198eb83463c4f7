// The platform's pages in a real web view, served by the simulator: the login goes
// as a form, a command link of a platform page reaches the frame, and the same link
// on a page of another origin does nothing.
#include "HtmlNewsView.h"
#include "HtmlViewEx.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "MonitorSim.h"
#include "OrvekApp.h"
#include "PageCommandHost.h"
#include "SimFleet.h"
#include "TempFolder.h"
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

// The start-up opens "最新消息" and then "多车监控" in front of it: the news page is
// asked for once the map page is ready, or once its window comes in front first.
TEST_F(PlatformPageTest, NewsBehindALoadingMapPageWaitsForItOrForComingInFront) {
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->LoadFrame(0, WS_OVERLAPPEDWINDOW));
    frame->SetWindowPos(nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    m_app->m_pMainWnd = frame;
    for (const bool mapReadyFirst : {true, false}) {
        SCOPED_TRACE(mapReadyFirst ? "the map page gets ready" : "the news window comes in front");
        auto* newsFrame = new CMDIChildWnd;
        ASSERT_TRUE(newsFrame->Create(nullptr, "最新消息", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                      CFrameWnd::rectDefault, frame));
        auto* news = new CHtmlNewsView;
        RECT rc;
        newsFrame->GetClientRect(&rc);
        ASSERT_TRUE(news->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, newsFrame, AFX_IDW_PANE_FIRST));
        newsFrame->SetActiveView(news, FALSE);
        news->OnInitialUpdate();
        auto* mapFrame = new CMDIChildWnd;
        ASSERT_TRUE(mapFrame->Create(nullptr, "多车监控", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                     CFrameWnd::rectDefault, frame));
        auto* map = new CLoadingMapView;
        mapFrame->GetClientRect(&rc);
        ASSERT_TRUE(map->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, mapFrame, AFX_IDW_PANE_FIRST));
        mapFrame->SetActiveView(map, FALSE);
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
