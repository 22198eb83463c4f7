#pragma once
// A small host of the vector-map control Korbex for trying it by hand: a row of
// buttons over the map for the control's own dialogs (find sign, sign categories,
// bus lines), a route between two points clicked on the map, zoom in and out, and
// the pan and zoom a host gives the control, which handles no input itself: a drag
// with the left button moves the map (the control's shifted preview while the button
// is down, the real move on release), the wheel and the +/- keys zoom, the arrow
// keys move the map by a quarter of its size; "回到城市" and the Home key bring back
// the level and the place the demo started with. A line beside the buttons says what
// a click does next and what the last route passed.
#include <string>

#include "Button.h"
#include "Korbex.h"
#include "Static.h"
#include "Wnd.h"

class CKorbexDemoHost : public CWnd {
public:
    enum Command : UINT {
        kFindSign = 201, kSignCategories, kBusLines, kRoute, kClearRoute, kZoomIn, kZoomOut, kHome
    };
    static constexpr UINT kMapId = 100;
    static constexpr int kBarHeight = 30;
    // A press and release closer than this many pixels is a click, not a drag.
    static constexpr int kClickSlop = 3;

    // The window at rect with the control over the map file; FALSE when the control
    // cannot be created or the map not loaded.
    BOOL Create(LPCTSTR caption, const RECT& rect, const std::string& mapFile);
    CKorbex& Map() { return m_map; }
    std::string StatusText() const { return m_strStatus; }
    // Draws the host's things (vehicles, lines, the route) again over the map.
    void Redraw();
    // The place (ddmm.mmmm) and the present scale become what "回到城市" brings back;
    // Create takes the centre of the first view.
    void SetHome(double longitude, double latitude);
    void GoHome();

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    enum RouteStep { kNoRoute, kWantStart, kWantEnd };
    bool IsMapWindow(HWND hwnd) const;
    // The message's point in the control's client coordinates.
    CPoint MapPoint(const MSG& msg) const;
    bool OnMapMouse(const MSG& msg);
    bool OnKey(UINT key);
    void ZoomIn();
    void ZoomOut();
    void MoveBy(int dx, int dy);
    // Map units from the left edge of the view to the right.
    long Span();
    void ClickAt(CPoint p);
    void SetStatus(const std::string& text);

    CKorbex m_map;
    CButton m_buttons[8];
    CStatic m_status;
    std::string m_strStatus;
    bool m_bPressed = false, m_bDragging = false;
    CPoint m_ptPress;
    RouteStep m_routeStep = kNoRoute;
    double m_dStartLng = 0, m_dStartLat = 0;
    double m_dHomeLng = 0, m_dHomeLat = 0;
    long m_nHomeSpan = 0;
};
