// COrvekView: history playback. Entering and leaving history mode, the wait for the
// server's points and its watchdog, pacing the replay on the step timer, and
// showing a replayed point on the page overlay or the picture map.
#include "OrvekView.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "Log.h"
#include "MapViewHost.h"
#include "WaitWndCtrl.h"
#include "WinApp.h"

namespace {

constexpr UINT kHistoryPlayCommand = 33002;
constexpr UINT kHistoryCancelCommand = 33003;
constexpr UINT kWaitWndId = 1234;

}  // namespace

UINT_PTR COrvekView::StartViewTimer(UINT_PTR id, UINT ms) { return m_hWnd ? SetTimer(id, ms) : 0; }

void COrvekView::StopViewTimer(UINT_PTR id) {
    if (m_hWnd) KillTimer(id);
}

void COrvekView::ShowMessageBox(const std::string& text) { MessageBox(text.c_str(), nullptr, MB_OK); }

void COrvekView::CreatePlaybackBar(CWnd* parent) {
    if (m_PlaybackBar.GetSafeHwnd() || !parent) return;
    m_PlaybackBar.SetOwner(this);
    if (!m_PlaybackBar.CreatePanel(RECT{0, 0, 1024, 32}, parent, 0xFFFF)) return;
    m_PlaybackBar.ShowWindow(SW_HIDE);
    m_PlaybackBar.SetRange(0);
}

void COrvekView::PanelSetRange(int n) {
    if (m_PlaybackBar.GetSafeHwnd()) m_PlaybackBar.SetRange(n);
}

void COrvekView::PanelSetPos(int pos) {
    if (m_PlaybackBar.GetSafeHwnd()) m_PlaybackBar.SetPos(pos);
}

void COrvekView::PanelShow(BOOL show) {
    if (!m_PlaybackBar.GetSafeHwnd()) return;
    if (show) {
        if (m_hWnd) GetClientRect(&m_rcClient);
        m_PlaybackBar.MoveWindow(m_rcClient.left, m_rcClient.bottom - 32, m_rcClient.right - m_rcClient.left, 32);
    }
    m_PlaybackBar.ShowWindow(show ? SW_SHOW : SW_HIDE);
    // The page and the map control are made after the panel and lie over it: the
    // panel comes to the top, where its buttons and slider take the mouse.
    if (show) m_PlaybackBar.SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void COrvekView::AppendTrailFromCar(const CCarInfo& car) {
    std::lock_guard<std::recursive_mutex> picture(m_csPicture);
    // A window watched live for days would keep every upload: the older half goes
    // when the trail reaches its bound.
    constexpr std::size_t kMaxLiveTrail = 20000;
    if (!m_bHistoryMode && m_vecTrail.size() >= kMaxLiveTrail)
        m_vecTrail.erase(m_vecTrail.begin(), m_vecTrail.begin() + kMaxLiveTrail / 2);
    m_vecTrail.push_back(TrailPoint{car.m_dRawLat, car.m_dRawLng, car.m_dLat2, car.m_dLng2, car.m_dWebLat,
                                    car.m_dWebLng, car.m_nDirection});
}

void COrvekView::AppendTrailFromPoint(const TrackPoint& p) {
    std::lock_guard<std::recursive_mutex> picture(m_csPicture);
    m_vecTrail.push_back(TrailPoint{p.dLat1, p.dLng1, p.dLat2, p.dLng2, p.dLat3, p.dLng3, p.nDirection});
}

void COrvekView::GetWindowRange(int* first, int* last) const {
    const bool empty = m_lstWindow.empty();
    if (first) *first = empty ? -1 : m_lstWindow.front()->nIndex;
    if (last) *last = empty ? -1 : m_lstWindow.back()->nIndex;
}

LRESULT COrvekView::OnPlaybackMode(WPARAM wParam, LPARAM) {
    ClearPhotoRecords();
    m_bTrackReady = FALSE;
    if (wParam == 1) {
        std::lock_guard<std::recursive_mutex> picture(m_csPicture);
        ClearTrack();
        PausePlaybackAt(0);
        m_bHistoryMode = TRUE;
        m_nMaxDrawIndex = -1;
        PanelSetRange(0);
        // The watchdog runs from the start too: a server that sends nothing at all
        // would otherwise leave the window waiting for ever.
        StartViewTimer(kHistoryWatchTimer, 60000);
        m_pWaitWnd.reset();
        if (m_hWnd) {
            RECT rc = m_rcClient;
            if (rc.right <= rc.left) GetClientRect(&rc);
            const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
            auto wait = std::make_unique<CWaitWndCtrl>();
            if (wait->Create(RECT{cx - 125, cy - 70, cx + 125, cy}, this, kWaitWndId,
                             WS_CHILD | WS_VISIBLE | WS_BORDER))
                m_pWaitWnd = std::move(wait);
        }
    } else if (wParam == 2) {
        StopViewTimer(kHistoryWatchTimer);
        m_pWaitWnd.reset();
        if (m_hWnd && m_bPageReady && !IsPictureMapMode()) PageSetEnable();
        // SetMonitorCar (and the picture map's live showing) end the replay first.
        ResetPlayback();
        if (IsPictureMapMode()) {
            ShowCarOnPictureMap();
        } else {
            SetMonitorCar(m_strCarName);
            RedrawMap();
        }
    }
    return 0;
}

LRESULT COrvekView::OnHistoryEnd(WPARAM, LPARAM) {
    // The end of a transfer whose replay was cancelled meanwhile: the window is live.
    if (!m_bHistoryMode) return 0;
    StopViewTimer(kHistoryWatchTimer);
    m_pWaitWnd.reset();
    m_bHistoryEnded = TRUE;
    m_bTrackReady = TRUE;
    if (m_nPointCount < 1) {
        if (CWnd* main = AfxGetMainWnd())
            if (main->m_hWnd) main->SendMessage(WM_HISTORY_SOCKET_DONE, reinterpret_cast<WPARAM>(this), 0);
        ShowMessageBox("车辆选择回放时间内没有数据记录");
        if (m_hWnd) SendMessage(WM_HISTORY_MODE, 2, 0);
        else OnPlaybackMode(2, 0);
        return 0;
    }
    {
        // The replay appends every point it shows to the trail: room for all of them
        // at once, so that no step moves a trail of a million points.
        std::lock_guard<std::recursive_mutex> picture(m_csPicture);
        m_vecTrail.reserve(m_vecTrail.size() + m_vecTrack.size());
    }
    ShowPlaybackBar();
    StartPlayback(0, 0);
    return 0;
}

LRESULT COrvekView::OnCarDataArrived(WPARAM, LPARAM) {
    StopViewTimer(kDataWaitTimer);
    m_pWaitWnd.reset();
    if (IsPictureMapMode()) InvalidatePictureMap();
    if (!m_vecTrail.empty() && m_hWnd && m_bPageReady && !IsPictureMapMode())
        CenterMapOn(m_vecTrail.back().dLng2, m_vecTrail.back().dLat2);
    m_bIgnoreUpdates = 0;
    return 0;
}

LRESULT COrvekView::OnCarPosition(WPARAM wParam, LPARAM) {
    // The record is the message's, valid during this call only.
    // The page mode takes its trail from the live positions (WM_MONITOR_CAR_UPDATE).
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (car && IsPictureMapMode() && ShowsCar(*car)) {
        AppendTrailFromCar(*car);
        InvalidatePictureMap();
    }
    return 0;
}

int COrvekView::StartPlayback(int nFrom, int nMode) {
    if (!m_bTrackReady) return 0;
    m_bPaused = FALSE;
    m_nPlayIndex = nFrom;
    m_nPlayMode = nMode;
    if (m_nPlayTimer) StopViewTimer(kPlayTimer);
    m_nPlayTimer = 0;
    const int interval = nMode == 0 ? m_nPlayInterval : m_nPlayInterval / 2;
    m_nPlayTimer = StartViewTimer(kPlayTimer, static_cast<UINT>(interval > 0 ? interval : 1));
    return static_cast<int>(m_nPlayTimer);
}

void COrvekView::ResetPlayback() {
    if (m_nPlayTimer) StopViewTimer(kPlayTimer);
    m_nPlayTimer = 0;
    m_pWaitWnd.reset();
    m_bHistoryEnded = FALSE;
    m_bHistoryMode = FALSE;
    PanelShow(FALSE);
}

void COrvekView::ShowPlaybackBar() {
    m_nPlayIndex = 0;
    m_nCurIndex = 0;
    PanelSetPos(0);
    PanelShow(TRUE);
}

void COrvekView::PlaybackStep() {
    if (!m_bTrackReady || m_bPaused) return;
    if (m_vecTrack.empty() || !m_bHistoryMode) return;
    if (m_nPlayIndex == m_nPointCount && m_nPlayIndex > 0) {
        StopViewTimer(kPlayTimer);
        m_nPlayTimer = 0;
        m_bPaused = TRUE;
        return;
    }
    if (m_nPlayIndex >= 0 && m_nPlayIndex < m_nPointCount) {
        PanelSetPos(m_nPlayIndex);
        m_nPlayIndex += m_nPlayMode == 2 ? -1 : 1;
        ShowPlaybackPoint(m_nPlayIndex);
    }
    // A rewind that reached -1 stays there, idle, until the user plays, pauses or seeks.
}

void COrvekView::ShowPlaybackPoint(int nIndex) {
    {
        std::lock_guard<std::recursive_mutex> picture(m_csPicture);
        int first = -1, last = -1;
        GetWindowRange(&first, &last);
        const int size = static_cast<int>(m_vecTrack.size());
        if (nIndex > size - 1) nIndex = size - 1;
        m_nCurIndex = nIndex;
        if (!m_bHistoryMode || nIndex < 0 || nIndex >= m_nPointCount) return;
        m_pCurPoint = m_vecTrack[static_cast<std::size_t>(nIndex)].get();
        if (nIndex > last) AddWindowPoint(*m_pCurPoint, TRUE);
        else if (nIndex < first) AddWindowPoint(*m_pCurPoint, FALSE);
        AppendTrailFromPoint(*m_pCurPoint);
    }
    if (IsPictureMapMode()) InvalidatePictureMap();
    else DrawPlaybackCar(m_pCurPoint, FALSE);
    ++m_nDrawnSteps;
}

void COrvekView::ClearPhotoRecords() { m_arrPhotos.clear(); }

void COrvekView::SetReplayRange(std::time_t start, std::time_t end) {
    m_tmReplayStart = start;
    m_tmReplayEnd = end;
    m_bReplayPending = TRUE;
    StartViewTimer(kRangeTimer, 1000);
}

BOOL COrvekView::TakeReplayRange(std::time_t* start, std::time_t* end) {
    if (!m_bReplayPending) return FALSE;
    m_bReplayPending = FALSE;
    if (start) *start = m_tmReplayStart;
    if (end) *end = m_tmReplayEnd;
    return TRUE;
}

// The history-mode timers; OnTimer hands them over.
void COrvekView::OnPlaybackTimer(UINT_PTR id) {
    if (id == kPlayTimer) {
        PlaybackStep();
    } else if (id == kHistoryWatchTimer) {
        StopViewTimer(kHistoryWatchTimer);
        ShowMessageBox("回放失败,请重新回放!");
        if (CWnd* main = AfxGetMainWnd())
            if (main->m_hWnd) main->SendMessage(WM_COMMAND, kHistoryCancelCommand, 0);
    } else if (id == kRangeTimer) {
        if (CWnd* main = AfxGetMainWnd())
            if (main->m_hWnd) main->PostMessage(WM_COMMAND, kHistoryPlayCommand, 0);
        StopViewTimer(kRangeTimer);
    }
}
