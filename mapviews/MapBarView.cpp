/*
 * Lays a see-through layer of vehicle plates over a web map shown in an HTML view. The page's
 * cancelled navigations carry its bounds and size, from which positions are projected to pixels.
 * The init event replaces the map window's procedure; later move, zoom and end_drag events redraw
 * an off-screen bitmap, which that procedure copies over the page after each paint. The procedure
 * is static and reaches its view through a static pointer, so one view at a time is served.
 */
#include "MapBarView.h"

#include "CarInfo.h"
#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "ProfileFile.h"
#include "SocketManager.h"
#include "WebGisView.h"

#include <cmath>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CMapBarView, CHtmlView)

CMapBarView* CMapBarView::s_pMapBarView = nullptr;
WNDPROC CMapBarView::s_pfnOldMapProc = nullptr;

namespace {

// TransparentBlt leaves out pixels of exactly this colour, so whatever stays filled with it lets
// the page show through.
constexpr COLORREF kKeyColour = 0xEEEEEE;

std::string Setting(const char* key, const char* def) {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? GetPrivateProfileStdString("MapSelect", key, def, app->GetConfigPath()) : std::string(def);
}

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

BEGIN_MESSAGE_MAP(CMapBarView, CHtmlView)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMapBarView::CMapBarView()
    : m_font(std::make_unique<CFont>()), m_dcOverlay(std::make_unique<CDC>()), m_bmpOverlay(std::make_unique<CBitmap>()) {
    // The overlay reaches the map through a colour key: smoothed glyph edges would
    // mix with the key colour and show as a pale rim round every label.
    m_font->CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                       NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "宋体");
    const std::string tile = Setting("TileUrl", "http://127.0.0.1:8091/demo/{z}/{x}/{y}.gif");
    std::string query;
    // Percent-encodes the template so that its own '/', '?' or '&' cannot be taken for parts of
    // the page's address: '{' (0x7B) becomes "%7B". The unsigned type keeps bytes above 127 valid
    // for isalnum and for the table index.
    for (unsigned char c : tile) {
        static const char kHex[] = "0123456789ABCDEF";
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') query += static_cast<char>(c);
        else query += std::string("%") + kHex[c >> 4] + kHex[c & 15];
    }
    m_strUrl = Setting("MapBarUrl", "http://127.0.0.1:8091") + "/mapabc.html?events=navigate&tile=" + query;
}

CMapBarView::~CMapBarView() {
    if (s_pMapBarView == this) s_pMapBarView = nullptr;
    if (m_bmpOverlay->m_hObject) {
        // A bitmap cannot be deleted while a device context holds it, so the former one is
        // selected back first.
        if (m_pOldOverlayBmp) m_dcOverlay->SelectObject(m_pOldOverlayBmp);
        m_bmpOverlay->DeleteObject();
        m_dcOverlay->DeleteDC();
    }
}

void CMapBarView::OnDraw(CDC*) {}

void CMapBarView::OnInitialUpdate() { Navigate2(m_strUrl.c_str()); }

void CMapBarView::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD, LPCTSTR, const std::string&, LPCTSTR, BOOL* pbCancel) {
    const std::string url = lpszURL ? lpszURL : "";
    if (url.find("http://containevent") == std::string::npos) return;
    if (pbCancel) *pbCancel = TRUE;
    const std::string text = url + "&";
    const std::string cmd = Lower(CWebGisView::GetParam(text, "cmd="));
    if (cmd == "startzoom") {
        // The plates would stand at their old places while the page zooms, so the layer is blanked
        // until a later event brings new bounds.
        if (m_bmpOverlay->m_hObject) m_dcOverlay->FillSolidRect(&m_rcMap, kKeyColour);
        if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, nullptr, FALSE);
        return;
    }
    m_nLevel = static_cast<short>(std::atoi(CWebGisView::GetParam(text, "level=").c_str()));
    m_nMapW = std::atoi(CWebGisView::GetParam(text, "map_w=").c_str());
    m_nMapH = std::atoi(CWebGisView::GetParam(text, "map_h=").c_str());
    const std::string x0 = CWebGisView::GetParam(text, "x0="), y0 = CWebGisView::GetParam(text, "y0=");
    const std::string x1 = CWebGisView::GetParam(text, "x1="), y1 = CWebGisView::GetParam(text, "y1=");
    if (x0.empty() || y0.empty() || x1.empty() || y1.empty()) return;
    // The page's bounds are degrees: one that is no number of degrees at all (the
    // page's own text, "1e300", "inf") would not fit the scaled integers.
    double bounds[4];
    const std::string* texts[4] = {&x0, &y0, &x1, &y1};
    for (int i = 0; i < 4; ++i) {
        bounds[i] = std::strtod(texts[i]->c_str(), nullptr);
        // The negated test also turns away NaN, which fails any <= test. All four values are
        // checked before one is stored, so a refused event leaves the former bounds whole.
        if (!(std::fabs(bounds[i]) <= kMaxDegrees)) return;
    }
    const double scale = m_nScale;
    m_nX0 = static_cast<long long>(bounds[0] * scale);
    m_nY0 = static_cast<long long>(bounds[1] * scale);
    m_nX1 = static_cast<long long>(bounds[2] * scale);
    m_nY1 = static_cast<long long>(bounds[3] * scale);
    m_nSpanX = static_cast<long long>(std::fabs(bounds[2] * scale - bounds[0] * scale));
    m_nSpanY = static_cast<long long>(std::fabs(bounds[3] * scale - bounds[1] * scale));
    if (cmd == "init") HookMapWindow();
    else if (cmd == "move" || cmd == "zoom" || cmd == "end_drag") DrawOverlay();
}

POINT CMapBarView::Project(double lng, double lat) const {
    if (m_nSpanX == 0 || m_nSpanY == 0) return POINT{-1, -1};
    if (!(std::fabs(lng) <= kMaxDegrees && std::fabs(lat) <= kMaxDegrees)) return POINT{-1, -1};
    const long long x = static_cast<long long>(lng * m_nScale), y = static_cast<long long>(lat * m_nScale);
    // Multiplies before dividing, as the integer quotient alone would be 0 inside the map. With x
    // from 114 to 114.5 and a width of 800, longitude 114.25 gives 250000 * 800 / 500000 = 400.
    // Latitude is subtracted from m_nY0 because pixel rows grow downwards.
    return POINT{static_cast<LONG>((x - m_nX0) * m_nMapW / m_nSpanX), static_cast<LONG>((m_nY0 - y) * m_nMapH / m_nSpanY)};
}

void CMapBarView::HookMapWindow() {
    // A repeated init only redraws: replacing the procedure again would save MapBarWndProc as its
    // own predecessor and make it call itself without end.
    if (m_bHooked || !m_hWnd) {
        if (m_bHooked) DrawOverlay();
        return;
    }
    m_hMapWnd = FindChildByClass(m_hWnd, "Internet Explorer_Server");
    CWnd* map = CWnd::FromHandle(m_hMapWnd);
    if (!map) return;
    s_pMapBarView = this;
    // Set before DrawOverlay, which does nothing while the flag is FALSE.
    m_bHooked = TRUE;
    map->GetClientRect(&m_rcMap);
    CreateOverlayBuffer(m_rcMap.right, m_rcMap.bottom);
    DrawOverlay();
    s_pfnOldMapProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(m_hMapWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMapBarView::MapBarWndProc)));
}

void CMapBarView::CreateOverlayBuffer(int cx, int cy) {
    if (!m_hWnd) return;
    if (m_bmpOverlay->m_hObject) {
        if (m_pOldOverlayBmp) m_dcOverlay->SelectObject(m_pOldOverlayBmp);
        m_bmpOverlay->DeleteObject();
        m_dcOverlay->DeleteDC();
        m_pOldOverlayBmp = nullptr;
    }
    // The bitmap is made from the window's device context: a new memory one holds a monochrome
    // bitmap, and a bitmap compatible with it would have no colours.
    CClientDC dc(this);
    m_dcOverlay->CreateCompatibleDC(&dc);
    m_bmpOverlay->CreateCompatibleBitmap(&dc, std::max(cx, 1), std::max(cy, 1));
    m_pOldOverlayBmp = m_dcOverlay->SelectObject(m_bmpOverlay.get());
}

void CMapBarView::DrawOverlay() {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host || !(m_bmpOverlay && m_bmpOverlay->m_hObject) || !m_bHooked) return;
    CreateOverlayBuffer(m_rcMap.right, m_rcMap.bottom);
    CDC* dc = m_dcOverlay.get();
    dc->FillSolidRect(&m_rcMap, kKeyColour);
    CFont* oldFont = dc->SelectObject(m_font.get());
    const COLORREF oldColour = dc->SetTextColor(RGB(255, 0, 0));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    if (CSocketManager* link = host->GetCarLink()) {
        CCarTableLock lock(*link);
        for (const auto& [id, car] : link->m_mapCarList) {
            (void)id;
            const POINT p = Project(car->m_dRawLng, car->m_dRawLat);
            // Project's (-1, -1) falls outside too, as a client rectangle starts at (0, 0).
            if (p.x >= m_rcMap.left && p.x < m_rcMap.right && p.y >= m_rcMap.top && p.y < m_rcMap.bottom)
                dc->TextOut(p.x, p.y, car->m_strPlate);
        }
    }
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(oldFont);
    // The new bitmap reaches the screen only through the paint message this causes.
    if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, nullptr, FALSE);
}

LRESULT CALLBACK CMapBarView::MapBarWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT r = CallWindowProc(s_pfnOldMapProc, hWnd, message, wParam, lParam);
    CMapBarView* view = s_pMapBarView;
    if (message == WM_PAINT && view && view->m_bHooked && view->m_bmpOverlay->m_hObject) {
        if (CWnd* map = CWnd::FromHandle(hWnd)) {
            // The page has already painted and validated its window, so a paint context would be
            // clipped to nothing; GetDC covers the whole client area.
            CDC* dc = map->GetDC();
            const RECT& rc = view->m_rcMap;
            dc->TransparentBlt(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, view->m_dcOverlay.get(), rc.left,
                               rc.top, rc.right - rc.left, rc.bottom - rc.top, kKeyColour);
            map->ReleaseDC(dc);
        }
    }
    return r;
}

BOOL CMapBarView::OnEraseBkgnd(CDC*) { return FALSE; }

void CMapBarView::OnSize(UINT nType, int cx, int cy) {
    CHtmlView::OnSize(nType, cx, cy);
    if (!m_bHooked) return;
    if (CWnd* map = CWnd::FromHandle(m_hMapWnd)) map->GetClientRect(&m_rcMap);
    CreateOverlayBuffer(m_rcMap.right, m_rcMap.bottom);
    DrawOverlay();
}

void CMapBarView::OnDestroy() {
    CHtmlView::OnDestroy();
    // From here MapBarWndProc still forwards messages but finds no view and copies nothing.
    if (s_pMapBarView == this) s_pMapBarView = nullptr;
}
