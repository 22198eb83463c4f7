// The fleet views against the monitoring-server simulator, through the real link:
// the views open by their titles, their rows, colours and the status bar's counts
// follow the vehicle table as the simulator's records arrive.
#include "CarInfo.h"
#include "CarClassTree.h"
#include "CarStateListView.h"
#include "CarStateTree.h"
#include "FrameWithSim.h"
#include "ClientMessages.h"
#include "DC.h"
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
#include "qt/WndPrivate.h"
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

class FleetViewsTest : public FrameWithSim {
protected:
    template <class View>
    View* Open(const char* title) {
        m_frame->OpenView(title, FALSE);
        // The tabs take their windows' titles in the idle pass.
        m_frame->GetViewManager()->OnUpdateCmdUI(m_frame, FALSE);
        return dynamic_cast<View*>(m_frame->FindView(title));
    }
    // Each of the columns is wide enough for its title and for its text in the
    // first row that has one, in the grid's own font with the cell margins.
    void ExpectColumnsHoldTheirText(CCarStateListView* view, std::initializer_list<int> columns) {
        CVirtualListGrid* grid = view->GetGrid();
        ASSERT_NE(grid, nullptr);
        CClientDC dc(grid);
        dc.SelectObject(grid->GetFont());
        const auto titles = view->GetRowCells(0);
        for (int column : columns) {
            SCOPED_TRACE(column);
            const auto at = static_cast<std::size_t>(column);
            int row = 1;
            while (row <= view->GetListedCount() && view->GetRowCells(row)[at].text.empty()) ++row;
            ASSERT_LE(row, view->GetListedCount());
            EXPECT_GE(grid->GetColumnWidth(column), dc.GetTextExtent(view->GetRowCells(row)[at].text).cx + 8);
            EXPECT_GE(grid->GetColumnWidth(column), dc.GetTextExtent(titles[at].text).cx + 8);
        }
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
    Quieten();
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

TEST_F(FleetViewsTest, StateListTimeColumnHoldsItsWholeText) {
    m_dir.Write("config_item.dat", "[CarListView]\r\nTime=1\r\n");
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(PumpUntil([&] { return view->GetListedCount() > 0 && !view->GetRowCells(1)[7].text.empty(); }));
    ExpectColumnsHoldTheirText(view, {7});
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

// A list with a selected row, sorted, goes with its window: by its close box and
// with the whole frame, as the program's exit takes it.
TEST_F(FleetViewsTest, ListsWithASelectedRowCloseCleanly) {
    for (const char* title : {CCarStateListView::kTitle, CMonitorState::kTitle}) {
        SCOPED_TRACE(title);
        m_frame->OpenView(title, FALSE);
        m_frame->GetViewManager()->OnUpdateCmdUI(m_frame, FALSE);
        CView* view = m_frame->FindView(title);
        ASSERT_NE(view, nullptr);
        CVirtualListGrid* grid = title == CCarStateListView::kTitle ? static_cast<CCarStateListView*>(view)->GetGrid()
                                                                     : static_cast<CMonitorState*>(view)->GetGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_TRUE(PumpUntil([&] { return grid->GetRowCount() > 3; }, 5000));
        CRect cell;
        ASSERT_TRUE(grid->GetCellRect(2, 2, &cell));
        const CPoint at = cell.CenterPoint();
        grid->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        grid->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        PumpFor(50);
        EXPECT_EQ(grid->GetFocusCell().row, 2);
        grid->SortRowsBy(2, false);
        PumpFor(50);
    }
    // The first by its close box, the second with the frame, closed as "退出" and
    // the window manager close it; the settings are written on the way.
    m_frame->FindFrameByTitle(CCarStateListView::kTitle)->SendMessage(WM_CLOSE);
    PumpFor(50);
    EXPECT_EQ(m_frame->FindView(CCarStateListView::kTitle), nullptr);
    m_app->m_nRowCount = 10;
    m_app->m_pMainWnd = nullptr;  // no quit for the test's own loop
    const HWND frame = m_frame->GetSafeHwnd();
    m_frame->SendMessage(WM_CLOSE);
    PumpFor(50);
    EXPECT_FALSE(IsWindow(frame));
    m_frame = nullptr;  // the frame deletes itself with its window
    EXPECT_NE(m_dir.Read("config.dat").find("RowCount=10"), std::string::npos) << m_dir.Read("config.dat");
}

// A report finds its vehicle's row through the record it carries: after sorts by
// any column, refreshes, and records the table replaced (found by their IDs), each
// vehicle's row is the one that shows its plate, as reading the rows would find it.
TEST_F(FleetViewsTest, ReportsFindTheirRowsThroughSortsRefreshesAndReplacedRecords) {
    Quieten();
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    auto* grid = static_cast<CVirtualListGrid*>(view->GetGrid());
    auto records = [this] {
        std::vector<CarPtr> cars;
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) cars.push_back(car);
        return cars;
    };
    auto plainRow = [view](const std::string& plate) {
        for (int r = 1; r <= view->GetListedCount(); ++r)
            if (view->GetRowCells(r)[2].text == plate) return r;
        return -1;
    };
    std::uint32_t seed = 77;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<CarPtr> oldRecords;  // records the table no longer holds
    for (int step = 0; step < 60; ++step) {
        switch (next(3)) {
        case 0: grid->SortRowsBy(1 + static_cast<int>(next(7)), next(2) == 0); break;
        case 1: view->OnRefresh(); break;
        default: {
            // The table takes a new record for a vehicle, as a reload does.
            CCarTableLock lock(m_frame->m_SocketManager);
            auto& table = m_frame->m_SocketManager.m_mapCarList;
            auto it = std::next(table.begin(), static_cast<std::ptrdiff_t>(next(static_cast<std::uint32_t>(table.size()))));
            oldRecords.push_back(it->second);
            it->second = std::make_shared<CCarInfo>(*it->second);
        }
        }
        for (const CarPtr& car : records()) {
            const int row = view->FindRecordRow(*car);
            ASSERT_EQ(row, plainRow(car->m_strPlate)) << car->m_strPlate << " step " << step;
            ASSERT_EQ(row, view->FindCarRow(car->m_strCarID)) << car->m_strPlate << " step " << step;
        }
        for (const CarPtr& car : oldRecords) ASSERT_EQ(view->FindRecordRow(*car), view->FindCarRow(car->m_strCarID));
    }
}

// The door ordering and the title clicks only renumber the rows: after any mix of
// door changes (each reported as the link reports it), orderings by the door column
// and by others, and refreshes, the rows are the previous rows in the stable order of
// the clicked column's texts, and every look-up answers as reading the rows would.
TEST_F(FleetViewsTest, OrderingsRenumberTheRowsAsAStableSortOfTheirTextsWould) {
    Quieten();
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    auto* grid = static_cast<CVirtualListGrid*>(view->GetGrid());
    std::vector<CarPtr> cars;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) cars.push_back(car);
    }
    auto shown = [view](int column) {
        std::vector<std::pair<std::string, std::string>> rows;  // plate, text of the column
        for (int r = 1; r <= view->GetListedCount(); ++r) {
            const auto cells = view->GetRowCells(r);
            rows.emplace_back(cells[2].text, cells[static_cast<std::size_t>(column)].text);
        }
        return rows;
    };
    std::uint32_t seed = 91;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int step = 0; step < 80; ++step) {
        switch (next(4)) {
        case 0:
        case 1: {
            // A few vehicles open or close doors (2: neither open nor closed).
            for (std::uint32_t k = next(4); k-- > 0;) {
                const CarPtr& car = cars[next(static_cast<std::uint32_t>(cars.size()))];
                {
                    CCarTableLock lock(m_frame->m_SocketManager);
                    car->m_nDoor1 = static_cast<int>(next(3));
                    car->m_nDoor3 = static_cast<int>(next(3));
                }
                view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(car.get()));
            }
            const int column = next(3) == 0 ? 2 + static_cast<int>(next(6)) : 5;
            const bool ascending = next(2) == 0;
            auto expected = shown(column);
            std::stable_sort(expected.begin(), expected.end(), [ascending](const auto& a, const auto& b) {
                return ascending ? a.second < b.second : b.second < a.second;
            });
            grid->SortRowsBy(column, ascending);
            ASSERT_EQ(shown(column), expected) << "step " << step << " column " << column;
            break;
        }
        case 2: view->OnRefresh(); break;
        default: PumpFor(20);  // the orderings door alarms asked for
        }
        for (int r = 1; r <= view->GetListedCount(); ++r) {
            const std::string plate = view->GetRowCells(r)[2].text;
            ASSERT_EQ(view->FindRow(plate), r) << plate << " step " << step;
        }
        for (const CarPtr& car : cars) {
            const int row = view->FindRecordRow(*car);
            ASSERT_GT(row, 0) << car->m_strPlate << " step " << step;
            ASSERT_EQ(view->GetRowCells(row)[2].text, car->m_strPlate) << " step " << step;
            ASSERT_EQ(view->FindCarRow(car->m_strCarID), row) << car->m_strPlate << " step " << step;
        }
    }
}

// Door alarms from a stream of records order the list with those of a quarter
// second at once: open doors come first, the user sees no order older than that.
TEST_F(FleetViewsTest, DoorAlarmsOrderTheListTogetherOpenDoorsFirst) {
    Quieten();
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    auto* grid = view->GetGrid();
    int sorts = 0;
    auto reorder = grid->m_onReorder;
    grid->m_onReorder = [&](const std::vector<int>& order) {
        ++sorts;
        reorder(order);
    };
    std::vector<CarPtr> cars;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) {
            car->m_nDoor1 = car->m_nDoor3 = 0;
            cars.push_back(car);
        }
    }
    for (const CarPtr& car : cars) view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(car.get()));
    auto openedFirst = [&](int opened) {
        for (int r = 1; r <= view->GetListedCount(); ++r)
            if ((view->GetRowCells(r)[5].text == "门1开") != (r <= opened)) return false;
        return true;
    };
    // Doors open one after another among other events, faster than the period.
    const int kOpened = 12;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kOpened; ++i) {
        CarPtr car = cars[cars.size() - 1 - i];
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            car->m_nDoor1 = 1;
        }
        view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(car.get()));
        PumpFor(40);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(PumpUntil([&] { return !grid->HasPendingSort(); }, 3000));
    EXPECT_TRUE(openedFirst(kOpened));
    EXPECT_EQ(view->FindCarRow(cars.back()->m_strCarID) <= kOpened, true);
    const auto periods = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() /
                         CVirtualListGrid::kSortPeriodMs;
    EXPECT_GE(sorts, 1);
    EXPECT_LE(sorts, periods + 2) << "one order per period";
    EXPECT_LT(sorts, kOpened);
    // A later opening is ordered on its own.
    sorts = 0;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        cars.front()->m_nDoor1 = 1;
    }
    view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(cars.front().get()));
    EXPECT_TRUE(PumpUntil([&] { return sorts == 1; }, 3000));
    EXPECT_TRUE(openedFirst(kOpened + 1));
}

// A door alarms once per opening, also when the list is reordered between its
// reports: a report of a door still open orders nothing; closed and opened again,
// it alarms again.
TEST_F(FleetViewsTest, ADoorAlarmsOncePerOpeningAcrossReorders) {
    Quieten();
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    auto* grid = view->GetGrid();
    std::vector<CarPtr> cars;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) {
            car->m_nDoor1 = car->m_nDoor3 = 0;
            cars.push_back(car);
        }
    }
    auto report = [&](const CarPtr& car, int door1, int door3) {
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            car->m_nDoor1 = door1;
            car->m_nDoor3 = door3;
        }
        view->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(car.get()));
    };
    auto settled = [&] { return PumpUntil([&] { return !grid->HasPendingSort(); }, 3000); };
    for (const CarPtr& car : cars) report(car, 0, 0);
    ASSERT_TRUE(settled());
    struct Step {
        std::size_t car;
        int door1, door3;
        bool alarms;
    };
    const Step steps[] = {
        {3, 1, 0, true},  {3, 1, 0, false}, {5, 1, 1, true},  {5, 1, 1, false}, {3, 1, 1, true},
        {3, 0, 1, false}, {3, 1, 1, true},  {5, 0, 0, false}, {5, 0, 1, true},  {7, 2, 0, false},
    };
    for (const Step& s : steps) {
        report(cars[s.car], s.door1, s.door3);
        EXPECT_EQ(grid->HasPendingSort(), s.alarms) << "vehicle " << s.car << " doors " << s.door1 << s.door3;
        ASSERT_TRUE(settled());  // the list is reordered before the next report
    }
}

TEST_F(FleetViewsTest, StatusViewFollowsTheStatusRecords) {
    auto* view = Open<CMonitorState>(CMonitorState::kTitle);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetListedCount(), 24);
    // Status records come for a fifth of the fleet each round: the time cells move on.
    EXPECT_TRUE(SomeTimeCellMoves(view));
    Quieten();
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

// The position list's Chinese text is drawn whole: between the ink of a cell's
// text and its top and bottom edges there is room, and about as much above as
// below (a row sized by Latin text cut the lowest strokes: "上海市" read "卜海市").
TEST_F(FleetViewsTest, PositionListDrawsChineseTextWholeAndCentred) {
    m_app->m_nRowCount = 4;
    auto* view = Open<CMonitorListView>(CMonitorListView::kTitle);
    ASSERT_NE(view, nullptr);
    CGridCtrl* grid = view->GetGrid();
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        // Row 0 holds the titles; a data row shows what the list writes.
        if (row == 1) grid->SetItemText(1, 3, "上海市黄浦区");
        grid->RedrawWindow();
        PumpFor(20);
        CRect cell;
        ASSERT_TRUE(grid->GetCellRect(row, 3, &cell));
        // The cell in the pixels of the grid's widget, which has its border around
        // the client area.
        CPoint origin(0, 0);
        grid->ClientToScreen(&origin);
        const QPoint at = WidgetOf(grid)->mapFromGlobal(QPoint(origin.x, origin.y));
        cell.OffsetRect(at.x(), at.y());
        const QImage picture = WidgetOf(grid)->grab().toImage();
        if (const char* keep = std::getenv("KEEP_PICTURES")) picture.save(QString(keep) + "/position-list.png");
        // The rows of the cell (inside its grid lines) that hold ink.
        int first = -1, last = -1;
        for (int y = cell.top + 1; y < cell.bottom - 1; ++y) {
            for (int x = cell.left + 2; x < std::min<int>(cell.right - 2, picture.width()); ++x) {
                if (qGray(picture.pixel(x, y)) < 110) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
            }
        }
        ASSERT_GE(first, 0) << "no text drawn";
        const int above = first - (cell.top + 1), below = (cell.bottom - 2) - last;
        EXPECT_GE(above, 1);
        EXPECT_GE(below, 1);
        EXPECT_LE(std::abs(above - below), 3) << above << " above, " << below << " below";
    }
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

namespace {

// The RENT edition: the same frame and link, with the rental columns and filter.
class RentFleetTest : public FleetViewsTest {
protected:
    void BeforeFrame() override {
        m_app->m_strFunctionType = "RENT";
        ASSERT_TRUE(m_app->InitVersion());
    }
    // A rental record ('R') through the link's own dispatcher.
    void SendRent(const std::string& id, int state, const std::string& start) {
        std::string r = "R" + id + std::string(1, '\0') + static_cast<char>(state) + "HT" + id + std::string(1, '\0');
        r += start + "20160102030405" + "司机" + std::string(1, '\0') + "139" + std::string(1, '\0') + "客户" +
             std::string(1, '\0') + std::string(1, '\1');
        ASSERT_EQ(m_frame->m_SocketManager.DispatchRecord(reinterpret_cast<const BYTE*>(r.data()), static_cast<int>(r.size())), 1);
    }
};

TEST_F(RentFleetTest, RentalStatesFillTheirColumnFilterAndCountersWhileTheTreesKeepTheMonitorStates) {
    Quieten();
    static const char* const kRentTexts[] = {"待租", "合同", "公务", "事故", "修理"};
    std::map<std::string, int> rentOf;  // plate -> rent state
    {
        std::vector<std::pair<std::string, std::string>> cars;
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) cars.emplace_back(id, car->m_strPlate);
        }
        for (size_t i = 0; i < cars.size(); ++i) {
            const int state = static_cast<int>(i % 5) + 1;
            SendRent(cars[i].first, state, "20150102030405");
            rentOf[cars[i].second] = state;
        }
    }
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetGridColumnCount(), 15);
    ASSERT_EQ(view->GetListedCount(), 24);
    CCarStateTree& states = *m_frame->GetStateTree();
    for (int r = 1; r <= view->GetListedCount(); ++r) {
        const auto cells = view->GetRowCells(r);
        const std::string plate = cells[2].text;
        CarPtr car;
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            car = m_frame->m_SocketManager.FindCar(m_frame->m_SocketManager.m_mapPlateToId.at(plate));
        }
        ASSERT_TRUE(car);
        EXPECT_EQ(cells[3].text, car->m_strStateText) << plate;
        EXPECT_EQ(cells[4].text, kRentTexts[rentOf.at(plate) - 1]) << plate;
        EXPECT_EQ(cells[12].text, "HT" + car->m_strCarID) << plate;
        EXPECT_EQ(cells[13].text, "2015-01-02 03:04:05") << plate;
        // The state tree files the vehicle under its monitor state, not its rental one.
        HTREEITEM item = states.FindVehicleItem(nullptr, plate);
        ASSERT_NE(item, nullptr) << plate;
        EXPECT_EQ(CCarClassTree::StripCount(states.GetItemText(states.GetParentItem(item))), car->m_strStateText);
    }
    // The counters count the listed vehicles per rental state.
    const int expected[] = {5, 5, 5, 5, 4};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(view->m_nRentCount[k], expected[k]) << kRentTexts[k];
    // "合同": only rental state 2 is listed, and only its counter counts.
    ASSERT_EQ(view->GetFilterEntryText(2), "合同");
    view->SelectFilterEntry(2);
    view->SendMessage(WM_COMMAND, 128, 0);  // "刷新"
    EXPECT_EQ(view->GetListedCount(), 5);
    for (int r = 1; r <= view->GetListedCount(); ++r) EXPECT_EQ(view->GetRowCells(r)[4].text, "合同");
    for (int k = 0; k < 5; ++k) EXPECT_EQ(view->m_nRentCount[k], k == 1 ? 5 : 0) << kRentTexts[k];
}

TEST_F(RentFleetTest, CountersAndRentalFilterFollowTheRecordsWithoutARefresh) {
    Quieten();
    std::vector<std::string> ids;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) ids.push_back(id);
    }
    ASSERT_GE(ids.size(), 3u);
    for (const std::string& id : ids) SendRent(id, 1, "20150102030405");  // all 待租
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    const int all = view->GetListedCount();
    auto counts = [view] { return std::vector<int>(view->m_nRentCount, view->m_nRentCount + 5); };
    EXPECT_EQ(counts(), (std::vector<int> {all, 0, 0, 0, 0}));
    // "全部状态": a vehicle that goes to repair moves from one counter to the other.
    SendRent(ids[0], 5, "20150102030405");
    EXPECT_EQ(counts(), (std::vector<int> {all - 1, 0, 0, 0, 1}));
    SendRent(ids[0], 5, "20150102030405");  // the same state again counts nothing twice
    EXPECT_EQ(counts(), (std::vector<int> {all - 1, 0, 0, 0, 1}));
    EXPECT_EQ(view->GetListedCount(), all);

    // "修理": a vehicle leaving repair leaves the list and its counter, one coming in joins.
    view->SelectFilterEntry(5);
    view->SendMessage(WM_COMMAND, 128, 0);  // "刷新"
    ASSERT_EQ(view->GetListedCount(), 1);
    SendRent(ids[1], 5, "20150102030405");
    EXPECT_EQ(view->GetListedCount(), 2);
    EXPECT_EQ(counts(), (std::vector<int> {0, 0, 0, 0, 2}));
    SendRent(ids[0], 2, "20150102030405");
    ASSERT_EQ(view->GetListedCount(), 1);
    EXPECT_EQ(view->GetRowCells(1)[4].text, "修理");
    EXPECT_EQ(view->GetRowCells(1)[0].text, "1");
    EXPECT_EQ(counts(), (std::vector<int> {0, 0, 0, 0, 1}));
}

TEST_F(RentFleetTest, TimeColumnsHoldTheirWholeText) {
    Quieten();
    std::string id;
    {
        CCarTableLock lock(m_frame->m_SocketManager);
        id = m_frame->m_SocketManager.m_mapCarList.begin()->first;
    }
    SendRent(id, 2, "20261224025500");
    auto* view = Open<CCarStateListView>(CCarStateListView::kTitle);
    ASSERT_NE(view, nullptr);
    ExpectColumnsHoldTheirText(view, {6, 13, 14});
}

}  // namespace
