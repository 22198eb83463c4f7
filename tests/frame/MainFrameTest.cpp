// The main frame against the monitoring-server simulator: connection, login and
// reconnection; MDI windows by title, the window tab bar, the Windows dialog and
// full screen.
#include "3GVideoDlg.h"
#include "CarInfo.h"
#include "CarStateTree.h"
#include "OverSpeedAlarmDlg.h"
#include "FatigueAlarmDlg.h"
#include "ChildFrame.h"
#include "Menu.h"
#include "VideoDeviceMap.h"
#include "VideoDeviceMap2.h"
#include "VideoPageBar.h"
#include "ClientMessages.h"
#include "DesCipher.h"
#include "DocManager.h"
#include "MDIClientWndEx.h"
#include "MainFrame.h"
#include "AlarmPageBar.h"
#include "DockTreePageBar.h"
#include "GisInfoData.h"
#include "GisInfoTree.h"
#include "MessageHost.h"
#include "CmdUI.h"
#include "MsgCenterDlg.h"
#include "SendGRPSMsgDlg.h"
#include "SentMsgDlg.h"
#include "RecvMsgDlg.h"
#include "DeviceInfoDlg.h"
#include "VehicleCheckTree.h"
#include "MultiMonitorTree.h"
#include "ListCtrl.h"
#include "MonitorSim.h"
#include "MonitorViews.h"
#include "OrvekApp.h"
#include "ProfileFile.h"
#include "ResourceData.h"
#include "RuntimeClassRegistry.h"
#include "SimFleet.h"
#include "TempFolder.h"
#include "View.h"
#include "ViewManager.h"
#include "WinApp.h"
#include "ComboBox.h"
#include "NetParamDlg.h"
#include "SwitchUserDlg.h"
#include "WindowsDlg.h"
#include "AboutDlg.h"
#include "Menu.h"
#include "UpgradeDlg.h"
#include "WndCountPromptDlg.h"
#include "InfoBoxColorDlg.h"
#include "ListRowsDlg.h"
#include "ColorPickerButton.h"
#include "SpeedCurveWnd.h"
#include "platform/DialogDriver.h"
#include "platform/UiTestSupport.h"
#include "TestThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

// A view standing in for a list view of a later part of the program.
class CCopyrightCarView : public CView {
    DECLARE_DYNCREATE(CCopyrightCarView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CCopyrightCarView, CView)

// A map view and one derived from it, as the vehicle window's view derives from
// the geographic-information view; the derived one's template comes first.
class CPlainMapView : public CView {
    DECLARE_DYNCREATE(CPlainMapView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPlainMapView, CView)
class CVehicleMapView : public CPlainMapView {
    DECLARE_DYNCREATE(CVehicleMapView)
};
IMPLEMENT_DYNCREATE(CVehicleMapView, CPlainMapView)

// The multi-vehicle view that every position record is handed to. For the one
// record the test watches it notes, per window, the speed the table held when the
// view filled itself (and again whenever it took its title back) and the speeds of
// the records it was sent; and it counts records that reach it once it has begun to
// close or while it carries another title.
struct MultiViewLog {
    struct Stretch {
        int baseline = -1;
        std::vector<int> speeds;
    };
    std::vector<Stretch> stretches;
    int afterClose = 0;
    std::vector<int> whileRenamed;  // one count per renaming
    bool renamed = false;
    CSocketManager* link = nullptr;
    std::atomic<const CCarInfo*> car {nullptr};
    void Reset(CSocketManager* l, const CCarInfo* watched) {
        stretches.clear();
        afterClose = 0;
        whileRenamed.clear();
        renamed = false;
        car = watched;
        link = l;
    }
    void Begin() {
        Stretch s;
        CCarTableLock lock(*link);
        s.baseline = car.load()->m_nSpeed;
        stretches.push_back(s);
    }
};
MultiViewLog g_multiLog;

class CMultiMonitorView : public CView {
    DECLARE_DYNCREATE(CMultiMonitorView)
public:
    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override {
        if (g_multiLog.link) g_multiLog.Begin();
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DESTROY) m_bClosing = true;
        if (message == WM_CAR_DATA_UPDATE && g_multiLog.link && wParam &&
            reinterpret_cast<const CCarInfo*>(wParam)->m_strCarID == g_multiLog.car.load()->m_strCarID) {
            if (m_bClosing) ++g_multiLog.afterClose;
            else if (g_multiLog.renamed) ++g_multiLog.whileRenamed.back();
            else if (!g_multiLog.stretches.empty())
                g_multiLog.stretches.back().speeds.push_back(reinterpret_cast<const CCarInfo*>(wParam)->m_nSpeed);
            return 0;
        }
        return CView::WindowProc(message, wParam, lParam);
    }

private:
    bool m_bClosing = false;
};
IMPLEMENT_DYNCREATE(CMultiMonitorView, CView)

namespace {

class MainFrameTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/video.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
        RegisterMonitorViews();
        AfxRegisterRuntimeClass(RUNTIME_CLASS(CCopyrightCarView));
        AfxRegisterRuntimeClass(RUNTIME_CLASS(CMultiMonitorView));
    }
    void SetUp() override {
        SimConfig config;
        config.fleetSize = 4;
        config.intervalMs = 100;
        config.key = CDesCipher::GetLinkKey();
        config.users["admin"] = SimUser {"admin", {"VIEW_NEWS"}};
        config.users["second"] = SimUser {"pw2", {"VIEW_MAP", "LockCar"}};
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });

        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        // The worker finds the map package and no newer version: no prompt.
        m_dir.Write("mapabc_60.zip", "");
        m_app->SetUpdateListFetcher([](const std::string&) { return std::string(); });
        auto server = std::make_unique<CServerInfo>();
        server->m_strName = "sim";
        server->m_strIP = "127.0.0.1";
        server->m_nPort = m_sim->GetPort();
        m_app->m_vecServers.push_back(std::move(server));
        m_app->m_arrServerNames = {"sim"};
        m_app->SelectServer("sim", FALSE);
        m_app->m_strFunctionType = "MAIN";
        // The toolbar's list, with a name the frame has no command for and a hidden button.
        m_dir.Write("interface.xml",
                    "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<root><toolbar>"
                    "<TBButton name=\"连接\" show=\"true\"/><TBButton name=\"断开\" show=\"true\"/>"
                    "<TBButton name=\"没有的按钮\" show=\"true\"/><TBButton name=\"多车监控\" show=\"true\"/>"
                    "<TBButton name=\"服务中心\" show=\"false\"/></toolbar></root>\n");
        m_app->m_InterfaceConfig.m_strPath = m_dir.Path() + "/interface.xml";
        ASSERT_TRUE(m_app->m_InterfaceConfig.Load());
        ASSERT_TRUE(m_app->InitVersion());
        m_app->m_strUserName = "admin";
        m_app->m_strPassword = "admin";
        m_app->m_arrRights = {"VIEW_NEWS"};
        m_app->m_nWndCount = 4;
        m_app->RegisterDocTemplates();

        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        // Not the main window any more when it goes: that would end the event loop.
        m_app->m_pMainWnd = nullptr;
        if (m_frame) m_frame->DestroyWindow();
        m_app->JoinAppThread();
        AfxGetDocManager()->RemoveAll();
        m_app.reset();
        AfxSetMessageBoxHook(nullptr);
        m_sim->Stop();
    }
    bool BoxShown(const std::string& text) const {
        for (const std::string& b : m_boxes)
            if (b == text) return true;
        return false;
    }
    CViewManager* Tabs() const { return m_frame->GetViewManager(); }
    // What the "系统" menu offers for a command when the user opens it: the
    // frame's update pass runs over the pop-up as it does before it shows.
    bool SystemMenuEnables(UINT id) {
        CMenu* system = m_frame->GetMenu()->GetSubMenu(0);
        m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(system->m_hMenu), 0);
        return (system->GetMenuState(id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
    }
    void IdleUpdate() { Tabs()->OnUpdateCmdUI(m_frame, FALSE); }

    TempFolder m_dir;
    std::unique_ptr<CMonitorSim> m_sim;
    std::unique_ptr<COrvekApp> m_app;
    CMainFrame* m_frame = nullptr;
    std::vector<std::string> m_boxes;
};

std::vector<std::pair<UINT, std::string>> MenuItems(CMenu& menu) {
    std::vector<std::pair<UINT, std::string>> items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        std::string text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        items.emplace_back(menu.GetMenuItemID(static_cast<int>(i)), text);
    }
    return items;
}

TEST_F(MainFrameTest, VideoMenuEntriesFollowTheRegistriesAndTheRights) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    std::string carId, device;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        carId = m_frame->m_SocketManager.m_mapCarList.begin()->first;
        device = m_frame->m_SocketManager.m_mapCarList.begin()->second->m_strDeviceID;
    }
    ASSERT_FALSE(device.empty());
    // A device of server 2 only, with ten channels.
    auto info = std::make_unique<CVideoDeviceInfo>();
    info->m_strDevice = device;
    info->m_nChannelCount = 10;
    for (int i = 0; i < 10; ++i) info->m_strChannelName[i] = "通道" + std::to_string(i + 1);
    info->m_bOnline = 1;
    GetVideoDeviceMap2()->Set(device, std::move(info));
    m_frame->m_rights.VIDEO_3G = 1;
    m_frame->m_rights.DOWNLOAD_3G = 1;
    CMenu menu;
    menu.CreatePopupMenu();
    EXPECT_EQ(m_frame->Append3GVideoMenu(&menu, carId), 1);
    auto items = MenuItems(menu);
    ASSERT_EQ(items.size(), 10u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(items[i], std::make_pair(3125u + i, "通道" + std::to_string(i + 1)));
    EXPECT_EQ(items[8].first, 0u);
    EXPECT_EQ(items[9], std::make_pair(3133u, std::string("下载3G视频")));
    EXPECT_EQ(m_frame->m_str3GDevice, device);
    EXPECT_EQ(m_frame->m_str3GVehicle, carId);
    // The download entry alone is no channel entry.
    m_frame->m_rights.VIDEO_3G = 0;
    CMenu only;
    only.CreatePopupMenu();
    EXPECT_EQ(m_frame->Append3GVideoMenu(&only, carId), 0);
    EXPECT_EQ(MenuItems(only), (std::vector<std::pair<UINT, std::string>> {{3133u, "下载3G视频"}}));
    // Offline or unknown: nothing.
    GetVideoDeviceMap2()->Find(device)->m_bOnline = 0;
    CMenu none;
    none.CreatePopupMenu();
    EXPECT_EQ(m_frame->Append3GVideoMenu(&none, carId), 0);
    EXPECT_EQ(m_frame->Append3GVideoMenu(&none, "nobody"), 0);
    EXPECT_EQ(none.GetMenuItemCount(), 0u);
    // A channel command opens the channel and shows the video bar.
    GetVideoDeviceMap2()->Find(device)->m_bOnline = 1;
    m_frame->SendMessage(WM_COMMAND, 3125 + 2, 0);
    EXPECT_TRUE(m_frame->GetVideoBar()->IsWindowVisible());
    EXPECT_EQ(m_frame->m_bVideo4Wnd, 1);
    EXPECT_EQ(m_frame->Get3GVideoDlg()->Slot(0).m_strChannel, "3");
    FreeVideoDeviceMaps();
}

// The windows hidden at the start are made once the frame has been painted, hidden,
// the bars docked where they always were, and the video page connects to its
// servers; a record or a command that needs one before that makes them at once.
TEST_F(MainFrameTest, HiddenWindowsComeAfterTheFirstPaint) {
    std::filesystem::create_directories(m_dir.File("map"));
    m_dir.Write("map/mapicon.txt", "12127.4,3115.8,1,站A\r\n");
    ASSERT_FALSE(m_frame->HiddenWindowsMade());
    // The program's icons, which nothing of the first paint shows, come with them.
    EXPECT_TRUE(m_app->m_vecMapIcons.empty());
    EXPECT_FALSE(m_frame->SpeedCurveWindowMade());
    EXPECT_EQ(m_frame->GetDlgItem(1459), nullptr);  // the multi-select tree
    // The state and geographic trees' tabs stand, behind the classification tree's;
    // their trees wait.
    CDockTreePageBar* treeBar = m_frame->GetTreeBar();
    ASSERT_TRUE(treeBar && treeBar->GetPageCount() == 3);
    EXPECT_EQ(treeBar->GetActivePage(), 0);
    EXPECT_EQ(treeBar->GetPageItem(1)->title, m_frame->m_strStateTreeTitle);
    EXPECT_EQ(treeBar->GetPageItem(2)->title, "地理信息");
    for (int page : {1, 2}) EXPECT_EQ(treeBar->GetPageItem(page)->window, nullptr) << page;
    EXPECT_EQ(m_frame->GetGisInfoTree(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->HiddenWindowsMade(); }));
    ASSERT_TRUE(m_frame->SpeedCurveWindowMade());
    CGisInfoTree* gisTree = m_frame->GetGisInfoTree();
    ASSERT_TRUE(gisTree && gisTree->GetSafeHwnd());
    EXPECT_EQ(gisTree->GetImageList(TVSIL_NORMAL), gisTree->GetTickImages());
    const CWnd* trees[] = {m_frame->GetStateTree(), gisTree};
    for (int page : {1, 2}) {
        const CWnd* tree = trees[page - 1];
        ASSERT_TRUE(tree && tree->GetSafeHwnd()) << page;
        EXPECT_EQ(treeBar->GetPageItem(page)->window, tree) << page;
        EXPECT_EQ(tree->GetParent(), treeBar) << page;
        EXPECT_FALSE(tree->IsWindowVisible()) << page;
    }
    ASSERT_NE(m_frame->GetDlgItem(1459), nullptr);
    EXPECT_FALSE(m_frame->GetDlgItem(1459)->IsWindowVisible());
    EXPECT_FALSE(m_frame->GetSpeedCurveWnd()->IsWindowVisible());
    ASSERT_EQ(m_app->m_vecMapIcons.size(), 1u);
    EXPECT_EQ(m_app->m_vecMapIcons[0].strName, "站A");
    m_app->LoadProgramIcons();
    EXPECT_EQ(m_app->m_vecMapIcons.size(), 1u);
    CVideoPageBar* bar = m_frame->GetVideoBar();
    ASSERT_TRUE(bar && bar->GetSafeHwnd());
    EXPECT_FALSE(bar->IsWindowVisible());
    ASSERT_NE(bar->GetParent(), nullptr);
    EXPECT_EQ(bar->GetParent()->GetDlgCtrlID(), static_cast<int>(AFX_IDW_DOCKBAR_RIGHT));
    C3GVideoDlg* video = m_frame->Get3GVideoDlg();
    ASSERT_TRUE(video && video->GetSafeHwnd());
    EXPECT_NE(video->GetServer1Host(), "");
    for (CWnd* dlg : std::initializer_list<CWnd*> {m_frame->GetSentMsgDlg(), m_frame->GetRecvMsgDlg(),
                                                   m_frame->GetDeviceInfoDlg()}) {
        ASSERT_TRUE(dlg && dlg->GetSafeHwnd());
        EXPECT_FALSE(dlg->IsWindowVisible());
    }
    // The toolbar's Global Eye button follows the setting from the start.
    EXPECT_EQ(m_frame->m_strGlobalEyeFlag, "");
}

TEST_F(MainFrameTest, WhatNeedsAHiddenWindowBeforeTheFirstPaintMakesIt) {
    ASSERT_FALSE(m_frame->HiddenWindowsMade());
    // A driver's message and an answer the link hands over before the frame was
    // painted reach the lists.
    m_frame->AddDriverMessage("京A00001", "20261225", "08:00:00", 0, "已到达");
    m_frame->SetMsgAnswered("08:00:01", "7");
    CListCtrl* recv = m_frame->GetRecvMsgDlg()->GetList();
    ASSERT_EQ(recv->GetItemCount(), 1);
    // Class nodes for the multi-select tree, which is hidden: they make no tree
    // before the first paint, and the tree made for them holds them, the child
    // under its root.
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        m_frame->m_SocketManager.m_mapClassName["77"] = "早到分类";
        m_frame->m_SocketManager.m_mapClassName["78"] = "早到车队";
    }
    const std::string classId = "77", root = "0", childId = "78";
    for (UINT message : {WM_ADD_CHECK_CLASS_NODE, WM_ADD_STATE_CLASS_NODE}) {
        m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&classId), reinterpret_cast<LPARAM>(&root));
        m_frame->SendMessage(message, reinterpret_cast<WPARAM>(&childId), reinterpret_cast<LPARAM>(&classId));
    }
    // The state tree's wait for it too, behind its tab.
    CDockTreePageBar* treeBar = m_frame->GetTreeBar();
    EXPECT_EQ(treeBar->GetPageItem(1)->window, nullptr) << "the state tree was made before the first paint";
    constexpr int kCheckTreeId = 1459;
    EXPECT_EQ(m_frame->GetDlgItem(kCheckTreeId), nullptr) << "the hidden tree was made before the first paint";
    CMultiMonitorTree* checkTree = m_frame->GetCheckTree();
    ASSERT_TRUE(checkTree && checkTree->GetSafeHwnd());
    ASSERT_NE(checkTree->GetRootItem(), nullptr);
    EXPECT_EQ(checkTree->GetItemText(checkTree->GetRootItem()), "早到分类");
    HTREEITEM child = checkTree->GetChildItem(checkTree->GetRootItem());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(checkTree->GetItemText(child), "早到车队");
    EXPECT_EQ(checkTree->GetNextSiblingItem(checkTree->GetRootItem()), nullptr);
    EXPECT_FALSE(checkTree->IsWindowVisible());
    EXPECT_EQ(recv->GetItemText(0, 1), "京A00001");
    EXPECT_EQ(recv->GetItemText(0, 2), "已到达");
    EXPECT_FALSE(m_frame->GetRecvMsgDlg()->IsWindowVisible());
    // The state tree's tab chosen: its tree is made and shown at once, holding the
    // class nodes that came before it.
    treeBar->SetActivePage(1);
    CCarStateTree* stateTree = m_frame->GetStateTree();
    ASSERT_TRUE(stateTree && stateTree->GetSafeHwnd());
    EXPECT_EQ(treeBar->GetPageItem(1)->window, stateTree);
    EXPECT_TRUE(stateTree->IsWindowVisible());
    ASSERT_NE(stateTree->GetRootItem(), nullptr);
    EXPECT_EQ(stateTree->GetItemText(stateTree->GetRootItem()), "早到分类");
    ASSERT_NE(stateTree->GetChildItem(stateTree->GetRootItem()), nullptr);
    EXPECT_EQ(stateTree->GetItemText(stateTree->GetChildItem(stateTree->GetRootItem())), "早到车队");
    // The geographic tree's likewise.
    treeBar->SetActivePage(2);
    EXPECT_FALSE(stateTree->IsWindowVisible());
    CGisInfoTree* gisTree = m_frame->GetGisInfoTree();
    ASSERT_TRUE(gisTree && gisTree->GetSafeHwnd());
    EXPECT_TRUE(gisTree->IsWindowVisible());
    EXPECT_EQ(gisTree->GetParent(), treeBar);
    treeBar->SetActivePage(0);
    EXPECT_FALSE(gisTree->IsWindowVisible());
    // The video bar's command shows the bar.
    m_frame->SendMessage(WM_COMMAND, ID_VIDEO_4WND, 0);
    ASSERT_TRUE(m_frame->HiddenWindowsMade());
    EXPECT_TRUE(m_frame->GetVideoBar()->IsWindowVisible());
    EXPECT_EQ(m_frame->m_bVideo4Wnd, 1);
    // The paint that follows makes nothing twice.
    CVideoPageBar* bar = m_frame->GetVideoBar();
    PumpFor(100);
    EXPECT_EQ(m_frame->GetVideoBar(), bar);
    EXPECT_EQ(m_frame->GetRecvMsgDlg()->GetList(), recv);
    EXPECT_EQ(recv->GetItemCount(), 1);
    EXPECT_EQ(m_frame->GetCheckTree(), checkTree);
    EXPECT_EQ(m_frame->GetGisInfoTree(), gisTree);
    EXPECT_EQ(m_frame->GetStateTree(), stateTree);
}

// The geographic data read before the first paint (its tree waits for that paint)
// makes the tree, fills it and leaves it behind the classification tree.
TEST_F(MainFrameTest, GeographicClassesReadBeforeTheirTreeMakeItAndFillIt) {
    ASSERT_FALSE(m_frame->HiddenWindowsMade());
    ASSERT_EQ(m_frame->GetGisInfoTree(), nullptr);
    auto data = std::make_shared<CGisInfoData>();
    ASSERT_TRUE(data->Parse("<R><LineClassList><LineClass><IsBranch>1</IsBranch><ClassType>2</ClassType>"
                            "<ClassName>线路</ClassName><DataList><Data><FKId>L1</FKId></Data></DataList>"
                            "</LineClass></LineClassList></R>"));
    m_frame->SendMessage(WM_GISINFO_READ, 0, reinterpret_cast<LPARAM>(data.get()));
    CGisInfoTree* tree = m_frame->GetGisInfoTree();
    ASSERT_TRUE(tree && tree->GetSafeHwnd());
    EXPECT_FALSE(m_frame->HiddenWindowsMade());
    HTREEITEM root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tree->GetItemText(root), "线路");
    ASSERT_NE(tree->GetChildItem(root), nullptr);
    EXPECT_EQ(tree->GetItemText(tree->GetChildItem(root)), "L1");
    EXPECT_EQ(tree->GetParent(), m_frame->GetTreeBar());
    EXPECT_FALSE(tree->IsWindowVisible());
    EXPECT_EQ(m_frame->GetTreeBar()->GetActivePage(), 0);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->HiddenWindowsMade(); }));
    EXPECT_EQ(m_frame->GetGisInfoTree(), tree);
    EXPECT_EQ(tree->GetItemText(tree->GetRootItem()), "线路");
}

// The over-speed and fatigue dialogs are hidden at the start and made after the
// first paint. The link's parse thread asks the fatigue dialog's list from the
// start: whether it lists a vehicle, whether it wants a report, where to post it;
// a report it wants before the window stands makes the dialogs and reaches the
// list, and the dialog is shown as the link asks.
TEST_F(MainFrameTest, AlarmDialogsComeAfterTheFirstPaintAndAReportBeforeMakesThem) {
    ASSERT_FALSE(m_frame->HiddenWindowsMade());
    EXPECT_FALSE(m_frame->AlarmDialogsMade());
    auto car = std::make_shared<CCarInfo>();
    car->m_strCarID = "900001";
    car->m_strPlate = "京F00001";
    car->m_strStateText = "行驶";
    car->m_nSpeed = 61;
    car->m_nFatigueFlag = 1;
    CServerLinkHost* host = m_frame;
    // As the parse thread does for a position report, while the interface thread
    // goes on; a second thread keeps asking all the while.
    std::atomic<bool> stop {false};
    std::thread asker([&] {
        CCarInfo other;
        other.m_strCarID = "900002";
        while (!stop) {
            if (host->GetAlarmWindow(CServerLinkHost::FatigueDialogGrid))
                host->AlarmWindowWants(CServerLinkHost::FatigueDialogGrid, other);
            host->FatigueGridHasCar(other.m_strCarID);
        }
    });
    std::thread parse([&] {
        const HWND target = host->GetAlarmWindow(CServerLinkHost::FatigueDialogGrid);
        if (target && host->AlarmWindowWants(CServerLinkHost::FatigueDialogGrid, *car))
            ::PostMessage(target, WM_CAR_UPLOAD, reinterpret_cast<WPARAM>(car.get()), 0);
        if (host->FatigueGridHasCar(car->m_strCarID) == 0) host->ShowFatigueDialog();
    });
    parse.join();
    // The link's set of vehicles over the limit changed before the dialog stood.
    m_frame->SendMessage(WM_OVERSPEED_DIALOG, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->AlarmDialogsMade(); }));
    stop = true;
    asker.join();
    CFatigueAlarmDlg* fatigue = m_frame->GetFatigueDlg();
    ASSERT_TRUE(fatigue && fatigue->GetSafeHwnd());
    ASSERT_TRUE(PumpUntil([&] { return fatigue->IsWindowVisible() && fatigue->m_grid.GetListedCount() == 1; }));
    EXPECT_EQ(fatigue->m_grid.GetItemText(1, 2), "京F00001");
    EXPECT_EQ(host->FatigueGridHasCar("900001"), 1);
    EXPECT_EQ(host->GetAlarmWindow(CServerLinkHost::FatigueDialogGrid), fatigue->m_grid.GetSafeHwnd());
    // The over-speed dialog's list is the link's set as it is now.
    COverSpeedAlarmDlg* over = m_frame->GetOverSpeedDlg();
    ASSERT_TRUE(over && over->GetSafeHwnd());
    EXPECT_FALSE(over->IsWindowVisible());
    std::size_t overLimit = 0;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        overLimit = m_frame->m_SocketManager.m_mapOverSpeed.size();
    }
    EXPECT_EQ(over->m_grid.GetRowCount(), static_cast<int>(overLimit) + 1);
    // The step after the paint makes nothing twice.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->HiddenWindowsMade(); }));
    EXPECT_EQ(m_frame->GetFatigueDlg(), fatigue);
    EXPECT_EQ(fatigue->m_grid.GetListedCount(), 1);
}

// The hidden vector map is made after the first paint; the about box, which names
// the road database's versions, and a position lookup before that make it at once.
TEST_F(MainFrameTest, HiddenVectorMapComesAfterTheFirstPaintOrWithWhatAsksItFirst) {
    struct Case {
        const char* name;
        std::function<void(CMainFrame*)> ask;
    };
    const Case cases[] = {
        {"about box",
         [](CMainFrame* frame) {
             std::string roadVersion;
             CDialogDriver about("版本信息", [&](CWnd* dlg) {
                 roadVersion = dlg->GetDlgItem(1278)->GetWindowText();
                 dlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
             });
             ASSERT_TRUE(about.Start());
             frame->SendMessage(WM_COMMAND, 57664, 0);
             EXPECT_TRUE(about.m_bActed);
             EXPECT_EQ(roadVersion.rfind("公路数据库引擎版本:", 0), 0u) << roadVersion;
         }},
        {"road name", [](CMainFrame* frame) { frame->GetRoadName(12130.0, 3130.0, 1); }},
        {"first paint", [this](CMainFrame* frame) { ASSERT_TRUE(PumpUntil([&] { return frame->HiddenWindowsMade(); })); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        ASSERT_FALSE(m_frame->HiddenWindowsMade());
        g_strRoadVersionText.clear();
        EXPECT_EQ(m_frame->m_bVirMapReady, 0);
        EXPECT_EQ(m_frame->GetDlgItem(37428), nullptr);
        c.ask(m_frame);
        EXPECT_EQ(m_frame->m_bVirMapReady, 1);
        CWnd* map = m_frame->GetDlgItem(37428);
        ASSERT_NE(map, nullptr);
        EXPECT_FALSE(map->IsWindowVisible());
        EXPECT_NE(g_strRoadVersionText, "");
    }
}

TEST_F(MainFrameTest, VideoStateTextsAndColours) {
    C3GVideoDlg* dlg = m_frame->Get3GVideoDlg();
    ASSERT_NE(dlg, nullptr);
    dlg->SetDeviceState("A", 0x6DF55B);
    dlg->SetDeviceState("B", 0x0480FC);
    EXPECT_EQ(m_frame->GetVideoStateText("A"), "在线");
    EXPECT_EQ(m_frame->GetVideoStateText("B"), "未上线");
    EXPECT_EQ(m_frame->GetVideoStateText("C"), "未安装");
    EXPECT_EQ(m_frame->GetVideoStateColor("A"), 0x6DF55Bu);
    EXPECT_EQ(m_frame->GetVideoStateColor("B"), 0x0480FCu);
    EXPECT_EQ(m_frame->GetVideoStateColor("C"), 0x808080u);
}

TEST_F(MainFrameTest, GlobalEyeMenuListsTheFilledChannels) {
    CGlobalEyeChannelInfo entry;
    entry.m_strVehicleID = "V1";
    entry.m_strChannels[0] = "dev-1";
    entry.m_strChannels[2] = "dev-3";
    m_frame->m_mapGlobalEye["V1"] = entry;
    CMenu menu;
    menu.CreatePopupMenu();
    // Without the right nothing is appended.
    m_frame->m_rights.GLOBAL_EYE = 0;
    EXPECT_EQ(m_frame->AppendGlobalEyeMenu(&menu, "V1"), 1);
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    m_frame->m_rights.GLOBAL_EYE = 1;
    EXPECT_FALSE(m_frame->HasGlobalEye("V2"));
    EXPECT_TRUE(m_frame->HasGlobalEye("V1"));
    EXPECT_EQ(m_frame->AppendGlobalEyeMenu(&menu, "V2"), 1);
    EXPECT_EQ(menu.GetMenuItemCount(), 0u);
    EXPECT_EQ(m_frame->AppendGlobalEyeMenu(&menu, "V1"), 1);
    ASSERT_EQ(menu.GetMenuItemCount(), 1u);
    std::string text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_EQ(text, "全球眼");
    CMenu* popup = menu.GetSubMenu(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(MenuItems(*popup), (std::vector<std::pair<UINT, std::string>> {{1445u, "通道1"}, {1447u, "通道3"}}));
    EXPECT_EQ(m_frame->m_pGlobalEyeChannels, &m_frame->m_mapGlobalEye["V1"]);
}

TEST_F(MainFrameTest, ConnectsLogsInAndFillsTheVehicleTable) {
    EXPECT_EQ(m_frame->m_bConnected, 1);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    EXPECT_EQ(m_sim->GetMainLinks(), 1);
    // "退出" is there for the user, as the application object answers it.
    EXPECT_TRUE(SystemMenuEnables(ID_APP_EXIT));
    // Document names never join the caption; the edition gives it with the version.
    EXPECT_EQ(m_frame->GetWindowText(), "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QJ V8.0");
    // A child window's activation rewrites the caption from the frame's title:
    // the edition's, not the program's name.
    m_frame->OpenView("运营状况", FALSE);
    m_frame->OnUpdateFrameTitle(TRUE);
    PumpFor(20);
    EXPECT_EQ(m_frame->GetWindowText(), "GPS|GSM|GIS 实时监控业务管理系统 KVPL 700 QJ V8.0");
}

TEST_F(MainFrameTest, ToolbarAndStatusBarStandAsTheFrameBuildsThem) {
    CMainToolBar& tb = m_frame->m_wndToolBar;
    ASSERT_NE(tb.GetSafeHwnd(), nullptr);
    EXPECT_EQ(tb.GetDlgCtrlID(), 59392);
    const std::vector<UINT> ids = {ID_CONNECT, ID_DISCONNECT, 0, ID_VIEW_MULTICAR};
    ASSERT_EQ(tb.GetCount(), static_cast<int>(ids.size()));
    for (int i = 0; i < tb.GetCount(); ++i) EXPECT_EQ(tb.GetItemID(i), ids[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(tb.GetButtonSize(), CSize(CMainToolBar::kButtonWidth, CMainToolBar::kButtonHeight));

    CStatusBar& sb = m_frame->m_wndStatusBar;
    ASSERT_NE(sb.GetSafeHwnd(), nullptr);
    EXPECT_EQ(sb.GetDlgCtrlID(), 59393);
    EXPECT_EQ(m_frame->GetMessageBar(), &sb);
    const std::vector<UINT> panes = {ID_SEPARATOR, ID_STATE_PANE, ID_INDICATOR_TOTAL, ID_INDICATOR_CAR_COUNT,
                                     ID_INDICATOR_MONITOR, ID_INDICATOR_WND_COUNT};
    ASSERT_EQ(sb.GetCount(), 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sb.GetItemID(i), panes[static_cast<std::size_t>(i)]) << i;
    EXPECT_TRUE(sb.GetPaneStyle(1) & SBPS_OWNERDRAW);
    EXPECT_EQ(sb.GetPaneText(2), "总数");
    EXPECT_EQ(sb.GetPaneText(3), "0");
    EXPECT_EQ(sb.GetPaneText(4), "监控");
    EXPECT_EQ(sb.GetPaneText(5), "0");
    // The vehicle count fits its pane, which "12345" sized.
    UINT id = 0, style = 0;
    int width = 0;
    sb.GetPaneInfo(3, id, style, width);
    EXPECT_GT(width, 0);

    // Both bars stand above and below the MDI client, and full screen finds them.
    CRect client, top, bottom;
    m_frame->GetClientRect(&client);
    tb.GetWindowRect(&top);
    sb.GetWindowRect(&bottom);
    m_frame->ScreenToClient(&top);
    m_frame->ScreenToClient(&bottom);
    EXPECT_EQ(bottom.bottom, client.bottom);
    EXPECT_LT(top.top, bottom.top);
    std::vector<CControlBar*> bars;
    m_frame->GetFrameBars(bars);
    EXPECT_EQ(bars, (std::vector<CControlBar*> {&tb, &sb}));
}

TEST_F(MainFrameTest, ResetAndSilenceReconnectAndKeepTheVehicleTable) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::function<void()> heal;
    } cases[] = {
        {"reset", [&] { m_sim->ResetLinks(); }, [] {}},
        {"silence",
         [&] {
             m_frame->m_SocketManager.SetIdleLimit(1);
             m_sim->SetSilent(true);
         },
         [&] { m_sim->SetSilent(false); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int logins = m_sim->GetLogins();
        bool tableKept = true;
        c.fault();
        EXPECT_TRUE(PumpUntil(
            [&] {
                if (m_frame->m_SocketManager.GetCarCount() == 0) tableKept = false;
                return m_sim->GetLogins() > logins;
            },
            10000));
        c.heal();
        EXPECT_TRUE(tableKept);
        EXPECT_EQ(m_frame->m_bConnected, 1);
        m_frame->m_SocketManager.SetIdleLimit(120);
    }
}

// A server that keeps the main link open and stops as it opens: within the bound
// the frame says the link is lost and connects again, as often as the server
// stalls; once a connection opens whole, pane 0 says the link is back.
TEST_F(MainFrameTest, AServerThatStallsAsTheLinkOpensIsSaidAndLeft) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    constexpr int kLimitMs = 400;
    m_frame->m_SocketManager.SetAnswerLimit(kLimitMs);
    const struct {
        const char* name;
        CMonitorSim::OpeningFault fault;
    } cases[] = {{"login never answered", CMonitorSim::NoAnswer},
                 {"AA BC, then a byte a second", CMonitorSim::Trickle},
                 {"half the first write, then nothing", CMonitorSim::HalfFirstChunk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_sim->SetOpeningFault(c.fault);
        const int logins = m_sim->GetLogins();
        // The link drops; the connection that replaces it stalls.
        m_sim->ResetLinks();
        ASSERT_TRUE(PumpUntil([&] { return m_sim->GetLogins() >= logins + 1; }, 5000));
        const auto stalled = std::chrono::steady_clock::now();
        ASSERT_TRUE(PumpUntil([&] { return m_sim->GetLogins() >= logins + 2; }, kLimitMs + 3000));
        const auto took = std::chrono::steady_clock::now() - stalled;
        // The bound runs from the login's sending, a little before the server counts it.
        EXPECT_GE(took, std::chrono::milliseconds(kLimitMs - 100));
        EXPECT_LT(took, std::chrono::milliseconds(kLimitMs + 2000));
        EXPECT_EQ(m_frame->GetPaneText(0), "与服务器通信中断，正在进行重连，请等待!");
        EXPECT_EQ(m_frame->m_bConnected, 1);
        m_sim->SetOpeningFault(CMonitorSim::OpenNormally);
        EXPECT_TRUE(PumpUntil([&] { return m_frame->GetPaneText(0) == "连接成功!"; }, kLimitMs + 5000));
        EXPECT_EQ(m_sim->GetMainLinks(), 1);
        EXPECT_TRUE(SystemMenuEnables(ID_DISCONNECT));
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainFrameTest, AResetFromAnotherLinkLeavesTheMainLinkAlone) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    const int logins = m_sim->GetLogins();
    // Another link's connection, an older connection of the main link, and none.
    for (WPARAM other : {WPARAM(m_frame->m_SocketManager.GetConnectionId() + 1000),
                         WPARAM(m_frame->m_SocketManager.GetConnectionId() - 1), WPARAM(0)}) {
        m_frame->SendMessage(WM_LINK_RESET, other, 0);
        m_frame->SendMessage(WM_LINK_TIMEOUT, other, 0);
    }
    PumpFor(300);
    EXPECT_EQ(m_sim->GetLogins(), logins);
    EXPECT_EQ(m_sim->GetMainLinks(), 1);
    EXPECT_TRUE(m_frame->m_SocketManager.IsOpen());
}

// The server gone, the immediate reconnection fails: the frame arms the retry
// timer of the loss it heard of (the reset's, or the silence's) and no other, and
// once the server is back a second later, that timer logs in within its period and
// stops.
TEST_F(MainFrameTest, AFailedReconnectTriesAgainOnTheTimerOfItsLoss) {
    SimConfig config = m_sim->Config();
    config.port = m_sim->GetPort();
    const struct {
        const char* name;
        UINT message;
        UINT_PTR timer, other;
    } cases[] = {{"reset", WM_LINK_RESET, TIMER_RETRY_RESET, TIMER_RETRY_TIMEOUT},
                 {"time-out", WM_LINK_TIMEOUT, TIMER_RETRY_TIMEOUT, TIMER_RETRY_RESET}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
        m_sim->Stop();
        // The link's own report of the closed connection: its reconnection fails
        // and the reset's timer runs (taken away here, so that only the loss the
        // test names is retried).
        ASSERT_TRUE(PumpUntil([&] { return m_frame->KillTimer(TIMER_RETRY_RESET) != FALSE; }, 5000));
        m_frame->PostMessage(c.message, m_frame->m_SocketManager.GetConnectionId(), 0);
        PumpFor(1000);
        EXPECT_FALSE(m_frame->KillTimer(c.other));
        EXPECT_EQ(m_frame->m_bConnected, 1);
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        EXPECT_TRUE(PumpUntil([&] { return m_sim->GetLogins() > 0; }, 5000 + 3000));
        EXPECT_EQ(m_frame->GetPaneText(0), "连接成功!");
        EXPECT_EQ(m_frame->m_nReconnectCount, 0);
        // Stopped with its success: it logs in no second time.
        EXPECT_FALSE(m_frame->KillTimer(c.timer));
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainFrameTest, GivesUpAtTheFourthTickWithTheServerGone) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    m_sim->Stop();
    m_frame->m_nReconnectCount = 0;
    for (int tick = 1; tick <= 3; ++tick) {
        m_frame->RetryConnect(TIMER_RETRY_RESET);
        EXPECT_EQ(m_frame->m_nReconnectCount, tick);
        EXPECT_EQ(m_frame->GetPaneText(0), "与服务器通信中断，正在进行重连，请等待!");
        EXPECT_EQ(m_frame->m_wndStatusBar.GetPaneText(0), "与服务器通信中断，正在进行重连，请等待!");
    }
    EXPECT_TRUE(m_boxes.empty());
    m_frame->RetryConnect(TIMER_RETRY_RESET);
    EXPECT_TRUE(BoxShown("本地中断，请检查网络并重新连接"));
    EXPECT_EQ(m_frame->m_bConnected, 0);
    // Given up, the status line no longer says that it reconnects.
    EXPECT_EQ(m_frame->m_wndStatusBar.GetPaneText(0), "本地中断，请检查网络并重新连接");
}

TEST_F(MainFrameTest, ATimedRetryThatConnectsSaysSo) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    m_frame->m_nReconnectCount = 1;
    const int logins = m_sim->GetLogins();
    m_frame->RetryConnect(TIMER_RETRY_TIMEOUT);
    EXPECT_EQ(m_frame->GetPaneText(0), "连接成功!");
    EXPECT_EQ(m_frame->m_wndStatusBar.GetPaneText(0), "连接成功!");
    EXPECT_EQ(m_frame->m_nReconnectCount, 0);
    EXPECT_TRUE(PumpUntil([&] { return m_sim->GetLogins() > logins; }));
}

TEST_F(MainFrameTest, RentEditionNamesItselfInTheMainLinkLogin) {
    for (const char* edition : {"MAIN", "RENT"}) {
        SCOPED_TRACE(edition);
        m_app->m_strFunctionType = edition;
        BYTE frame[255];
        ASSERT_EQ(m_frame->BuildLoginFrame(frame), 84);
        CDesCipher(CDesCipher::GetLinkKey()).DecryptInPlace(frame + 4, 80);
        EXPECT_EQ(frame[4], 0x1A);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(frame + 5)), "admin");
        const bool rent = std::string(edition) == "RENT";
        EXPECT_EQ(frame[74], rent ? 'Q' : 0);
        EXPECT_EQ(frame[75], rent ? 'N' : 0);
    }
}

TEST_F(MainFrameTest, OpeningATitleTwiceReusesTheWindowAndTabsFollow) {
    m_frame->OpenView("位置列表", FALSE);
    m_frame->OpenView("运营状况", FALSE);
    m_frame->OpenView("位置列表", FALSE);
    ASSERT_EQ(Tabs()->GetWindowNum(), 2);
    EXPECT_EQ(*m_frame->ViewFlag("位置列表"), 1);
    // A new tab is empty until the idle update gives it the window's caption.
    IdleUpdate();
    std::string first, second;
    Tabs()->GetTabFrame(0, &first);
    Tabs()->GetTabFrame(1, &second);
    EXPECT_EQ(first, "位置列表");
    EXPECT_EQ(second, "运营状况");
    // The reopened title was activated: its tab is selected.
    EXPECT_EQ(Tabs()->GetTabCtrl().GetCurSel(), 0);
    EXPECT_EQ(m_frame->FindFrameByTitle("位置列表"), m_frame->MDIGetActive());
    // Look-ups by a tree caption drop the count after "(".
    EXPECT_EQ(m_frame->FindView("位置列表(5)"), m_frame->FindFrameByTitle("位置列表")->GetActiveView());
    // So do the server link's, which read the registry of open windows off the interface thread.
    const HWND positions = m_frame->FindFrameByTitle("位置列表")->GetActiveView()->GetSafeHwnd();
    for (const char* title : {"位置列表", "位置列表(5)", "位置列表()"}) EXPECT_EQ(m_frame->FindViewByTitle(title), positions) << title;
    for (const char* title : {"位置", "位置列表 ", "(位置列表)", ""}) EXPECT_EQ(m_frame->FindViewByTitle(title), nullptr) << title;

    // Renaming a window's document renames its tab.
    CFrameWnd* frame = m_frame->FindFrameByTitle("运营状况");
    ASSERT_NE(frame, nullptr);
    frame->GetActiveDocument()->SetTitle("运营状况(3)");
    frame->OnUpdateFrameTitle(TRUE);
    IdleUpdate();
    Tabs()->GetTabFrame(1, &second);
    EXPECT_EQ(second, "运营状况(3)");

    // Closing a window takes its tab away and clears its open flag.
    m_frame->FindFrameByTitle("位置列表")->SendMessage(WM_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return Tabs()->GetWindowNum() == 1; }));
    EXPECT_EQ(*m_frame->ViewFlag("位置列表"), 0);
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_POSITIONS, 0);
    EXPECT_EQ(Tabs()->GetWindowNum(), 2);
    EXPECT_EQ(*m_frame->ViewFlag("位置列表"), 1);
    // The command closes an open view, found by its title.
    m_frame->SendMessage(WM_COMMAND, ID_VIEW_POSITIONS, 0);
    EXPECT_TRUE(PumpUntil([&] { return Tabs()->GetWindowNum() == 1; }));
    EXPECT_EQ(*m_frame->ViewFlag("位置列表"), 0);
}

TEST_F(MainFrameTest, AViewClassOpensWithItsOwnTemplateNotOneOfADerivedClass) {
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CPlainMapView));
    AfxRegisterRuntimeClass(RUNTIME_CLASS(CVehicleMapView));
    for (const char* view : {"CVehicleMapView", "CPlainMapView"})
        AfxGetDocManager()->AddDocTemplate(new CMultiDocTemplate(129, "COrvekDoc", "CChildFrame", view));
    for (const char* view : {"CPlainMapView", "CVehicleMapView"}) {
        CDocTemplate* t = m_frame->FindDocTemplate(view);
        ASSERT_NE(t, nullptr) << view;
        EXPECT_STREQ(t->m_pViewClass->m_lpszClassName, view);
    }
}

TEST_F(MainFrameTest, TitlesWithoutAViewOpenNothing) {
    m_frame->OpenView("不是窗口", FALSE);
    EXPECT_EQ(Tabs()->GetWindowNum(), 0);
    // The map views are not part of these tests, unless the history tests installed
    // them earlier in the same process: then the map window has its view.
    if (AfxFindRuntimeClass("CShowMapView") == nullptr) {
        m_frame->OpenView("多车监控", FALSE);
        EXPECT_EQ(Tabs()->GetWindowNum(), 0);
        EXPECT_EQ(*m_frame->ViewFlag("多车监控"), 0);
    }
}

TEST_F(MainFrameTest, WindowsDialogTilesTheSelectionAndMinimisesTheRest) {
    for (const char* title : {"位置列表", "运营状况", "未授权车辆"}) m_frame->OpenView(title, FALSE);
    CWindowsDlg dlg(m_frame);
    ASSERT_TRUE(dlg.Create(131, m_frame));
    ASSERT_EQ(dlg.GetEntryCount(), 3);
    // Sorted by title; the active window is selected.
    EXPECT_EQ(dlg.GetSelCount(), 1);
    EXPECT_EQ(dlg.GetDlgItem(CWindowsDlg::IDC_TILE_VERT)->IsWindowEnabled(), FALSE);
    for (int i = 0; i < 3; ++i) dlg.SetSel(i, i < 2);
    dlg.UpdateButtons();
    EXPECT_EQ(dlg.GetDlgItem(CWindowsDlg::IDC_TILE_VERT)->IsWindowEnabled(), TRUE);
    EXPECT_EQ(dlg.GetDlgItem(CWindowsDlg::IDC_ACTIVATE)->IsWindowEnabled(), FALSE);
    dlg.OnTileVert();
    CMDIClientWnd* client = m_frame->GetMDIClient();
    auto childOf = [&](int i) { return dynamic_cast<CMDIChildWnd*>(CWnd::FromHandle(dlg.GetEntryWindow(i))); };
    EXPECT_FALSE(client->IsChildMinimized(childOf(0)));
    EXPECT_FALSE(client->IsChildMinimized(childOf(1)));
    EXPECT_TRUE(client->IsChildMinimized(childOf(2)));
    RECT a, b;
    client->GetChildFrameRect(childOf(0), &a);
    client->GetChildFrameRect(childOf(1), &b);
    EXPECT_TRUE(a.right <= b.left || b.right <= a.left);  // side by side

    // Cascade restores the two; activating a minimised one restores it first.
    dlg.OnCascade();
    for (int i = 0; i < 3; ++i) dlg.SetSel(i, i == 2);
    dlg.OnActivateWindow();
    EXPECT_FALSE(client->IsChildMinimized(childOf(2)));
    EXPECT_EQ(m_frame->MDIGetActive(), childOf(2));
}

TEST_F(MainFrameTest, WindowMenuListsTheOpenWindowsWithoutTheMoreWindowsEntry) {
    // The "窗口" pop-up of menu 129 is the window menu the client keeps.
    CMenu* windowMenu = m_frame->GetMenu()->GetSubMenu(3);
    ASSERT_NE(windowMenu, nullptr);
    CMDIClientWndEx* client = m_frame->GetClientWrapper();
    EXPECT_EQ(client->GetWindowMenu(), windowMenu->m_hMenu);
    EXPECT_EQ(client->GetMDIWindowMenu(), windowMenu->m_hMenu);
    const UINT commands = windowMenu->GetMenuItemCount();

    for (const char* title : {"位置列表", "运营状况", "未授权车辆"}) m_frame->OpenView(title, FALSE);
    auto entry = [&](UINT n) {
        std::string text;
        windowMenu->GetMenuString(CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD + n, text, MF_BYCOMMAND);
        return text;
    };
    auto checked = [&](UINT n) {
        return (windowMenu->GetMenuState(CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD + n, MF_BYCOMMAND) & MF_CHECKED) != 0;
    };
    ASSERT_EQ(windowMenu->GetMenuItemCount(), commands + 1 + 3);
    EXPECT_EQ(entry(0), "&1 位置列表");
    EXPECT_EQ(entry(1), "&2 运营状况");
    EXPECT_EQ(entry(2), "&3 未授权车辆");
    EXPECT_TRUE(checked(2));
    EXPECT_FALSE(checked(0));

    // Chosen from the menu, a window becomes the active one, and its tab with it.
    m_frame->SendMessage(WM_COMMAND, CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD, 0);
    IdleUpdate();
    EXPECT_EQ(m_frame->MDIGetActive(), m_frame->FindFrameByTitle("位置列表"));
    EXPECT_TRUE(checked(0));
    EXPECT_FALSE(checked(2));
    EXPECT_EQ(Tabs()->GetTabCtrl().GetCurSel(), 0);

    // A renamed document renames its entry.
    CFrameWnd* frame = m_frame->FindFrameByTitle("运营状况");
    ASSERT_NE(frame, nullptr);
    frame->GetActiveDocument()->SetTitle("运营状况(3)");
    frame->OnUpdateFrameTitle(TRUE);
    EXPECT_EQ(entry(1), "&2 运营状况(3)");

    // Past nine windows the system's more-windows entry would come: Orvek takes it
    // out, as it does the Windows dialog's command.
    for (int i = 4; i <= 11; ++i) {
        auto* child = new CMDIChildWnd;
        ASSERT_TRUE(child->Create(nullptr, ("窗口" + std::to_string(i)).c_str(),
                                  WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, m_frame));
    }
    EXPECT_EQ(windowMenu->GetMenuItemCount(), commands + 1 + 9);
    EXPECT_EQ(windowMenu->GetMenuState(CMDIFrameWnd::AFX_IDM_MORE_WINDOWS, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(windowMenu->GetMenuState(32777, MF_BYCOMMAND), static_cast<UINT>(-1));
    EXPECT_EQ(entry(8), "&9 窗口9");
}

TEST_F(MainFrameTest, FullScreenHidesTheTabBarAndComesBack) {
    m_frame->OpenView("位置列表", FALSE);
    CMDIClientWndEx* client = m_frame->GetClientWrapper();
    ASSERT_TRUE(Tabs()->IsVisible());
    m_frame->SendMessage(WM_COMMAND, 32772, 0);
    EXPECT_TRUE(client->IsFullScreen());
    EXPECT_TRUE(m_frame->IsFullScreen());
    EXPECT_FALSE(Tabs()->IsVisible());
    // Esc in full screen leaves it.
    MSG esc {};
    esc.message = WM_KEYDOWN;
    esc.wParam = VK_ESCAPE;
    esc.hwnd = m_frame->GetSafeHwnd();
    m_frame->PreTranslateMessage(&esc);
    EXPECT_FALSE(client->IsFullScreen());
    EXPECT_FALSE(m_frame->IsFullScreen());
    EXPECT_TRUE(Tabs()->IsVisible());
}

TEST_F(MainFrameTest, CloseAllAsksForChangedDocumentsAndClosesEveryWindow) {
    m_frame->OpenView("位置列表", FALSE);
    m_frame->OpenView("运营状况", FALSE);
    ASSERT_EQ(Tabs()->GetWindowNum(), 2);
    m_frame->SendMessage(WM_COMMAND, ID_CLOSE_ALL_WINDOWS, 0);
    PumpFor(50);
    EXPECT_EQ(Tabs()->GetWindowNum(), 0);
    EXPECT_EQ(*m_frame->ViewFlag("位置列表"), 0);
    EXPECT_EQ(*m_frame->ViewFlag("运营状况"), 0);
}

TEST_F(MainFrameTest, MapTypeIsWrittenAtOnceAndSoundSwitchesFollowTheAlarmBar) {
    m_dir.Write("config.dat", "[MapSelect]\r\nMapType=\r\n");
    m_frame->SendMessage(WM_COMMAND, 33078, 0);
    EXPECT_EQ(m_app->m_strMapPage, "mapabc\\baidu1.html");
    EXPECT_EQ(GetPrivateProfileStdString("MapSelect", "MapType", "", m_dir.File("config.dat")), "mapabc\\baidu1.html");

    m_app->m_nAlarmBeepBug = 0;
    m_frame->SendMessage(WM_COMMAND, 59159, 0);
    EXPECT_EQ(m_app->m_nAlarmBeepBug, 1);
    // While the alarm bar is hidden the switches do nothing.
    m_frame->m_nAlarmBarState = 20;
    m_frame->SendMessage(WM_COMMAND, 59160, 0);
    EXPECT_EQ(m_app->m_nAlarmBeepBug, 1);
    m_frame->m_nAlarmBarState = 22;
    m_frame->SendMessage(WM_COMMAND, 59160, 0);
    EXPECT_EQ(m_app->m_nAlarmBeepBug, 0);
}

TEST_F(MainFrameTest, NetworkSettingsChooseAmongTheConfiguredServers) {
    auto second = std::make_unique<CServerInfo>();
    second->m_strName = "backup";
    second->m_strIP = "127.0.0.2";
    second->m_nPort = 9000;
    m_app->m_vecServers.push_back(std::move(second));
    m_app->m_arrServerNames = {"sim", "", "backup"};
    CNetParamDlg dlg(m_frame);
    ASSERT_TRUE(dlg.Create(144, m_frame));
    EXPECT_EQ(m_frame->m_bNetDlgOpen, 1);
    auto* combo = dynamic_cast<CComboBox*>(dlg.GetDlgItem(1281));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetCount(), 2);  // the empty name is skipped
    EXPECT_EQ(combo->GetCurSel(), 0);
    combo->SetCurSel(1);
    dlg.OnOK();
    EXPECT_EQ(m_frame->m_bNetDlgOpen, 0);
    EXPECT_EQ(m_app->m_strDefSvrName, "backup");
    EXPECT_EQ(m_app->m_strServerIP, "127.0.0.2");
    EXPECT_EQ(m_app->m_nServerPort, 9000);
    dlg.DestroyWindow();
}

TEST_F(MainFrameTest, SwitchUserChangesNothingUntilTheServerAccepts) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    // A moment after the frame the start-up opens the user's "最新消息", where the
    // process has its view (the history tests install the map views): the windows
    // are counted once it stands.
    if (AfxFindRuntimeClass("CHtmlNewsView"))
        ASSERT_TRUE(PumpUntil([&] { return m_frame->FindFrameByTitle("最新消息") != nullptr; }, 5000));
    const int before = Tabs()->GetWindowNum();
    m_frame->OpenView("位置列表", FALSE);
    {
        CSwitchUserDlg dlg(m_frame);
        ASSERT_TRUE(dlg.Create(170, m_frame));
        dlg.SetDlgItemText(1232, "second");
        dlg.SetDlgItemText(1234, "wrong");
        dlg.OnOK();
        ASSERT_TRUE(PumpUntil([&] { return BoxShown("用户名或密码错误!"); }));
        // The refused user leaves the session as it was.
        EXPECT_EQ(m_app->m_strUserName, "admin");
        EXPECT_EQ(m_app->m_strPassword, "admin");
        EXPECT_EQ(Tabs()->GetWindowNum(), before + 1);
        EXPECT_EQ(m_frame->m_bConnected, 1);
        EXPECT_EQ(m_app->m_arrRights, (std::vector<std::string> {"VIEW_NEWS"}));
        dlg.DestroyWindow();
    }
    {
        CSwitchUserDlg dlg(m_frame);
        ASSERT_TRUE(dlg.Create(170, m_frame));
        dlg.SetDlgItemText(1232, "second");
        dlg.SetDlgItemText(1234, "pw2");
        const int logins = m_sim->GetLogins();
        dlg.OnOK();
        ASSERT_TRUE(PumpUntil([&] { return m_app->m_strUserName == "second"; }));
        EXPECT_EQ(Tabs()->GetWindowNum(), 0);
        EXPECT_EQ(m_app->m_arrRights, (std::vector<std::string> {"VIEW_MAP", "LockCar"}));
        EXPECT_EQ(m_frame->m_rights.VIEW_MAP, 1);
        EXPECT_EQ(m_frame->m_rights.VIEW_NEWS, 0);
        EXPECT_EQ(m_frame->m_bConnected, 1);
        // The dialog's login and the main link's new login.
        EXPECT_TRUE(PumpUntil([&] { return m_sim->GetLogins() >= logins + 2; }));
        EXPECT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
        dlg.DestroyWindow();
    }
}

TEST_F(MainFrameTest, EveryDialogEndsAlikeByClickAndByKey) {
    // Each dialog of the frame, run as the frame runs it (modally), played by a
    // real click on a button or a real key; the click and its key must end the
    // dialog the same way, and an OK that has work to do must have done it.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    auto clickOn = [](int id) { return [id](CWnd* dlg) { ClickDlgItem(dlg, id); }; };
    auto keyIn = [](int id, int key) { return [id, key](CWnd* dlg) { KeyInDlgItem(dlg, id, key); }; };
    auto typeThen = [](const char* user, const char* password, std::function<void(CWnd*)> then) {
        return [=](CWnd* dlg) {
            dlg->GetDlgItem(1232)->SetWindowText(user);
            dlg->GetDlgItem(1234)->SetWindowText(password);
            then(dlg);
        };
    };
    struct Case {
        const char* name;
        const char* caption;
        std::function<std::unique_ptr<CDialog>()> make;
        std::function<void(CWnd*)> act;
        INT_PTR expected;
        std::function<void()> check;
    };
    auto switchUser = [this] { return std::make_unique<CSwitchUserDlg>(m_frame); };
    auto refusedUserKept = [this] {
        EXPECT_TRUE(BoxShown("用户名或密码错误!"));
        EXPECT_EQ(m_app->m_strUserName, "admin");
    };
    auto netParam = [this] { return std::make_unique<CNetParamDlg>(m_frame); };
    auto wndCount = [this] { return std::make_unique<CWndCountPromptDlg>(m_frame); };
    auto upgrade = [this] { return std::make_unique<CUpgradeDlg>(m_frame); };
    auto windows = [this] { return std::make_unique<CWindowsDlg>(m_frame); };
    auto about = [] { return std::make_unique<CAboutDlg>(); };
    auto infoColours = [this] { return std::make_unique<CInfoBoxColorDlg>(m_frame); };
    auto pickRed = [](std::function<void(CWnd*)> then) {
        return [=](CWnd* dlg) {
            auto* colours = dynamic_cast<CInfoBoxColorDlg*>(dlg);
            EXPECT_NE(colours, nullptr);
            if (colours) colours->ColorButton(2)->SetColor(RGB(255, 0, 0));
            then(dlg);
        };
    };
    auto fontRed = [this] { EXPECT_EQ(m_app->m_crFont, RGB(255, 0, 0)); };
    auto listRows = [this] { return std::make_unique<CListRowsDlg>(m_frame); };
    auto typeRows = [](const char* rows, std::function<void(CWnd*)> then) {
        return [=](CWnd* dlg) {
            dlg->GetDlgItem(1270)->SetWindowText(rows);
            then(dlg);
        };
    };
    auto rowsRefused = [this] {
        EXPECT_TRUE(BoxShown("请确认列表行数在1－3000范围内!"));
        EXPECT_EQ(m_app->m_nRowCount, 26);
    };
    m_app->m_nRowCount = 26;
    auto netChosen = [this] {
        EXPECT_EQ(m_frame->m_bNetDlgOpen, 0);
        EXPECT_EQ(m_app->m_strDefSvrName, "sim");
    };
    const std::vector<Case> cases = {
        {"switch user, wrong password, click", "切换用户", switchUser, typeThen("second", "wrong", clickOn(IDOK)),
         IDCANCEL, refusedUserKept},
        {"switch user, wrong password, Enter", "切换用户", switchUser,
         typeThen("second", "wrong", keyIn(1234, Qt::Key_Return)), IDCANCEL, refusedUserKept},
        {"switch user, cancel click", "切换用户", switchUser, clickOn(IDCANCEL), IDCANCEL, nullptr},
        {"switch user, Esc", "切换用户", switchUser, keyIn(1234, Qt::Key_Escape), IDCANCEL, nullptr},
        {"network, OK click", "网络参数设置", netParam, clickOn(IDOK), IDOK, netChosen},
        {"network, Enter", "网络参数设置", netParam, keyIn(1281, Qt::Key_Return), IDOK, netChosen},
        {"network, cancel click", "网络参数设置", netParam, clickOn(IDCANCEL), IDCANCEL,
         [this] { EXPECT_EQ(m_frame->m_bNetDlgOpen, 0); }},
        {"window count, 取消 click", "提示信息", wndCount, clickOn(IDOK), IDOK, nullptr},
        {"window count, Enter", "提示信息", wndCount, keyIn(IDOK, Qt::Key_Return), IDOK, nullptr},
        {"window count, 重新登录 click", "提示信息", wndCount, clickOn(1276), IDOK,
         [this] { EXPECT_EQ(m_frame->m_nMaxCarWnd, m_app->m_nWndCount); }},
        {"upgrade, 是 click", "GPS监控客户端版本升级", upgrade, clickOn(IDOK), IDOK, nullptr},
        {"upgrade, Enter", "GPS监控客户端版本升级", upgrade, keyIn(IDOK, Qt::Key_Return), IDOK, nullptr},
        {"upgrade, 否 click", "GPS监控客户端版本升级", upgrade, clickOn(IDCANCEL), IDCANCEL, nullptr},
        {"windows, OK click", "Windows", windows, clickOn(IDOK), IDOK, nullptr},
        {"windows, Esc", "Windows", windows, keyIn(1007, Qt::Key_Escape), IDCANCEL, nullptr},
        // The about box's OK is hidden and disabled: only Esc and the close box end it.
        {"about, Esc", "版本信息", about, keyIn(1354, Qt::Key_Escape), IDCANCEL, nullptr},
        {"info box colours, cancel click", "设置颜色", infoColours, pickRed(clickOn(IDCANCEL)), IDCANCEL,
         [this] { EXPECT_NE(m_app->m_crFont, RGB(255, 0, 0)); }},
        {"info box colours, OK click", "设置颜色", infoColours, pickRed(clickOn(IDOK)), IDOK, fontRed},
        {"info box colours, Enter", "设置颜色", infoColours, pickRed(keyIn(IDOK, Qt::Key_Return)), IDOK, fontRed},
        {"list rows, 0", "设置监控车辆列表行数", listRows, typeRows("0", clickOn(IDOK)), IDCANCEL, rowsRefused},
        {"list rows, 3001, Enter", "设置监控车辆列表行数", listRows, typeRows("3001", keyIn(1270, Qt::Key_Return)),
         IDCANCEL, rowsRefused},
        {"list rows, Esc", "设置监控车辆列表行数", listRows, typeRows("40", keyIn(1270, Qt::Key_Escape)), IDCANCEL,
         [this] { EXPECT_EQ(m_app->m_nRowCount, 26); }},
        {"list rows, 3000, Enter", "设置监控车辆列表行数", listRows, typeRows("3000", keyIn(1270, Qt::Key_Return)),
         IDOK, [this] { EXPECT_EQ(m_app->m_nRowCount, 3001); }},
        // Accepted last: the session then belongs to the new user.
        {"switch user, right password, click", "切换用户", switchUser, typeThen("second", "pw2", clickOn(IDOK)),
         IDOK, [this] { EXPECT_EQ(m_app->m_strUserName, "second"); }},
        {"switch user, right password, Enter", "切换用户", switchUser,
         typeThen("admin", "admin", keyIn(1234, Qt::Key_Return)), IDOK,
         [this] { EXPECT_EQ(m_app->m_strUserName, "admin"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        std::size_t boxesAtAct = 0;
        CDialogDriver driver(
            c.caption,
            [&](CWnd* dlg) {
                boxesAtAct = m_boxes.size();
                c.act(dlg);
            },
            // A dialog still open once its answer came (a box) is cancelled, and so
            // is one that did not end at all.
            [&, started = std::chrono::steady_clock::now()](CWnd* dlg) {
                if (m_boxes.size() == boxesAtAct && std::chrono::steady_clock::now() - started < std::chrono::seconds(5))
                    return false;
                dlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
                return true;
            });
        ASSERT_TRUE(driver.Start());
        std::unique_ptr<CDialog> dlg = c.make();
        EXPECT_EQ(dlg->DoModal(), c.expected);
        EXPECT_TRUE(driver.m_bActed);
        if (c.check) c.check();
    }
}

TEST_F(MainFrameTest, AMainLinkLoginTheServerRefusesIsShownOnceAndNotRetried) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    // The server stops taking this user (a password changed meanwhile) and drops
    // the link: the reconnection's login is refused.
    m_sim->SetRefuseMainLogins(true);
    const int logins = m_sim->GetLogins();
    bool switchOffered = false;
    CDialogDriver driver("切换用户", [&](CWnd* dlg) {
        switchOffered = true;
        dlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    ASSERT_TRUE(driver.Start());
    m_sim->ResetLinks();
    ASSERT_TRUE(PumpUntil([&] { return BoxShown("用户名或密码错误!"); }, 10000));
    // Back to the login, which the user leaves; the window then shows the session
    // closed and offers to connect, and nothing tries again behind its back.
    EXPECT_TRUE(PumpUntil([&] { return switchOffered; }, 5000));
    PumpFor(1500);
    EXPECT_EQ(m_sim->GetLogins(), logins + 1);
    EXPECT_EQ(std::count(m_boxes.begin(), m_boxes.end(), std::string("用户名或密码错误!")), 1);
    EXPECT_EQ(m_frame->m_bConnected, 0);
    EXPECT_FALSE(m_frame->m_SocketManager.IsOpen());
    EXPECT_EQ(m_sim->GetMainLinks(), 0);
    EXPECT_TRUE(SystemMenuEnables(ID_CONNECT));
    EXPECT_FALSE(SystemMenuEnables(ID_DISCONNECT));
    EXPECT_EQ(m_frame->GetPaneText(0), "用户名或密码错误!");

    // Accepted again, the connect command logs in as before.
    m_sim->SetRefuseMainLogins(false);
    m_frame->OnConnect();
    EXPECT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    EXPECT_TRUE(SystemMenuEnables(ID_DISCONNECT));
}

TEST_F(MainFrameTest, TheMainLinkComesBackAfterEveryServerRestart) {
    // The server killed and started again on its port, thirty times, at times right
    // after the login: each time the link comes back by itself at its immediate
    // attempt (the timed attempts would take 5 s and more), and the menu offers to
    // disconnect while it is up.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    SimConfig config = m_sim->Config();
    config.port = m_sim->GetPort();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        m_sim->Stop();
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        const auto lost = std::chrono::steady_clock::now();
        const long long frames = m_frame->m_SocketManager.GetFrameCount();
        ASSERT_TRUE(PumpUntil([&] { return m_sim->GetMainLinks() == 1; }, 4000));
        EXPECT_LT(std::chrono::steady_clock::now() - lost, std::chrono::seconds(4));
        // Every other round the server goes again as soon as it has logged the link
        // in; the others wait for the vehicle list and the first positions.
        if (round % 2 == 1) {
            ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetFrameCount() >= frames + 20; }, 4000));
        }
        EXPECT_EQ(m_frame->m_bConnected, 1);
        EXPECT_TRUE(SystemMenuEnables(ID_DISCONNECT));
        EXPECT_FALSE(SystemMenuEnables(ID_CONNECT));
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainFrameTest, AResetReachingTheFrameBeforeTheLinkClosedStillReconnects) {
    // The frame may handle the loss before the link's own thread has finished
    // closing: the event names the connection, and that is what counts.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    ASSERT_TRUE(m_frame->m_SocketManager.IsOpen());
    const int logins = m_sim->GetLogins();
    m_frame->SendMessage(WM_LINK_RESET, m_frame->m_SocketManager.GetConnectionId(), 0);
    EXPECT_TRUE(PumpUntil([&] { return m_sim->GetLogins() == logins + 1; }));
    EXPECT_TRUE(PumpUntil([&] { return m_sim->GetMainLinks() == 1; }));
    EXPECT_TRUE(m_frame->m_SocketManager.IsOpen());
}

TEST_F(MainFrameTest, AMarkerOnTheMainLinkClosesItAndItComesBack) {
    // Each marker that ends a transfer, and bytes of a stream out of step that hold
    // one, close the main link after its login: each time the frame hears of the
    // loss, connects and logs in again, gets its vehicles back, and the menu offers
    // what fits the link.
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    std::mt19937 random(55);
    auto noise = [&](int n) {
        std::string out;
        while (static_cast<int>(out.size()) < n) {
            const auto b = static_cast<BYTE>(random() % 256);
            if (b != 0xAA && b != 0xBA && b != 0xAB && b != 0xA7) out += static_cast<char>(b);
        }
        return out;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"AB CB", "\xAB\xCB"},
        {"BA CB", "\xBA\xCB"},
        {"A7 23", "\xA7\x23"},
        {"AB CB inside noise", noise(300) + "\xAB\xCB" + noise(300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int logins = m_sim->GetLogins();
        const unsigned connection = m_frame->m_SocketManager.GetConnectionId();
        m_sim->SendRawOnMainLinks(c.bytes);
        ASSERT_TRUE(PumpUntil([&] { return m_sim->GetLogins() == logins + 1; }, 8000));
        // The new link streams (so the next bytes go to it, not to the old one the
        // server has yet to notice closed).
        const long long frames = m_frame->m_SocketManager.GetFrameCount();
        ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetFrameCount() >= frames + 20; }, 8000));
        EXPECT_EQ(m_frame->m_SocketManager.GetCarCount(), 4);
        EXPECT_NE(m_frame->m_SocketManager.GetConnectionId(), connection);
        EXPECT_TRUE(m_frame->m_SocketManager.IsOpen());
        EXPECT_EQ(m_frame->m_bConnected, 1);
        EXPECT_TRUE(SystemMenuEnables(ID_DISCONNECT));
        EXPECT_FALSE(SystemMenuEnables(ID_CONNECT));
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(MainFrameTest, RecordsReachTheViewsOpenUnderTheirTitleWhileWindowsComeAndGo) {
    // A link of the test's own feeds position records for one vehicle from a worker,
    // as fast as the views take them; the speed counts 1..60 round, so each record
    // tells whether the one before it arrived. Meanwhile the interface thread opens
    // the view "多选监控", renames it away and back, and closes it, again and again.
    constexpr int kSpeeds = 60;
    CSocketManager link(0, 4096);
    link.SetHost(m_frame);
    link.SetParsing(TRUE);
    CSimFleet fleet(1, 5);
    SimVehicle vehicle = fleet.Vehicles()[0];
    // An ID and plate of its own: the frame's link files the simulator's vehicles,
    // and its records reach the same window.
    vehicle.id = "99990001";
    vehicle.plate = "测A99901";
    const std::string list = fleet.ListRecord(vehicle);
    ASSERT_EQ(link.SaveCarLastInfo_0x50(reinterpret_cast<const BYTE*>(list.data()), static_cast<int>(list.size())), 1);
    fleet.Advance(5);
    const std::string now = fleet.Now();
    g_multiLog.Reset(&link, link.FindCar(vehicle.id).get());
    // The table starts on the last speed of the round, so the feed's first record
    // follows it.
    vehicle.speed = kSpeeds;
    const std::string first = "Q" + fleet.PositionRecord(vehicle, false, now);
    ASSERT_EQ(link.DispatchRecord(reinterpret_cast<const BYTE*>(first.data()), static_cast<int>(first.size())), 1);
    ASSERT_EQ(link.FindCar(vehicle.id)->m_nSpeed, kSpeeds);

    std::atomic<bool> stop {false};
    std::atomic<int> fed {0};
    // The worker may be waiting for a send when it is asked to stop: sends are
    // served until it has ended, on every way out of the test.
    std::atomic<bool> ended {false};
    const auto endFeed = [&] {
        stop = true;
        return WaitServingSends([&] { return ended.load(); }, 10000);
    };
    CTestThread worker([&] {
        for (int k = 0; !stop; ++k) {
            // As a parse thread at its queue's limit, with no room: each record is
            // handed over before the next is read, so a window that changes meanwhile
            // has at most one on its way.
            if (!link.GetUiQueue().WaitUntilBelow(0, [&] { return stop.load(); })) break;
            vehicle.speed = 1 + k % kSpeeds;
            const std::string payload = "Q" + fleet.PositionRecord(vehicle, false, now);
            link.DispatchRecord(reinterpret_cast<const BYTE*>(payload.data()), static_cast<int>(payload.size()));
            ++fed;
        }
        ended = true;
    }, [&] { endFeed(); });
    std::mt19937 random(7);
    auto pumpSome = [&](int from, int to) { PumpFor(std::uniform_int_distribution<int>(from, to)(random)); };
    for (int round = 0; round < 25; ++round) {
        m_frame->OpenView("多选监控", FALSE);
        pumpSome(2, 25);
        CFrameWnd* child = m_frame->FindFrameByTitle("多选监控");
        ASSERT_NE(child, nullptr);
        if (round % 3 == 0) {
            g_multiLog.renamed = true;
            g_multiLog.whileRenamed.push_back(0);
            child->GetActiveDocument()->SetTitle("多选监控-2");
            pumpSome(2, 15);
            g_multiLog.renamed = false;
            child->GetActiveDocument()->SetTitle("多选监控");
            g_multiLog.Begin();
            pumpSome(2, 15);
        }
        if (round + 1 < 25) {
            child->SendMessage(WM_CLOSE);
            pumpSome(0, 10);
        }
    }
    // The last window stays open, and has had a record of its own (a loaded machine
    // may starve the feed for a while), when the feed stops. The worker may be
    // waiting for its last send: sends are served until it has ended.
    EXPECT_TRUE(PumpUntil([&] { return !g_multiLog.stretches.back().speeds.empty(); }, 10000))
        << "the window left open never had a record";
    EXPECT_TRUE(endFeed()) << "the feed never ended";
    worker.Join();
    // The last record handed over reaches the window.
    EXPECT_TRUE(PumpUntil([&] { return link.GetUiQueue().GetQueued() == 0; }, 5000));
    g_multiLog.link = nullptr;

    EXPECT_GT(fed.load(), 200);
    EXPECT_EQ(g_multiLog.afterClose, 0) << "records reached a window that was closing";
    for (int n : g_multiLog.whileRenamed) EXPECT_LE(n, 1) << "records followed a window that had left the title";
    ASSERT_EQ(g_multiLog.stretches.size(), 25u + 9u);
    auto next = [&](int speed) { return speed % kSpeeds + 1; };
    for (std::size_t i = 0; i < g_multiLog.stretches.size(); ++i) {
        const MultiViewLog::Stretch& s = g_multiLog.stretches[i];
        if (s.speeds.empty()) continue;
        // The first record after the view filled itself is the one it filled from,
        // still being handed over, or the next; after that none is missing.
        EXPECT_TRUE(s.speeds[0] == s.baseline || s.speeds[0] == next(s.baseline))
            << "stretch " << i << ": filled at " << s.baseline << ", first record " << s.speeds[0];
        for (std::size_t j = 1; j < s.speeds.size(); ++j)
            ASSERT_EQ(s.speeds[j], next(s.speeds[j - 1])) << "stretch " << i << " lost a record at " << j;
    }
    // The window left open saw the last record the table holds.
    const MultiViewLog::Stretch& last = g_multiLog.stretches.back();
    ASSERT_FALSE(last.speeds.empty());
    EXPECT_EQ(last.speeds.back(), link.FindCar(vehicle.id)->m_nSpeed);
    link.SetHost(nullptr);
}

TEST_F(MainFrameTest, RemoteCommandsAskFirstAndReportOnlyTheVehiclesAnswer) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    const SimVehicle& v = m_sim->Fleet().Vehicles()[1];
    const std::string lockResult = v.speed > 40 ? "车辆行驶中,拒绝执行上锁指令" : "上锁成功";
    int answer = IDNO;
    std::vector<std::string> questions;
    AfxSetMessageBoxHook([&](const std::string& text, const std::string&, UINT type) {
        if ((type & 0xF) == MB_YESNO) {
            questions.push_back(text);
            return answer;
        }
        m_boxes.push_back(text);
        return IDOK;
    });
    // The tree's command acts on the vehicle under the menu, its state cut off.
    m_frame->m_strCurCarView = v.plate + "(行驶)";
    m_frame->m_rights.LockCar = 1;
    m_frame->m_rights.QueryGuradStatus = 1;
    m_frame->SendMessage(WM_COMMAND, 1325, 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find(v.plate), std::string::npos);
    EXPECT_NE(questions[0].find("远程锁车"), std::string::npos);
    PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(m_sim->Commands().empty()) << "a refused confirmation sent the lock";
    answer = IDYES;
    m_frame->SendMessage(WM_COMMAND, 1325, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetMsgCenter() && m_frame->GetMsgCenter()->GetCount() == 1; }, 10000));
    const std::string shown = m_frame->GetMsgCenter()->GetShownText();
    EXPECT_EQ(shown.substr(0, 19), "发送指令:上锁指令\r\n");
    EXPECT_NE(shown.find("车辆牌照：" + v.plate + "\r\n返回结果：" + lockResult), std::string::npos) << shown;
    // A query asks nothing.
    m_frame->SendMessage(WM_COMMAND, 1324, 0);
    EXPECT_EQ(questions.size(), 2u);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->GetMsgCenter()->GetCount() == 2; }, 10000));
    const auto commands = m_sim->Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].vehicleIds[0], v.id);
    EXPECT_EQ(commands[0].code, 0x21);
    EXPECT_EQ(commands[1].code, 0x00);
    // Without the right the entries are greyed; the menu's also while no data came.
    m_frame->m_rights.CutCarGas = 0;
    for (UINT id : {1327u, 33035u, 33033u}) {
        CCmdUI state;
        state.m_nID = id;
        m_frame->OnUpdateRemoteCommand(&state);
        EXPECT_EQ(state.m_bEnabled, id == 33033u ? TRUE : FALSE) << id;
    }
}

TEST_F(MainFrameTest, AMessageThatAsksForAnAnswerIsMarkedAnsweredWhenTheDriverAnswers) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    const SimVehicle& v = m_sim->Fleet().Vehicles()[0];
    m_frame->m_strCurCarView = v.plate + "(行驶)";
    m_frame->SendMessage(WM_COMMAND, 1251, 0);
    CSendGRPSMsgDlg* dlg = m_frame->GetSendMsgDlg();
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(dlg->IsWindowVisible());
    dlg->SetMessageText("请回电话");
    ClickDlgItem(dlg, 1340);  // 是否应答: voice and reply
    ClickDlgItem(dlg, 1289);
    CListCtrl* list = m_frame->GetSentMsgDlg()->GetList();
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemCount() == 1; }, 10000));
    EXPECT_EQ(list->GetItemText(0, 1), v.plate);
    EXPECT_EQ(list->GetItemText(0, 4), "发送成功");
    EXPECT_EQ(m_sim->Commands().at(0).code, 0xC0);
    // The driver's answer comes on the main link a few seconds later.
    ASSERT_TRUE(PumpUntil([&] { return list->GetItemText(0, 5) == "已应答"; }, 10000));
    EXPECT_NE(list->GetItemText(0, 6), "");
}

TEST_F(MainFrameTest, ADriversOwnTextComesIntoTheReceivedListAndTheSendEntryOfTheListsTicksEveryPlate) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    const auto& fleet = m_sim->Fleet().Vehicles();
    // The driver's "#" and line break would shift the row's fields in "MsgRecv.txt".
    m_sim->SendDriverMessage(fleet[1].id, "已到达#3号门\r\n请指示");
    CListCtrl* recv = m_frame->GetRecvMsgDlg()->GetList();
    ASSERT_TRUE(PumpUntil([&] { return recv->GetItemCount() == 1; }, 10000));
    EXPECT_EQ(recv->GetItemText(0, 0), "1");
    EXPECT_EQ(recv->GetItemText(0, 1), fleet[1].plate);
    EXPECT_EQ(recv->GetItemText(0, 2), "已到达＃3号门  请指示");
    EXPECT_EQ(recv->GetItemText(0, 3).find('/'), 4u) << recv->GetItemText(0, 3);

    // A list view's "发送信息" with three plates selected: the dialog for the first,
    // the others ticked over in its tree.
    m_frame->ShowSendMessageToPlates({fleet[0].plate, fleet[2].plate, fleet[3].plate});
    CSendGRPSMsgDlg* dlg = m_frame->GetSendMsgDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    const auto& ticked = dlg->GetTree()->GetChecked();
    EXPECT_EQ(ticked.size(), 3u);
    for (int i : {0, 2, 3}) EXPECT_EQ(ticked.count(fleet[i].plate), 1u) << fleet[i].plate;
    // The web page takes the vehicle IDs; an unknown plate leaves its place empty.
    CMessageHost* host = CMessageHost::Get();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->VehicleIdList({"无此车", fleet[0].plate, "无此车", fleet[1].plate}),
              fleet[0].id + ",," + fleet[1].id);
    EXPECT_EQ(host->VehicleIdList({fleet[2].plate}), fleet[2].id);
}

TEST_F(MainFrameTest, PositionReportAndCostReminderRunFromTheFrame) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    // "当前位置报表": the company typed, 生存报表 clicked; the worker walks the table.
    CDialogDriver report("当前位置报表", [](CWnd* dlg) {
        dlg->GetDlgItem(1333)->SetWindowText("全部分公司");
        ClickDlgItem(dlg, IDOK);
    });
    ASSERT_TRUE(report.Start());
    m_frame->SendMessage(WM_COMMAND, 33049, 0);
    EXPECT_TRUE(report.m_bActed);
    m_frame->JoinPositionReport();
    EXPECT_EQ(m_frame->m_strPositionReportCompany, "全部分公司");
    EXPECT_EQ(m_frame->m_nPositionReportWalked.load(), 4);

    // Timer 999 runs the reminder; it closes itself after its display time and the
    // next one comes after the interval, while the user has the right.
    m_frame->m_rights.COST_CALL = 1;
    m_frame->m_rights.nCostCallShowSeconds = 1;
    m_frame->m_rights.nCostCallIntervalSeconds = 1;
    CDialogDriver first("费用提醒", nullptr);
    ASSERT_TRUE(first.Start());
    m_frame->SendMessage(WM_TIMER, TIMER_COST_CALL, 0);
    EXPECT_TRUE(first.m_bActed);
    first.DestroyWindow();
    CDialogDriver second("费用提醒", [this](CWnd*) { m_frame->m_rights.COST_CALL = 0; });
    ASSERT_TRUE(second.Start());
    EXPECT_TRUE(PumpUntil([&] { return second.m_bActed; }, 5000));
    second.DestroyWindow();
    // Without the right the timer that the last one armed shows nothing more.
    CDialogDriver third("费用提醒", nullptr);
    ASSERT_TRUE(third.Start());
    PumpFor(2500);
    EXPECT_FALSE(third.m_bActed) << "a reminder without the right";
}

// An interval too long for a timer waits the longest period a timer keeps: it
// never wraps to a reminder within a second (4294968 s would be 704 ms).
TEST_F(MainFrameTest, ACostCallIntervalTooLongForATimerShowsNoEarlyReminder) {
    m_app->m_arrRights = {"COST_CALL_30#4294968"};
    m_frame->ParseRights();
    EXPECT_EQ(m_frame->m_rights.nCostCallIntervalSeconds, 4294968);
    CDialogDriver reminder("费用提醒", nullptr);
    ASSERT_TRUE(reminder.Start());
    PumpFor(1500);
    EXPECT_FALSE(reminder.m_bActed);
    reminder.DestroyWindow();
}

TEST_F(MainFrameTest, DisplaySettingsCommands) {
    // The speed-curve window is made with the frame, hidden, and Enter and Esc
    // leave it standing.
    CSpeedCurveWnd* curve = m_frame->GetSpeedCurveWnd();
    ASSERT_NE(curve, nullptr);
    ASSERT_NE(curve->m_hWnd, nullptr);
    EXPECT_FALSE(curve->IsWindowVisible());
    EXPECT_GT(curve->GetPictureRect().right, 0);
    curve->ShowWindow(SW_SHOW);
    curve->SendMessage(WM_COMMAND, IDOK, 0);
    curve->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(curve->IsWindowVisible());
    // Leaving the one-window mode takes the curve's window away.
    m_frame->m_bSingleWndMode = 1;
    EXPECT_TRUE(m_frame->IsSpeedCurveOn());
    CDialogDriver prompt("提示信息", [](CWnd* dlg) { ClickDlgItem(dlg, IDOK); });
    ASSERT_TRUE(prompt.Start());
    m_frame->SendMessage(WM_COMMAND, 33020, 0);
    EXPECT_TRUE(prompt.m_bActed);
    EXPECT_FALSE(m_frame->IsSpeedCurveOn());
    EXPECT_FALSE(curve->IsWindowVisible());

    // Road information flips the setting; its mark follows; always enabled.
    auto state = [this](UINT id) {
        CCmdUI ui;
        ui.m_nID = id;
        ui.m_pOther = nullptr;
        ui.DoUpdate(m_frame, FALSE);
        return std::make_pair(ui.m_bEnabled, ui.m_nCheck);
    };
    m_app->m_nShowRoad = 0;
    m_frame->SendMessage(WM_COMMAND, 33065, 0);
    EXPECT_EQ(m_app->m_nShowRoad, 1);
    EXPECT_EQ(state(33065), std::make_pair(TRUE, 1));
    m_frame->SendMessage(WM_COMMAND, 33065, 0);
    EXPECT_EQ(m_app->m_nShowRoad, 0);
    EXPECT_EQ(state(33065), std::make_pair(TRUE, 0));
    // Saving the map picture needs a vehicle window.
    EXPECT_FALSE(state(33011).first);

    // The file name of the saved picture.
    const std::vector<std::pair<std::string, std::string>> names{
        {"/tmp/map", "/tmp/map.bmp"}, {"/tmp/map.bmp", "/tmp/map.bmp"}, {"/tmp/map.bmp.bmp", "/tmp/map.bmp"},
        {"/tmp/a.bmpb.bmp", "/tmp/ab.bmp"}};
    for (const auto& [chosen, saved] : names) EXPECT_EQ(CMainFrame::PictureFileName(chosen), saved) << chosen;

    // The colour command: the box's background only for an opaque box.
    for (int mode : {0, 1}) {
        m_app->m_nColorMode = mode;
        CDialogDriver colours("设置颜色", [mode](CWnd* dlg) {
            auto* d = dynamic_cast<CInfoBoxColorDlg*>(dlg);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->ColorButton(0)->IsWindowEnabled(), mode != 0);
            EXPECT_TRUE(d->ColorButton(2)->IsWindowEnabled());
            ClickDlgItem(dlg, IDCANCEL);
        });
        ASSERT_TRUE(colours.Start());
        m_frame->SendMessage(WM_COMMAND, 33057, 0);
        EXPECT_TRUE(colours.m_bActed) << mode;
    }

    // The monitored-vehicle list's own entry runs the frame's list-row dialog.
    m_app->m_nRowCount = 26;
    CDialogDriver driver("设置监控车辆列表行数", [](CWnd* dlg) {
        EXPECT_EQ(dlg->GetDlgItem(1270)->GetWindowText(), "25");
        dlg->GetDlgItem(1270)->SetWindowText("30");
        ClickDlgItem(dlg, IDOK);
    });
    ASSERT_TRUE(driver.Start());
    m_frame->SendMessage(WM_COMMAND, 33015, 0);  // "位置列表"
    CWnd* list = CWnd::FromHandle(m_frame->FindViewByTitle("位置列表"));
    ASSERT_NE(list, nullptr);
    list->SendMessage(WM_COMMAND, 1437, 0);
    EXPECT_TRUE(driver.m_bActed);
    EXPECT_EQ(m_app->m_nRowCount, 31);
}

// The menus the user reaches by name from the menu bar.
CMenu* MenuBarPopup(CMainFrame* frame, const std::string& name) {
    CMenu* bar = frame->GetMenu();
    for (UINT i = 0; bar != nullptr && i < bar->GetMenuItemCount(); ++i) {
        std::string text;
        bar->GetMenuString(i, text, MF_BYPOSITION);
        if (text == name) return bar->GetSubMenu(static_cast<int>(i));
    }
    return nullptr;
}

// "车辆列表窗口" and "报警窗口" are always there, checked while their bar shows,
// and each click flips its bar.
TEST_F(MainFrameTest, TheBarCommandsFlipTheirBarAndAreCheckedWhileItShows) {
    CMenu* view = MenuBarPopup(m_frame, "查看(&V)");
    ASSERT_NE(view, nullptr);
    struct Case {
        UINT command;
        CWnd* bar;
    };
    const Case cases[] = {{32999, m_frame->GetTreeBar()}, {33001, m_frame->GetAlarmBar()}};
    auto state = [&](UINT id) {
        m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view->m_hMenu), 1);
        return view->GetMenuState(id, MF_BYCOMMAND);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_NE(c.bar, nullptr);
        ASSERT_TRUE(c.bar->IsWindowVisible());
        EXPECT_EQ(state(c.command) & (MF_GRAYED | MF_DISABLED), 0u);
        EXPECT_NE(state(c.command) & MF_CHECKED, 0u);
        m_frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_FALSE(c.bar->IsWindowVisible());
        EXPECT_EQ(state(c.command) & (MF_GRAYED | MF_DISABLED), 0u);
        EXPECT_EQ(state(c.command) & MF_CHECKED, 0u);
        m_frame->SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_TRUE(c.bar->IsWindowVisible());
        EXPECT_NE(state(c.command) & MF_CHECKED, 0u);
    }
}

// The report menu reaches the track report and its progress window, not only the
// position report.
TEST_F(MainFrameTest, TheReportMenuHoldsTheTrackReportAndItsProgress) {
    ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 4; }, 5000));
    CMenu* reports = MenuBarPopup(m_frame, "报表");
    ASSERT_NE(reports, nullptr);
    std::vector<UINT> ids;
    for (const auto& item : MenuItems(*reports)) ids.push_back(item.first);
    for (UINT id : {33047u, 33049u, 33058u}) EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    m_frame->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(reports->m_hMenu), 4);
    EXPECT_EQ(reports->GetMenuState(33047, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
    EXPECT_EQ(reports->GetMenuState(33058, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED), 0u);
}

}  // namespace
