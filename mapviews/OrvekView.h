#pragma once
// A vehicle's monitor window, titled with its plate: the local map page with the
// vehicle, its track, a label and a speed chart painted over it, following the
// vehicle's positions from the server link. The main frame opens it by the plate
// (CMainFrame::OpenView with the vehicle flag) and names the vehicle with
// SetMonitorCar; a reused window is named again.
//
// The page window gets the map views' procedure with the same mouse rules as the
// geographic-information window; a drag keeps its own flag (m_bDragging, not the
// base's m_bMouseDown), and the page neither sets the cursor nor gets the overlay
// while it is dragged. History playback, its panel and the picture-map
// mode come with the playback window; here the track list is kept and positioned.
#include "EventSinkMap.h"
#include "PlaybackBar.h"
#include "TavlinVer2.h"
#include "TrackPoint.h"
#include "WebGisView.h"

#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CAddressLookup;
class CBrush;
class CDialog;
class CLocalTileCache;
class CWaitWndCtrl;

// Posted to a vehicle map window by the picture map's drawing when the map should
// follow the vehicle (the drawing runs on the control's refresh thread).
constexpr UINT WM_PICTURE_RECENTER = WM_USER + 0x3A3;

// A photo taken with a history record: its marker on the replayed track.
struct PhotoRecord {
    double dLng = 0, dLat = 0;  // corrected position
    int nIconX = 0, nIconY = 0;  // centre of the marker icon last drawn
    std::string strPicPath;
    std::string strPicTime;
    std::string strDate, strTime;
};

// The direction markers of the track styles 0 and 1 (the TRACK_DIRECT_ICO right).
extern BOOL g_bTrackDirectionIcons;

// Open vehicle map windows (the application's m_nCarWndCount).
int GetMonitorViewCount();

class COrvekView : public CWebGisView {
    DECLARE_DYNCREATE(COrvekView)

public:
    // The view's timers.
    static constexpr UINT_PTR kOverlayTimer = 0;
    static constexpr UINT_PTR kPlayTimer = 106;
    static constexpr UINT_PTR kHistoryWatchTimer = 999;
    static constexpr UINT_PTR kRangeTimer = 1000;
    static constexpr UINT_PTR kDataWaitTimer = 1001;

    COrvekView();
    ~COrvekView() override;

    void OnInitialUpdate() override;
    void RedrawMap() override;
    void OnMapEvent(const std::string& text) override;
    void ClearOverlay() override;
    BOOL IsPageReady() const override { return m_bPageReady; }

    // Lifecycle and what other subsystems call.
    void SetMonitorCar(const std::string& plate);
    void ReuseHookFirst() {}
    void ReuseHookSecond() {}
    int GetPlaybackState() const { return 0; }
    std::string SaveMapToBitmap(const std::string& path);
    void SetPlaybackInterval(int ms) { m_nPlayInterval = ms; }
    void StopCoordConvert();
    // A replay asked for elsewhere (a double click on an over-speed alarm): the
    // window keeps the period and, a second later (timer 1000), asks the frame for
    // its play-history command, which presets its dialog with the period.
    void SetReplayRange(std::time_t start, std::time_t end);
    // The kept period, once: FALSE when none waits.
    BOOL TakeReplayRange(std::time_t* start, std::time_t* end);

    // Page calls.
    BOOL GetLngLatBounds() override;
    BOOL SetLngLatVal(const std::string& reply) override;
    void OnPageReady();
    void CenterMapOn(const double& lng, const double& lat);
    BOOL PageSetEnable();
    BOOL PageStartRoute(float fromLng, float fromLat, float toLng, float toLat);
    void EnsureSendDestDlg();
    // Fills the send-destination dialog with the picked point and the vehicle, the
    // voice prompt naming the place when there is a name, and shows it over the view.
    void ShowSendDestDialog(const std::string& voice);

    // Positions and the track list.
    void AddTrackPoint(const CCarInfo& car);
    void AddWindowPoint(const TrackPoint& point, BOOL forward);
    void AddLivePoint(const CCarInfo& car, BOOL forward);
    void ClearTrack();
    void SeekPlayback(int index);
    void PausePlaybackAt(int index);
    // Live position of the shown vehicle (WM_MONITOR_CAR_UPDATE).
    void MonitorCarUpdate(const CCarInfo& car, BOOL history);

    // History playback: entering and leaving history mode, the end of the
    // transfer, pacing the steps, showing a point.
    int StartPlayback(int nFrom, int nMode);
    void ResetPlayback();
    void ShowPlaybackBar();
    void ShowPlaybackPoint(int nIndex);
    void GetWindowRange(int* first, int* last) const;
    void PlaybackStep();
    void OnPlaybackTimer(UINT_PTR id);
    void AppendTrailFromCar(const CCarInfo& car);
    void AppendTrailFromPoint(const TrackPoint& point);
    LRESULT OnPlaybackMode(WPARAM wParam, LPARAM lParam);
    LRESULT OnHistoryEnd(WPARAM wParam, LPARAM lParam);
    LRESULT OnCarDataArrived(WPARAM wParam, LPARAM lParam);
    LRESULT OnCarPosition(WPARAM wParam, LPARAM lParam);

    // Picture-map mode (the server flag "1"): the TavlinVer2 control over the view.
    void CreatePictureMap();
    void ShowCarOnPictureMap();
    void OnMemDCDraw(short nLayer, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy);
    void OnMapRButtonDown(short nButton, short x, short y);
    void DrawCarOnPictureMap(CDC* pDC, LONG x0, LONG y0, short nZoom);
    void DrawPlaybackOnPictureMap(CDC* pDC, LONG x0, LONG y0, short nZoom);
    void DrawPictureTrail(CDC* pDC, LONG x0, LONG y0, short nZoom);
    // Layer and view pixels of a raw position on the picture map.
    POINT PictureLayerPoint(double lng, double lat, LONG x0, LONG y0, short nZoom, POINT* view);

    // Track styles and the speed colour table.
    BOOL LoadSpeedColorTable();
    void DrawTrackLines(CDC* pDC);
    void DrawTrackColorArrows(CDC* pDC);
    // The stop tips of a track (points up to maxIndex while it is above 0): the index
    // of the point where the vehicle moves again after a stop of more than 600 s, and
    // the tip's text.
    static std::vector<std::pair<int, std::string>> StopTips(const std::vector<std::unique_ptr<TrackPoint>>& track,
                                                             int maxIndex);
    // The stop tips of one track, found once: each point is read once, when the
    // replay first reaches it, and the scan goes on from there as the track grows or
    // the replay goes further. The tips of the points before an end are a prefix of
    // those found (a tip stands at the point where the vehicle moves again).
    class StopTipScan {
    public:
        // Scans the points of the track up to (not including) end, when not yet done.
        void ScanTo(const std::vector<std::unique_ptr<TrackPoint>>& track, std::size_t end);
        // How many of the tips found stand before end.
        std::size_t CountBefore(std::size_t end) const;
        const std::vector<std::pair<int, std::string>>& Tips() const { return m_tips; }
        std::size_t Scanned() const { return m_scanned; }

    private:
        std::vector<std::pair<int, std::string>> m_tips;
        std::size_t m_scanned = 0;
        bool m_prevStopped = false;
        long long m_prevSeconds = 0;
        long long m_stopSeconds = 0;
        std::vector<std::string> m_states;
    };
    // Where the drawing of a track stopped, to go on from there.
    struct TrackDrawState {
        bool first = true;
        POINT prev{0, 0};
        POINT tip{0, 0};
    };
    void DrawTrackRange(CDC* pDC, std::size_t from, std::size_t to, TrackDrawState& state);
    std::size_t TrackDrawEnd() const;
    void DrawTrackTips(CDC* pDC);
    // The tip of the track point under the resting cursor (history mode).
    void DrawHoverTip(CDC* pDC);
    // The last track point whose screen position lies in the 12 x 12 square around
    // the cursor; null when none.
    TrackPoint* HoverPointAt(POINT at);
    afx_msg LRESULT OnTrackHover(WPARAM wParam, LPARAM lParam);
    void DrawPlayedTrack(CDC* pDC);
    // Seconds of a record's date and time on a plain day count (differences only).
    static long long RecordSeconds(const std::string& date, const std::string& time);
    static POINT DrawDirectionTriangle(POINT pt, CDC* pDC, CBrush* pBrush, std::int16_t heading);
    // The time of a GPS date ("YYYYMMDD") and time ("HH:MM:SS") as local time.
    static std::time_t MakeRecordTime(const std::string& date, const std::string& time);
    void DrawPhotoMarkers(CDC* pDC, std::time_t limit);
    void ClearPhotoRecords();

    // Drawing.
    void DrawTrackLayer();
    void DrawTrail(CDC* pDC);
    void DrawPlaybackCar(const TrackPoint* point, BOOL force);
    void DrawLabelBoxRed(CDC* pDC, int x, int y, const std::string& text, int unused);
    void DrawSpeedChart();
    // The chart into m_dcChart for the frame's speed-curve window.
    void DrawSpeedCurve();
    // Where the chart goes: the rectangle, and the frame's window (1) or the map (0).
    void SetSpeedChartMode(const RECT& rc, BOOL useWindow);
    // Paints the chart into a box of a DC: over the map, or the window's curve.
    void PaintSpeedChart(CDC* dc, const RECT& box, bool curve);
    // A new position on the window's curve (while the chart is in the window).
    void RepaintSpeedCurve();
    // Gives the chart DC back from the frame's window before it goes.
    void ReleaseChartDC();
    static double GetDistanceKm(double lng1, double lat1, double lng2, double lat2);
    static double DegToRad(double degrees);
    // The speed chart's height for a speed: 15 km/h take 10 pixels.
    static int ChartHeight(int speed) { return static_cast<int>(speed * (1.0 / 15) * 10); }
    // The destination as degrees, minutes and seconds (hundredths of an arc-second
    // truncated, then split).
    static void SplitDegrees(double value, int* degrees, int* minutes, float* seconds);

    // The right-button menu of the window, by the view's state and the user's rights.
    void BuildCarMenu(CMenu* menu);
    void ShowContextMenu(POINT pt);
    std::string GetCarPlate() const { return m_strCarName; }
    // Whether a record the link handed over is of the vehicle this window shows.
    bool ShowsCar(const CCarInfo& car) const;

    // Members (the playback-only ones with the playback window).
    float m_fDestLng = 0, m_fDestLat = 0;
    BOOL m_bTrafficOn = FALSE;
    std::vector<std::unique_ptr<TrackPoint>> m_vecTrack;
    std::string m_strServerFlag;
    std::string m_strCarName;
    BOOL m_bTrackReady = FALSE;
    BOOL m_bHistoryMode = FALSE;
    BYTE m_nTrackStyle = 2;
    TrackPoint* m_pCurPoint = nullptr;
    double m_dMileage = 0;
    std::shared_ptr<CCarInfo> m_pCarInfo;
    short m_nWindowSize = 33;
    int m_nPointCount = 0;
    short m_nMileageCount = 0;
    BOOL m_bShowSpeedChart = FALSE;
    int m_bActive = 0;
    BOOL m_bHistoryEnded = FALSE;
    BOOL m_bPaused = FALSE;
    int m_nPlayMode = 0;
    double m_dLastLng = 0, m_dLastLat = 0;
    BYTE m_bUseSpeedWnd = 1;
    int m_nFirstMileage = 0;
    int m_nLastMileage = 0;  // the last counter taken, to tell a device reset
    UINT_PTR m_nPlayTimer = 0;
    int m_nPlayInterval = 200;
    BOOL m_bPositioned = FALSE;
    BYTE m_byIconKind = 255;
    int m_nCurIndex = -1;
    int m_nPlayIndex = 0;
    BYTE m_bDragging = 0;
    std::time_t m_tmPhotoLimit = 0;
    std::list<std::unique_ptr<TrackPoint>> m_lstWindow;
    std::vector<TrailPoint> m_vecTrail;
    BOOL m_bPageReady = FALSE;
    int m_bIgnoreUpdates = 0;
    int m_nMaxDrawIndex = -1;
    std::time_t m_tmReplayStart = 0, m_tmReplayEnd = 0;
    BOOL m_bReplayPending = FALSE;
    BOOL m_bShowLabel = TRUE;
    BOOL m_bShowAllCars = FALSE;
    BOOL m_bCounted = FALSE;  // counted among the open vehicle windows
    BYTE m_bReloadSpeedColors = 1;
    BOOL m_bDrawing = FALSE;
    BOOL m_bSpeedColorReported = FALSE;  // a failed read was reported once already
    BOOL m_bHover = FALSE;
    TrackPoint* m_pHoverPoint = nullptr;
    std::vector<std::unique_ptr<PhotoRecord>> m_arrPhotos;
    std::unique_ptr<CWaitWndCtrl> m_pWaitWnd;
    std::unique_ptr<CDialog> m_pSendDestDlg;
    // The chart of the speed-curve window and its rectangle.
    RECT m_rcChart{0, 0, 0, 0};
    std::unique_ptr<CDC> m_dcChart;
    std::unique_ptr<CBitmap> m_bmpChart;
    CBitmap* m_pOldChartBmp = nullptr;
    CPlaybackBar m_PlaybackBar;
    CTavlinVer2 m_TavlinVer2;
    BYTE m_bTavlinCreated = 0;
    std::unique_ptr<CLocalTileCache> m_pLocalTileCache;
    int m_nPicOriginX = 0, m_nPicOriginY = 0;
    short m_nPicShift = 0;
    // Held by the picture map's drawing (refresh thread) and by every change of the
    // trail, the track and the shown point on the interface thread.
    std::recursive_mutex m_csPicture;
    double m_dRecenterLng = 0, m_dRecenterLat = 0;
    // The played track's own layer and what it was drawn for.
    struct TrackLayerKey {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        BOOL baidu = FALSE, satellite = FALSE;
        BYTE style = 0;
        unsigned colors = 0, track = 0;
        int w = 0, h = 0;
        BOOL markers = FALSE;
        bool operator==(const TrackLayerKey& o) const {
            return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && baidu == o.baidu &&
                   satellite == o.satellite && style == o.style && colors == o.colors && track == o.track &&
                   w == o.w && h == o.h && markers == o.markers;
        }
    };
    std::unique_ptr<CDC> m_pTrackLayer;
    std::unique_ptr<CBitmap> m_pTrackLayerBmp;
    TrackLayerKey m_trackLayerKey;
    std::size_t m_nTrackLayerEnd = 0;
    TrackDrawState m_trackLayerState;
    unsigned m_nTrackGeneration = 0;  // changes whenever the track is cleared
    // The stop tips of the track of m_nStopTipGeneration.
    StopTipScan m_stopTips;
    unsigned m_nStopTipGeneration = 0;
    // Drawn playback steps (the benchmark counts them against the ticks).
    long long m_nDrawnSteps = 0;

    // The geographic-information binding of the vehicle windows (command 1357).
    static BOOL g_bBindGeoInfo;

protected:
    // The view's clock and boxes, replaced by tests: window timers and modal boxes.
    virtual UINT_PTR StartViewTimer(UINT_PTR id, UINT ms);
    virtual void StopViewTimer(UINT_PTR id);
    virtual void ShowMessageBox(const std::string& text);
    // The playback panel's slider and visibility.
    virtual void PanelSetRange(int n);
    virtual void PanelSetPos(int pos);
    virtual void PanelShow(BOOL show);
    // Makes the panel (once) as a child of the window it lies over.
    void CreatePlaybackBar(CWnd* parent);
    virtual BOOL IsPictureMapMode() const;
    virtual void InvalidatePictureMap();

    void Redraw(CDC* dc);
    std::string LabelText(const CCarInfo& car);
    void LookupAddress(const CCarInfo& car);

    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnPictureRecenter(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnUpdateZoom(CCmdUI* pCmdUI);
    afx_msg void OnSpeedChart();
    afx_msg void OnUpdateSpeedChart(CCmdUI* pCmdUI);
    afx_msg void OnToggleAllCars();
    afx_msg void OnToggleLabel();
    afx_msg void OnToggleTraffic();
    afx_msg void OnToggleGeoBinding();
    afx_msg void OnSendDestination();
    afx_msg void OnSpeedColorTable();
    afx_msg void OnStyleDirection();
    afx_msg void OnStyleDots();
    afx_msg void OnStyleColorArrows();
    afx_msg void OnUpdateStyleDirection(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStyleDots(CCmdUI* pCmdUI);
    afx_msg void OnUpdateStyleColorArrows(CCmdUI* pCmdUI);
    afx_msg void OnGlobalEyeChannel(UINT nID);
    afx_msg LRESULT OnMapViewActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMonitorCarUpdate(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
