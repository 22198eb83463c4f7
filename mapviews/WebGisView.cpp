// CWebGisView: the page, its events and calls, the projection, the overlay buffer
// and the map window's procedure. The layers it draws are in WebGisViewLayers.cpp.
#include "WebGisView.h"

#include "AddressLookup.h"
#include "CarInfo.h"
#include "CmdUI.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "LabelStampCache.h"
#include "Log.h"
#include "MapEventSink.h"
#include "MapViewHost.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "OwnerDrawMenu.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "SocketManager.h"
#include "TrackPoint.h"
#include "WinApp.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CWebGisView, CHtmlView)

BOOL CWebGisView::s_bPageReady = FALSE;
// These flags are static: all views of this class share them, and a choice made in one shows in
// another at its next redraw.
BOOL CWebGisView::s_bShowLineCars = TRUE;
BOOL CWebGisView::s_bAreaCarsOnly = TRUE;
BOOL CWebGisView::s_bShowStations = FALSE;
BOOL CWebGisView::s_bShowLineInfo = FALSE;
BOOL CWebGisView::s_bShowAreaNames = TRUE;
BOOL CWebGisView::s_bShowPlates = FALSE;

namespace {

constexpr UINT_PTR kRefreshTimer = 198;
constexpr UINT_PTR kPulseTimer = 0;
// Overlay pixels of exactly this colour are left out by TransparentBlt in CopyOverlayTo, so
// anything drawn in it would be invisible on the map.
constexpr COLORREF kKeyColour = 0xEEEEEE;
constexpr const char* kDocumentClass = "Internet Explorer_Server";

// The zoom level of the application, or 14 when there is no application object.
int AppZoom() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_nMapZoom : 14;
}

// Texts of decimal numbers, read whatever the process locale says.
double ToDouble(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A projected position as a pixel. The page's bounds are its own texts: any
// number, infinite ones too, which put a point far off the overlay or nowhere. Far
// off stays far off, held where drawing still takes it; nowhere is (-1, -1).
LONG ToPixel(double v) {
    constexpr double kFar = 1 << 24;
    // NaN has to be caught first: std::clamp would let it through, and casting it to LONG is
    // undefined.
    if (std::isnan(v)) return -1;
    return static_cast<LONG>(std::clamp(v, -kFar, kFar));
}

// Percent-encodes a query value.
std::string QueryValue(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that values above 127 are valid for isalnum and index
    // kHex correctly: 0xE5 becomes "%E5". Encoding "&" as "%26" keeps a tile address from being
    // split into several query parameters.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

BEGIN_MESSAGE_MAP(CWebGisView, CHtmlView)
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_DESTROY()
    ON_WM_TIMER()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_WM_LBUTTONDBLCLK()
    ON_WM_RBUTTONDOWN()
    ON_COMMAND(33000, OnZoomIn)
    ON_UPDATE_COMMAND_UI(33000, OnUpdateZoom)
    ON_COMMAND(32992, OnZoomOut)
    ON_UPDATE_COMMAND_UI(32992, OnUpdateZoom)
    ON_COMMAND_RANGE(1393, 1396, OnFlagCommand)
    ON_COMMAND_RANGE(1398, 1399, OnFlagCommand)
    ON_MESSAGE(WM_MAP_ADDRESS_READY, OnAddressReady)
    ON_MESSAGE(WM_MAP_EVENT_PENDING, OnEventPending)
END_MESSAGE_MAP()

HWND FindChildByClass(HWND parent, const char* className) {
    CWnd* p = CWnd::FromHandle(parent);
    if (p == nullptr || className == nullptr) return nullptr;
    char name[128];
    // All direct children are compared before the second loop searches inside them, so a direct
    // child wins over a deeper match.
    for (CWnd* c = p->GetWindow(GW_CHILD); c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
        if (GetClassName(c->m_hWnd, name, sizeof name) > 0 && std::string(name) == className) return c->m_hWnd;
    }
    for (CWnd* c = p->GetWindow(GW_CHILD); c != nullptr; c = c->GetWindow(GW_HWNDNEXT)) {
        if (HWND found = FindChildByClass(c->m_hWnd, className)) return found;
    }
    return nullptr;
}

// The DC and bitmap are only empty wrappers here. Their GDI objects are made in
// CreateOverlayBuffer, which needs the window.
CWebGisView::CWebGisView() : m_dcOverlay(std::make_unique<CDC>()), m_bmpOverlay(std::make_unique<CBitmap>()) {
    m_fontText = std::make_unique<CFont>();
    m_penLabel = std::make_unique<CPen>(PS_SOLID, 1, RGB(0, 0, 255));
    // The overlay reaches the map through a colour key: smoothed glyph edges would
    // mix with the key colour and show as a pale rim round every label.
    m_fontText->CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "宋体");
    COrvekApp* app = COrvekApp::GetApp();
    std::string page = app ? app->m_strAppPath : std::string();
    if (app) app->AppendMapPage(page);
    m_strMapPage = page;
    // A case-sensitive search of the page's path. The result decides which coordinate pair of a
    // vehicle or track point is projected.
    m_bBaiduMap = m_strMapPage.find("baidu") != std::string::npos;
    EnableMapEvents(3);
    if (app) m_hPulseIcon = app->LoadIcon(316);
}

CWebGisView::~CWebGisView() {
    if (m_pAddressLookup) m_pAddressLookup->Stop();
    DisableMapEvents();
    if (HasOverlay()) {
        // GDI does not delete a bitmap that is still selected into a DC, so the old one is
        // selected back first.
        if (m_pOldOverlayBmp) m_dcOverlay->SelectObject(m_pOldOverlayBmp);
        m_bmpOverlay->DeleteObject();
        m_dcOverlay->DeleteDC();
    }
}

bool CWebGisView::HasOverlay() const { return m_bmpOverlay && m_bmpOverlay->m_hObject != nullptr; }

int CWebGisView::MajorVersion(const std::string& versionText) {
    const std::size_t dot = versionText.find('.');
    // A text without a dot counts as version 6; "11.0" gives 11.
    if (dot == std::string::npos) return 6;
    return std::atoi(versionText.substr(0, dot).c_str());
}

std::string CWebGisView::PageUrl() const {
    // The tile address and the start position reach the page in its query; the page
    // loads nothing else from outside.
    COrvekApp* app = COrvekApp::GetApp();
    std::string tile = "http://127.0.0.1:8091/demo/{z}/{x}/{y}.gif";
    // The default address stays in use when the configuration file has no TileUrl entry.
    if (app) tile = GetPrivateProfileStdString("MapSelect", "TileUrl", tile, app->GetConfigPath());
    char pos[96];
    std::snprintf(pos, sizeof pos, "&lng=%.6f&lat=%.6f&zoom=%d", m_dCenterLng, m_dCenterLat, AppZoom());
    // A file URL: a query written after a plain path would name another file.
    std::string path = paths::MapWindowsPath(m_strMapPage);
    // A path that does not start with a slash is taken as relative to the program folder, because
    // the file URL needs an absolute one.
    if (path.empty() || path[0] != '/') path = paths::Join(paths::ProgramFolder(), path);
    return "file://" + path + "?tile=" + QueryValue(tile) + pos;
}

void CWebGisView::OnInitialUpdate() {
    COrvekApp* app = COrvekApp::GetApp();
    if (app) m_nIEVersion = MajorVersion(app->m_strIEVersion);
    Navigate2(PageUrl().c_str());
    // Every 10 seconds OnTimer redraws the overlay, so moved vehicles show without any event from
    // the page.
    m_nRefreshTimer = SetTimer(kRefreshTimer, 10000);
}

void CWebGisView::OnExternalCall(LPCTSTR lpszMethod, const std::vector<std::string>& args) {
    if (lpszMethod == nullptr) return;
    // The page waits for nothing, but a page function called while the engine
    // delivers this call would not answer until it returns: the event is handled
    // once the delivery is over, in the order the page sent it.
    m_pendingEvents.emplace_back(lpszMethod, args);
    // Only the event that finds the queue empty posts a message; OnEventPending drains the whole
    // queue, so those behind it need none of their own.
    if (m_pendingEvents.size() == 1) PostMessage(WM_MAP_EVENT_PENDING);
}

LRESULT CWebGisView::OnEventPending(WPARAM, LPARAM) {
    while (!m_pendingEvents.empty()) {
        // The event is moved out and removed before it is dispatched, because handling it can wait
        // on the page and let new events join the queue.
        auto [method, args] = std::move(m_pendingEvents.front());
        m_pendingEvents.pop_front();
        if (m_pMapEventSink) m_pMapEventSink->Dispatch(method, args);
        // Handling an event may have destroyed the window; the events still queued are then not
        // delivered.
        if (!m_hWnd) break;
    }
    return 0;
}

void CWebGisView::EnableMapEvents(int kind) {
    // The view owns the sink: a second call replaces and deletes the earlier one.
    auto* sink = new CMapEventSink(this, kind);
    delete m_pMapEventSink;
    m_pMapEventSink = sink;
    m_nEventKind = kind;
}

void CWebGisView::DisableMapEvents() {
    delete m_pMapEventSink;
    m_pMapEventSink = nullptr;
}

// ---------------------------------------------------------------- page text

std::string CWebGisView::GetParam(const std::string& text, const std::string& key) {
    // The key is found as plain text, so its first occurrence counts, even inside a longer name.
    // The value runs up to the next "&" and is empty without one: "x0=" in "map_w=800&x0=1.5&"
    // gives "1.5".
    const std::size_t at = text.find(key);
    if (at == std::string::npos || key.empty()) return {};
    const std::size_t start = at + key.size();
    const std::size_t amp = text.find('&', start);
    if (amp == std::string::npos) return {};
    return text.substr(start, amp - start);
}

void CWebGisView::ParseMapType(const std::string& text) {
    // A text that carries no "maptype=" clears the flag too.
    m_bSatellite = text.find("maptype=") != std::string::npos && GetParam(text, "maptype=") == "satellite";
}

BOOL CWebGisView::SetLngLatVal(const std::string& reply) {
    ParseMapType(reply);
    // Zoom and map size are taken over before the bounds are checked, so they have changed even
    // when FALSE is returned; m_rcMap and the bounds have not.
    m_nZoom = static_cast<short>(AppZoom());
    m_nMapW = std::atoi(GetParam(reply, "map_w=").c_str());
    m_nMapH = std::atoi(GetParam(reply, "map_h=").c_str());
    const std::string x0 = GetParam(reply, "x0="), y0 = GetParam(reply, "y0=");
    const std::string x1 = GetParam(reply, "x1="), y1 = GetParam(reply, "y1=");
    if (x0.empty() || y0.empty() || x1.empty() || y1.empty()) {
        CLog::LogString(0, "CWebGisView::SetLngLatVal Failed");
        return FALSE;
    }
    m_rcMap = RECT{0, 0, m_nMapW, m_nMapH};
    // GeoToScreen multiplies positions by the same m_nScale, so bounds and positions must both
    // carry it or points would shift.
    const double scale = m_nScale;
    m_dX0 = ToDouble(x0) * scale;
    m_dY0 = ToDouble(y0) * scale;
    m_dX1 = ToDouble(x1) * scale;
    m_dY1 = ToDouble(y1) * scale;
    // Latitude falls from y0 at the top to y1 at the bottom, so the plain difference would be
    // negative.
    m_dSpanX = std::fabs(m_dX1 - m_dX0);
    m_dSpanY = std::fabs(m_dY1 - m_dY0);
    return TRUE;
}

BOOL CWebGisView::GetLngLatBounds() {
    std::string reply;
    if (!m_hWnd || !CHtmlView::CallPageFunction("GetMapLngLat", {}, &reply)) {
        CLog::LogString(0, "CWebGisView::GetLngLatBounds Failed");
        return FALSE;
    }
    return SetLngLatVal(reply);
}

BOOL CWebGisView::CurrentLngLatBounds() {
    if (m_bBoundsKnown) return TRUE;
    // A page that keeps changing (a window being dragged larger) is asked a few
    // times; the last answer is drawn with, and asked for again next time.
    for (int ask = 0; ask < 3; ++ask) {
        // The page call runs an event loop in which the map may move or the window change size. If
        // the counter differs afterwards, the answer may already be out of date, so it is not
        // marked as known.
        const unsigned forgotten = m_nBoundsForgotten;
        if (!GetLngLatBounds()) return FALSE;
        if (forgotten == m_nBoundsForgotten) {
            m_bBoundsKnown = TRUE;
            break;
        }
    }
    return TRUE;
}

std::string CWebGisView::CallPageFunction(const std::string& name) {
    std::string result;
    // A failed call and an empty answer look the same to the caller.
    if (!m_hWnd || !CHtmlView::CallPageFunction(name.c_str(), {}, &result)) return {};
    return result;
}

void CWebGisView::OnMapEvent(const std::string& received) {
    // The stored bounds are dropped before the m_bMapEvents test, so the next drawing asks the
    // page again even while events are ignored.
    ForgetLngLatBounds();
    if (!m_bMapEvents) return;
    ParseMapType(received);
    // GetParam needs an "&" after each value; this one closes the last parameter.
    const std::string text = received + "&";
    const std::string cmd = GetParam(text, "cmd=");
    if (cmd == "ready") {
        m_nZoom = static_cast<short>(AppZoom());
        m_nMapW = std::atoi(GetParam(text, "map_w=").c_str());
        m_nMapH = std::atoi(GetParam(text, "map_h=").c_str());
        const std::string x0 = GetParam(text, "x0="), y0 = GetParam(text, "y0=");
        const std::string x1 = GetParam(text, "x1="), y1 = GetParam(text, "y1=");
        // Without all four bounds InitPageMap is not reached, so this message does not mark the
        // page as ready.
        if (x0.empty() || y0.empty() || x1.empty() || y1.empty()) return;
        m_rcMap = RECT{0, 0, m_nMapW, m_nMapH};
        const double scale = m_nScale;
        m_dX0 = ToDouble(x0) * scale;
        m_dY0 = ToDouble(y0) * scale;
        m_dX1 = ToDouble(x1) * scale;
        m_dY1 = ToDouble(y1) * scale;
        m_dSpanX = std::fabs(ToDouble(x1) * scale - ToDouble(x0) * scale);
        m_dSpanY = std::fabs(ToDouble(y1) * scale - ToDouble(y0) * scale);
        InitPageMap();
    } else if (cmd == "mapChange" || cmd == "endMove" || cmd == "endZoom") {
        RedrawMap();
    } else if (cmd == "startZoom") {
        // RefreshBoundsAndClear leaves the overlay alone when the page gives no bounds.
        // ClearOverlay then empties it regardless, so the old drawing does not stay over a map
        // that is changing scale.
        RefreshBoundsAndClear();
        ClearOverlay();
    } else if (cmd == "startMoveMap") {
        RefreshBoundsAndClear();
    }
}

void CWebGisView::InitPageMap() {
    // The buffer, the hook and the pulse timer are set up once, while the shared flag is still
    // false. A later "ready" only centres the page again.
    if (!s_bPageReady && m_hWnd) {
        // The map window must be known before CreateOverlayBuffer, which picks it as the window to
        // invalidate, and before the hook is placed on it.
        m_hMapWnd = FindChildByClass(m_hWnd, kDocumentClass);
        GetClientRect(&m_rcClient);
        CreateOverlayBuffer(m_rcClient.right, m_rcClient.bottom);
        if (m_hMapWnd) m_pageHook.Hook(m_hMapWnd, &m_bMouseDown);
        SetTimer(kPulseTimer, 100);
        s_bPageReady = TRUE;
    }
    CHtmlView::CallPageFunction("setCenterAndZoom", {CVariant(m_dCenterLng), CVariant(m_dCenterLat),
                                                      CVariant(static_cast<long>(m_nZoom)), CVariant(0L),
                                                      CVariant("地理信息")});
}

void CWebGisView::SetCenterAndZoom(double lng, double lat, const std::string& label) {
    // Until InitPageMap has found the map window the request is dropped, not kept for later.
    if (!m_hMapWnd) return;
    const int zoom = AppZoom();
    CHtmlView::CallPageFunction("setCenterAndZoom",
                                {CVariant(lng), CVariant(lat), CVariant(static_cast<long>(zoom)), CVariant(0L),
                                 CVariant(label.c_str())});
    m_nZoom = static_cast<short>(zoom);
    InvalidateMap();
}

// ---------------------------------------------------------------- projection

void CWebGisView::GeoToScreen(const double* lng, const double* lat, POINT* pt) const {
    if (pt == nullptr || lng == nullptr || lat == nullptr) return;
    // Linear mapping with the origin at the top left. With a scale of 1, x0 = 116, x1 = 117 and a
    // width of 800, longitude 116.25 gives 0.25 * 800 / 1 = 200. With y0 = 40, y1 = 39 and a
    // height of 600, latitude 39.5 gives 300. Spans not above m_dMinSpan are not divided by; the
    // point becomes (-1, -1).
    if (m_dSpanX > m_dMinSpan && m_dSpanY > m_dMinSpan) {
        pt->x = ToPixel((*lng * m_nScale - m_dX0) * m_nMapW / m_dSpanX);
        pt->y = ToPixel((m_dY0 - *lat * m_nScale) * m_nMapH / m_dSpanY);
    } else {
        pt->x = -1;
        pt->y = -1;
    }
}

void CWebGisView::CarToScreen(const CCarInfo* car, POINT* pt) const {
    if (car == nullptr) return;
    // The pair must suit the map underneath, or vehicles appear beside their road. The Baidu page
    // is tested first, so there the satellite flag has no effect. Without either, the display
    // position is used.
    if (m_bBaiduMap) GeoToScreen(&car->m_dWebLng, &car->m_dWebLat, pt);
    else if (m_bSatellite) GeoToScreen(&car->m_dRawLng, &car->m_dRawLat, pt);
    else GeoToScreen(&car->m_dLng2, &car->m_dLat2, pt);
}

void CWebGisView::TrackPointToScreen(const TrackPoint* p, POINT* pt) const {
    if (p == nullptr) return;
    // The same choice as in CarToScreen, on the numbered pairs; the two must stay in step or a
    // track would not run through its vehicle.
    if (m_bBaiduMap) GeoToScreen(&p->dLng3, &p->dLat3, pt);
    else if (m_bSatellite) GeoToScreen(&p->dLng1, &p->dLat1, pt);
    else GeoToScreen(&p->dLng2, &p->dLat2, pt);
}

void CWebGisView::TrailPointToScreen(const TrailPoint* p, POINT* pt) const {
    if (p == nullptr) return;
    // Must choose as TrackPointToScreen does, so that the line meets its points.
    if (m_bBaiduMap) GeoToScreen(&p->dLng3, &p->dLat3, pt);
    else if (m_bSatellite) GeoToScreen(&p->dLng1, &p->dLat1, pt);
    else GeoToScreen(&p->dLng2, &p->dLat2, pt);
}

void CWebGisView::AreaPointToScreen(const GisPoint* p, POINT* pt) const {
    if (p == nullptr) return;
    // Areas, lines and stations all come through here, and only the satellite flag chooses between
    // their two pairs.
    if (m_bSatellite) GeoToScreen(&p->Longitude, &p->Latitude, pt);
    else GeoToScreen(&p->LongitudeOffset, &p->LatitudeOffset, pt);
}

void CWebGisView::LinePointToScreen(const GisPoint* p, POINT* pt) const { AreaPointToScreen(p, pt); }
void CWebGisView::StationToScreen(const GisPoint* p, POINT* pt) const { AreaPointToScreen(p, pt); }

void CWebGisView::SetCenterFromCar(const CCarInfo* car) {
    if (car == nullptr) return;
    // Only stores the position, in the pair the current map uses. The page receives it through
    // PageUrl or InitPageMap.
    if (m_bBaiduMap) {
        m_dCenterLat = car->m_dWebLat;
        m_dCenterLng = car->m_dWebLng;
    } else if (m_bSatellite) {
        m_dCenterLat = car->m_dRawLat;
        m_dCenterLng = car->m_dRawLng;
    } else {
        m_dCenterLat = car->m_dLat2;
        m_dCenterLng = car->m_dLng2;
    }
}

void CWebGisView::SetCenterFromTrackPoint(const TrackPoint* p) {
    if (p == nullptr) return;
    if (m_bBaiduMap) {
        m_dCenterLat = p->dLat3;
        m_dCenterLng = p->dLng3;
    } else if (m_bSatellite) {
        m_dCenterLat = p->dLat1;
        m_dCenterLng = p->dLng1;
    } else {
        m_dCenterLat = p->dLat2;
        m_dCenterLng = p->dLng2;
    }
}

// ---------------------------------------------------------------- overlay buffer

void CWebGisView::CreateOverlayBuffer(int cx, int cy) {
    if (!m_hWnd) return;
    // The overlay goes over the map window; until it is known, over the view.
    m_hOverlayWnd = m_hMapWnd ? m_hMapWnd : m_hWnd;
    // A collapsed window can report 0, for which CreateCompatibleBitmap would return a 1 by 1
    // monochrome bitmap.
    cx = std::max(cx, 1);
    cy = std::max(cy, 1);
    if (HasOverlay()) {
        BITMAP bm{};
        // The same size keeps the buffer: a redraw fills it whole anyway.
        if (m_bmpOverlay->GetBitmap(&bm) && bm.bmWidth == cx && bm.bmHeight == cy) return;
        // The buffer bitmap must be out of the DC before it can be deleted. Clearing the pointer
        // afterwards keeps it from being selected into the new DC.
        if (m_pOldOverlayBmp) m_dcOverlay->SelectObject(m_pOldOverlayBmp);
        m_bmpOverlay->DeleteObject();
        m_dcOverlay->DeleteDC();
        m_pOldOverlayBmp = nullptr;
    }
    CClientDC dc(this);
    m_dcOverlay->CreateCompatibleDC(&dc);
    // Made compatible with the window's DC, not the new memory DC: that one still holds a
    // monochrome bitmap, and the overlay would have no colours.
    m_bmpOverlay->CreateCompatibleBitmap(&dc, cx, cy);
    m_pOldOverlayBmp = m_dcOverlay->SelectObject(m_bmpOverlay.get());
    // A buffer full of the key colour is wholly transparent until something is drawn.
    m_dcOverlay->FillSolidRect(0, 0, cx, cy, kKeyColour);
}

void CWebGisView::FillOverlayBackground() {
    if (!HasOverlay()) return;
    m_dcOverlay->FillSolidRect(&m_rcMap, kKeyColour);
    // A drawing of the overlay starts: label stamps it does not use may go.
    if (m_pLabelStamps) m_pLabelStamps->NextDrawing();
}

void CWebGisView::InvalidateMap() {
    // Only marks the area for repainting; FALSE leaves the background unerased.
    if (m_hOverlayWnd) ::InvalidateRect(m_hOverlayWnd, &m_rcMap, FALSE);
}

void CWebGisView::RefreshOverlay() {
    if (!IsPageReady() || !m_hWnd) return;
    GetClientRect(&m_rcClient);
    // Sized to the client area for now; RedrawMap then adjusts the buffer to the map size that the
    // page reports.
    CreateOverlayBuffer(m_rcClient.right, m_rcClient.bottom);
    RedrawMap();
}

void CWebGisView::RefreshBoundsAndClear() {
    if (!AfxGetMainWnd() || !HasOverlay() || !s_bPageReady) return;
    // Asks the page directly, past the stored bounds, because the map is moving. Without an answer
    // the old drawing stays. After a success the overlay remains empty until a redraw, such as the
    // one at "endMove".
    if (!GetLngLatBounds()) return;
    FillOverlayBackground();
    if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
}

void CWebGisView::ClearOverlay() {
    FillOverlayBackground();
    if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
}

void CWebGisView::CopyOverlayTo(CDC* pDC, const RECT& part) {
    if (pDC == nullptr || !HasOverlay()) return;
    // Source and target use the same coordinates and size, so the overlay lands unscaled and
    // exactly over the map.
    pDC->TransparentBlt(part.left, part.top, part.right - part.left, part.bottom - part.top, m_dcOverlay.get(),
                        part.left, part.top, part.right - part.left, part.bottom - part.top, kKeyColour);
}

// ---------------------------------------------------------------- redraw

void CWebGisView::RedrawMap() {
    // The bounds come from the page, whose answer is awaited in an event loop: a
    // timer or event may ask for another redraw meanwhile.
    if (m_bInRedraw) return;
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !HasOverlay() || !s_bPageReady) return;
    // From here on each path must reach the reset at the end, or later redraws would all return at
    // once.
    m_bInRedraw = TRUE;
    const BOOL bounds = CurrentLngLatBounds();
    // The window is tested again because it may have been destroyed while the page's answer was
    // awaited.
    if (bounds && m_hWnd) {
        // This can delete and remake the DC, so it has to come before the font is selected into
        // it.
        CreateOverlayBuffer(m_rcMap.right, m_rcMap.bottom);
        CDC* dc = m_dcOverlay.get();
        CFont* oldFont = dc->SelectObject(m_fontText.get());
        FillOverlayBackground();
        // The order sets what covers what: areas lie lowest, then lines, then vehicles, with the
        // hover label on top. The drawn vehicles of the last round are cleared before new ones are
        // added.
        DrawAreas(dc);
        DrawLines(dc);
        ClearDrawnCars();
        DrawAreaCars(dc);
        if (s_bShowLineCars) DrawLineCars(dc);
        if (s_bAreaCarsOnly || s_bShowLineCars) {
            // The vehicle is looked up anew at the last hover position, so the label goes once no
            // vehicle is there.
            if (auto car = HitTestCar(m_ptHover.x, m_ptHover.y)) DrawLabelBox(dc, m_ptTip.x, m_ptTip.y, TipText(car), FALSE);
        }
        // The view's font must not stay selected in the DC, or it could not be deleted properly.
        dc->SelectObject(oldFont);
        InvalidateMap();
    }
    m_bInRedraw = FALSE;
}

void CWebGisView::DrawMap(CDC* pDC) {
    CWnd* main = AfxGetMainWnd();
    // Draws straight into the caller's DC, without the key-colour background, the hover label or
    // the m_bInRedraw guard that RedrawMap has.
    if (!main || pDC == nullptr || !CurrentLngLatBounds()) return;
    CFont* oldFont = pDC->SelectObject(m_fontText.get());
    DrawAreas(pDC);
    DrawLines(pDC);
    ClearDrawnCars();
    if (s_bAreaCarsOnly) DrawAreaCars(pDC);
    if (s_bShowLineCars) DrawLineCars(pDC);
    pDC->SelectObject(oldFont);
    InvalidateMap();
}

// ---------------------------------------------------------------- messages

BOOL CWebGisView::OnEraseBkgnd(CDC*) { return FALSE; }

void CWebGisView::OnSize(UINT nType, int cx, int cy) {
    CHtmlView::OnSize(nType, cx, cy);
    // A new window size changes the section of map shown, so the stored bounds no longer hold.
    ForgetLngLatBounds();
    if (s_bPageReady && m_hMapWnd) {
        GetClientRect(&m_rcClient);
        CreateOverlayBuffer(cx, cy);
        RedrawMap();
    }
    RedrawWindow(&m_rcClient, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void CWebGisView::OnDestroy() {
    CHtmlView::OnDestroy();
    if (CMapViewHost* host = CMapViewHost::Get()) {
        if (CGisTreeSelection* tree = host->GetGisSelection()) {
            // The selection belongs to the host and outlives this view, so its ticks are cleared
            // here.
            tree->m_mapChecked.clear();
            tree->ClearCheckedLists();
        }
    }
    // The flag is shared by all views, so only a view that has hooked its map window takes it
    // back.
    if (m_hMapWnd && m_pageHook.IsHooked()) s_bPageReady = FALSE;
    if (m_nRefreshTimer) KillTimer(m_nRefreshTimer);
    KillTimer(kPulseTimer);
    ClearLabelRects();
    // Stopped here as well as in the destructor, because the window that receives
    // WM_MAP_ADDRESS_READY is gone from now on.
    if (m_pAddressLookup) m_pAddressLookup->Stop();
}

void CWebGisView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kRefreshTimer && m_nRefreshTimer) {
        if ((s_bShowLineCars || s_bAreaCarsOnly) && s_bPageReady) RedrawMap();
    } else if (nIDEvent == kPulseTimer) {
        // The pulse runs ten times a second, so it is limited to a detailed zoom with vehicles in
        // the list, and it rests while a mouse button is down, when the map may be dragged.
        if (!m_vecCars.empty() && IsDetailZoom() && m_bMouseDown == 0) {
            NextPulse();
            PulseCars();
        }
    }
    CHtmlView::OnTimer(nIDEvent);
}

void CWebGisView::OnMouseMove(UINT, CPoint) {
    // While a button is held the map may move under the overlay, so the drawing is taken away
    // until the move ends.
    if (m_bMouseDown) RefreshBoundsAndClear();
    if (m_hMapWnd) {
        // Hover notices come from the map window, which the mouse moves over.
        TRACKMOUSEEVENT t{sizeof(TRACKMOUSEEVENT), TME_HOVER, m_hMapWnd, 50};
        // A hover request is used up by one notice, so each mouse move asks again; 50 ms of rest
        // then count as a hover.
        TrackMouseEvent(&t);
    }
}

LRESULT CWebGisView::OnMouseHover(WPARAM, LPARAM lParam) {
    if (s_bAreaCarsOnly || s_bShowLineCars) {
        // Each half is a signed 16-bit coordinate: without the cast to short, -6 would arrive as
        // 65530.
        m_ptHover = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        // Hovering over empty map does not redraw, so an earlier label stays until the next
        // redraw, at the latest usually that of the refresh timer.
        if (HitTestCar(m_ptHover.x, m_ptHover.y)) RedrawMap();
    }
    return 0;
}

void CWebGisView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    CMapViewHost* host = CMapViewHost::Get();
    if (host && s_bPageReady && (s_bShowLineCars || s_bAreaCarsOnly)) {
        if (auto car = HitTestCar(point.x, point.y)) host->OpenMapView(car->m_strPlate, TRUE);
    }
    // Passes the message on, so the page handles the double click too.
    Default();
    (void)nFlags;
}

void CWebGisView::BuildContextMenu(CMenu* menu) {
    // A caption names what a click will do, not the present state, so a set flag gives the text
    // for switching it off. For 1394, switching off means showing all vehicles.
    auto item = [menu](UINT id, BOOL flag, const char* on, const char* off) {
        menu->AppendMenu(MF_STRING, id, flag ? on : off);
    };
    item(1393, s_bShowLineCars, "隐藏线路车辆", "显示线路车辆");
    item(1394, s_bAreaCarsOnly, "显示全部车辆", "显示区域车辆");
    // Plates belong to vehicles, so this item is offered only while at least one of the vehicle
    // flags is set.
    if (s_bShowLineCars || s_bAreaCarsOnly) item(1399, s_bShowPlates, "隐藏车辆车牌", "显示车辆车牌");
    menu->AppendMenu(MF_SEPARATOR);
    item(1396, s_bShowLineInfo, "隐藏线路信息", "显示线路信息");
    menu->AppendMenu(MF_SEPARATOR);
    item(1395, s_bShowStations, "隐藏站点名", "显示站点名");
    menu->AppendMenu(MF_SEPARATOR);
    item(1398, s_bShowAreaNames, "隐藏区域名称", "显示区域名称");
}

void CWebGisView::OnRButtonDown(UINT, CPoint point) {
    CWnd* main = AfxGetMainWnd();
    if (main) {
        COwnerDrawMenu menu;
        if (menu.CreatePopupMenu()) {
            // The items must be in the menu before the two calls below convert them and update
            // their state.
            BuildContextMenu(&menu);
            menu.ConvertToOwnerDraw(&menu);
            menu.UpdateMenuState(&menu, main);
            // TRUE makes 0 a position, so the first item is the default one.
            menu.SetMenuDefaultItem(0, TRUE);
            CPoint screen = point;
            ClientToScreen(&screen);
            // The choice goes to the main window as a command, so it reaches OnFlagCommand only
            // through that window's command routing.
            menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, main);
        }
    }
    Default();
}

void CWebGisView::OnZoomIn() {
    // Only asks the page to zoom; the overlay follows when the page reports "startZoom" and
    // "endZoom" to OnMapEvent.
    if (s_bPageReady) CallPageFunction("ZoomIn");
}

void CWebGisView::OnZoomOut() {
    if (s_bPageReady) CallPageFunction("ZoomOut");
}

void CWebGisView::OnUpdateZoom(CCmdUI* pCmdUI) { pCmdUI->Enable(s_bPageReady); }

void CWebGisView::OnFlagCommand(UINT nID) {
    switch (nID) {
    case 1393: s_bShowLineCars = !s_bShowLineCars; break;
    case 1394: s_bAreaCarsOnly = !s_bAreaCarsOnly; break;
    case 1395: s_bShowStations = !s_bShowStations; break;
    case 1396: s_bShowLineInfo = !s_bShowLineInfo; break;
    case 1398: s_bShowAreaNames = !s_bShowAreaNames; break;
    case 1399: s_bShowPlates = !s_bShowPlates; break;
    default: return;
    }
    // Before the page is ready the flag is still changed and takes effect at the first redraw.
    if (s_bPageReady) RedrawMap();
}

LRESULT CWebGisView::OnAddressReady(WPARAM, LPARAM) {
    if (!m_pAddressLookup) return 0;
    std::vector<CAddressLookup::Answer> answers = m_pAddressLookup->TakeAnswers();
    // One call can take the answers of several notices, so a later notice may find nothing and
    // needs no redraw.
    if (answers.empty()) return 0;
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    // The lock ends with this block, before RedrawMap, which may wait for the page.
    if (link) {
        // The texts go into the records under the table lock, on this thread only.
        CCarTableLock lock(*link);
        for (const auto& a : answers) {
            CarPtr car = link->FindCar(a.carId);
            // The vehicle may have left the table since its address was asked for; its answer is
            // dropped.
            if (!car) continue;
            car->EditAddress() = CCarInfoAddress{a.position, a.road, a.crossroad};
        }
    }
    RedrawMap();
    return 0;
}
