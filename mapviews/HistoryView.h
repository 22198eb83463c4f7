#pragma once
// "轨迹回放窗口": one vehicle's track of the current day on the TavlinVer2 picture
// map, replayed point by point. The vehicle is the playback plate of the server
// link (set by the vehicle tree before it opens the window); the frame requests the
// track, the link sends the points here while they arrive and posts the end, and
// the playback panel steps through them on a timer.
//
// The map draws the track and the vehicle from its drawing event on its own
// refresh thread; the points and the shown index are shared with it under a lock,
// and a re-centring it asks for is posted back to the interface thread.
#include "EventSinkMap.h"
#include "PlaybackBar2.h"
#include "TavlinVer2.h"
#include "TrackPoint.h"
#include "View.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CWaitWndCtrl;

class CHistoryView : public CView {
    DECLARE_DYNCREATE(CHistoryView)

public:
    static constexpr const char* kTitle = "轨迹回放窗口";
    static constexpr UINT kMapId = 100;
    static constexpr UINT kWaitWndId = 12345;
    static constexpr UINT_PTR kStepTimer = 999;
    static constexpr UINT kStepMs = 500;

    CHistoryView();
    ~CHistoryView() override;

    void OnDraw(CDC* pDC) override;

    // The frame calls it when the window is opened again: the track is cleared and
    // asked for again for the vehicle now chosen.
    void RestartHistory();
    // The panel's play, pause and slider.
    void StartPlayback(int nIndex);
    void PausePlayback();
    void SeekPlayback(int nIndex);

    void OnMemDCDraw(short nLayer, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy);

    // What the window holds (read on the interface thread).
    int GetPointCount() const { return m_nPointCount; }
    int GetCurIndex() const;
    std::size_t GetTrackSize() const;
    BOOL IsMapReady() const { return m_bMapReady; }
    BOOL IsWaiting() const { return m_pWaitWnd != nullptr; }
    BOOL IsPlaying() const { return m_bPlaying; }
    CPlaybackBar2& PlaybackBar() { return m_PlaybackBar; }
    CTavlinVer2& Map() { return m_TavlinVer2; }
    const std::string& GetStartTime() const { return m_strStartTime; }
    const std::string& GetEndTime() const { return m_strEndTime; }
    // Layer point of a raw position at the map's origin and zoom (a pixel of the
    // layer the drawing event gives).
    POINT LayerPoint(double lng, double lat, LONG x0, LONG y0, short nZoom);

protected:
    // The window's clock and boxes, replaced by tests.
    virtual UINT_PTR StartViewTimer(UINT_PTR id, UINT ms);
    virtual void StopViewTimer(UINT_PTR id);
    virtual void ShowMessageBox(const std::string& text);

    void ClearTrack();
    void ShowPlaybackBar();
    void StepOnce();
    void DrawTrack(CDC* pDC, LONG x0, LONG y0, short nZoom);
    void DrawCurrentCar(CDC* pDC, LONG x0, LONG y0, short nZoom);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnRequestHistory(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHistoryRecord(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnHistoryEnd(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRecenter(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

public:
    CPlaybackBar2 m_PlaybackBar;
    CTavlinVer2 m_TavlinVer2;
    BOOL m_bMapReady = FALSE;
    RECT m_rcClient{0, 0, 0, 0};
    std::string m_strStartTime;
    std::string m_strEndTime;
    int m_nPointCount = 0;
    std::vector<std::unique_ptr<TrackPoint>> m_vecTrack;
    std::unique_ptr<CWaitWndCtrl> m_pWaitWnd;
    int m_nCurIndex = 0;
    BOOL m_bCentered = FALSE;

private:
    // Held by the drawing (refresh thread) and by every change of the track, the
    // shown index and the client rectangle on the interface thread.
    mutable std::recursive_mutex m_csTrack;
    BOOL m_bPlaying = FALSE;
    // Where the drawing asked the map to be centred (posted back to this thread).
    double m_dCenterLng = 0, m_dCenterLat = 0;
};
