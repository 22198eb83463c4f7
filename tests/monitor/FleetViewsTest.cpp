// The fleet views against the monitoring-server simulator, through the real link:
// the views open by their titles, their rows, colours and the status bar's counts
// follow the vehicle table as the simulator's records arrive.
#include "CarInfo.h"
#include "CarStateListView.h"
#include "ClientMessages.h"
#include "DesCipher.h"
#include "DevationView.h"
#include "XTFlatComboBox.h"
#include "DocManager.h"
#include "MainFrame.h"
#include "MonitorListView.h"
#include "MonitorSim.h"
#include "MonitorState.h"
#include "CarStatusItem.h"
#include "GridCtrl.h"
#include "MonitorViews.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "VirtualListGrid.h"
#include "ViewManager.h"
#include "WinApp.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

class FleetViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
        RegisterMonitorViews();
    }
    void SetUp() override {
        SimConfig config;
        config.fleetSize = 24;
        config.intervalMs = 100;
        config.key = CDesCipher::GetLinkKey();
        config.users["admin"] = SimUser {"admin", {"VIEW_NEWS"}};
        m_sim = std::make_unique<CMonitorSim>(config);
        ASSERT_TRUE(m_sim->Start());
        AfxSetMessageBoxHook([](const std::string&, const std::string&, UINT) { return IDOK; });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_dir.Write("mapabc_60.zip", "");
        m_dir.Write("config.dat", "[AlarmBeep]\r\nAlarmBeepDoorState=1\r\n");
        m_app->m_nAlarmBeepDoorState = 1;
        m_app->SetUpdateListFetcher([](const std::string&) { return std::string(); });
        m_app->SetRegeoFetcher([](const std::string&) { return std::string(); });
        auto server = std::make_unique<CServerInfo>();
        server->m_strName = "sim";
        server->m_strIP = "127.0.0.1";
        server->m_nPort = m_sim->GetPort();
        m_app->m_vecServers.push_back(std::move(server));
        m_app->m_arrServerNames = {"sim"};
        m_app->SelectServer("sim", FALSE);
        m_app->m_strFunctionType = "MAIN";
        ASSERT_TRUE(m_app->InitVersion());
        m_app->m_strUserName = "admin";
        m_app->m_strPassword = "admin";
        m_app->m_arrRights = {"VIEW_NEWS"};
        m_app->RegisterDocTemplates();
        m_frame = new CMainFrame;
        ASSERT_TRUE(m_frame->LoadFrame(129, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app->m_pMainWnd = m_frame;
        m_frame->ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->m_SocketManager.GetCarCount() == 24 && g_bCarListReady; }, 8000));
    }
    void TearDown() override {
        m_app->m_pMainWnd = nullptr;
        if (m_frame) m_frame->DestroyWindow();
        m_app->JoinAppThread();
        AfxGetDocManager()->RemoveAll();
        m_app.reset();
        AfxSetMessageBoxHook(nullptr);
        m_sim->Stop();
    }
    template <class View>
    View* Open(const char* title) {
        m_frame->OpenView(title, FALSE);
        // The tabs take their windows' titles in the idle pass.
        m_frame->GetViewManager()->OnUpdateCmdUI(m_frame, FALSE);
        return dynamic_cast<View*>(m_frame->FindView(title));
    }
    // Whether the time column (7 in both lists) of some row changes within 5 s.
    template <class View>
    bool SomeTimeCellMoves(View* view) {
        std::map<int, std::string> times;
        for (int r = 1; r <= view->GetListedCount(); ++r) times[r] = view->GetRowCells(r)[7].text;
        return PumpUntil(
            [&] {
                for (int r = 1; r <= view->GetListedCount(); ++r)
                    if (view->GetRowCells(r)[7].text != times[r]) return true;
                return false;
            },
            5000);
    }
    // What the table holds per state name, counted as the status bar counts.
    std::map<std::string, int> TableStateCounts() {
        std::map<std::string, int> counts;
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) {
            for (int i = 0; i < CVehicleStateTable::kStateCount; ++i) {
                const std::string name = m_frame->m_stateTable.GetStateName(i);
                if (car->m_strStateText.find(name) == std::string::npos) continue;
                ++counts[name];
                break;
            }
        }
        return counts;
    }
    std::map<std::string, int> BarStateCounts() {
        std::map<std::string, int> counts;
        for (const auto& [name, count] : m_frame->m_wndStatusBar.GetStateCounts())
            if (count) counts[name] = count;
        return counts;
    }

    TempFolder m_dir;
    std::unique_ptr<CMonitorSim> m_sim;
    std::unique_ptr<COrvekApp> m_app;
    CMainFrame* m_frame = nullptr;
};

TEST_F(FleetViewsTest, StateListFollowsTheLinkAndTheStatusBarCountsTheTable) {
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*m_frame->ViewFlag(CCarStateListView::kTitle), 1);
    EXPECT_EQ(view->GetListedCount(), 24);
    EXPECT_EQ(view->GetGrid()->GetRowCount(), 25);
    // Rows change as records come in: some vehicle's time moves on.
    EXPECT_TRUE(SomeTimeCellMoves(view));
    // Quiet the simulator, let the last records through, then compare.
    m_sim->SetSilent(true);
    PumpFor(400);
    std::map<std::string, int> rowsPerState;
    for (int r = 1; r <= view->GetListedCount(); ++r) {
        const auto cells = view->GetRowCells(r);
        const std::string plate = cells[2].text;
        std::string id;
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            id = m_frame->m_SocketManager.m_mapPlateToId.at(plate);
        }
        CarPtr car = m_frame->m_SocketManager.FindCar(id);
        ASSERT_TRUE(car);
        EXPECT_EQ(view->FindCarRow(id), r);
        EXPECT_EQ(cells[3].text, car->m_strStateText) << plate;
        EXPECT_EQ(cells[3].back, m_frame->m_stateTable.GetStateColor(car->m_strStateText)) << plate;
        EXPECT_EQ(cells[6].text, std::to_string(car->m_nSpeed) + " ") << plate;
        EXPECT_EQ(cells[7].text, car->GetGpsDateTimeText()) << plate;
        EXPECT_EQ(cells[5].back, CCarStateRow::DoorCell(car->m_nDoor1, car->m_nDoor3).back) << plate;
    }
    EXPECT_EQ(BarStateCounts(), TableStateCounts());
    EXPECT_EQ(m_frame->GetPaneText(3), "24");
    // Closing the view clears its flag; its address worker has ended.
    CFrameWnd* frame = m_frame->FindFrameByTitle(CCarStateListView::kTitle);
    ASSERT_NE(frame, nullptr);
    frame->SendMessage(WM_CLOSE);
    EXPECT_EQ(*m_frame->ViewFlag(CCarStateListView::kTitle), 0);
}

TEST_F(FleetViewsTest, StateListSearchSortAndColumnCommands) {
    m_sim->SetSilent(true);
    m_dir.Write("config_item.dat", "[CarListView]\r\nCarId=1\r\nPosition=1\r\n");
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    EXPECT_EQ(grid->GetColumnWidth(0), 40);
    EXPECT_EQ(grid->GetColumnWidth(1), 0);
    EXPECT_EQ(grid->GetColumnWidth(2), 90);
    EXPECT_EQ(grid->GetColumnWidth(15), 400);
    view->SendMessage(WM_COMMAND, 1442, 0);
    EXPECT_EQ(grid->GetColumnWidth(15), 0);
    EXPECT_NE(m_dir.Read("config_item.dat").find("Position=0"), std::string::npos);
    view->SendMessage(WM_COMMAND, 1442, 0);
    EXPECT_EQ(grid->GetColumnWidth(15), 250);
    view->SendMessage(WM_COMMAND, 1426, 0);
    EXPECT_EQ(grid->GetColumnWidth(1), 140);

    // "查询" finds by containment; the link's updates find their row exactly.
    EXPECT_EQ(view->GetRowCells(view->FindRow("沪A10003"))[2].text, "沪A10003");
    EXPECT_EQ(view->FindRow("沪B"), -1);
    // A click on a title orders the rows by its texts; the index column keeps its order.
    static_cast<CVirtualListGrid*>(grid)->SortRowsBy(2, false);
    EXPECT_EQ(view->GetRowCells(1)[2].text, "沪A10023");
    EXPECT_EQ(view->GetRowCells(1)[0].text, "1");
    EXPECT_EQ(view->FindCarRow("10000024"), 1);
}

TEST_F(FleetViewsTest, StatusViewFollowsTheStatusRecords) {
    auto* view = Open<CMonitorState>(CMonitorState::kTitle);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetListedCount(), 24);
    // Status records come for a fifth of the fleet each round: the time cells move on.
    EXPECT_TRUE(SomeTimeCellMoves(view));
    m_sim->SetSilent(true);
    PumpFor(300);
    for (int r = 1; r <= 24; ++r) {
        const auto cells = view->GetRowCells(r);
        std::string id;
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            id = m_frame->m_SocketManager.m_mapPlateToId.at(cells[2].text);
        }
        EXPECT_EQ(view->FindCarRow(id), r);
        CCarStatusItem item;
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            item = m_frame->m_SocketManager.m_mapStatusItems.at(id);
        }
        EXPECT_EQ(cells[10].text, std::to_string(item.m_nSpeed));
        EXPECT_EQ(cells[7].text, item.m_strDate + " " + item.m_strTime);
    }
    EXPECT_EQ(view->GetRowCells(view->FindRow("沪A10007"))[2].text, "沪A10007");
}

TEST_F(FleetViewsTest, PositionListWritesOneVehicleARowInListOrder) {
    m_app->m_nRowCount = 6;
    auto* view = Open<CMonitorListView>(CMonitorListView::kTitle);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    ASSERT_EQ(grid->GetRowCount(), 6);
    EXPECT_EQ(grid->GetItemText(0, 1), "车牌号");
    std::vector<std::string> ids;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        ids = m_frame->m_SocketManager.m_arrCarID;
    }
    auto plateOf = [&](const std::string& id) {
        CCarTableLock lock(m_frame->m_SocketManager);
        return m_frame->m_SocketManager.m_mapIdToPlate.at(id);
    };
    // Five data rows: the sixth vehicle of the list goes into row 1 again.
    ASSERT_TRUE(PumpUntil([&] { return grid->GetItemText(1, 1) == plateOf(ids[5]); }, 6000));
    EXPECT_EQ(grid->GetItemText(2, 1), plateOf(ids[1]));
    EXPECT_EQ(grid->GetItemText(1, 0), "1");
    CarPtr car = m_frame->m_SocketManager.FindCar(ids[1]);
    EXPECT_EQ(grid->GetItemText(2, 2).empty(), false);
    (void)car;
    // Fewer rows after a reset: the pass goes on from row 1.
    m_app->m_nRowCount = 3;
    view->ResetRows();
    EXPECT_EQ(grid->GetRowCount(), 3);
    EXPECT_EQ(view->GetCurrentRow(), 1);
}

}  // namespace

TEST_F(FleetViewsTest, DeviationRowsAreMergedAndSweptPollByPoll) {
    // The deviation list as the web server gives it, poll by poll.
    const auto& fleet = m_sim->Fleet().Vehicles();
    auto object = [&](std::size_t i, const char* driver, int speed) {
        return "{\"a\":\"" + fleet[i].company + ":" + fleet[i].className + "\",\"b\":\"" + driver +
               "\",\"c\":\"138\",\"d\":\"" + std::to_string(speed) +
               "\",\"e\":\"20240301080000\",\"f\":\"正常\",\"g\":\"61\",\"h\":\"" + fleet[i].id + "\"}";
    };
    std::vector<std::string> replies = {
        "[" + object(0, "d0", 10) + "," + object(1, "d1", 11) + "," + object(2, "d2", 12) + "]",
        "[" + object(1, "changed", 21) + "," + object(2, "d2", 22) + "," + object(3, "d3", 23) + "]",
        "[" + object(1, "d1", 31) + "," + object(2, "d2", 32) + "," + object(3, "d3", 33) + "]",
    };
    std::size_t next = 0;
    std::vector<std::string> urls;
    g_strHttpUrl = "http://127.0.0.1:1/deviation";
    auto* view = Open<CDevationView>(CDevationView::kTitle);
    ASSERT_NE(view, nullptr);
    // The first poll was asked for as the view opened; the rest answer from the table.
    view->m_fetch = [&](const std::string& url) {
        urls.push_back(url);
        return next < replies.size() ? replies[next++] : std::string();
    };
    ASSERT_TRUE(PumpUntil([&] { return view->GetPollCount() == 1; }, 5000));
    CXTFlatComboBox* state = view->GetCombo(CDevationView::IDC_STATE);
    ASSERT_NE(state, nullptr);
    state->SetCurSel(0);  // "全部状态"
    CGridCtrl* grid = view->GetGrid();
    auto rows = [&] {
        std::vector<std::string> out;
        for (int r = 1; r < grid->GetRowCount(); ++r)
            out.push_back(grid->GetItemText(r, 0) + " " + grid->GetItemText(r, 2) + " " + grid->GetItemText(r, 5) + " " +
                          grid->GetItemText(r, 8));
        return out;
    };
    auto poll = [&](int count) {
        view->SendMessage(WM_COMMAND, CDevationView::IDC_REFRESH, 0);
        ASSERT_TRUE(PumpUntil([&] { return view->GetPollCount() == count; }, 5000));
    };
    const std::string p0 = fleet[0].plate, p1 = fleet[1].plate, p2 = fleet[2].plate, p3 = fleet[3].plate;
    poll(2);
    EXPECT_EQ(rows(), (std::vector<std::string> {"1 " + p0 + " 10 d0", "2 " + p1 + " 11 d1", "3 " + p2 + " 12 d2"}));
    // A vehicle reported again keeps its row and its driver; a new one is added; one
    // written by the full fill and not reported stays one poll longer.
    poll(3);
    EXPECT_EQ(rows(), (std::vector<std::string> {"1 " + p0 + " 10 d0", "2 " + p1 + " 21 d1", "3 " + p2 + " 22 d2",
                                                 "4 " + p3 + " 23 d3"}));
    poll(4);
    EXPECT_EQ(rows(), (std::vector<std::string> {"1 " + p1 + " 31 d1", "2 " + p2 + " 32 d2", "3 " + p3 + " 33 d3"}));
    // A failed poll keeps the rows of the last good one.
    poll(5);
    EXPECT_EQ(grid->GetRowCount(), 4);
    ASSERT_FALSE(urls.empty());
    EXPECT_EQ(urls[0].rfind("http://127.0.0.1:1/deviation?", 0), 0u);
    EXPECT_EQ(urls[0].find(' '), std::string::npos);
    // Choosing a state leaves the class filter as it is (the two combos have ids of
    // their own); a changed filter starts the list again at the next poll.
    view->m_strClassFilter = "一队";
    state->SetCurSel(1);
    view->SendMessage(WM_COMMAND, MAKEWPARAM(CDevationView::IDC_STATE, CBN_SELCHANGE),
                      reinterpret_cast<LPARAM>(state->GetSafeHwnd()));
    EXPECT_EQ(view->m_strClassFilter, "一队");
    state->SetCurSel(0);
    replies.push_back("[" + object(3, "d3", 40) + "]");
    poll(6);
    EXPECT_EQ(view->m_strStateFilter, "全部状态");
    EXPECT_EQ(rows(), (std::vector<std::string> {"1 " + p3 + " 40 d3"}));
    g_strHttpUrl.clear();
}
