#pragma once
// The geographic information ticked in the "地理信息" tree over the first-edition
// picture map Tavlin: areas in the control's layer 0; bus lines with their
// stations and line labels, area marks and the vehicles of the ticked lines and
// areas in layer 1. Both layers are drawn on the control's refresh thread from the
// frame's data each time; what the mouse tests later (the line vehicles drawn and
// the last layer origin) is kept under a lock of the view's.
#include "EventSinkMap.h"
#include "Sync.h"
#include "View.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CBalloonTip;
class CCarInfo;
class CFont;
class CGisLayerData;
class CTavlin;
struct GisPoint;

class CGisView : public CView {
    DECLARE_DYNCREATE(CGisView)

public:
    static constexpr UINT kMapControlId = 106;
    // Display switches, by their commands.
    enum Switch { kLineCars, kAreaCars, kStationNames, kLineInfo, kMarks, kAreaNames, kSwitchCount };
    static constexpr UINT kFirstSwitchCommand = 1393;

    CGisView();
    ~CGisView() override;

    void OnDraw(CDC*) override {}
    void OnInitialUpdate() override;

    CTavlin* GetMap() const { return m_bMapCreated ? m_pMap.get() : nullptr; }
    BOOL IsShown(Switch s) const { return m_bSwitch[s]; }
    static COLORREF LineColour(int found);
    // The rectangle an information label takes at (x, y): beside the point up and
    // right, below it when that leaves the top, left of it when it passes right.
    static RECT LabelRect(int x, int y, int textWidth, int clientRight);
    // "车牌:..\r\n车类型:..\r\n服务商:..\r\n时间:..\r\n状态:..\r\n速度:.. km/h\r\n当前位置:暂无";
    // empty while the record has no GPS date or time. The record is not written.
    static std::string VehicleTip(const CCarInfo& car);
    // The text of the hover tip at a client point, as the hover shows it.
    std::string TipAt(POINT point);
    // The plate of the line vehicle drawn under a client point (empty: none).
    std::string LineCarAt(POINT point);

    // The control's layers (refresh thread).
    void OnMemDCDraw(short nLayer, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy);
    afx_msg void OnToggleSwitch(UINT nID);

protected:
    struct Projection;
    POINT ToLayer(const Projection& p, double lng, double lat) const;
    void CentreOnce(double lng, double lat);
    void DrawAreas(CDC* pDC, const Projection& p, const CGisLayerData& data, const std::vector<std::string>& areas);
    void DrawLines(CDC* pDC, const Projection& p, const CGisLayerData& data, const std::vector<std::string>& lines);
    void DrawMarks(CDC* pDC, const Projection& p, const CGisLayerData& data, const std::vector<std::string>& areas);
    void DrawLineCars(CDC* pDC, const Projection& p, const CGisLayerData& data, const std::vector<std::string>& lines);
    void DrawAreaCars(CDC* pDC, const Projection& p, const CGisLayerData& data, const std::vector<std::string>& areas);
    void DrawCallout(CDC* pDC, int x, int y, const std::string& text);
    void ShowContextMenu(POINT controlPoint);
    void ShowTip(const std::string& text);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseHover(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCentre(WPARAM wParam, LPARAM lParam);
    afx_msg void OnUpdateSwitch(CCmdUI* pCmdUI);
    afx_msg void OnZoomIn();
    afx_msg void OnZoomOut();
    void OnControlRButtonDown(short button, short x, short y);
    void OnControlMouseMove(short button, short x, short y);
    void OnControlLButtonDown(short button, short x, short y);
    void OnControlLButtonUp(short button, short x, short y);
    DECLARE_MESSAGE_MAP()
    DECLARE_EVENTSINK_MAP()

private:
    static LRESULT CALLBACK ControlProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<CTavlin> m_pMap;
    BOOL m_bMapCreated = FALSE;
    std::atomic<bool> m_bCentred {false};
    BOOL m_bSwitch[kSwitchCount] = {};
    BOOL m_bButtonDown = FALSE;
    std::unique_ptr<CFont> m_pLabelFont;
    HICON m_hMarkIcon = nullptr;
    HWND m_hControlWnd = nullptr;
    WNDPROC m_pfnOldProc = nullptr;
    std::unique_ptr<CBalloonTip> m_pTip;

    // Written by the drawing, read by the mouse: under m_csDrawn.
    mutable CCriticalSection m_csDrawn;
    LONG m_x0 = 0, m_y0 = 0;
    short m_nZoom = 0;
    RECT m_rcClient {0, 0, 0, 0};
    std::vector<RECT> m_arrLabelRects;
    std::vector<POINT> m_arrLineCarPoints;
    std::vector<std::shared_ptr<CCarInfo>> m_arrLineCars;
};
