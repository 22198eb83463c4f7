/*
 * Shows a played track as a table while a worker looks up the place of its points. StartGPIThread
 * finds the vehicle window by title and hands copied coordinates to the worker;
 * OnTrackPointResolved then writes the places into that window's own points, moves the slider and
 * lets the grid show more rows. The view holds no points itself: the grid, the menu and the CSV
 * export ask SourcePoints anew, since the vehicle window may close. The worker has to stop before
 * this window is destroyed.
 */
#include "TGView.h"

#include "ClientMessages.h"
#include "Document.h"
#include "GPIThread.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"
#include "MainFrame.h"
#include "Menu.h"
#include "FileDialog.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "Paths.h"
#include "ProSliderCtrl.h"
#include "ReportRow.h"
#include "ReportText.h"
#include "TrackPoint.h"
#include "VirtualListGrid.h"

#include <cstdio>
#include <filesystem>

IMPLEMENT_DYNCREATE(CTGView, CView)

BEGIN_MESSAGE_MAP(CTGView, CView)
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_RBUTTONDOWN()
    ON_COMMAND(CTGView::ID_SAVE_DATA, OnSaveData)
    ON_MESSAGE(WM_TRACK_POINT_RESOLVED, OnTrackPointResolved)
    ON_NOTIFY(NM_RCLICK, CTGView::kGridId, OnGridRClick)
    ON_WM_CONTEXTMENU()
END_MESSAGE_MAP()

namespace {
// Pixel widths in the order of m_arrTitles, RowTexts and kColumnLine; a column added or moved has
// to change in all four.
const int kWidths[8] = {80, 80, 80, 80, 80, 80, 350, 200};
const char* const kColumnLine = "日期,时间,状态,速度(km/h),是否超速,里程(km),地址,路口\r\n";
}  // namespace

CTGView::CTGView() : m_arrTitles {"日期", "时间", "状态", "速度", "是否超速", "里程(km)", "地址", "路口"} {}

CTGView::~CTGView() = default;

std::vector<std::unique_ptr<TrackPoint>>* CTGView::SourcePoints() const {
    // A handle is kept instead of a pointer, so a closed vehicle window is noticed here and simply
    // yields no points.
    if (!m_hSourceView || !::IsWindow(m_hSourceView)) return nullptr;
    auto* view = dynamic_cast<COrvekView*>(CWnd::FromHandle(m_hSourceView));
    return view ? &view->m_vecTrack : nullptr;
}

std::vector<std::string> CTGView::RowTexts(const TrackPoint& p) {
    std::string speed, mileage;
    AppendInt(speed, p.nSpeed);
    speed += " km/h";
    AppendOneDecimal(mileage, p.fMileage);
    mileage += " km";
    return {p.strGpsDate, p.strGpsTime, p.strState, speed, OverSpeedMark(p.nSpeed, p.bySpeedLimit), mileage,
            p.strRegion + p.strRoad, p.strCrossing};
}

void CTGView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    ModifyStyle(WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
    m_font = std::make_unique<CFont>();
    m_font->CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Tahoma");
    if (!m_pGrid) {
        CRect rc;
        GetClientRect(&rc);
        m_pGrid = std::make_unique<CVirtualListGrid>();
        if (!m_pGrid->CreateList(rc, this, kGridId, m_font.get(), m_arrTitles, 0x8825)) {
            m_pGrid.reset();
        } else {
            m_pGrid->SetHeaderSort(FALSE);
            for (int c = 0; c < 8; ++c) m_pGrid->SetColumnWidth(c, kWidths[c]);
            // Cells are made when the grid asks, from the points as they are then. Row 0 is the
            // header, so row 1 reads point 0; a row outside the track, or a closed vehicle window,
            // gives eight default cells.
            m_pGrid->m_rowCells = [this](int row) {
                std::vector<CarStateCell> cells(8);
                auto* points = SourcePoints();
                if (!points || row < 1 || row > static_cast<int>(points->size())) return cells;
                const auto texts = RowTexts(*(*points)[static_cast<std::size_t>(row - 1)]);
                for (int c = 0; c < 8; ++c) cells[static_cast<std::size_t>(c)] = CarStateCell {texts[static_cast<std::size_t>(c)], 0xFF000000, true};
                return cells;
            };
        }
    }
    // The slider is a child of the grid, so the grid has to exist first. It is created without
    // WS_VISIBLE and stays hidden until a run starts.
    if (m_pGrid && !m_pSlider) {
        m_pSlider = std::make_unique<CProSliderCtrl>();
        if (m_pSlider->Create(WS_CHILD | TBS_NOTICKS | TBS_BOTH, CRect(0, 0, 0, 0), m_pGrid.get(), kSliderId)) {
            m_pSlider->SetRange(0, 0);
            m_pSlider->SetChannelRange(0, 0);
            m_pSlider->SetPos(0);
            m_pSlider->SetChannelPos(0);
            m_pSlider->SetDrawBackground(FALSE);
            m_pSlider->SetChannelColor(0x000000FF);
            m_pSlider->EnableWindow(FALSE);  // shows progress; takes no clicks
        } else {
            m_pSlider.reset();
        }
    }
    StartGPIThread();
}

void CTGView::PlaceSlider() {
    if (!m_pSlider || !m_pSlider->GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // Centred at half the client width: 800 pixels give x = 400 - 200 = 200 and a width of 400.
    // The grid fills the client area from 0,0, so these coordinates fit its child too.
    m_pSlider->MoveWindow(rc.CenterPoint().x - rc.Width() / 4, rc.CenterPoint().y, rc.Width() / 2, m_nSliderHeight);
}

BOOL CTGView::StartGPIThread() {
    // The vehicle window is looked up only while making the worker, on the first call; later calls
    // go by the handle kept then.
    if (!m_pWorker) {
        std::string title = GetDocument() ? GetDocument()->GetTitle() : "";
        const std::size_t p = title.find("列表");
        // Also cuts the one-byte separator before the word: in "A123_列表" it is found at 5, and
        // substr(0, 4) leaves "A123".
        if (p != std::string::npos && p > 0) title = title.substr(0, p - 1);
        CView* source = nullptr;
        COrvekApp* app = COrvekApp::GetApp();
        if (app && app->IsOpenView(title, &source, nullptr) && dynamic_cast<COrvekView*>(source))
            m_hSourceView = source->GetSafeHwnd();
        m_pWorker = std::make_unique<CGPIThread>(GetSafeHwnd());
    }
    auto* points = SourcePoints();
    if (!points || points->empty()) {
        CLog::LogString(0, "CTGView::StartGPIThread Failed");
        return FALSE;
    }
    // Set before the worker starts, because OnTrackPointResolved compares it with the track's size
    // to recognise a track that has changed.
    m_nPointCount = static_cast<int>(points->size());
    std::vector<CGPIThread::Job> jobs;
    jobs.reserve(points->size());
    for (const auto& point : *points) {
        // The second coordinates are preferred, and a zero there falls back to the first. The flag
        // marks a point whose place an earlier run has already filled in, which is what lets a run
        // resume.
        const double lng = point->dLng2 != 0 ? point->dLng2 : point->dLng1;
        const double lat = point->dLat2 != 0 ? point->dLat2 : point->dLat1;
        jobs.push_back({lng, lat, point->byFlag != 0});
    }
    if (m_pSlider) {
        m_pSlider->SetRange(0, m_nPointCount);
        m_pSlider->SetChannelRange(0, m_nPointCount);
        PlaceSlider();
        m_pSlider->ShowWindow(SW_SHOW);
    }
    m_bProgress = TRUE;
    return m_pWorker->Start(std::move(jobs));
}

LRESULT CTGView::OnTrackPointResolved(WPARAM wParam, LPARAM lParam) {
    // A count of zero or less ends the run; wParam is not read then.
    if (lParam <= 0) {
        m_bProgress = FALSE;
        if (m_pSlider) m_pSlider->ShowWindow(SW_HIDE);
        return 0;
    }
    // The worker looked on copies; the places go into the points here, on the
    // thread that draws them, and only while the track is the one it was given.
    const auto* result = reinterpret_cast<const TrackPlaceResult*>(wParam);
    auto* points = SourcePoints();
    // A result without "looked" leaves the point's flag alone, so a later run passes it on as
    // still open. A track of another length takes no places, and the index must lie below the
    // count.
    if (result && result->looked && points && static_cast<int>(points->size()) == m_nPointCount &&
        result->index < m_nPointCount) {
        TrackPoint& p = *(*points)[static_cast<std::size_t>(result->index)];
        p.strRegion = result->province;
        p.strRoad = result->address;
        p.strCrossing = result->crossroad;
        p.byFlag = 1;
    }
    if (m_bProgress && m_pSlider) {
        m_pSlider->SetPos(static_cast<int>(lParam));
        m_pSlider->SetChannelPos(static_cast<int>(lParam));
    }
    // The rows follow the worker's count: 12 shows points 0 to 11.
    m_nShownRows = static_cast<int>(lParam);
    if (m_pGrid) {
        m_pGrid->SetDataRowCount(m_nShownRows);
        m_pGrid->Invalidate();
    }
    return 0;
}

void CTGView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (m_pGrid && m_pGrid->GetSafeHwnd()) m_pGrid->MoveWindow(0, 0, cx, cy);
    PlaceSlider();
    if (m_pSlider && m_pSlider->GetSafeHwnd()) m_pSlider->ShowWindow(m_bProgress ? SW_SHOW : SW_HIDE);
}

void CTGView::OnDestroy() {
    // The worker was given this window's handle, so it is stopped while that handle is still
    // valid.
    if (m_pWorker) m_pWorker->Stop();
    CView::OnDestroy();
}

// Reports the background as erased, since the grid covers the client area and erasing under it
// would only flicker.
BOOL CTGView::OnEraseBkgnd(CDC*) { return TRUE; }

BOOL CTGView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (m_pGrid && m_pGrid->GetSafeHwnd() && m_pGrid->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CTGView::ShowMenu(CPoint screen) {
    auto* points = SourcePoints();
    // Saving is not offered while places are still coming in, nor once the track is gone.
    if (m_bProgress || !points || points->empty()) return;
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_SAVE_DATA, "保存数据");
    menu.SetMenuDefaultItem(ID_SAVE_DATA);
    CWnd* owner = AfxGetMainWnd();
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, owner ? owner : this);
}

void CTGView::OnRButtonDown(UINT nFlags, CPoint point) {
    CPoint screen = point;
    ClientToScreen(&screen);
    ShowMenu(screen);
    CView::OnRButtonDown(nFlags, point);
}

void CTGView::OnGridRClick(NMHDR*, LRESULT* pResult) {
    *pResult = 0;
    POINT pt {};
    GetCursorPos(&pt);
    ShowMenu(CPoint(pt.x, pt.y));
}

void CTGView::OnContextMenu(CWnd* pWnd, CPoint point) {
    if (m_pGrid && m_pGrid->IsKeyboardMenuRequest(pWnd, point)) ShowMenu(m_pGrid->GetKeyboardMenuPoint());
    else CView::OnContextMenu(pWnd, point);
}

void CTGView::OnSaveData() {
    CFileDialog dlg(FALSE, nullptr, nullptr, 0, "(*.csv)|*.csv||", this);
    if (dlg.DoModal() != IDOK) return;
    SaveToFile(dlg.GetPathName());
}

BOOL CTGView::SaveToFile(std::string path) {
    // A ".csv" anywhere after the first character is enough: "track" becomes "track.csv", while
    // "track.csv.bak" stays as it is.
    const std::size_t csv = path.find(".csv");
    if (csv == std::string::npos || csv == 0) path += ".csv";
    auto* points = SourcePoints();
    // The track may have changed length since the run started: 500 points then and 300 now give
    // 300 rows, and so do 300 then and 500 now. With no run yet, the whole track is taken.
    const int count = points ? std::min<int>(m_nPointCount > 0 ? m_nPointCount : static_cast<int>(points->size()),
                                             static_cast<int>(points->size()))
                             : 0;
    std::string body = kColumnLine;
    int highest = 0, rows = 0;
    long long sum = 0;
    for (int i = 0; i < count; ++i) {
        const TrackPoint& p = *(*points)[static_cast<std::size_t>(i)];
        const auto t = RowTexts(p);
        for (std::size_t c = 0; c < t.size(); ++c) {
            if (c) body += ',';
            AppendCsvField(body, t[c]);
        }
        body += "\r\n";
        highest = std::max<int>(highest, p.nSpeed);
        sum += p.nSpeed;
        ++rows;
    }
    // The summary goes before the rows whatever its length; without it the file
    // starts with the column line.
    std::string summary;
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame && frame->m_SocketManager.IsOpen() && count > 0) {
        const TrackPoint& last = *(*points)[static_cast<std::size_t>(count - 1)];
        // Held over both lookups, plate to ID and ID to record, and while the record's texts are
        // copied out.
        CCarTableLock lock(frame->m_SocketManager);
        auto id = frame->m_SocketManager.m_mapPlateToId.find(last.strPlate);
        if (id != frame->m_SocketManager.m_mapPlateToId.end()) {
            auto car = frame->m_SocketManager.m_mapCarList.find(id->second);
            if (car != frame->m_SocketManager.m_mapCarList.end() && car->second) {
                // Integer division drops the fraction: speeds of 40, 50 and 61 give 151 / 3 = 50.
                const int average = static_cast<int>(sum / std::max(rows, 1));
                summary = "公司,";
                AppendCsvField(summary, car->second->m_strCompanyName.str());
                summary += "\r\n线路,";
                AppendCsvField(summary, car->second->m_strBranch.str());
                summary += "\r\n车牌,";
                AppendCsvField(summary, last.strPlate);
                summary += StrFormat("\r\n里程,%.1f km\r\n最高时速,%d km/h\r\n平均时速,%d km/h\r\n\r\n",
                                     static_cast<double>(last.fMileage), highest, average);
            }
        }
    }
    // Binary mode keeps the line ends as written; on Windows text mode would put a second carriage
    // return before each line feed.
    std::FILE* f = std::fopen(paths::ToFsPath(paths::MapWindowsPath(path)).c_str(), "wb");
    if (!f) return FALSE;
    bool ok = std::fwrite(summary.data(), 1, summary.size(), f) == summary.size() &&
              std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // Buffered data may reach the disk only at closing, so a failing fclose counts as a failed
    // save. The file is closed after a short write too.
    if (std::fclose(f) != 0) ok = false;
    return ok ? TRUE : FALSE;
}
