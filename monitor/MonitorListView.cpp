/*
 * Shows the vehicles of the link in turn, one every 300 ms, in a grid with a fixed number of rows.
 * A worker thread walks the ID list, copies one record under the table lock, looks up its address
 * outside the lock and posts a finished RowData to the view. OnRowReady then writes it on the
 * interface thread, so the worker never touches the grid. The worker's cursor counts vehicles
 * while m_nCurrentRow counts grid rows; the newPass flag brings the two back to the start
 * together.
 */
#include "MonitorListView.h"

#include "CarInfo.h"
#include "DC.h"
#include "DirectionText.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "GridCtrl.h"
#include "GridDefs.h"
#include "ListGrid.h"
#include "Log.h"
#include "MainFrame.h"
#include "Menu.h"
#include "Messages.h"
#include "OrvekApp.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr UINT WM_POSITION_ROW = WM_APP + 0x244;
constexpr UINT ID_SET_LIST_ROWS = 1437;

}  // namespace

const int CMonitorListView::kWidths[kColumns] = {40, 70, 50, 120, 42, 350, 140, 120, 80};

IMPLEMENT_DYNCREATE(CMonitorListView, CView)

BEGIN_MESSAGE_MAP(CMonitorListView, CView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY(NM_RCLICK, CMonitorListView::kGridId, OnGridRClick)
    ON_WM_CONTEXTMENU()
    ON_NOTIFY(NM_DBLCLK, CMonitorListView::kGridId, OnGridDblClick)
    ON_MESSAGE(WM_POSITION_ROW, OnRowReady)
    ON_COMMAND(ID_SET_LIST_ROWS, OnSetListRows)
END_MESSAGE_MAP()

CMonitorListView::CMonitorListView() {
    m_arrTitles = {"索引", "车牌号", "监控状态", "车辆分类", "速度(km/h)", "地址", "路口", "时间", "方向"};
    COrvekApp* app = COrvekApp::GetApp();
    if (app) {
        if (!app->m_strSpecialCarNum.empty()) m_arrTitles[1] = app->m_strSpecialCarNum;
        if (!app->m_strSpecialType.empty()) m_arrTitles[3] = app->m_strSpecialType;
        // The count includes the header row, so 25 leaves 24 rows for vehicles.
        m_nRowCount = app->m_nRowCount < 1 ? 25 : app->m_nRowCount;
    }
}

// Destroying a std::thread that is still joinable ends the program, so the worker is also stopped
// here in case OnDestroy never ran.
CMonitorListView::~CMonitorListView() { StopWorker(); }

CMainFrame* CMonitorListView::Frame() const {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

BOOL CMonitorListView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The grid gets the first chance at each command; what it does not handle goes the view's
    // normal way.
    if (m_pGrid && m_pGrid->GetSafeHwnd() && m_pGrid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Builds the cell texts without touching the grid, so the worker can call it. Column 0 stays empty
// because the row number is known only in ApplyRow. Without a valid position only plate, state and
// class are filled.
CMonitorListView::RowData CMonitorListView::MakeRow(const CCarInfo& car, COLORREF stateColour,
                                                    const std::string& address, const std::string& crossroad) {
    RowData d;
    d.hasVehicle = true;
    d.back = stateColour;
    d.texts[1] = car.m_strPlate;
    d.texts[2] = car.m_strStateText;
    if (car.m_listClass.size() > 1) d.texts[3] = car.m_listClass.front();
    d.validPosition = car.m_dLatDM > 0.0001 && car.m_dLngDM > 0.0001;
    if (!d.validPosition) return d;
    d.texts[4] = StrFormat("%d", car.m_nSpeed);
    // A speed equal to the limit already counts: 80 with a limit of 80 is marked.
    d.overSpeed = car.m_nSpeed >= static_cast<int>(car.m_bySpeedLimit);
    d.texts[5] = address;
    d.texts[6] = crossroad;
    const std::string& date = car.m_strGpsDate;
    // "20240305" becomes "2024/03/05-", with the time added directly behind it; a date of any
    // other length is shown as it is.
    d.texts[7] = date.size() == 8 ? date.substr(0, 4) + "/" + date.substr(4, 2) + "/" + date.substr(6, 2) + "-" : date;
    d.texts[7] += car.m_strGpsTime;
    d.texts[8] = HeadingToDirectionText(car.m_nDirection);
    return d;
}

void CMonitorListView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Kept for the worker, which posts to this handle; it must be set before the thread starts.
    m_hSelf = GetSafeHwnd();
    if (CMainFrame* frame = Frame()) {
        CCarTableLock lock(frame->m_SocketManager);
        m_nListLength = static_cast<int>(frame->m_SocketManager.m_arrCarID.size());
    }
    m_font = std::make_unique<CFont>();
    m_font->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    // A second call must stop here: assigning a new thread over a running one would end the
    // program.
    if (m_pGrid) return;
    RECT rc {};
    GetClientRect(&rc);
    m_pGrid = std::make_unique<CGridCtrl>(0, 0, 0, 0);
    if (!m_pGrid->Create(rc, this, kGridId, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP)) {
        m_pGrid.reset();
        return;
    }
    m_pGrid->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font->GetSafeHandle()), TRUE);
    m_pGrid->SetEditable(FALSE);
    m_pGrid->EnableDragAndDrop(FALSE);
    m_pGrid->SetRowCount(m_nRowCount);
    // Rows as high as the Chinese text of the font really drawn needs.
    CListGrid::FitRowsToText(*m_pGrid, *m_font);
    m_pGrid->SetColumnCount(kColumns);
    for (int col = 0; col < kColumns; ++col) {
        m_pGrid->SetItemText(0, col, m_arrTitles[col].c_str());
        m_pGrid->SetItemFormat(0, col, 0x8825);
        m_pGrid->SetColumnWidth(col, kWidths[col]);
    }
    m_pGrid->SetListMode(TRUE);
    m_pGrid->SetSingleRowSelection(TRUE);
    m_pGrid->SetFixedColumnSelection(FALSE);
    m_pGrid->SetCompareFunction(nullptr);
    m_bStop = false;
    // Started last, when the grid, the row count and the stop flag are ready for the first posted
    // row.
    m_worker = std::thread([this] { RefreshThreadProc(); });
}

void CMonitorListView::OnDraw(CDC*) {}

void CMonitorListView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, 0, cx, cy);
}

// Does nothing when no thread is running, so OnDestroy and the destructor can both call it. The
// join waits for an address look-up in progress to finish.
void CMonitorListView::StopWorker() {
    if (!m_worker.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Set under m_lock so that the worker cannot test the flag, miss the notification and then
        // sleep its full time.
        m_bStop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void CMonitorListView::OnDestroy() {
    CView::OnDestroy();
    StopWorker();
    // Rows already posted may still arrive after this; ApplyRow ignores them once the grid is
    // gone.
    m_pGrid.reset();
}

void CMonitorListView::RefreshThreadProc() {
    int cursor = 0;
    for (;;) {
        CMainFrame* frame = Frame();
        COrvekApp* app = COrvekApp::GetApp();
        if (frame && frame->m_SocketManager.IsOpen()) {
            auto row = std::make_unique<RowData>();
            row->newPass = cursor == 0;
            std::shared_ptr<CCarInfo> car;
            bool ended = false;
            {
                CCarTableLock lock(frame->m_SocketManager);
                const auto& ids = frame->m_SocketManager.m_arrCarID;
                // A pass ends at the length read in OnInitialUpdate or at the end of the ID list,
                // whichever comes first, so a list that has shrunk is not read past its end.
                if (cursor < m_nListLength && cursor < static_cast<int>(ids.size())) {
                    auto found = frame->m_SocketManager.m_mapCarList.find(ids[cursor]);
                    // A copy: the address look-up below runs outside the lock.
                    if (found != frame->m_SocketManager.m_mapCarList.end() && found->second)
                        car = std::make_shared<CCarInfo>(*found->second);
                    ++cursor;
                } else {
                    ended = true;
                    // The end of a pass is a step of its own that posts a row without a vehicle.
                    // With two vehicles, rows 1 and 2 are filled, row 3 is blanked, and the next
                    // step starts again at row 1.
                    cursor = 0;
                }
            }
            if (car) {
                std::string province, address, crossroad, unused;
                if (app && car->m_dLatDM > 0.0001 && car->m_dLngDM > 0.0001)
                    app->GetAddress(car->m_dLng2, car->m_dLat2, province, address, crossroad, unused);
                // MakeRow returns a fresh RowData that knows nothing of the pass, so the flag is
                // carried over the assignment.
                const bool newPass = row->newPass;
                *row = MakeRow(*car, frame->m_stateTable.GetStateColor(car->m_strStateText), address, crossroad);
                row->newPass = newPass;
            }
            (void)ended;
            if (!m_bStop) PostMessageOwned(m_hSelf, WM_POSITION_ROW, std::move(row));
        } else {
            // After the link has been down, the list starts again from the first vehicle.
            cursor = 0;
        }
        std::unique_lock<std::mutex> lock(m_lock);
        // Sets the pace of the list: 100 vehicles and the closing blank step take at least 30.3
        // seconds. StopWorker ends the wait at once.
        if (m_wake.wait_for(lock, std::chrono::milliseconds(300), [this] { return m_bStop.load(); })) break;
    }
}

LRESULT CMonitorListView::OnRowReady(WPARAM wParam, LPARAM) {
    const auto* row = reinterpret_cast<const RowData*>(wParam);
    if (row) ApplyRow(*row);
    return 0;
}

// Only the texts go; the cell colours stay until a vehicle is next written into the row.
void CMonitorListView::ClearRow(int row) {
    if (!m_pGrid || m_pGrid->GetRowCount() == 0 || row >= m_pGrid->GetRowCount()) return;
    for (int col = 0; col < kColumns; ++col) m_pGrid->SetItemText(row, col, "");
    m_pGrid->Invalidate();
}

void CMonitorListView::ApplyRow(const RowData& data) {
    if (!m_pGrid || m_nRowCount < 1) return;
    if (data.newPass) m_nCurrentRow = 1;
    // Wraps past the last row: with 25 rows, row 24 is followed by row 1, so a longer vehicle list
    // overwrites its own earlier rows.
    if (m_nCurrentRow > m_nRowCount - 1 || m_nCurrentRow < 1) m_nCurrentRow = 1;
    const int r = m_nCurrentRow;
    // The grid's own row count is checked as well, since it may differ from m_nRowCount.
    if (r >= m_pGrid->GetRowCount()) return;
    ClearRow(r);
    if (data.hasVehicle) {
        for (int col = 0; col < kColumns; ++col) {
            m_pGrid->SetItemBkColour(r, col, data.back);
            m_pGrid->SetItemFgColour(r, col, 0);
        }
        m_pGrid->SetItemText(r, 0, StrFormat("%d", r).c_str());
        for (int col = 1; col < kColumns; ++col) m_pGrid->SetItemText(r, col, data.texts[col].c_str());
        // These two cells are coloured after the loop, which has just given the whole row the
        // state colour.
        if (!data.validPosition) m_pGrid->SetItemBkColour(r, 5, kDefaultCell);
        if (data.overSpeed) m_pGrid->SetItemBkColour(r, 4, 0x0000FF);
    }
    m_pGrid->Invalidate();
    // Moves on after a blank step too, so a listed ID without a record leaves an empty row.
    ++m_nCurrentRow;
}

// Applies the configured row count and restarts at row 1. The worker is not told: its cursor runs
// on, so the next vehicle in its pass lands in row 1.
void CMonitorListView::ResetRows() {
    if (!m_pGrid) return;
    for (int col = 0; col < kColumns; ++col) {
        if (col == 4) continue;
        // Done before the count changes, while m_nCurrentRow still belongs to the old layout.
        if (m_nCurrentRow < m_pGrid->GetRowCount()) m_pGrid->SetItemBkColour(m_nCurrentRow, col, kDefaultCell);
    }
    m_nCurrentRow = 1;
    COrvekApp* app = COrvekApp::GetApp();
    m_nRowCount = app && app->m_nRowCount >= 1 ? app->m_nRowCount : 25;
    m_pGrid->SetRowCount(m_nRowCount);
    m_pGrid->Refresh();
}

void CMonitorListView::OnGridRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    POINT pt {};
    GetCursorPos(&pt);
    ShowGridMenu(CPoint(pt.x, pt.y));
}

void CMonitorListView::OnContextMenu(CWnd* pWnd, CPoint point) {
    // Only a menu asked for by keyboard is shown here, at the point the grid gives; right clicks
    // arrive through OnGridRClick.
    if (m_pGrid && m_pGrid->IsKeyboardMenuRequest(pWnd, point)) ShowGridMenu(m_pGrid->GetKeyboardMenuPoint());
    else CView::OnContextMenu(pWnd, point);
}

void CMonitorListView::ShowGridMenu(CPoint screen) {
    CMainFrame* frame = Frame();
    if (!frame) return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_SET_LIST_ROWS, "设置列表行");
    // The frame owns the menu, so the chosen command is sent to the frame and not straight to this
    // view.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, frame);
}

void CMonitorListView::OnSetListRows() {
    if (CMainFrame* frame = Frame()) frame->OnSetListRows();
}

void CMonitorListView::OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CMainFrame* frame = Frame();
    const auto* nm = reinterpret_cast<const GRIDNOTIFY*>(pNMHDR);
    // Opens the vehicle of the row while the link is up, by its plate (column 1).
    if (!frame || !frame->m_SocketManager.IsOpen() || !m_pGrid || nm->iRow <= 0 || nm->iRow >= m_pGrid->GetRowCount())
        return;
    // The plate is read back from the cell, so a blanked row yields an empty text and opens
    // nothing.
    std::string plate = m_pGrid->GetItemText(nm->iRow, 1);
    while (!plate.empty() && plate.back() == ' ') plate.pop_back();
    if (!plate.empty()) frame->OpenView(plate, TRUE);
}
