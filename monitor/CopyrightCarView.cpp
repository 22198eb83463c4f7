/*
 * Shows a grid of vehicles with their outlet and distance in whole kilometres, below a strip with
 * a plate box and an outlet combo. OnInitialUpdate makes the controls and fills the grid from the
 * main frame's vehicle table, read under its lock; a query clears and refills it, and each vehicle
 * report then updates a row or adds one. The row count, the grid's rows and the plate-to-row map
 * must change together, so rows enter through AppendRow and leave through ClearList.
 */
#include "CopyrightCarView.h"

#include "Button.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "Edit.h"
#include "GbkText.h"
#include "GridCtrl.h"
#include "ListGrid.h"
#include "Log.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "XTFlatComboBox.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_DYNCREATE(CCopyrightCarView, CView)

namespace {

constexpr UINT IDC_OUTLET = 138, IDC_PLATE = 139, IDC_QUERY = 140;

// The selected entry of a filter combo; empty for its first entry ("全部...").
std::string Selected(const CXTFlatComboBox* box) {
    std::string text;
    // A missing box counts as no selection; both give an empty text, which the callers take as no
    // filter.
    const int sel = box ? box->GetCurSel() : -1;
    if (sel > 0) box->GetLBText(sel, text);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CCopyrightCarView, CView)
    ON_BN_CLICKED(IDC_QUERY, OnQuery)
    ON_MESSAGE(WM_CAR_DATA_UPDATE, OnCarDataUpdate)
    ON_WM_DESTROY()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CCopyrightCarView::CCopyrightCarView() {
    m_fontCtrl = std::make_unique<CFont>();
    m_fontCtrl->CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    m_fontGrid = std::make_unique<CFont>();
    m_fontGrid->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    m_arTitles = {"索引", "车牌号", "所属网点", "距离网点位置(KM)"};
}

CCopyrightCarView::~CCopyrightCarView() = default;

CMainFrame* CCopyrightCarView::Frame() const {
    // Null without an application or when its main window is of another class; callers then leave
    // the table alone.
    COrvekApp* app = COrvekApp::GetApp();
    return app ? dynamic_cast<CMainFrame*>(app->m_pMainWnd) : nullptr;
}

// Treats the surface as flat and shrinks the longitude difference by the cosine of the mean
// latitude, which suits short distances. A difference of 0.01 degree in latitude alone is about
// 1113.195 m, rounded up to 111320 cm.
std::int64_t CCopyrightCarView::DistanceCentimetres(double lat1, double lng1, double lat2, double lng2) {
    const double k = M_PI * 35434.091611111115;  // metres per degree: 6378136.49 / 180 × π
    const double y = (lat2 - lat1) * k;
    const double x = (lng2 - lng1) * k * std::cos(((lat1 + lat2) / 2) * M_PI / 180);
    return static_cast<std::int64_t>(std::ceil(100 * std::sqrt(x * x + y * y)));
}

int CCopyrightCarView::DistanceKm(const CCarInfo& car) {
    // Both coordinates of the second point must exceed 0.0001, and the negated tests turn NaN away
    // too. The 0 returned looks the same as a distance below one kilometre.
    if (!(car.m_dLat4 > 0.0001) || !(car.m_dLng4 > 0.0001)) return 0;
    // Integer division drops the fraction: 111320 cm becomes 1 km.
    return static_cast<int>(DistanceCentimetres(car.m_dRawLat, car.m_dRawLng, car.m_dLat4, car.m_dLng4) / 100000);
}

void CCopyrightCarView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    m_cbOutlet = std::make_unique<CXTFlatComboBox>();
    m_cbOutlet->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, RECT {245, 5, 425, 300}, this, IDC_OUTLET);
    m_cbOutlet->SetFont(m_fontCtrl.get());
    m_edtPlate = std::make_unique<CEdit>();
    m_edtPlate->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, RECT {50, 5, 130, 25}, this, IDC_PLATE);
    m_edtPlate->SetFont(m_fontCtrl.get());
    m_btnQuery = std::make_unique<CButton>();
    m_btnQuery->Create("查询", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT {500, 5, 550, 25}, this, IDC_QUERY);
    m_btnQuery->SetFont(m_fontCtrl.get());
    m_pGrid = std::make_unique<CGridCtrl>();
    // Row 0 holds the titles, so the count starts at 1 and vehicles begin at row 1.
    m_nRowCount = 1;
    if (!CListGrid::CreateViewList(*m_pGrid, this, kGridId, m_nStripHeight, *m_fontGrid, static_cast<int>(m_arTitles.size()))) {
        CLog::LogString(0, "CCopyrightCarView::OnInitialUpdate grid not created");
        // The null pointer marks the missing grid: filling, clearing, reports and resizing all
        // test it.
        m_pGrid.reset();
        return;
    }
    const int widths[] = {40, 80, 250, 120};
    // The bound, the widths, the titles and the columns written by FillRow must agree when a
    // column is added.
    for (int i = 0; i < 4; ++i) {
        m_pGrid->SetColumnWidth(i, widths[i]);
        m_pGrid->SetItemText(0, i, m_arTitles[i].c_str());
    }
    // The combo has no entries yet, so the first fill runs without an outlet filter.
    FillList();
    FillOutletCombo();
}

void CCopyrightCarView::FillOutletCombo() {
    CMainFrame* frame = Frame();
    m_cbOutlet->ResetContent();
    m_cbOutlet->AddString("全部网点");
    if (frame) {
        CCarTableLock lock(frame->m_SocketManager);
        for (const auto& [id, car] : frame->m_SocketManager.m_mapCarList) {
            if (!car || car->m_strTailText3.empty()) continue;
            // Entry 0 is the "all" entry, so 0 as well as -1 for no match means the outlet is not
            // listed yet.
            if (m_cbOutlet->FindStringExact(0, car->m_strTailText3.c_str()) < 1)
                m_cbOutlet->AddString(car->m_strTailText3.c_str());
        }
    }
    m_cbOutlet->SetCurSel(0);
}

void CCopyrightCarView::FillList() {
    CMainFrame* frame = Frame();
    if (!m_pGrid || !frame) return;
    const std::string outlet = Selected(m_cbOutlet.get());
    std::string plate = m_edtPlate ? m_edtPlate->GetWindowText() : std::string();
    while (!plate.empty() && plate.back() == ' ') plate.pop_back();
    {
        CCarTableLock lock(frame->m_SocketManager);
        for (const auto& [id, car] : frame->m_SocketManager.m_mapCarList) {
            // A vehicle needs the flag, a plate and an outlet to be listed here. The plate filter
            // then matches any part, so "123" finds "A1234", while the outlet must be equal.
            if (!car || car->m_nUnauthorized == 0 || car->m_strPlate.empty() || car->m_strTailText3.empty()) continue;
            if (!plate.empty() && car->m_strPlate.find(plate) == std::string::npos) continue;
            if (!outlet.empty() && car->m_strTailText3 != outlet) continue;
            AppendRow(*car);
        }
    }
    // One repaint for all the rows, after the block above has released the table lock.
    m_pGrid->Invalidate();
}

bool CCopyrightCarView::FillRow(const CCarInfo& car, int row) {
    // Read before the writes and set again after them, so filling a row leaves the sort column as
    // it was.
    m_nSavedSortColumn = m_pGrid->GetSortColumn();
    // Only the texts that changed are written: a vehicle reports several times a
    // minute, and most reports change none of the four.
    bool changed = false;
    auto put = [&](int col, const std::string& text) {
        if (m_pGrid->GetItemText(row, col) == text) return;
        m_pGrid->SetItemText(row, col, text.c_str());
        changed = true;
    };
    // The index is the row's present position, so a row moved by sorting takes its new number at
    // the next report.
    put(0, StrFormat("%d", row));
    put(1, car.m_strPlate);
    put(2, car.m_strTailText3);
    put(3, StrFormat("%d", DistanceKm(car)));
    m_pGrid->SetSortColumn(m_nSavedSortColumn);
    return changed;
}

void CCopyrightCarView::AppendRow(const CCarInfo& car) {
    ++m_nRowCount;
    m_pGrid->SetRowCount(m_nRowCount);
    FillRow(car, m_nRowCount - 1);
    // For a plate already noted, emplace keeps the earlier row and reports failure. The flag then
    // makes FindRow scan from the top instead of trusting the map.
    if (!m_rowOfPlate.emplace(car.m_strPlate, m_nRowCount - 1).second) m_bSharedPlate = true;
}

// Deletes from the bottom until the title row is left. The map and the flag are reset with it, or
// they would describe rows that are gone.
void CCopyrightCarView::ClearList() {
    while (m_pGrid && m_pGrid->GetRowCount() > 1) m_pGrid->DeleteRow(m_pGrid->GetRowCount() - 1);
    m_nRowCount = 1;
    m_rowOfPlate.clear();
    m_bSharedPlate = false;
}

void CCopyrightCarView::OnQuery() {
    ClearList();
    FillList();
}

// A noted row number can be stale, so the range, the cell and its text are tested before
// comparing; row 0 never matches.
bool CCopyrightCarView::RowShows(int row, const std::string& plate) const {
    const CGridCellBase* cell = row > 0 && row < m_pGrid->GetRowCount() ? m_pGrid->GetCell(row, 1) : nullptr;
    const char* text = cell ? cell->GetText() : nullptr;
    return text && plate == text;
}

int CCopyrightCarView::FindRow(const std::string& plate) const {
    if (!m_pGrid) return -1;
    // Every report of a listed vehicle asks: the noted row answers unless a
    // header click moved it, or the plate is listed more than once and the
    // first of its rows is wanted.
    auto noted = m_rowOfPlate.find(plate);
    if (!m_bSharedPlate) {
        // While no plate is shared the map knows every listed plate, so a miss needs no scan.
        if (noted == m_rowOfPlate.end()) return -1;
        if (RowShows(noted->second, plate)) return noted->second;
    }
    // Exactly this vehicle: a plate that is part of a longer one is another vehicle.
    for (int r = 1; r < m_pGrid->GetRowCount(); ++r) {
        if (!RowShows(r, plate)) continue;
        // Stores the row found, so a row moved by sorting costs one scan and later reports find it
        // directly.
        if (noted != m_rowOfPlate.end()) noted->second = r;
        return r;
    }
    return -1;
}

LRESULT CCopyrightCarView::OnCarDataUpdate(WPARAM wParam, LPARAM) {
    // A copy of the record at this report, which the message holds.
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (!car || !m_pGrid) return 0;
    const int row = FindRow(car->m_strPlate);
    if (row > 0) {
        // The row alone is drawn again, and only when it shows something new: the
        // whole list drawn at every report kept the interface thread busy painting.
        if (FillRow(*car, row)) m_pGrid->RedrawRow(row);
        return 0;
    }
    std::string plate = m_edtPlate ? m_edtPlate->GetWindowText() : std::string();
    while (!plate.empty() && plate.back() == ' ') plate.pop_back();
    // New vehicles join only while both filters are empty; with a filter set, the list gains rows
    // only through a query. The combo is made before the grid, so the grid test above covers it.
    if (m_cbOutlet->GetCurSel() < 1 && plate.empty() && !car->m_strPlate.empty()) {
        AppendRow(*car);
        m_pGrid->Invalidate();
    }
    return 0;
}

void CCopyrightCarView::OnDraw(CDC* pDC) {
    CFont* old = pDC->SelectObject(m_fontCtrl.get());
    pDC->SetTextColor(0xFF0000);
    // COLORREF holds blue in its high byte, so the labels are blue.
    pDC->SetBkMode(TRANSPARENT);
    pDC->TextOut(5, 10, "车牌号:");
    pDC->TextOut(190, 10, "所属网点:");
    pDC->SelectObject(old);
}

void CCopyrightCarView::OnDestroy() { CView::OnDestroy(); }

// The list follows the window's size, below the strip, as the other lists do.
void CCopyrightCarView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // Sizing can happen before OnInitialUpdate has made the grid, hence the null test. A window
    // lower than the strip gives height 0, not a negative one.
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, m_nStripHeight, cx, std::max(0, cy - m_nStripHeight));
}
