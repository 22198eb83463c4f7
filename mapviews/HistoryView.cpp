/*
 * Replays one vehicle's track on a map control. Creation and RestartHistory post a request
 * message; its handler sends the query, each record that arrives is appended to m_vecTrack, and
 * the end message brings up the playback panel. The panel's callbacks and the step timer move
 * m_nCurIndex, and the map's drawing event paints the track and the vehicle at that index. Track,
 * index, client rectangle and wanted centre are shared with that drawing under m_csTrack. The
 * drawing never moves the map itself: it stores a centre and posts a message whose handler does.
 */
#include "HistoryView.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "EventSinkMap.h"
#include "GdiObjects.h"
#include "Log.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "SocketManager.h"
#include "WaitWndCtrl.h"
#include "WinApp.h"
#include "Time.h"

#include <ctime>

IMPLEMENT_DYNCREATE(CHistoryView, CView)

namespace {

// Posted to the window by the map's drawing when the map should move to a point.
constexpr UINT WM_HISTORY_RECENTER = WM_USER + 0x3A4;

// Writes a time as 14 digits, year down to second. tm_year counts from 1900 and tm_mon from 0,
// hence the additions: 5 March 2024, 14:07:09 gives "20240305140709", or "20240305000000" with
// midnight set.
std::string DayTime(const std::tm& tm, bool midnight) {
    char text[32];
    std::snprintf(text, sizeof text, "%4d%.2d%.2d%.2d%.2d%.2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  midnight ? 0 : tm.tm_hour, midnight ? 0 : tm.tm_min, midnight ? 0 : tm.tm_sec);
    return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CHistoryView, CView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_HISTORY_REQUEST_AGAIN, OnRequestHistory)
    ON_MESSAGE(WM_HISTORY_POINT, OnHistoryRecord)
    ON_MESSAGE(WM_HISTORY_END, OnHistoryEnd)
    ON_MESSAGE(WM_HISTORY_RECENTER, OnRecenter)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CHistoryView, CView)
    ON_EVENT(CHistoryView, CHistoryView::kMapId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

CHistoryView::CHistoryView() {
    // The callbacks hold a bare pointer to the view. The panel is a member of it, so they cannot
    // outlive what they point to.
    m_PlaybackBar.m_onStart = [this](int pos) { StartPlayback(pos); };
    m_PlaybackBar.m_onPause = [this] { PausePlayback(); };
    m_PlaybackBar.m_onSeek = [this](int pos) { SeekPlayback(pos); };
}

CHistoryView::~CHistoryView() { ClearTrack(); }

void CHistoryView::OnDraw(CDC*) {}

UINT_PTR CHistoryView::StartViewTimer(UINT_PTR id, UINT ms) { return m_hWnd ? SetTimer(id, ms) : 0; }

void CHistoryView::StopViewTimer(UINT_PTR id) {
    if (m_hWnd) KillTimer(id);
}

void CHistoryView::ShowMessageBox(const std::string& text) { MessageBox(text.c_str(), nullptr, MB_OK); }

int CHistoryView::GetCurIndex() const {
    std::lock_guard<std::recursive_mutex> lock(m_csTrack);
    return m_nCurIndex;
}

std::size_t CHistoryView::GetTrackSize() const {
    std::lock_guard<std::recursive_mutex> lock(m_csTrack);
    return m_vecTrack.size();
}

int CHistoryView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CView::OnCreate(lpCreateStruct) == -1) return -1;
    const std::time_t now = CTime::GetCurrentTime().GetTime();
    std::tm tm{};
    localtime_r(&now, &tm);
    // The range runs from midnight of today to now and is fixed here; RestartHistory asks for the
    // same range again.
    m_strStartTime = DayTime(tm, true);
    m_strEndTime = DayTime(tm, false);
    GetClientRect(&m_rcClient);
    m_PlaybackBar.SetOwner(this);
    // The size is provisional: ShowPlaybackBar and OnSize fit the panel to the client area, and it
    // stays hidden until a track has arrived.
    if (m_PlaybackBar.CreatePanel(RECT{0, 0, 1024, 32}, this, 0xFFFF)) {
        m_PlaybackBar.ShowWindow(SW_HIDE);
        m_PlaybackBar.SetRange(0);
    }
    if (m_TavlinVer2.Create(nullptr, kTitle, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, this, kMapId)) {
        if (COrvekApp* app = COrvekApp::GetApp())
            if (!app->m_strProxyIP.empty())
                m_TavlinVer2.AddProxy(app->m_strProxyIP.c_str(), static_cast<short>(app->m_nProxyPort));
        m_TavlinVer2.setLayerCount(1);
        m_TavlinVer2.setLayerProperty(0, 0, 100);
        m_TavlinVer2.SetFocus();
        // OnSize does nothing until this is set, so size messages that come during creation do not
        // reach a map that is not there yet.
        m_bMapReady = TRUE;
        // The panel lies over the map's bottom strip.
        if (m_PlaybackBar.GetSafeHwnd())
            m_PlaybackBar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    } else {
        CLog::LogString(0, "CHistoryView::OnCreate TavlinVer2 could not be created");
    }
    RestartHistory();
    return 0;
}

void CHistoryView::OnDestroy() {
    // Stopped before the base call, while m_hWnd is still set: StopViewTimer does nothing without
    // a window.
    StopViewTimer(kStepTimer);
    m_bPlaying = FALSE;
    m_pWaitWnd.reset();
    CView::OnDestroy();
    if (m_TavlinVer2.GetSafeHwnd()) m_TavlinVer2.DestroyWindow();
}

// Points, count and index are reset under one lock, so the drawing cannot meet an index that
// belongs to the track before. Resetting m_bCentered lets the next drawing that has points centre
// the map again.
void CHistoryView::ClearTrack() {
    std::lock_guard<std::recursive_mutex> lock(m_csTrack);
    m_bCentered = FALSE;
    m_nCurIndex = 0;
    m_nPointCount = 0;
    m_vecTrack.clear();
}

void CHistoryView::RestartHistory() {
    // The transfer before, if it still runs, would put its points and its end into
    // the track asked for now.
    if (CMapViewHost* host = CMapViewHost::Get()) host->EndPlaybackTransfers();
    ClearTrack();
    m_pWaitWnd.reset();
    g_nHistoryRequester = 1;
    // After the current message: the request also runs when this comes from creation.
    if (m_hWnd) PostMessage(WM_HISTORY_REQUEST_AGAIN, 0, 0);
}

LRESULT CHistoryView::OnRequestHistory(WPARAM, LPARAM) {
    if (m_hWnd) {
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        GetClientRect(&m_rcClient);
    }
    const std::string plate = GetPlaybackPlate();
    if (plate.empty()) {
        ShowMessageBox("车牌号为空!");
        return 0;
    }
    CMapViewHost* host = CMapViewHost::Get();
    // When the request is not sent, no wait window is put up, as no end message would come to take
    // it down.
    if (!host || !host->SendHistoryTrackReq(plate, m_strStartTime, m_strEndTime, 0)) return 0;
    m_pWaitWnd.reset();
    if (!m_hWnd) return 0;
    // The wait window is 250 by 70, centred across the client area with its bottom edge at half
    // height: a 1000 by 600 area gives 375, 230, 625, 300.
    const int cx = (m_rcClient.left + m_rcClient.right) / 2, cy = (m_rcClient.top + m_rcClient.bottom) / 2;
    auto wait = std::make_unique<CWaitWndCtrl>();
    if (wait->Create(RECT{cx - 125, cy - 70, cx + 125, cy}, this, kWaitWndId, WS_CHILD | WS_VISIBLE | WS_BORDER))
        m_pWaitWnd = std::move(wait);
    return 0;
}

LRESULT CHistoryView::OnHistoryRecord(WPARAM wParam, LPARAM) {
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (!car) return 0;
    // The record is the link's and lives only during this call: the point is a copy.
    auto point = std::make_unique<TrackPoint>(TrackPoint::FromCar(*car));
    point->fMileage = 0;
    point->byPhoto = 0;
    point->strPicPath.clear();
    point->strPicTime.clear();
    int index = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        // Count and vector grow together under the lock, so nIndex is also the point's place in
        // the vector: the third record gets 2.
        index = m_nPointCount;
        point->nIndex = index;
        m_vecTrack.push_back(std::move(point));
        ++m_nPointCount;
    }
    // The range is the last valid index, not the count: after three points it is 2.
    if (m_PlaybackBar.GetSafeHwnd()) m_PlaybackBar.SetRange(index);
    return 0;
}

LRESULT CHistoryView::OnHistoryEnd(WPARAM, LPARAM) {
    m_pWaitWnd.reset();
    // The wait window is gone before the message box opens. Without points the method ends here,
    // so the panel is not brought up for an empty track.
    if (m_nPointCount < 1) {
        ShowMessageBox("车辆选择回放时间内没有数据记录");
        return 0;
    }
    if (m_TavlinVer2.GetSafeHwnd()) m_TavlinVer2.InvalidateMap();
    ShowPlaybackBar();
    return 0;
}

// Puts the replay back on the first point and lays the panel along the bottom 32 pixels of the
// client area. The index is reset even if the panel could not be created.
void CHistoryView::ShowPlaybackBar() {
    {
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        m_nCurIndex = 0;
    }
    if (!m_PlaybackBar.GetSafeHwnd()) return;
    m_PlaybackBar.SetPos(0);
    m_PlaybackBar.MoveWindow(m_rcClient.left, m_rcClient.bottom - 32, m_rcClient.right - m_rcClient.left, 32);
    m_PlaybackBar.ShowWindow(SW_SHOW);
}

void CHistoryView::StartPlayback(int nIndex) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        m_nCurIndex = nIndex;
    }
    // The first step comes one interval later, and the vehicle is not redrawn here. Setting a
    // timer id that is already running replaces that timer, so a second call does not double the
    // pace.
    StartViewTimer(kStepTimer, kStepMs);
    m_bPlaying = TRUE;
}

void CHistoryView::PausePlayback() {
    StopViewTimer(kStepTimer);
    m_bPlaying = FALSE;
}

// A seek also ends playback; it goes on only after another StartPlayback. The redraw is asked for
// here because no timer tick follows to do it.
void CHistoryView::SeekPlayback(int nIndex) {
    StopViewTimer(kStepTimer);
    m_bPlaying = FALSE;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        m_nCurIndex = nIndex;
    }
    if (m_TavlinVer2.GetSafeHwnd()) m_TavlinVer2.InvalidateMap();
}

void CHistoryView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kStepTimer) StepOnce();
}

// The slider shows the index before the step while the vehicle is drawn at the one
// after it; past the last point nothing is drawn for one tick, and the next tick
// stops the timer with the vehicle back on the last point.
void CHistoryView::StepOnce() {
    int shown = -1;
    bool stop = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        if (!m_vecTrack.empty()) {
            // With 3 points and the index at 2, this tick puts the slider on 2 and the index on 3.
            // The next tick finds 3 equal to the size, sets the index back to 2 and stops.
            if (m_nCurIndex < static_cast<int>(m_vecTrack.size())) {
                shown = m_nCurIndex;
                ++m_nCurIndex;
            } else {
                stop = true;
                --m_nCurIndex;
            }
        }
    }
    // The panel and the map are called after the lock is released, so the drawing thread is not
    // kept waiting on them.
    if (shown >= 0 && m_PlaybackBar.GetSafeHwnd()) m_PlaybackBar.SetPos(shown);
    if (stop) {
        StopViewTimer(kStepTimer);
        m_bPlaying = FALSE;
    }
    if (m_TavlinVer2.GetSafeHwnd()) m_TavlinVer2.InvalidateMap();
}

void CHistoryView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (!m_bMapReady) return;
    {
        // Locked because DrawCurrentCar tests the vehicle's position against this rectangle on the
        // map's thread.
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        GetClientRect(&m_rcClient);
    }
    const int w = m_rcClient.right - m_rcClient.left;
    if (m_PlaybackBar.GetSafeHwnd()) m_PlaybackBar.MoveWindow(m_rcClient.left, m_rcClient.bottom - 32, w, 32);
    if (m_TavlinVer2.GetSafeHwnd()) {
        m_TavlinVer2.MoveWindow(&m_rcClient);
        m_TavlinVer2.InvalidateMap();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

LRESULT CHistoryView::OnRecenter(WPARAM, LPARAM) {
    double lng = 0, lat = 0;
    {
        // The centre is read when the message is handled, so if several were posted, each uses the
        // latest one. It is copied out so that the map is not called while holding the lock its
        // drawing thread may want.
        std::lock_guard<std::recursive_mutex> lock(m_csTrack);
        lng = m_dCenterLng;
        lat = m_dCenterLat;
    }
    if (m_TavlinVer2.GetSafeHwnd()) {
        m_TavlinVer2.setCenter(lng, lat);
        m_TavlinVer2.InvalidateMap();
    }
    return 0;
}

// Converts the raw position with the map's own function first, as the drawing does, then takes the
// distance from the layer's origin. The shift divides by two to the power nZoom: a distance of
// 1000 at nZoom 2 gives 250.
POINT CHistoryView::LayerPoint(double lng, double lat, LONG x0, LONG y0, short nZoom) {
    m_TavlinVer2.EncryptGPSUseCache(&lng, &lat);
    const LONG X = m_TavlinVer2.getXbyLng(lng), Y = m_TavlinVer2.getYbyLat(lat);
    return POINT{(X - x0) >> nZoom, (Y - y0) >> nZoom};
}

void CHistoryView::OnMemDCDraw(short, CDC* pDC, LONG x0, LONG y0, short nZoom, short, short) {
    if (!pDC || !m_TavlinVer2.GetSafeHwnd()) return;
    // One lock covers both parts, so the vehicle is drawn from the same track as the line under
    // it.
    std::lock_guard<std::recursive_mutex> lock(m_csTrack);
    DrawTrack(pDC, x0, y0, nZoom);
    DrawCurrentCar(pDC, x0, y0, nZoom);
}

void CHistoryView::DrawTrack(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    if (m_vecTrack.empty()) return;
    CPen pen(PS_SOLID, 2, RGB(0, 0, 255));
    CBrush brush(RGB(0, 0, 255));
    CPen* oldPen = pDC->SelectObject(&pen);
    bool first = true;
    for (const auto& p : m_vecTrack) {
        double lng = p->dLng1, lat = p->dLat1;
        m_TavlinVer2.EncryptGPSUseCache(&lng, &lat);
        const POINT pt{(m_TavlinVer2.getXbyLng(lng) - x0) >> nZoom, (m_TavlinVer2.getYbyLat(lat) - y0) >> nZoom};
        if (first) pDC->MoveTo(pt);
        else pDC->LineTo(pt);
        first = false;
        COrvekView::DrawDirectionTriangle(pt, pDC, &brush, p->nDirection);
        // The triangle is drawn on the same DC and may leave its current position elsewhere; the
        // next LineTo must start from this point.
        pDC->MoveTo(pt);
        if (!m_bCentered) {
            // Once after each clear, on the first point (a little west and south of it).
            m_dCenterLng = lng - 0.1;
            m_dCenterLat = lat - 0.01;
            m_bCentered = TRUE;
            if (m_hWnd) PostMessage(WM_HISTORY_RECENTER, 0, 0);
        }
    }
    // The pen is destroyed when the method returns and must not still be selected then.
    pDC->SelectObject(oldPen);
}

void CHistoryView::DrawCurrentCar(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    // An index one past the end is normal for one tick of StepOnce; the vehicle is then left out.
    if (m_nCurIndex < 0 || m_nCurIndex >= static_cast<int>(m_vecTrack.size())) return;
    const TrackPoint& p = *m_vecTrack[static_cast<std::size_t>(m_nCurIndex)];
    double lng = p.dLng1, lat = p.dLat1;
    m_TavlinVer2.EncryptGPSUseCache(&lng, &lat);
    const LONG X = m_TavlinVer2.getXbyLng(lng), Y = m_TavlinVer2.getYbyLat(lat);
    const POINT pt{(X - x0) >> nZoom, (Y - y0) >> nZoom};
    // pt counts from the layer's origin, but visibility depends on the view, so vx and vy count
    // from the view's top left corner. With X at 5000, the view's edge at 4200 and nZoom 1, vx is
    // 400.
    const LONG vx = (X - m_TavlinVer2.getXbyLng(m_TavlinVer2.getLngbyViewX(0))) >> nZoom;
    const LONG vy = (Y - m_TavlinVer2.getYbyLat(m_TavlinVer2.getLatbyViewY(0))) >> nZoom;
    // The map follows the vehicle only once it leaves the client area; right and bottom edges
    // count as outside. The stored centre is the converted position, not the raw one.
    if (vx < m_rcClient.left || vx >= m_rcClient.right || vy < m_rcClient.top || vy >= m_rcClient.bottom) {
        m_dCenterLng = lng;
        m_dCenterLat = lat - 0.001;
        if (m_hWnd) PostMessage(WM_HISTORY_RECENTER, 0, 0);
    }
    CMapViewHost* host = CMapViewHost::Get();
    HICON icon = host ? host->GetStateIcon(p.strState, 255, p.nDirection) : nullptr;
    if (icon) {
        // The offset of 16 centres the 32 by 32 icon on the point.
        pDC->DrawIconEx(pt.x - 16, pt.y - 16, icon, 32, 32);
    } else {
        // No icon table (no frame): a plain mark keeps the vehicle visible.
        CBrush red(RGB(255, 0, 0));
        CBrush* old = pDC->SelectObject(&red);
        pDC->Ellipse(pt.x - 6, pt.y - 6, pt.x + 6, pt.y + 6);
        pDC->SelectObject(old);
    }
}
