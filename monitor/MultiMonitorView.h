#pragma once
// "多选监控": the vehicles ticked in the frame's check tree on the picture map,
// each with the track it has driven since it was ticked. The view only hosts the
// picture-map control (id 1826); the tracks are drawn into the control's layer on
// the control's refresh thread, so the tracks are kept under a lock of their own,
// never held while the interface thread calls the control.
#include "EventSinkMap.h"
#include "Sync.h"
#include "View.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CCarInfo;
class CLocalTileCache;
class CTavlinVer2;

// What a track keeps of the live record at one update.
struct MultiTrackPoint {
    double lat = 0;  // raw, degrees
    double lng = 0;
    BYTE type = 0;  // vehicle type, 0..3
    std::string state;
    std::int16_t heading = 0;
    std::string dispatch;
};

class CMultiMonitorView : public CView {
    DECLARE_DYNCREATE(CMultiMonitorView)

public:
    static constexpr UINT kMapControlId = 1826;

    CMultiMonitorView();
    ~CMultiMonitorView() override;

    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;

    static MultiTrackPoint PointOf(const CCarInfo& car);
    // The three corners of the heading mark about (x, y): 6 pixels out at the
    // heading and 120 and 240 degrees on, truncated to whole pixels.
    static void HeadingMark(int x, int y, int heading, POINT corners[3]);

    // The tracks by vehicle ID (a copy, for the tests and the screenshots).
    std::map<std::string, std::vector<MultiTrackPoint>> Tracks() const;
    CTavlinVer2* GetMap() const { return m_bMapCreated ? m_pMap.get() : nullptr; }

    // The control's layer: the local pictures, then every track.
    void OnMemDCDraw(short nLayer, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy);

protected:
    void DrawTracks(CDC* pDC, LONG x0, LONG y0, short nZoom);
    void InvalidateMap();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnMultiMonitorRefresh(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCarDataUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    std::unique_ptr<CTavlinVer2> m_pMap;
    BOOL m_bMapCreated = FALSE;
    std::unique_ptr<CLocalTileCache> m_pTileCache;
    mutable CCriticalSection m_csTracks;  // the tracks and the picture cache pointer
    std::map<std::string, std::vector<MultiTrackPoint>> m_mapTracks;
    // The vehicles of m_mapTracks, for the server link: records of the others are
    // not handed over.
    class CTrackedCars;
    std::shared_ptr<CTrackedCars> m_pTracked;
};
