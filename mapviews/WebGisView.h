#pragma once
// The base of the views that show a local map page and paint over it: the
// geographic-information window "地理信息" itself, and the vehicle and multi-vehicle
// windows derived from it. It loads the map page, calls the page's functions and
// takes its events (through its CMapEventSink), projects longitude and latitude to
// overlay pixels from the bounds the page reports, and copies an overlay bitmap with
// the key colour 0xEEEEEE over the page after the page painted.
//
// The page's document window (the web view's "Internet Explorer_Server") is the map
// window: its procedure is replaced by m_pageHook's, which paints the overlay and
// keeps the mouse from the page as the map views want. The Flash player windows that
// old pages used are not looked for: our pages draw with script.
#include "DrawingStamp.h"
#include "HtmlView.h"
#include "MapPageHook.h"
#include "WinTypes.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

class CBitmap;
class CCarInfo;
class CDC;
class CFont;
class CPen;
class CMapEventSink;
class CMenu;
class CAddressLookup;
class CLabelStampCache;
struct GisPoint;
struct TrackPoint;
struct TrailPoint;

// The id of the message an address lookup posts when answers arrived.
constexpr UINT WM_MAP_ADDRESS_READY = WM_USER + 0x3A1;
// Posted to a map view when page events wait to be handled.
constexpr UINT WM_MAP_EVENT_PENDING = WM_USER + 0x3A2;

class CWebGisView : public CHtmlView {
    DECLARE_DYNCREATE(CWebGisView)

public:
    CWebGisView();
    ~CWebGisView() override;

    void OnInitialUpdate() override;
    // Redraws the whole overlay and shows it; the derived views replace it.
    virtual void RedrawMap();
    // Draws the same layers into pDC, without clearing it and without the tip.
    virtual void DrawMap(CDC* pDC);
    // One page event ("cmd=...&key=value..."); the event sink calls it.
    virtual void OnMapEvent(const std::string& text);

    void SetCenterAndZoom(double lng, double lat, const std::string& label);
    void RefreshOverlay();
    // The page window is hooked and the overlay timer runs.
    virtual BOOL IsPageReady() const { return s_bPageReady; }
    void CreateOverlayBuffer(int cx, int cy);
    virtual BOOL GetLngLatBounds();
    // The bounds as last read from the page, while no event of the page said they
    // changed; else read now. The page reports every move, zoom and resize of its
    // map (cmd=startMoveMap, endMove, startZoom, endZoom, mapChange), so a redraw for
    // a vehicle's new position need not ask it again: each question was a nested
    // loop, for every position of every window, and a loop turned in a loop turned
    // for the last position kept the interface deep in loops while records came.
    // The page may tell of a change while its answer is awaited (a resize, a move):
    // that answer was made before the change and is neither kept nor drawn with.
    BOOL CurrentLngLatBounds();
    void ForgetLngLatBounds() {
        m_bBoundsKnown = FALSE;
        ++m_nBoundsForgotten;
    }
    virtual BOOL SetLngLatVal(const std::string& reply);
    void GeoToScreen(const double* lng, const double* lat, POINT* pt) const;
    void CarToScreen(const CCarInfo* car, POINT* pt) const;
    void TrackPointToScreen(const TrackPoint* point, POINT* pt) const;
    void TrailPointToScreen(const TrailPoint* point, POINT* pt) const;
    void AreaPointToScreen(const GisPoint* point, POINT* pt) const;
    void LinePointToScreen(const GisPoint* point, POINT* pt) const;
    void StationToScreen(const GisPoint* point, POINT* pt) const;
    void SetCenterFromCar(const CCarInfo* car);
    void SetCenterFromTrackPoint(const TrackPoint* point);
    // Calls a page function without arguments; its text, "" when it failed.
    std::string CallPageFunction(const std::string& name);
    using CHtmlView::CallPageFunction;
    // The text between the first occurrence of key and the next "&" after it.
    static std::string GetParam(const std::string& text, const std::string& key);
    void ParseMapType(const std::string& text);
    void EnableMapEvents(int kind);
    void DisableMapEvents();
    void RefreshBoundsAndClear();
    virtual void ClearOverlay();
    BOOL IsDetailZoom() const { return m_nZoom > 4; }
    // The overlay buffer has been made.
    bool HasOverlay() const;
    // Copies the part of the overlay that is not the key colour onto the map
    // window's picture (its painting; part in both pictures' pixels).
    void CopyOverlayTo(CDC* pDC, const RECT& part);
    // The major number of a browser version text ("9.11.9600" gives 9); 6 without ".".
    static int MajorVersion(const std::string& versionText);

    // Overlay drawing (the layers of the geographic-information window).
    void DrawAreas(CDC* pDC);
    void DrawLines(CDC* pDC);
    void DrawAreaCars(CDC* pDC);
    void DrawLineCars(CDC* pDC);
    void DrawCar(CDC* pDC, const std::shared_ptr<CCarInfo>& car, POINT pt);
    void DrawLabelBox(CDC* pDC, int x, int y, const std::string& text, BOOL bHollow);
    // The label box with its leader; the vehicle windows' box reaches 2 pixels lower
    // and their red variant draws the text once, in red.
    void PaintLabelBox(CDC* pDC, int x, int y, const std::string& text, BOOL bHollow, int bottomExtra, bool redOnly);
    void CalcLabelRect(CDC* pDC, const std::string& text, const POINT* pt, RECT* rc);
    // Where a label lies: the leader runs from (x, y) to (ex, ey), the text starts at
    // the box's top-left corner.
    struct LabelPlace {
        int x, y, ex, ey;
        RECT box;
        int bottomExtra;
        BOOL hollow;
    };
    void DrawLabelParts(CDC* pDC, const LabelPlace& at, const std::string& text, bool redOnly);
    void DrawLabelText(CDC* pDC, const std::string& text, const RECT& box, bool redOnly);
    // The label put into the overlay buffer from stamps made once (each text with
    // its box, each leader); false when pDC is not the plain overlay buffer or a stamp
    // cannot be had, and the label is then drawn through the DC.
    bool StampLabel(CDC* pDC, const LabelPlace& at, const std::string& text);
    int MeasureText(const std::string& text, int* pWidth, CDC* pDC = nullptr);
    void DrawStation(CDC* pDC, const POINT* pt, const std::string& name, int side);
    void DrawPointMarker(CDC* pDC, const POINT* pt);
    void ClearLabelRects();
    void ClearDrawnCars();
    void AddDrawnCar(const std::shared_ptr<CCarInfo>& car, POINT pt);
    std::shared_ptr<CCarInfo> HitTestCar(int x, int y);
    std::shared_ptr<CCarInfo> ShowCarTipAt(CDC* pDC, int x, int y);
    std::shared_ptr<CCarInfo> ShowCarTip(CDC* pDC, const std::shared_ptr<CCarInfo>& car);
    BOOL ResolveCarIcon(CCarInfo* car);
    BOOL IsLargeCarIcon(BYTE iconKind);
    // Draws a vehicle's icon centred on the point (a mark of our own without one).
    void DrawCarIcon(CDC* pDC, const CCarInfo* car, int x, int y);
    void DrawCarIcon(CDC* pDC, const CCarInfo* car, int x, int y, HICON icon, BOOL large);
    void NextPulse();
    void PulseCars();
    void PulseCar(const CCarInfo* car);
    // The bus-line colour of the k-th line drawn (COLORREF).
    static COLORREF LineColor(int k);

    // The items of the right-button menu, texts by the flags.
    void BuildContextMenu(CMenu* menu);

    // Class-wide flags of the geographic-information window.
    static BOOL s_bPageReady;
    static BOOL s_bShowLineCars;
    static BOOL s_bAreaCarsOnly;
    static BOOL s_bShowStations;
    static BOOL s_bShowLineInfo;
    static BOOL s_bShowAreaNames;
    static BOOL s_bShowPlates;

    CMapEventSink* m_pMapEventSink = nullptr;
    std::vector<POINT> m_vecCarPoints;
    std::vector<std::shared_ptr<CCarInfo>> m_vecCars;
    UINT_PTR m_nRefreshTimer = 0;
    BOOL m_bSatellite = FALSE;
    CMapPageHook m_pageHook;
    double m_dCenterLat = 31.23126;
    double m_dCenterLng = 121.47012;
    std::string m_strMapPage;
    HWND m_hMapWnd = nullptr;
    HWND m_hOverlayWnd = nullptr;
    RECT m_rcMap{0, 0, 0, 0};
    RECT m_rcClient{0, 0, 0, 0};
    std::unique_ptr<CDC> m_dcOverlay;
    std::unique_ptr<CBitmap> m_bmpOverlay;
    CBitmap* m_pOldOverlayBmp = nullptr;
    std::vector<RECT> m_arrLabelRects;
    std::unique_ptr<CFont> m_fontText;
    // The label boxes' blue pen, made once rather than for each of thousands of labels.
    std::unique_ptr<CPen> m_penLabel;
    double m_dX0 = 0, m_dY0 = 0, m_dX1 = 0, m_dY1 = 0;
    double m_dSpanX = 0, m_dSpanY = 0;
    int m_nMapW = 0, m_nMapH = 0;
    short m_nZoom = 0;
    unsigned int m_nScale = 10000000;
    double m_dMinSpan = 0.1;
    BOOL m_bMeasuring = FALSE;
    BYTE m_bMouseDown = 0;
    POINT m_ptTip{0, 0};
    int m_nPulseW = 0, m_nPulseH = 0;
    int m_nPulseIndex = -1;
    HICON m_hPulseIcon = nullptr;
    POINT m_ptHover{-100, -100};
    BOOL m_bBaiduMap = FALSE;
    BOOL m_bMapEvents = TRUE;
    int m_nIEVersion = 6;
    int m_nEventKind = 3;
    BOOL m_bInRedraw = FALSE;  // a redraw asks the page for its bounds and may be re-entered meanwhile
    BOOL m_bBoundsKnown = FALSE;  // see CurrentLngLatBounds
    unsigned m_nBoundsForgotten = 0;  // times the bounds were forgotten, to see it happen during a question
    std::unique_ptr<CAddressLookup> m_pAddressLookup;
    std::unique_ptr<CLabelStampCache> m_pLabelStamps;  // label texts with their boxes
    // The label leaders, by their offset from the vehicle: a deque, as a label holds
    // on to two of them while the second is made.
    struct LeaderStamp {
        int dx, dy;
        CDrawingStamp stamp;
    };
    std::deque<LeaderStamp> m_labelLeaders;
    std::string m_strStampKey;  // kept for its storage: a key is made for every label piece
    std::deque<std::pair<std::string, std::vector<std::string>>> m_pendingEvents;

protected:
    void OnExternalCall(LPCTSTR lpszMethod, const std::vector<std::string>& args) override;
    // The tip text of a vehicle, with the address texts filled in when they are known.
    std::string TipText(const std::shared_ptr<CCarInfo>& car);
    // The map's key colour fill of m_rcMap, and the invalidation of the map window.
    void FillOverlayBackground();
    void InvalidateMap();
    // Finds the map window and hooks it (once).
    void InitPageMap();
    // The map page URL with the tile address and start position for the page.
    std::string PageUrl() const;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    afx_msg void OnUpdateZoom(CCmdUI* pCmdUI);
    afx_msg void OnFlagCommand(UINT nID);
    afx_msg LRESULT OnAddressReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEventPending(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// The first descendant window of the class (children first, then each child's
// descendants); null when there is none.
HWND FindChildByClass(HWND parent, const char* className);
