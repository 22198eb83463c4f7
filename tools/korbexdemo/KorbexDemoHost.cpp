/*
 * Puts a row of buttons, a status line and a map control into one window and turns the user's
 * input into calls on the map. Mouse, wheel and key messages are caught in PreTranslateMessage
 * before they reach the map's windows, while button presses arrive through OnCommand. Zooming and
 * moving change the map first and then redraw it through Redraw. Picking a route is a small state
 * machine in m_routeStep, started by a button and advanced by clicks on the map.
 */
#include "KorbexDemoHost.h"

#include "Messages.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

BEGIN_MESSAGE_MAP(CKorbexDemoHost, CWnd)
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace {

struct ButtonSpec {
    UINT id;
    const char* text;
    int width;
};
// Create walks this table into m_buttons, so the two must have the same number of entries, eight.
const ButtonSpec kButtons[] = {
    {CKorbexDemoHost::kFindSign, "查找标志物", 84},   {CKorbexDemoHost::kSignCategories, "标志物类别", 84},
    {CKorbexDemoHost::kBusLines, "公交线路", 72},     {CKorbexDemoHost::kRoute, "路线", 48},
    {CKorbexDemoHost::kClearRoute, "清除路线", 72},   {CKorbexDemoHost::kZoomIn, "放大", 48},
    {CKorbexDemoHost::kZoomOut, "缩小", 48},          {CKorbexDemoHost::kHome, "回到城市", 72},
};

const char* const kHint = "拖动地图平移，滚轮或 +/- 缩放，方向键移动，Home 回到城市";

}  // namespace

BOOL CKorbexDemoHost::Create(LPCTSTR caption, const RECT& rect, const std::string& mapFile) {
    if (!CreateEx(0, nullptr, caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect, nullptr, 0)) return FALSE;
    int x = 4;
    for (std::size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonSpec& b = kButtons[i];
        // Buttons stand 4 pixels apart: the first covers x from 4 to 88, the second starts at 92.
        if (!m_buttons[i].Create(b.text, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{x, 3, x + b.width, kBarHeight - 3},
                                 this, b.id))
            return FALSE;
        x += b.width + 4;
    }
    CRect client;
    GetClientRect(&client);
    m_strStatus = kHint;
    if (!m_status.Create(m_strStatus.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT,
                         RECT{x + 8, 8, client.right - 4, kBarHeight - 4}, this))
        return FALSE;
    if (!m_map.Create("Korbex", WS_CHILD | WS_VISIBLE, RECT{0, kBarHeight, client.right, client.bottom}, this, kMapId))
        return FALSE;
    m_map.SetMapFile(mapFile.c_str());
    if (!m_map.InitKorbex()) return FALSE;
    // The map needs its real size before the centre is read, because ICalcXY2NE is asked about
    // pixels of this view and SetHome measures its width.
    m_map.IMapWinResize(client.Width(), client.Height() - kBarHeight);
    double lng = 0, lat = 0;
    m_map.ICalcXY2NE(client.Width() / 2, (client.Height() - kBarHeight) / 2, &lng, &lat);
    SetHome(lng, lat);
    return TRUE;
}

void CKorbexDemoHost::SetHome(double longitude, double latitude) {
    m_dHomeLng = longitude;
    m_dHomeLat = latitude;
    m_nHomeSpan = Span();
}

// Serves as a measure of scale: the further out the map is zoomed, the larger the result. It is
// taken along the middle row of the view.
long CKorbexDemoHost::Span() {
    CRect r;
    m_map.GetClientRect(&r);
    LONG left = 0, right = 0, y = 0;
    m_map.ICalcXYToNE(0, short(r.Height() / 2), &left, &y);
    m_map.ICalcXYToNE(short(r.Width()), short(r.Height() / 2), &right, &y);
    return std::labs(static_cast<long>(right) - left);
}

void CKorbexDemoHost::GoHome() {
    // The scale first, a step (a half) at a time as the zoom buttons go, then the
    // place into the middle of the view.
    for (int step = 0; step < 16 && m_nHomeSpan > 0; ++step) {
        const long span = Span();
        // With a home span of 1000, spans from 666 to 1500 count as reached. That band is wider
        // than a factor of two, so halving or doubling steps cannot jump back and forth across it.
        if (span > m_nHomeSpan * 3 / 2) m_map.IMapZoomUp();
        else if (span < m_nHomeSpan * 2 / 3) m_map.IMapZoomDown();
        else break;
        // An unchanged span means the zoom has hit its limit, so further steps would do nothing.
        if (Span() == span) break;  // no further that way
    }
    m_map.IChangeMap(m_dHomeLng, m_dHomeLat);
    CRect r;
    m_map.GetClientRect(&r);
    LONG x = 0, y = 0;
    // The home point may still sit off the middle after the jump, so its pixel position is read
    // back and the map is shifted by the remainder.
    m_map.ICalcNE2XY(m_dHomeLng, m_dHomeLat, &x, &y);
    const CPoint c = r.CenterPoint();
    if (x != c.x || y != c.y) m_map.IMapFixMove(x, y, c.x, c.y);
    Redraw();
}

void CKorbexDemoHost::OnSize(UINT, int cx, int cy) {
    // WM_SIZE can come while CreateEx is still running, before the children exist, hence the
    // handle tests here and below.
    if (m_status.GetSafeHwnd()) {
        CRect r;
        m_status.GetWindowRect(&r);
        ScreenToClient(&r);
        // The left edge and height stay as Create set them; only the right edge follows the
        // window, and the width never drops below zero.
        m_status.MoveWindow(r.left, r.top, std::max(0, cx - 4 - r.left), r.Height());
    }
    // A minimised window reports zero height, which would leave the map a negative one.
    if (!m_map.GetSafeHwnd() || cy <= kBarHeight) return;
    m_map.MoveWindow(0, kBarHeight, cx, cy - kBarHeight);
    m_map.IMapWinResize(cx, cy - kBarHeight);
    Redraw();
}

void CKorbexDemoHost::Redraw() {
    if (m_map.GetSafeHwnd()) m_map.IMapDraw();
}

void CKorbexDemoHost::SetStatus(const std::string& text) {
    m_strStatus = text;
    if (m_status.GetSafeHwnd()) m_status.SetWindowText(text.c_str());
}

BOOL CKorbexDemoHost::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
    case kFindSign: m_map.ISearchGpsSign(); return TRUE;
    case kSignCategories:
        if (m_map.IDrawSignPoint()) Redraw();
        return TRUE;
    case kBusLines: m_map.IShowBusLine(); return TRUE;
    case kRoute:
        // Pressing the button again halfway through a route starts over with a new first point.
        m_routeStep = kWantStart;
        SetStatus("路线：在地图上点击起点");
        return TRUE;
    case kClearRoute:
        m_routeStep = kNoRoute;
        m_map.ICancelDrawRoute();
        Redraw();
        SetStatus(kHint);
        return TRUE;
    case kZoomIn: ZoomIn(); return TRUE;
    case kZoomOut: ZoomOut(); return TRUE;
    case kHome: GoHome(); return TRUE;
    default: return CWnd::OnCommand(wParam, lParam);
    }
}

bool CKorbexDemoHost::IsMapWindow(HWND hwnd) const {
    const HWND map = m_map.GetSafeHwnd();
    // Child windows of the control count too, because messages carry the handle of the innermost
    // window.
    return map != nullptr && (hwnd == map || ::IsChild(map, hwnd));
}

CPoint CKorbexDemoHost::MapPoint(const MSG& msg) const {
    // The coordinates are read as signed values, since a point left of or above the window is
    // negative.
    CPoint p(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
    if (msg.hwnd != m_map.GetSafeHwnd())
        if (CWnd* from = CWnd::FromHandle(msg.hwnd)) from->MapWindowPoints(const_cast<CKorbex*>(&m_map), &p, 1);
    return p;
}

BOOL CKorbexDemoHost::PreTranslateMessage(MSG* pMsg) {
    switch (pMsg->message) {
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        if (IsMapWindow(pMsg->hwnd) && OnMapMouse(*pMsg)) return TRUE;
        break;
    case WM_MOUSEWHEEL:
        if (IsMapWindow(pMsg->hwnd)) {
            // Forward, away from the user, brings the map nearer.
            if (GET_WHEEL_DELTA_WPARAM(pMsg->wParam) > 0) ZoomIn();
            else ZoomOut();
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        // Keys typed into the control's own dialogs stay theirs.
        if ((pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)) && OnKey(UINT(pMsg->wParam))) return TRUE;
        break;
    default: break;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// Returns true when the message is used up and must not be dispatched. A move or release without a
// press on the map first is passed on.
bool CKorbexDemoHost::OnMapMouse(const MSG& msg) {
    const CPoint p = MapPoint(msg);
    switch (msg.message) {
    case WM_LBUTTONDOWN:
        m_map.SetFocus();
        m_bPressed = true;
        m_bDragging = false;
        m_ptPress = p;
        return true;
    case WM_MOUSEMOVE:
        if (!m_bPressed) return false;
        // A movement of 3 pixels still counts as a click and 4 starts a drag. Once begun, a drag
        // stays one even if the pointer returns to where it started.
        if (!m_bDragging && std::abs(p.x - m_ptPress.x) <= kClickSlop && std::abs(p.y - m_ptPress.y) <= kClickSlop)
            return true;
        m_bDragging = true;
        // The offset is measured from the press point and not from the last move, so the release
        // can repeat the same pair of points.
        m_map.IMapDrawMove(m_ptPress.x, m_ptPress.y, p.x, p.y);
        return true;
    case WM_LBUTTONUP:
        if (!m_bPressed) return false;
        m_bPressed = false;
        if (m_bDragging) {
            m_bDragging = false;
            m_map.IMapFixMove(m_ptPress.x, m_ptPress.y, p.x, p.y);
            Redraw();
        } else {
            ClickAt(p);
        }
        return true;
    default: return false;
    }
}

bool CKorbexDemoHost::OnKey(UINT key) {
    CRect r;
    m_map.GetClientRect(&r);
    switch (key) {
    case VK_ADD:
    case VK_OEM_PLUS: ZoomIn(); return true;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: ZoomOut(); return true;
    // An arrow shows what lies that way: the map moves the other way.
    case VK_LEFT: MoveBy(r.Width() / 4, 0); return true;
    // In a view 800 pixels wide this moves the map 200 pixels to the left.
    case VK_RIGHT: MoveBy(-r.Width() / 4, 0); return true;
    case VK_UP: MoveBy(0, r.Height() / 4); return true;
    case VK_DOWN: MoveBy(0, -r.Height() / 4); return true;
    case VK_HOME: GoHome(); return true;
    default: return false;
    }
}

void CKorbexDemoHost::ZoomIn() {
    if (m_map.IMapZoomUp()) Redraw();
}

void CKorbexDemoHost::ZoomOut() {
    if (m_map.IMapZoomDown()) Redraw();
}

void CKorbexDemoHost::MoveBy(int dx, int dy) {
    CRect r;
    m_map.GetClientRect(&r);
    const CPoint c = r.CenterPoint();
    // The move is expressed as a drag that starts in the middle of the view and ends dx, dy away.
    if (m_map.IMapFixMove(c.x, c.y, c.x + dx, c.y + dy)) Redraw();
}

void CKorbexDemoHost::ClickAt(CPoint p) {
    if (m_routeStep == kNoRoute) return;
    double lng = 0, lat = 0;
    m_map.ICalcXY2NE(p.x, p.y, &lng, &lat);
    if (m_routeStep == kWantStart) {
        m_dStartLng = lng;
        m_dStartLat = lat;
        m_routeStep = kWantEnd;
        SetStatus("路线：在地图上点击终点");
        return;
    }
    // Reset before the calculation, so the route ends whether or not one is found and later clicks
    // do nothing.
    m_routeStep = kNoRoute;
    std::string names[128];
    // Goes in as the room in names, 128, and is read afterwards as the number of roads.
    short total = short(std::size(names));
    if (!m_map.IMapCalcRoute(m_dStartLng, m_dStartLat, lng, lat, names, &total)) {
        Redraw();
        SetStatus("路线：两点之间没有找到路线");
        return;
    }
    Redraw();
    std::string text = "路线经过 " + std::to_string(total) + " 条道路";
    // Six roads give the total, the first four names and an ellipsis.
    for (short i = 0; i < total && i < 4; ++i) text += (i == 0 ? "：" : "、") + names[i];
    if (total > 4) text += " …";
    SetStatus(text);
}
