#pragma once
// The window "MapBar地图": a map page served by a web server on this machine, with
// the plates of all vehicles written over it. The page reports its events by
// navigating to an address holding "http://containevent", which the view catches
// and cancels. The server's address is the setting [MapSelect] MapBarUrl.
#include "HtmlView.h"

#include <memory>
#include <string>

class CBitmap;
class CDC;
class CFont;

class CMapBarView : public CHtmlView {
    DECLARE_DYNCREATE(CMapBarView)

public:
    CMapBarView();
    ~CMapBarView() override;

    void OnDraw(CDC* pDC) override;
    void OnInitialUpdate() override;
    void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName, const std::string& baPostedData,
                           LPCTSTR lpszHeaders, BOOL* pbCancel) override;

    // Bounds and positions beyond this many degrees are no place on a map; kept so
    // far from the real range that the scaled integers never overflow.
    static constexpr double kMaxDegrees = 1000;

    // The overlay pixel of a position from the bounds of the last event; (-1, -1)
    // while a span is 0, or for a position of no place.
    POINT Project(double lng, double lat) const;
    void HookMapWindow();
    void CreateOverlayBuffer(int cx, int cy);
    void DrawOverlay();

    static LRESULT CALLBACK MapBarWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    static CMapBarView* s_pMapBarView;
    static WNDPROC s_pfnOldMapProc;

    BOOL m_bHooked = FALSE;
    std::unique_ptr<CFont> m_font;
    // Scaled bounds, as 64-bit integers: differences of scaled longitudes times a
    // map width exceed 32 bits once the map spans more than about two degrees.
    long long m_nX0 = 0, m_nY0 = 0, m_nX1 = 0, m_nY1 = 0;
    long long m_nSpanX = 0, m_nSpanY = 0;
    int m_nMapW = 0, m_nMapH = 0;
    short m_nLevel = 0;
    unsigned int m_nScale = 1000000;
    RECT m_rcMap{0, 0, 0, 0};
    std::unique_ptr<CDC> m_dcOverlay;
    std::unique_ptr<CBitmap> m_bmpOverlay;
    CBitmap* m_pOldOverlayBmp = nullptr;
    HWND m_hMapWnd = nullptr;
    std::string m_strUrl;

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};
