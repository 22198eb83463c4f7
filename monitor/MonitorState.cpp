/*
 * Shows the status items held by the link as a virtual grid, under a bar with two filters and a
 * plate search. RefreshList collects the IDs of the vehicles that pass the filters into m_rows;
 * texts and colours are not stored, but built by BuildRow whenever a row is asked for through
 * GetRowCells. A status message therefore only has to repaint the row that m_rowOfCar gives for
 * its vehicle. The link's maps are read under CCarTableLock. m_rows and m_rowOfCar must change
 * together, so a refresh and a sort both end in RebuildRowIndex.
 */
#include "MonitorState.h"

#include "Button.h"
#include "CarInfo.h"
#include "CarStatusItem.h"
#include "ClientMessages.h"
#include "ColumnChoice.h"
#include "DC.h"
#include "DirectionText.h"
#include "Edit.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "GridDefs.h"
#include "Log.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "VirtualListGrid.h"
#include "XTFlatComboBox.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr UINT IDC_COMPANY = 125, IDC_PLATE = 129, IDC_REFRESH = 130, IDC_FIND = 131, IDC_CLASS = 132;
// A COLORREF keeps red in its lowest byte: 0x0000FF is pure red, and 0x0480FC has red 0xFC, green
// 0x80 and blue 0x04.
constexpr COLORREF kGreen = 0x6DF55B, kOrange = 0x0480FC, kRed = 0x0000FF, kBlue = 0xCD930B;

CarStateCell Cell(std::string text, COLORREF back = 0xFF000000) { return CarStateCell {std::move(text), back, true}; }

// Cuts blanks and tabs at the end only. The second byte of a GBK character is 0x40 or above, so it
// is not mistaken for either.
std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

}  // namespace

// The index column has no key, so the key of column c is kColumnKeys[c - 1]: "CarNum" at 1 belongs
// to column 2.
const char* const CMonitorState::kColumnKeys[11] = {"CompanyName", "CarNum", "CommState", "AccState",
                                                    "LocateState", "PowerState", "GpsTime", "Long",
                                                    "Lat",         "Speed",  "Angle"};
const int CMonitorState::kWidths[12] = {40, 140, 90, 180, 60, 60, 60, 150, 100, 100, 62, 100};

IMPLEMENT_DYNCREATE(CMonitorState, CView)

BEGIN_MESSAGE_MAP(CMonitorState, CView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_NOTIFY(NM_DBLCLK, CMonitorState::kGridId, OnGridDblClick)
    ON_NOTIFY(NM_RCLICK, CMonitorState::kGridId, OnGridRClick)
    ON_MESSAGE(WM_CAR_STATUS, OnCarStatus)
END_MESSAGE_MAP()

CMonitorState::CMonitorState() {
    // A positive height (12) asks for the height of the character cell, a negative one (-11) for
    // that of the characters themselves.
    m_fontBar = std::make_unique<CFont>();
    m_fontBar->CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    m_fontGrid = std::make_unique<CFont>();
    m_fontGrid->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    // One title per column, in the order in which BuildRow fills the cells; a special plate
    // caption from the application replaces the third.
    m_arrTitles = {"索引",     "公司名",   "车牌号",  "通讯状态", "ACC状态",    "定位状态",
                   "电源状态", "GPS时间",  "经度",    "纬度",     "速度(km/h)", "方向角"};
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strSpecialCarNum.empty()) m_arrTitles[2] = app->m_strSpecialCarNum;
}

// Defined here because the header only forward-declares the control and font classes, and
// unique_ptr needs the whole type to delete them.
CMonitorState::~CMonitorState() = default;

// Null without an application or when its main window is not a CMainFrame, so callers test the
// result before they reach the link.
CMainFrame* CMonitorState::Frame() const {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// Depends on its arguments alone; the caller holds the table lock while item and car are in use. A
// status other than 0 or 1 leaves its cell blank. The value 0 has no common meaning across the
// fields: for m_nStatus3 it is the good case in green, for m_nStatus4 the cut supply in red. A
// speed equal to the limit already changes colour: with a limit of 80, 79 is drawn on 0xFFFFFF and
// 80 on 0x58FAD2.
std::vector<CarStateCell> CMonitorState::BuildRow(const CCarStatusItem& item, const CCarInfo* car, int row) {
    std::vector<CarStateCell> cells(kColumns);
    cells[0] = Cell(StrFormat("%d", row));
    if (!car) return cells;
    cells[1] = Cell(car->m_strCompanyName + ":" + car->m_strBranch);
    cells[2] = Cell(item.m_strText2);
    if (item.m_nStatus1 == 0) cells[3] = Cell("(在线)" + item.m_strDataTime, kGreen);
    else if (item.m_nStatus1 == 1) cells[3] = Cell("(离线)" + item.m_strDataTime, kOrange);
    if (item.m_nStatus2 == 0) cells[4] = Cell("熄火", kBlue);
    else if (item.m_nStatus2 == 1) cells[4] = Cell("行驶", kGreen);
    if (item.m_nStatus3 == 0) cells[5] = Cell("定位", kGreen);
    else if (item.m_nStatus3 == 1) cells[5] = Cell("未定位", kRed);
    if (item.m_nStatus4 == 0) cells[6] = Cell("断电", kRed);
    else if (item.m_nStatus4 == 1) cells[6] = Cell("长电", kGreen);
    cells[7] = Cell(item.m_strDate + " " + item.m_strTime);
    cells[8] = Cell(item.m_strLngText);
    cells[9] = Cell(item.m_strLatText);
    // The speed limit of record 'H' is the item's tail value.
    cells[10] = Cell(StrFormat("%d", item.m_nSpeed), item.m_nSpeed < item.m_nTailByte ? 0xFFFFFF : 0x58FAD2);
    cells[11] = Cell(HeadingToDirectionText(item.m_nDirection));
    return cells;
}

void CMonitorState::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // The height given to a drop-down combo includes its opened list, hence a bottom of 300 in a
    // bar only 30 high.
    auto combo = [this](std::unique_ptr<CXTFlatComboBox>& box, const RECT& rc, UINT id) {
        box = std::make_unique<CXTFlatComboBox>();
        box->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, rc, this, id);
        box->SetFont(m_fontBar.get());
    };
    // The controls and the grid are made once; a further initial update only refills the filters
    // and the rows.
    if (!m_comboCompany) {
        m_btnRefresh = std::make_unique<CButton>();
        m_btnRefresh->Create("刷新", WS_CHILD | WS_VISIBLE, RECT {355, 5, 395, 25}, this, IDC_REFRESH);
        m_btnRefresh->SetFont(m_fontBar.get());
        m_btnFind = std::make_unique<CButton>();
        m_btnFind->Create("查询", WS_CHILD | WS_VISIBLE, RECT {600, 5, 640, 25}, this, IDC_FIND);
        m_btnFind->SetFont(m_fontBar.get());
        m_editPlate = std::make_unique<CEdit>();
        m_editPlate->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT {510, 5, 590, 25}, this, IDC_PLATE);
        m_editPlate->SetFont(m_fontBar.get());
        combo(m_comboCompany, RECT {40, 5, 160, 300}, IDC_COMPANY);
        combo(m_comboClass, RECT {225, 5, 345, 300}, IDC_CLASS);
    }
    if (!m_pGrid) {
        RECT rc {};
        GetClientRect(&rc);
        rc.top += m_nBarHeight;
        m_pGrid = std::make_unique<CVirtualListGrid>();
        // On failure the pointer goes back to null, which is what the other methods test before
        // they use the grid.
        if (!m_pGrid->CreateList(rc, this, kGridId, m_fontGrid.get(), m_arrTitles, 0x8825)) {
            CLog::LogString(0, "CMonitorState::OnInitialUpdate grid not created");
            m_pGrid.reset();
            return;
        }
        m_pGrid->SetSingleRowSelection(FALSE);
        m_pGrid->SetDoubleBuffering(TRUE);
        // Both callbacks capture this view, so the grid must not outlive it; OnDestroy drops the
        // grid for that reason too.
        m_pGrid->m_rowCells = [this](int row) { return GetRowCells(row); };
        m_pGrid->m_onReorder = [this](const std::vector<int>& order) { ReorderRows(order); };
        COrvekApp* app = COrvekApp::GetApp();
        const std::string file = CColumnChoice::FilePath(app ? app->m_strAppPath : paths::ProgramFolder());
        m_pGrid->SetColumnWidth(0, kWidths[0]);
        // A column not chosen for the start gets width 0 instead of being left out, so column
        // numbers stay the same for BuildRow and the searches.
        for (int col = 1; col < kColumns; ++col)
            m_pGrid->SetColumnWidth(col, CColumnChoice::IsShownAtStart(file, "MonitorState", kColumnKeys[col - 1]) ? kWidths[col] : 0);
    }
    FillFilterCombos();
    RefreshList();
}

// Both filters fall back to their first entry, which means no filter. The boxes are created
// without CBS_SORT, so that entry stays at index 0, as RefreshList expects.
void CMonitorState::FillFilterCombos() {
    CMainFrame* frame = Frame();
    m_comboCompany->ResetContent();
    m_comboCompany->AddString("全部公司");
    m_comboClass->ResetContent();
    m_comboClass->AddString("全部分类");
    if (frame) {
        CSocketManager& link = frame->m_SocketManager;
        CCarTableLock lock(link);
        for (const auto& [id, item] : link.m_mapStatusItems) {
            // The search begins after entry 0, so a result below 1 means that the text is not yet
            // listed among the real entries.
            if (m_comboCompany->FindStringExact(0, item.m_strText1.c_str()) < 1) m_comboCompany->AddString(item.m_strText1.c_str());
            auto car = link.m_mapCarList.find(id);
            if (car == link.m_mapCarList.end()) continue;
            const std::string& cls = car->second->m_strBranch;
            if (m_comboClass->FindStringExact(0, cls.c_str()) < 1) m_comboClass->AddString(cls.c_str());
        }
    }
    m_comboCompany->SetCurSel(0);
    m_comboClass->SetCurSel(0);
}

// The only place where the filters are applied: the message map has no combo notification, so a
// new choice shows at the next refresh. A status item without a vehicle record gets no row.
void CMonitorState::RefreshList() {
    CMainFrame* frame = Frame();
    if (!frame || !m_pGrid) return;
    // An empty text stands for no filter; it results from entry 0 and from no selection (-1)
    // alike.
    auto selected = [](CXTFlatComboBox* box) {
        std::string text;
        if (box->GetCurSel() > 0) box->GetLBText(box->GetCurSel(), text);
        return text;
    };
    const std::string company = selected(m_comboCompany.get()), cls = selected(m_comboClass.get());
    m_rows.clear();
    {
        CSocketManager& link = frame->m_SocketManager;
        // The lock ends with this block, before the grid is touched, because painting comes back
        // through GetRowCells, which takes the lock itself.
        CCarTableLock lock(link);
        for (const auto& [id, item] : link.m_mapStatusItems) {
            auto car = link.m_mapCarList.find(id);
            if (car == link.m_mapCarList.end()) continue;
            if (!company.empty() && company != car->second->m_strCompanyName) continue;
            if (!cls.empty() && cls != car->second->m_strBranch) continue;
            m_rows.push_back(id);
        }
    }
    m_pGrid->SetDataRowCount(static_cast<int>(m_rows.size()));
    RebuildRowIndex();
    m_pGrid->Refresh();
}

// Grid rows count from 1 below the heading, so the ID at m_rows[0] is entered as row 1. Call it
// after every change to m_rows, or status messages repaint the wrong rows.
void CMonitorState::RebuildRowIndex() {
    m_rowOfCar.clear();
    for (std::size_t i = 0; i < m_rows.size(); ++i) m_rowOfCar[m_rows[i]] = static_cast<int>(i) + 1;
}

void CMonitorState::OnRefresh() {
    if (m_pGrid) m_pGrid->SetRowCount(1);
    RefreshList();
}

// Row 0 is the heading and comes from the grid's own cells. A row outside the list gives an empty
// vector; a vehicle whose status item has gone since the refresh gives a full row of blank cells,
// so callers must check both the size and the text.
std::vector<CarStateCell> CMonitorState::GetRowCells(int row) {
    if (row == 0 && m_pGrid) return m_pGrid->GetRowCells(0);
    if (row < 1 || row > static_cast<int>(m_rows.size())) return {};
    CMainFrame* frame = Frame();
    std::vector<CarStateCell> cells(kColumns);
    if (frame) {
        CSocketManager& link = frame->m_SocketManager;
        CCarTableLock lock(link);
        auto item = link.m_mapStatusItems.find(m_rows[row - 1]);
        auto car = link.m_mapCarList.find(m_rows[row - 1]);
        if (item != link.m_mapStatusItems.end())
            cells = BuildRow(item->second, car == link.m_mapCarList.end() ? nullptr : car->second.get(), row);
    }
    return cells;
}

// order lists the old row numbers in their new sequence, each from 1 to the row count: rows A, B,
// C with order 3, 1, 2 become C, A, B.
void CMonitorState::ReorderRows(const std::vector<int>& order) {
    std::vector<std::string> sorted;
    sorted.reserve(order.size());
    for (int row : order) sorted.push_back(m_rows[row - 1]);
    m_rows = std::move(sorted);
    RebuildRowIndex();
}

// Builds each row in turn until a plate matches, taking the table lock anew for every row. An
// empty text is found in any plate, so it answers row 1 when there are rows.
int CMonitorState::FindRow(const std::string& text) const {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        auto cells = const_cast<CMonitorState*>(this)->GetRowCells(static_cast<int>(i) + 1);
        if (cells.size() > 2 && cells[2].text.find(text) != std::string::npos) return static_cast<int>(i) + 1;
    }
    return -1;
}

// Answers -1 for a vehicle that the filters hide or that was first reported after the last
// refresh.
int CMonitorState::FindCarRow(const std::string& carId) const {
    auto found = m_rowOfCar.find(carId);
    return found == m_rowOfCar.end() ? -1 : found->second;
}

// Only the ID is read from the item, which is not freed here; the repaint fetches the current
// values from the link's map.
LRESULT CMonitorState::OnCarStatus(WPARAM wParam, LPARAM) {
    const auto* item = reinterpret_cast<const CCarStatusItem*>(wParam);
    if (!item) return 0;
    // The row of exactly this vehicle: a plate inside a longer plate is another vehicle.
    if (m_pGrid) m_pGrid->RepaintRow(FindCarRow(item->m_strCarID));
    return 0;
}

void CMonitorState::OnFind() {
    if (!m_pGrid) return;
    std::string text;
    m_editPlate->GetWindowText(text);
    m_pGrid->ScrollToRow(FindRow(TrimRight(text)));
}

BOOL CMonitorState::PreTranslateMessage(MSG* pMsg) {
    // The buttons act as the mouse goes down on them.
    if (pMsg->message == WM_LBUTTONDOWN && pMsg->hwnd) {
        if (m_btnRefresh && pMsg->hwnd == m_btnRefresh->GetSafeHwnd()) OnRefresh();
        else if (m_btnFind && pMsg->hwnd == m_btnFind->GetSafeHwnd()) OnFind();
    }
    // The press is still passed on after the action. The buttons have no click entry in the
    // message map, so the action does not run a second time on release.
    return CView::PreTranslateMessage(pMsg);
}

// Draws only the captions in the gaps between the controls. The special caption starts at 410
// instead of 467, leaving 100 instead of 43 pixels before the edit box at 510.
void CMonitorState::OnDraw(CDC* pDC) {
    CFont* old = pDC->SelectObject(m_fontBar.get());
    pDC->SetTextColor(0xFF0000);
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(5, 10, "公司:");
    pDC->TextOut(190, 10, "分类:");
    COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strSpecialCarNum.empty()) pDC->TextOut(410, 10, (app->m_strSpecialCarNum + ":").c_str());
    else pDC->TextOut(467, 10, "车牌号:");
    // The old font goes back so that the device context does not keep m_fontBar selected.
    pDC->SelectObject(old);
}

// A size message can arrive before the grid exists. In a window lower than the bar the height
// stops at 0: cy 20 would otherwise give -10.
void CMonitorState::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, m_nBarHeight, cx, std::max(0, cy - m_nBarHeight));
}

// Clears the link's pointer to this view before the window goes, so that it is not left pointing
// at a destroyed view.
void CMonitorState::OnDestroy() {
    if (CMainFrame* frame = Frame()) frame->m_SocketManager.m_pMonitorStateView = nullptr;
    m_pGrid.reset();
    CView::OnDestroy();
}

// Opens a view for the plate of the clicked row, only while the link is open. The heading, a row
// past the list and a row without a plate are ignored.
void CMonitorState::OnGridDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
    *pResult = 0;
    CMainFrame* frame = Frame();
    const auto* nm = reinterpret_cast<const GRIDNOTIFY*>(pNMHDR);
    if (!frame || !frame->m_SocketManager.IsOpen() || nm->iRow <= 0) return;
    const auto cells = GetRowCells(nm->iRow);
    if (cells.size() < 3) return;
    const std::string plate = TrimRight(cells[2].text);
    if (!plate.empty()) frame->OpenView(plate, TRUE);
}

void CMonitorState::OnGridRClick(NMHDR*, LRESULT* pResult) { *pResult = 0; }
