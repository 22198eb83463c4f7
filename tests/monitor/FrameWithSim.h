#pragma once
// Orvek's main frame logged in to the monitoring-server simulator through the real
// link, in a fresh program folder: what the tests of the frame's views and trees
// start from.
#include "DesCipher.h"
#include "DocManager.h"
#include "MainFrame.h"
#include "MonitorSim.h"
#include "MonitorViews.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "SocketManager.h"
#include "TempFolder.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

class FrameWithSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
        RegisterMonitorViews();
    }
    // Settings a test wants before the frame is made.
    virtual void BeforeFrame() {}
    // The simulator's settings a test wants.
    virtual void ConfigureSim(SimConfig&) {}
    // The program folder's config.dat and the app's settings that go with it.
    virtual void WriteSettings() {
        m_dir.Write("config.dat", "[AlarmBeep]\r\nAlarmBeepDoorState=1\r\n");
        m_app->m_nAlarmBeepDoorState = 1;
    }
    void SetUp() override {
        if (m_startInSetUp) Start();
    }
    // The simulator with m_fleetSize vehicles, and the frame of the m_edition
    // edition logged in to it with all its vehicles listed.
    void Start() {
        SimConfig config;
        config.fleetSize = m_fleetSize;
        config.intervalMs = 100;
        config.key = CDesCipher::GetLinkKey();
        config.users["admin"] = SimUser {"admin", {"VIEW_NEWS"}};
        ConfigureSim(config);
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_dir.Write("mapabc_60.zip", "");
        WriteSettings();
        m_app->SetUpdateListFetcher([](const std::string&) { return std::string(); });
        m_app->SetRegeoFetcher([](const std::string&) { return std::string(); });
        auto server = std::make_unique<CServerInfo>();
        server->m_strName = "sim";
        server->m_strIP = "127.0.0.1";
        server->m_nPort = m_sim->GetPort();
        m_app->m_vecServers.push_back(std::move(server));
        m_app->m_arrServerNames = {"sim"};
        m_app->SelectServer("sim", FALSE);
        m_app->m_strFunctionType = m_edition;
        ASSERT_TRUE(m_app->InitVersion());
        m_app->m_strUserName = "admin";
        m_app->m_strPassword = "admin";
        m_app->m_arrRights = {"VIEW_NEWS"};
        m_app->RegisterDocTemplates();
        BeforeFrame();
        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil(
            [&] { return m_frame->m_SocketManager.GetCarCount() == static_cast<std::size_t>(m_fleetSize) && g_bCarListReady; }, 8000));
    }
    void TearDown() override {
        if (m_app) m_app->m_pMainWnd = nullptr;
        if (m_frame) m_frame->DestroyWindow();
        if (m_app) m_app->JoinAppThread();
        AfxGetDocManager()->RemoveAll();
        m_app.reset();
        AfxSetMessageBoxHook(nullptr);
        if (m_sim) m_sim->Stop();
    }

    // Silences the simulator and waits until what it sent before has been read and
    // handled: its count of records stands still over two rounds, the link's buffer is
    // empty, then the frame's queue is pumped. A fixed pause is too short when loaded.
    void Quieten() {
        m_sim->SetSilent(true);
        std::int64_t sent = -1;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int still = 0; still < 3 && std::chrono::steady_clock::now() < deadline;) {
            PumpFor(100);
            const std::int64_t now = m_sim->GetRecordsSent();
            still = now == sent && m_frame->m_SocketManager.GetQueuedBytes() == 0 ? still + 1 : 0;
            sent = now;
        }
        PumpFor(200);
    }

    // Set in a test's constructor: how many vehicles the simulator runs, the edition
    // the frame is made as, and whether SetUp starts both or the test calls Start().
    int m_fleetSize = 24;
    std::string m_edition = "MAIN";
    bool m_startInSetUp = true;

    TempFolder m_dir;
    std::unique_ptr<CMonitorSim> m_sim;
    std::unique_ptr<COrvekApp> m_app;
    CMainFrame* m_frame = nullptr;
};
