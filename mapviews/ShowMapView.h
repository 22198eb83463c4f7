#pragma once
// "多车监控": the whole vehicle table on one map, filtered. With [ServerType]
// ServerFlag "1" the map is the picture-map control TavlinVer2 (id 1825) and the
// vehicles are drawn into its layer from the control's refresh thread; otherwise it
// is the local web map page with the vehicles on the view's own overlay.
//
// The view keeps its own page state (m_bMultiPageReady, its own window procedure
// on the page's map window): the geographic-information window's class-wide flags
// are not its business.
#include "EventSinkMap.h"
#include "WebGisView.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class CBalloonTip;
class CCarInfo;
class CLocalTileCache;
class CMultiCarFilter;
class CTavlinVer2;

// The fence areas of the filter bar, "A区" to "D区".
constexpr int kFenceAreas = 4;

class CShowMapView : public CWebGisView {
    DECLARE_DYNCREATE(CShowMapView)

public:
    CShowMapView();
    ~CShowMapView() override;

    void OnInitialUpdate() override;
    void RedrawMap() override;
    void OnMapEvent(const std::string& text) override;
    BOOL IsPageReady() const override { return m_bMultiPageReady; }
    BOOL GetLngLatBounds() override;
    BOOL SetLngLatVal(const std::string& reply) override;

    // The name of a vehicle type: the plate's fifth byte by the type letters, else
    // that byte itself; empty for a shorter plate.
    static std::string VehicleTypeName(const std::string& plate);
    // Even-odd test of (x, y) against count points given as x, y pairs; fewer
    // than three points hold nothing.
    static BOOL IsPointInPolygon(double x, double y, const double* points, int count);
    // The radius in pixels of a circle area at the page's scale (metres a pixel
    // times ten); 0 when nothing is to be drawn.
    static int CircleRadius(int metres, int pageScale);
    // The state switches of web-map mode (正常/行驶, 熄火, 离线, 未定).
    BOOL PassesStateSwitches(const std::string& state) const;
    // The six filters of the filter bar, in their order.
    BOOL PassesFilters(const CCarInfo& car) const;
    // The filter bar's texts and fences ("刷新"), then a redraw.
    void SetFilters(const std::array<std::string, 6>& texts, const std::array<std::vector<double>, kFenceAreas>& fences);

    // The vehicles of the table onto the overlay buffer (web-map mode): the whole
    // drawing but the bounds request and the invalidation.
    void DrawCars(CDC* pDC);
    void DrawAreas(CDC* pDC);
    // The control's layer (refresh thread) and the vehicles on it.
    void OnMemDCDraw(short nLayer, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy);
    void DrawCarsOnPictureMap(CDC* pDC, LONG x0, LONG y0, short nZoom);
    // The label of a vehicle ("车牌:..\r\n速度:.. km/h", or with the configured name).
    static std::string LabelText(const CCarInfo& car, const std::string& numberLabel);

    // The plates of the table's vehicles inside the window (the map's client area in
    // picture-map mode, the page's map otherwise), in the table's order.
    std::vector<std::string> PlatesInView();

    // Page zoom within 3..17; nothing at the limits.
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();

    BOOL m_bMultiTrafficOn = FALSE;
    std::unique_ptr<CLocalTileCache> m_pMultiTileCache;
    std::unique_ptr<CTavlinVer2> m_pMultiTavlinVer2;
    BYTE m_bMultiTavlinCreated = 0;
    std::string m_strMultiServerFlag;
    std::string m_strBigScreenUrl;
    BOOL m_bShowCars = TRUE;
    BOOL m_bMultiShowLabel = TRUE;
    BOOL m_bMultiPageReady = FALSE;
    int m_nMultiZoom = 10;
    int m_nPageScale = 0;
    UINT_PTR m_nMultiRefreshTimer = 0;
    short m_nMultiPicShift = 0;
    std::string m_strFilterType, m_strFilterDept, m_strFilterState, m_strFilterTask, m_strFilterArea, m_strFilterPlate;
    std::array<std::vector<double>, kFenceAreas> m_arrFences;
    BOOL m_bShowNormal = TRUE, m_bShowEngineOff = TRUE, m_bShowOffline = TRUE, m_bShowUnlocated = TRUE;
    std::string m_strNumberLabel;  // [SpecilFlag] sCarNum
    std::unique_ptr<CBalloonTip> m_pTip;
    // The filter strip: only in big-screen layout, where it is shown.
    std::unique_ptr<CMultiCarFilter> m_pFilterBar;

protected:
    void ShowContextMenu(POINT pt);
    void CreateMapControl();
    BOOL InBigScreen() const;
    void OnPageReady();
    // The page's new bounds and an empty overlay (the map moves or zooms).
    void ClearBounds();
    // Takes the filters under the vehicle table's lock (the control's refresh thread
    // reads them while drawing).
    void StoreFilters(const std::array<std::string, 6>& texts, const std::array<std::vector<double>, kFenceAreas>& fences);
    void LayOutBigScreen();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    afx_msg void OnToggleCars();
    afx_msg void OnToggleLabel();
    afx_msg void OnToggleTraffic();
    afx_msg void OnStateSwitch(UINT nID);
    afx_msg void OnUpdateStateSwitch(CCmdUI* pCmdUI);
    afx_msg void OnSendMessage();
    afx_msg LRESULT OnResetView(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnFilterChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnShowPoint(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()
};
