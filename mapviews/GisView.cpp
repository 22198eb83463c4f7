/*
 * Draws the ticked areas and bus lines with their names and vehicles over an embedded map control,
 * and answers hovering and double clicks on them. The control fires OnMemDCDraw per layer, which
 * records the layer's origin and zoom and draws through a Projection built from them. The mouse
 * code uses the recorded values and vehicle points to turn a view pixel into a layer pixel and
 * find what lies there. m_csDrawn guards this shared state; the vehicle table has its own lock.
 * OnInitialUpdate hooks ControlProc into the control's child window to pass mouse messages to the
 * view, and OnDestroy unhooks it.
 */
#include "GisView.h"

#include "BalloonTip.h"
#include "CarInfo.h"
#include "CmdUI.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GisLayerData.h"
#include "GisTreeSelection.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "OwnerDrawMenu.h"
#include "SocketManager.h"
#include "Tavlin.h"
#include "WebGisView.h"
#include "WinApp.h"

#include <algorithm>
#include <cstdio>

IMPLEMENT_DYNCREATE(CGisView, CView)

namespace {

constexpr UINT_PTR kRefreshTimer = 198;
// The first item drawn asks the interface thread to centre the map on it.
constexpr UINT kCentreMessage = WM_APP + 0x140;
// Offset in x and in y from a point to its callout, so the leader line is 30 pixels long on the
// diagonal.
constexpr double kLeader = 21.213203435596427;  // 30 / sqrt(2)

// Half-open, as Windows rectangles are: the right and bottom edges lie outside.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Rectangles that only touch do not overlap: a right edge at 100 against a left edge at 100 fails
// the strict comparison.
bool Overlap(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) && std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Non-zero winding: inside when the outline winds about the point.
bool Winds(const std::vector<POINT>& poly, POINT p) {
    int winding = 0;
    // Each edge runs from the previous point to this one, the first from the last point, which
    // closes the outline. With an empty outline j wraps round, but the body never runs.
    for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const POINT a = poly[j], b = poly[i];
        // The sign tells on which side of the edge the point lies; the products are taken as
        // double so that long edges can't overflow. For the square (0,0) (10,0) (10,10) (0,10) and
        // the point (5,5), the edge from (10,0) to (10,10) gives 0*5 - (-5)*10 = 50 and counts
        // one. The edge from (0,10) to (0,0) gives 50 too, which the falling case refuses, so the
        // winding ends at 1.
        const double cross = static_cast<double>(b.x - a.x) * (p.y - a.y) - static_cast<double>(p.x - a.x) * (b.y - a.y);
        // An edge includes its end with the smaller y and leaves out the other, so a corner at the
        // point's height is not counted twice.
        if (a.y <= p.y && b.y > p.y && cross > 0) ++winding;
        else if (a.y > p.y && b.y <= p.y && cross < 0) --winding;
    }
    return winding != 0;
}

// Lines of CR LF separated text and the widest line's width in the DC's font.
int Measure(CDC* pDC, const std::string& text, int* width) {
    // Empty text counts as one line, and a closing CR LF adds an empty one. The width is only
    // raised, so the caller's starting value acts as a minimum.
    int lines = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t crlf = text.find("\r\n", start);
        const std::string line = text.substr(start, crlf == std::string::npos ? std::string::npos : crlf - start);
        ++lines;
        *width = std::max(*width, static_cast<int>(pDC->GetTextExtent(line).cx));
        if (crlf == std::string::npos) break;
        start = crlf + 2;
    }
    return lines;
}

// Returns a copy made under the lock, so the drawing that follows does not hold up the tree.
std::vector<std::string> CheckedAreas(CGisTreeSelection* tree) {
    if (!tree) return {};
    CAutoLock lock(tree->m_csCheck);
    return tree->m_arrCheckedAreas;
}

std::vector<std::string> CheckedLines(CGisTreeSelection* tree) {
    if (!tree) return {};
    CAutoLock lock(tree->m_csCheck);
    return tree->m_arrCheckedLines;
}

// A setting of 0 counts as not set, so plain black can't be chosen through it.
COLORREF ConfigColour(COLORREF value, COLORREF def) { return value != 0 ? value : def; }

}  // namespace

// A drawing's layer origin and zoom, the control's view origin and the client.
struct CGisView::Projection {
    CTavlin* map;
    LONG x0, y0;
    short zoom;
    // Map pixel of the view's top left corner, in the same unshifted scale as x0 and y0.
    LONG viewX, viewY;
    RECT client;
    // In the view: inside the client; visible: 60 pixels inside it.
    bool InView(POINT layer) const { return InRect(client, ToView(layer)); }
    // In a client of 1024 by 768 this accepts x from 60 to 963 and y from 60 to 707.
    bool Visible(POINT layer) const {
        const RECT inner {client.left + 60, client.top + 60, client.right - 60, client.bottom - 60};
        return InRect(inner, ToView(layer));
    }
    POINT ToView(POINT layer) const {
        // Back to map pixels of the layer, then from the view's origin.
        const LONG X = x0 + (static_cast<LONG>(layer.x) << zoom), Y = y0 + (static_cast<LONG>(layer.y) << zoom);
        // With x0 = 1000, zoom 2 and viewX = 1008, layer x 10 is map pixel 1040, and (1040 - 1008)
        // >> 2 gives view pixel 8.
        return POINT {static_cast<LONG>((X - viewX) >> zoom), static_cast<LONG>((Y - viewY) >> zoom)};
    }
};

// The hover and double-click handlers get the control's messages through ControlProc, since the
// map covers the view.
BEGIN_MESSAGE_MAP(CGisView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDBLCLK()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_MESSAGE(kCentreMessage, OnCentre)
    ON_COMMAND(33000, OnZoomIn)
    ON_COMMAND(32992, OnZoomOut)
    ON_COMMAND_RANGE(1393, 1398, OnToggleSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(1393, 1398, OnUpdateSwitch)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CGisView, CView)
    ON_EVENT(CGisView, kMapControlId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
    ON_EVENT(CGisView, kMapControlId, 5, OnControlRButtonDown, VTS_I2 VTS_I2 VTS_I2)
    ON_EVENT(CGisView, kMapControlId, 6, OnControlMouseMove, VTS_I2 VTS_I2 VTS_I2)
    ON_EVENT(CGisView, kMapControlId, 3, OnControlLButtonDown, VTS_I2 VTS_I2 VTS_I2)
    ON_EVENT(CGisView, kMapControlId, 2, OnControlLButtonUp, VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

CGisView::CGisView() : m_pMap(std::make_unique<CTavlin>()), m_pLabelFont(std::make_unique<CFont>()) {
    // The height of 12 is also the line height that DrawCallout and the station names multiply by
    // their line count; change them together.
    m_pLabelFont->CreateFont(12, 0, 0, 0, 900, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
}

CGisView::~CGisView() = default;

// The same fifteen colours in turn as the web map's lines.
COLORREF CGisView::LineColour(int found) { return CWebGisView::LineColor(found); }

// Reserves the place of a line's label, 29 pixels high for two lines of text, above and right of
// the point. For x 100, y 50 and width 80 it is 118, 26 to 204, 55. With y 10 the top would be
// -13, so the box goes below, from 31 to 60. With x 950 in a client 1000 wide the right edge would
// be 1054, so it goes left, from 842 to 928. DrawCallout flips its box by the same tests, so both
// must change together.
RECT CGisView::LabelRect(int x, int y, int textWidth, int clientRight) {
    const int lx = static_cast<int>(x + kLeader), ly = static_cast<int>(y - kLeader);
    RECT r {lx - 3, ly - 2, lx + textWidth + 3, ly + 27};
    if (r.top < 0) {
        r.top = static_cast<LONG>(y + kLeader);
        r.bottom = r.top + 29;
    }
    if (r.right > clientRight) {
        r.right = static_cast<LONG>(x - kLeader);
        r.left = r.right - (textWidth + 6);
    }
    return r;
}

std::string CGisView::VehicleTip(const CCarInfo& car) {
    // A vehicle without a GPS date or time gives an empty text, which OnMouseHover takes as no
    // tip.
    if (car.m_strGpsDate.empty() || car.m_strGpsTime.empty()) return {};
    char speed[32];
    std::snprintf(speed, sizeof speed, "%d km/h", car.m_nSpeed);
    return "车牌:" + car.m_strPlate + "\r\n车类型:" + car.m_strCarType + "\r\n服务商:" + car.m_strSupplier +
           "\r\n时间:" + car.m_strGpsDate + " " + car.m_strGpsTime + "\r\n状态:" + car.m_strStateText + "\r\n速度:" +
           speed + "\r\n当前位置:暂无";
}

// ---------------------------------------------------------------- lifecycle

int CGisView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CView::OnCreate(lpCreateStruct) == -1) return -1;
    // A failed creation does not fail the view: m_bMapCreated stays false and the other methods
    // check it before they use the map. The size is provisional until OnSize fits the control to
    // the client area.
    m_bMapCreated = m_pMap->Create(nullptr, "GisTavlin", WS_CHILD | WS_VISIBLE, RECT {0, 0, 1024, 768}, this,
                                   kMapControlId);
    return 0;
}

void CGisView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    // Lets the next drawing centre the map once more.
    m_bCentred = false;
    if (CWinApp* app = AfxGetApp(); app && !m_hMarkIcon) m_hMarkIcon = app->LoadIcon(295);
    if (!m_bMapCreated) return;
    m_pMap->InitMap(121.481737, 31.200578, 7);
    // The two layers are the ones OnMemDCDraw tells apart: areas on 0; lines, marks and vehicles
    // on 1.
    m_pMap->setLayerCount(2);
    m_pMap->setLayerProperty(0, 0, 60);
    m_pMap->setLayerProperty(1, 0, 100);
    m_pMap->setTransPercent(0xFFFFFF, 40);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nProxyPort > 0 && !app->m_strProxyIP.empty())
        m_pMap->AddProxy(app->m_strProxyIP.c_str(), static_cast<short>(app->m_nProxyPort));
    m_pMap->SetFocus();
    // Hooked only once: a second hook would store ControlProc itself as the old procedure, and it
    // would then call itself without end.
    if (CWnd* control = m_pMap->GetWindow(GW_CHILD); control && !m_pfnOldProc) {
        m_hControlWnd = control->GetSafeHwnd();
        m_pfnOldProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(m_hControlWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CGisView::ControlProc)));
    }
    SetTimer(kRefreshTimer, 30000);
}

void CGisView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    {
        // The drawing reads the client rectangle under the same lock.
        CAutoLock lock(m_csDrawn);
        GetClientRect(&m_rcClient);
    }
    // A width of 10 or less, as in a minimised window, leaves the map at its last size.
    if (m_bMapCreated && m_pMap->GetSafeHwnd() && cx > 10) {
        m_pMap->MoveWindow(0, 0, cx, cy);
        m_pMap->InvalidateMap();
    }
}

void CGisView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kRefreshTimer) {
        // Vehicles move between drawings, so the map is redrawn every 30 seconds while they are
        // shown; areas and lines alone need no refresh.
        if (m_bMapCreated && (m_bSwitch[kLineCars] || m_bSwitch[kAreaCars])) m_pMap->InvalidateMap();
        return;
    }
    CView::OnTimer(nIDEvent);
}

void CGisView::OnDestroy() {
    KillTimer(kRefreshTimer);
    // The old procedure goes back while the control's window still exists, before the map is
    // destroyed below. Once m_pfnOldProc is null, ControlProc does nothing more for this view.
    if (m_hControlWnd && m_pfnOldProc && ::IsWindow(m_hControlWnd))
        ::SetWindowLongPtr(m_hControlWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOldProc));
    m_pfnOldProc = nullptr;
    if (CMapViewHost* host = CMapViewHost::Get()) host->ClearGisTreeTicks();
    if (m_bMapCreated && m_pMap->GetSafeHwnd()) m_pMap->DestroyWindow();
    m_bMapCreated = FALSE;
    {
        CAutoLock lock(m_csDrawn);
        // Dropping these also lets go of the shared vehicle records the last drawing kept.
        m_arrLabelRects.clear();
        m_arrLineCars.clear();
        m_arrLineCarPoints.clear();
    }
    if (m_pTip && m_pTip->GetSafeHwnd()) m_pTip->DestroyWindow();
    CView::OnDestroy();
}

LRESULT CALLBACK CGisView::ControlProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CGisView* view = nullptr;
    // A window procedure has no object of its own, so the view is found by walking up the parents
    // of the control's window.
    for (HWND h = ::GetParent(hWnd); h && !view; h = ::GetParent(h)) view = dynamic_cast<CGisView*>(CWnd::FromHandle(h));
    if (!view || !view->m_pfnOldProc) return 0;
    // These two go to the view in place of the control, which never sees them; the parameters pass
    // unchanged, so positions stay in the control's pixels.
    if (message == WM_LBUTTONDBLCLK || message == WM_MOUSEHOVER) return view->SendMessage(message, wParam, lParam);
    const LRESULT result = ::CallWindowProc(view->m_pfnOldProc, hWnd, message, wParam, lParam);
    // The control handles the press first, and the view is told afterwards.
    if (message == WM_LBUTTONDOWN) view->SendMessage(message, wParam, lParam);
    return result;
}

// ---------------------------------------------------------------- control events

void CGisView::OnControlRButtonDown(short, short x, short y) { ShowContextMenu(POINT {x, y}); }

void CGisView::OnControlMouseMove(short, short, short) {
    if (!m_bMapCreated || m_bButtonDown || !m_hControlWnd) return;
    // Asks for one WM_MOUSEHOVER after 50 ms at rest. A request is used up by its hover, so each
    // move makes a new one; the message arrives at ControlProc, which hands it to OnMouseHover.
    TRACKMOUSEEVENT t {sizeof(TRACKMOUSEEVENT), TME_HOVER, m_hControlWnd, 50};
    TrackMouseEvent(&t);
}

// Keeps OnControlMouseMove from asking for a hover while the map is dragged.
void CGisView::OnControlLButtonDown(short, short, short) { m_bButtonDown = TRUE; }
void CGisView::OnControlLButtonUp(short, short, short) { m_bButtonDown = FALSE; }

void CGisView::OnZoomIn() {
    if (m_bMapCreated) m_pMap->ZoomIn();
}

void CGisView::OnZoomOut() {
    if (m_bMapCreated) m_pMap->ZoomOut();
}

void CGisView::OnToggleSwitch(UINT nID) {
    // The index is not checked here, so the command range in the message map has to match the
    // switches exactly.
    BOOL& flag = m_bSwitch[nID - kFirstSwitchCommand];
    flag = !flag;
    if (m_bMapCreated) m_pMap->InvalidateMap();
}

void CGisView::OnUpdateSwitch(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

void CGisView::ShowContextMenu(POINT point) {
    CWnd* main = AfxGetMainWnd();
    if (!main) return;
    // An entry with kSwitchCount is a separator. The others carry two texts, for showing and for
    // hiding, and the menu offers the one that changes the present state.
    struct Item {
        Switch which;
        const char* off;
        const char* on;
    };
    static const Item kItems[] = {
        {kLineCars, "显示线路车辆", "隐藏线路车辆"}, {kLineInfo, "显示线路信息", "隐藏线路信息"},
        {kSwitchCount, nullptr, nullptr},           {kStationNames, "显示站点名", "隐藏站点名"},
        {kSwitchCount, nullptr, nullptr},           {kAreaNames, "显示区域名称", "隐藏区域名称"},
        {kMarks, "显示标记", "隐藏标记"},
    };
    COwnerDrawMenu menu;
    if (!menu.CreatePopupMenu()) return;
    for (const Item& item : kItems) {
        if (item.which == kSwitchCount) menu.AppendMenu(MF_SEPARATOR, 0, nullptr);
        else
            menu.AppendMenu(MF_STRING, kFirstSwitchCommand + item.which, m_bSwitch[item.which] ? item.on : item.off);
    }
    menu.ConvertToOwnerDraw(&menu);
    menu.UpdateMenuState(&menu, main);
    menu.SetMenuDefaultItem(0, TRUE);
    POINT screen = point;
    // The click came in the map control's pixels, so the control converts it when it exists.
    if (m_bMapCreated) m_pMap->ClientToScreen(&screen);
    else ClientToScreen(&screen);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, main);
}

// ---------------------------------------------------------------- drawing

POINT CGisView::ToLayer(const Projection& p, double lng, double lat) const {
    // Callers pass the raw position, which goes through the control's conversion here. dst starts
    // out equal to src, so a conversion that writes nothing would leave the raw position in use.
    double src[2] = {lng, lat}, dst[2] = {lng, lat};
    p.map->EncryptGPSUseCache(src, dst, 1);
    const LONG X = p.map->getXbyLng(dst[0]), Y = p.map->getYbyLat(dst[1]);
    // The inverse of the first step in ToView: a map pixel 40 right of x0 at zoom 2 is layer pixel
    // 10.
    return POINT {static_cast<LONG>((X - p.x0) >> p.zoom), static_cast<LONG>((Y - p.y0) >> p.zoom)};
}

void CGisView::CentreOnce(double lng, double lat) {
    // The exchange lets just one caller through, even if two drawings run at once, until
    // OnInitialUpdate resets the flag.
    if (m_bCentred.exchange(true)) return;
    // The control is drawing: the interface thread moves it afterwards.
    if (m_hControlWnd) {
        auto* target = new std::pair<double, double>(lng, lat);
        // The posted message carries ownership of the pair to OnCentre; if posting fails, nobody
        // else would free it.
        if (!::PostMessage(GetSafeHwnd(), kCentreMessage, 0, reinterpret_cast<LPARAM>(target))) delete target;
    }
}

LRESULT CGisView::OnCentre(WPARAM, LPARAM lParam) {
    // Takes ownership first, so the pair is freed even when the map is already gone.
    std::unique_ptr<std::pair<double, double>> at(reinterpret_cast<std::pair<double, double>*>(lParam));
    if (at && m_bMapCreated && m_pMap->GetSafeHwnd()) m_pMap->setCenter(at->first, at->second);
    return 0;
}

void CGisView::OnMemDCDraw(short nLayer, CDC* pDC, LONG x0, LONG y0, short nZoom, short, short) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host) return;
    RECT client;
    {
        CAutoLock lock(m_csDrawn);
        // Kept for LineCarAt and TipAt, which must convert mouse positions with the geometry of
        // the last drawing.
        m_x0 = x0;
        m_y0 = y0;
        m_nZoom = nZoom;
        client = m_rcClient;
    }
    if (!m_bMapCreated || !pDC) return;
    const CGisLayerData* data = host->GetGisLayerData();
    if (!data) return;
    CTavlin& map = *m_pMap;
    // The view's origin is found by asking for the position under view pixel 0, 0 and turning that
    // into a map pixel.
    const Projection p {&map, x0, y0, nZoom, map.getXbyLng(map.getLngbyViewX(0)), map.getYbyLat(map.getLatbyViewY(0)),
                        client};
    CGisTreeSelection* tree = host->GetGisSelection();
    if (nLayer == 0) {
        DrawAreas(pDC, p, *data, CheckedAreas(tree));
    } else if (nLayer == 1) {
        // The ticked IDs are copied once, so all steps of this layer work on the same set. Later
        // steps cover earlier ones, which puts the vehicles on top.
        const std::vector<std::string> lines = CheckedLines(tree), areas = CheckedAreas(tree);
        DrawLines(pDC, p, *data, lines);
        if (m_bSwitch[kMarks]) DrawMarks(pDC, p, *data, areas);
        if (m_bSwitch[kAreaCars]) DrawAreaCars(pDC, p, *data, areas);
        if (m_bSwitch[kLineCars]) DrawLineCars(pDC, p, *data, lines);
    }
}

void CGisView::DrawAreas(CDC* pDC, const Projection& p, const CGisLayerData& data,
                         const std::vector<std::string>& areas) {
    // Colours are in COLORREF order, blue, green, red from the high byte down, so 0x0000FF is red.
    CPen pen(PS_SOLID, 2, 0x0000FF), dotPen(PS_SOLID, 1, 0x0000FF);
    CBrush brush(0xFF68C8), dotBrush(0x0000FF);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    const int oldFill = pDC->SetPolyFillMode(ALTERNATE);
    std::vector<POINT> pts;
    for (const std::string& id : areas) {
        auto area = data.m_mapAreaInfo.find(id);
        if (area == data.m_mapAreaInfo.end()) continue;
        for (const GisPolygon& polygon : area->second.polygons) {
            if (polygon.points.empty()) continue;
            pts.resize(polygon.points.size());
            for (std::size_t i = 0; i < pts.size(); ++i)
                pts[i] = ToLayer(p, polygon.points[i].Longitude, polygon.points[i].Latitude);
            // Done before the view test below, so the first ticked shape can bring the map to
            // itself from far away.
            CentreOnce(polygon.points[0].Longitude, polygon.points[0].Latitude);
            if (polygon.PolygonType == 2) {
                // A dot outside the client is skipped together with its name; outlines are drawn
                // without such a test, as they may cross the view with their first point outside.
                if (!p.InView(pts[0])) continue;
                pDC->SelectObject(&dotPen);
                pDC->SelectObject(&dotBrush);
                pDC->Ellipse(pts[0].x - 2, pts[0].y - 2, pts[0].x + 2, pts[0].y + 2);
                pDC->SelectObject(&pen);
                pDC->SelectObject(&brush);
            } else {
                // A polygon of one point is not drawn.
                if (pts.size() < 2) continue;
                if (polygon.PolygonType == 1) pDC->Polyline(pts.data(), static_cast<int>(pts.size()));
                else pDC->Polygon(pts.data(), static_cast<int>(pts.size()));
            }
            if (m_bSwitch[kAreaNames]) DrawCallout(pDC, pts[0].x, pts[0].y, polygon.Name);
        }
    }
    // The DC gets its old objects back before the local pens and brushes are destroyed, since GDI
    // objects must not be deleted while selected.
    pDC->SetPolyFillMode(oldFill);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}

void CGisView::DrawLines(CDC* pDC, const Projection& p, const CGisLayerData& data,
                         const std::vector<std::string>& lines) {
    CFont* oldFont = pDC->SelectObject(m_pLabelFont.get());
    struct Label {
        std::string lineId;
        POINT at;
    };
    std::vector<Label> labels;
    std::vector<RECT> placed;
    int found = 0;
    for (const std::string& id : lines) {
        auto entry = data.m_mapBusLine.find(id);
        if (entry == data.m_mapBusLine.end()) continue;
        const GisBusLine& line = entry->second;
        // The colour follows the order of the lines found, so an ID without data uses up none, and
        // unticking a line can change the colours of those after it.
        CPen pen(PS_SOLID, 4, LineColour(found++));
        CPen* oldPen = pDC->SelectObject(&pen);
        // One pass per direction: points with UpDown 0 first, then all others. Each pass starts
        // its own stroke and may place its own label, so a line can carry two.
        for (int pass = 0; pass < 2; ++pass) {
            bool started = false, labelled = false;
            for (const GisLinePoint& point : line.points) {
                if ((point.UpDown == 0) != (pass == 0)) continue;
                const POINT pt = ToLayer(p, point.Longitude, point.Latitude);
                // The first point only sets the pen down and leaves the loop early, so a label can
                // sit at the second point at the earliest.
                if (!started) {
                    CentreOnce(point.Longitude, point.Latitude);
                    pDC->MoveTo(pt);
                    started = true;
                    continue;
                }
                pDC->LineTo(pt);
                if (!m_bSwitch[kLineInfo] || labelled || !p.Visible(pt)) continue;
                int w = 0;
                Measure(pDC, line.LineName, &w);
                const RECT r = LabelRect(pt.x, pt.y, w, p.client.right);
                // A label that would cover one placed before, of whatever line, is tried again at
                // the next visible point; if no point has room, this direction gets none.
                if (std::any_of(placed.begin(), placed.end(), [&](const RECT& o) { return Overlap(o, r); })) continue;
                placed.push_back(r);
                labels.push_back(Label {line.LineId, pt});
                labelled = true;
            }
        }
        // The pen is local to this turn of the loop, so it has to leave the DC before the turn
        // ends.
        pDC->SelectObject(oldPen);
        if (m_bSwitch[kStationNames]) {
            for (const GisLineStation& station : line.stations) {
                auto at = line.stationPositions.find(station.StationId);
                if (at == line.stationPositions.end()) continue;
                const POINT pt = ToLayer(p, at->second.Longitude, at->second.Latitude);
                pDC->FillSolidRect(pt.x - 4, pt.y - 4, 8, 8, 0xFF0080);
                // Starts at 32, so short names still get a box of that width.
                int w = 32;
                const int n = Measure(pDC, station.StationName, &w);
                const int h = 12 * n;
                RECT box = station.UpDown != 0 ? RECT {pt.x - w - 8, pt.y - h - 8, pt.x, pt.y}
                                               : RECT {pt.x, pt.y, pt.x + w + 8, pt.y + h + 8};
                // The name is drawn twice, white first and dark red one pixel up and left, so it
                // stands out on any map without a filled box.
                const int oldMode = pDC->SetBkMode(TRANSPARENT);
                const COLORREF oldColour = pDC->SetTextColor(0xFFFFFF);
                pDC->DrawText(station.StationName, &box, DT_NOCLIP);
                pDC->SetTextColor(0x00008A);
                RECT up {box.left - 1, box.top - 1, box.right - 1, box.bottom - 1};
                pDC->DrawText(station.StationName, &up, DT_NOCLIP);
                pDC->SetTextColor(oldColour);
                pDC->SetBkMode(oldMode);
            }
        }
    }
    // The labels go over every line, with the count of the line's vehicles.
    for (const Label& label : labels) {
        const auto line = data.m_mapBusLine.find(label.lineId);
        const int cars = static_cast<int>(data.m_mapLineCars.count(label.lineId));
        char text[512];
        // The buffer is bounded: a very long name is cut, and the vehicle count after it may be
        // lost.
        std::snprintf(text, sizeof text, "%s\r\n配车:%d 辆", line->second.LineName.c_str(), cars);
        DrawCallout(pDC, label.at.x, label.at.y, text);
    }
    {
        CAutoLock lock(m_csDrawn);
        m_arrLabelRects = std::move(placed);
    }
    pDC->SelectObject(oldFont);
}

// Draws text in a rounded frame tied to its point by two lines. The height follows the number of
// lines, 12 pixels each, and the width is measured in the font the DC has at the time.
void CGisView::DrawCallout(CDC* pDC, int x, int y, const std::string& text) {
    int w = 0;
    const int h = 12 * Measure(pDC, text, &w);
    int lx = static_cast<int>(x + kLeader), ly = static_cast<int>(y - kLeader);
    RECT box {lx - 3, ly - 2, lx + w + 3, ly + h + 2};
    // Too close to the top, the box goes below the point, and ly moves too so the leader lines
    // still reach it. For y 10 and two lines, the top of -13 becomes 31 and the bottom 59.
    if (box.top < 0) {
        box.top = static_cast<LONG>(y + kLeader);
        box.bottom = box.top + h + 4;
        ly = static_cast<int>(y + kLeader);
    }
    RECT client;
    {
        CAutoLock lock(m_csDrawn);
        client = m_rcClient;
    }
    // Too close to the right, the box goes left of the point, and lx becomes its right edge, where
    // the leader lines then end.
    if (box.right > client.right) {
        lx = static_cast<int>(x - kLeader);
        box.left = lx - (w + 6);
        box.right = lx;
    }
    CPen pen(PS_SOLID, 1, 0xFF0000);
    CPen* oldPen = pDC->SelectObject(&pen);
    // The hollow brush leaves the map visible inside the frame.
    HGDIOBJ oldBrush = pDC->SelectObject(::GetStockObject(HOLLOW_BRUSH));
    pDC->MoveTo(x, y);
    pDC->LineTo(lx, ly);
    pDC->RoundRect(box.left - 2, box.top - 2, box.right + 2, box.bottom, 4, 4);
    pDC->MoveTo(x, y);
    // With the line drawn before, this makes a narrow wedge that ends 8 pixels further down the
    // box.
    pDC->LineTo(lx, ly + 8);
    COrvekApp* app = COrvekApp::GetApp();
    const int oldMode = pDC->SetBkMode(TRANSPARENT);
    // The text is drawn twice, first in the background colour and then in the font colour one
    // pixel down and right, which leaves a light edge around the letters with the default colours.
    const COLORREF oldColour = pDC->SetTextColor(ConfigColour(app ? app->m_crFontBk : 0, 0xFFFFFF));
    pDC->DrawText(text, &box, DT_NOCLIP);
    pDC->SetTextColor(ConfigColour(app ? app->m_crFont : 0, 0xD70BFC));
    RECT down {box.left + 1, box.top + 1, box.right + 1, box.bottom + 1};
    pDC->DrawText(text, &down, DT_NOCLIP);
    pDC->SetTextColor(oldColour);
    pDC->SetBkMode(oldMode);
    pDC->SelectObject(oldPen);
    if (oldBrush) pDC->SelectObject(oldBrush);
}

void CGisView::DrawMarks(CDC* pDC, const Projection& p, const CGisLayerData& data,
                         const std::vector<std::string>& areas) {
    if (!m_hMarkIcon) return;
    for (const std::string& id : areas) {
        auto area = data.m_mapAreaInfo.find(id);
        if (area == data.m_mapAreaInfo.end()) continue;
        for (const GisPolygon& polygon : area->second.polygons) {
            if (polygon.PolygonType != 2 || polygon.points.empty()) continue;
            const POINT pt = ToLayer(p, polygon.points[0].Longitude, polygon.points[0].Latitude);
            // The middle of the icon's lower edge sits on the point, so the mark stands on the
            // place it names.
            if (p.InView(pt)) pDC->DrawIconEx(pt.x - 16, pt.y - 32, m_hMarkIcon, 32, 32);
        }
    }
}

void CGisView::DrawLineCars(CDC* pDC, const Projection& p, const CGisLayerData& data,
                            const std::vector<std::string>& lines) {
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    // Filled in step, so that one index names a vehicle and the place it was drawn; the mouse code
    // relies on this.
    std::vector<POINT> points;
    std::vector<std::shared_ptr<CCarInfo>> cars;
    if (link) {
        // Held through the whole loop, because the table and the positions in its records are read
        // throughout. A vehicle listed under two ticked lines is drawn and stored twice.
        CCarTableLock lock(*link);
        for (const std::string& id : lines) {
            if (!data.m_mapBusLine.count(id)) continue;
            auto range = data.m_mapLineCars.equal_range(id);
            for (auto it = range.first; it != range.second; ++it) {
                auto car = link->m_mapCarList.find(it->second);
                if (car == link->m_mapCarList.end() || !car->second) continue;
                const POINT pt = ToLayer(p, car->second->m_dLng2, car->second->m_dLat2);
                if (!p.InView(pt)) continue;
                if (HICON icon = host->GetCarIcon(*car->second)) pDC->DrawIconEx(pt.x - 8, pt.y - 8, icon, 16, 16);
                points.push_back(pt);
                cars.push_back(car->second);
            }
        }
    }
    // The table lock has ended with its block, so the two locks are not held together here. The
    // lists are replaced even without a link, which empties them.
    CAutoLock lock(m_csDrawn);
    m_arrLineCarPoints = std::move(points);
    m_arrLineCars = std::move(cars);
}

void CGisView::DrawAreaCars(CDC* pDC, const Projection& p, const CGisLayerData& data,
                            const std::vector<std::string>& areas) {
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (!link) return;
    // The checked areas' outlines in layer pixels; a vehicle inside one of them is drawn.
    std::vector<std::vector<POINT>> outlines;
    for (const std::string& id : areas) {
        auto area = data.m_mapAreaInfo.find(id);
        if (area == data.m_mapAreaInfo.end()) continue;
        for (const GisPolygon& polygon : area->second.polygons) {
            // Only closed shapes of three points or more can hold a vehicle; polylines and single
            // points are left out.
            if (polygon.points.size() < 3 || polygon.PolygonType == 1 || polygon.PolygonType == 2) continue;
            std::vector<POINT> pts;
            for (const GisPoint& pt : polygon.points) pts.push_back(ToLayer(p, pt.Longitude, pt.Latitude));
            outlines.push_back(std::move(pts));
        }
    }
    // Without an outline there is nothing to test, and the vehicle table need not be locked.
    if (outlines.empty()) return;
    CCarTableLock lock(*link);
    for (const auto& [id, car] : link->m_mapCarList) {
        if (!car) continue;
        const POINT pt = ToLayer(p, car->m_dLng2, car->m_dLat2);
        // The cheap test comes first, so the outlines are walked only for vehicles that would be
        // seen.
        if (!p.InView(pt)) continue;
        if (std::none_of(outlines.begin(), outlines.end(), [&](const std::vector<POINT>& o) { return Winds(o, pt); }))
            continue;
        if (HICON icon = host->GetCarIcon(*car)) pDC->DrawIconEx(pt.x - 8, pt.y - 8, icon, 16, 16);
    }
}

// ---------------------------------------------------------------- mouse

std::string CGisView::LineCarAt(POINT point) {
    if (!m_bMapCreated) return {};
    LONG x0, y0;
    short zoom;
    {
        CAutoLock lock(m_csDrawn);
        x0 = m_x0;
        y0 = m_y0;
        zoom = m_nZoom;
    }
    CTavlin& map = *m_pMap;
    // The view pixel goes through its position on the globe to a map pixel and then to a layer
    // pixel, the scale in which the vehicle points were stored.
    const LONG mx = (map.getXbyLng(map.getLngbyViewX(static_cast<short>(point.x))) - x0) >> zoom;
    const LONG my = (map.getYbyLat(map.getLatbyViewY(static_cast<short>(point.y))) - y0) >> zoom;
    // Four pixels either way, both edges included. Near the origin the box is cut at 0: mx = 2
    // gives 0 to 6.
    const RECT box {std::max<LONG>(0, mx - 4), std::max<LONG>(0, my - 4), mx + 4, my + 4};
    CAutoLock lock(m_csDrawn);
    // The first match in drawing order wins where vehicles lie on top of each other.
    for (std::size_t i = 0; i < m_arrLineCarPoints.size(); ++i) {
        const POINT& pt = m_arrLineCarPoints[i];
        if (pt.x >= box.left && pt.x <= box.right && pt.y >= box.top && pt.y <= box.bottom)
            return m_arrLineCars[i]->m_strPlate;
    }
    return {};
}

std::string CGisView::TipAt(POINT point) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host || !m_bMapCreated) return {};
    CTavlin& map = *m_pMap;
    LONG x0, y0;
    short zoom;
    std::vector<POINT> points;
    std::vector<std::shared_ptr<CCarInfo>> cars;
    {
        // Copies are taken so that m_csDrawn is released before the vehicle table is locked below.
        // The shared pointers keep the records alive even if the table drops them meanwhile.
        CAutoLock lock(m_csDrawn);
        x0 = m_x0;
        y0 = m_y0;
        zoom = m_nZoom;
        points = m_arrLineCarPoints;
        cars = m_arrLineCars;
    }
    const LONG mx = (map.getXbyLng(map.getLngbyViewX(static_cast<short>(point.x))) - x0) >> zoom;
    const LONG my = (map.getYbyLat(map.getLatbyViewY(static_cast<short>(point.y))) - y0) >> zoom;
    const RECT box {std::max<LONG>(0, mx - 4), std::max<LONG>(0, my - 4), mx + 4, my + 4};
    auto inBox = [&](POINT pt) { return pt.x >= box.left && pt.x <= box.right && pt.y >= box.top && pt.y <= box.bottom; };
    CSocketManager* link = host->GetCarLink();
    // The switches decide what is looked for: with line vehicles shown nothing else is tried, then
    // come area vehicles, and area names only when both are off.
    if (m_bSwitch[kLineCars]) {
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!inBox(points[i]) || !link) continue;
            // The record may be updated by others, so the tip is put together under the table
            // lock.
            CCarTableLock lock(*link);
            return VehicleTip(*cars[i]);
        }
        return {};
    }
    // ToLayer uses just the map, x0, y0 and the zoom, so the view's origin and the client can stay
    // empty.
    const Projection p {&map, x0, y0, zoom, 0, 0, RECT {}};
    if (m_bSwitch[kAreaCars]) {
        if (!link) return {};
        CCarTableLock lock(*link);
        for (const auto& [id, car] : link->m_mapCarList) {
            if (car && inBox(ToLayer(p, car->m_dLng2, car->m_dLat2))) return car->m_strPlate;
        }
        return {};
    }
    const CGisLayerData* data = host->GetGisLayerData();
    if (!data) return {};
    const LONG viewX = map.getXbyLng(map.getLngbyViewX(0)), viewY = map.getYbyLat(map.getLatbyViewY(0));
    // With the view's origin also given as the layer's, ToLayer yields view pixels, which compare
    // directly with the mouse position.
    const Projection view {&map, viewX, viewY, zoom, viewX, viewY, RECT {}};
    std::string name;
    for (const std::string& id : CheckedAreas(host->GetGisSelection())) {
        auto area = data->m_mapAreaInfo.find(id);
        if (area == data->m_mapAreaInfo.end()) continue;
        for (const GisPolygon& polygon : area->second.polygons) {
            if (polygon.points.size() < 2) continue;
            std::vector<POINT> pts;
            for (const GisPoint& pt : polygon.points) pts.push_back(ToLayer(view, pt.Longitude, pt.Latitude));
            if (Winds(pts, point)) {
                name = polygon.Name;
                // Leaves only this area's shapes; a later ticked area that also holds the point
                // replaces the name, so the last one wins.
                break;
            }
        }
    }
    return name;
}

LRESULT CGisView::OnMouseHover(WPARAM, LPARAM lParam) {
    // The casts to short keep the sign, so a position left of or above the window stays negative.
    const POINT point {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const std::string tip = TipAt(point);
    if (!tip.empty()) ShowTip(tip);
    return 0;
}

void CGisView::ShowTip(const std::string& text) {
    if (!AfxGetMainWnd()) return;
    if (!m_pTip) {
        m_pTip = std::make_unique<CBalloonTip>();
        // A failed creation drops the object, so the next hover tries again; otherwise the window
        // is made once and used for all later tips.
        if (!m_pTip->Create(AfxGetMainWnd())) {
            m_pTip.reset();
            return;
        }
    }
    m_pTip->Show(text);
}

void CGisView::OnLButtonDblClk(UINT, CPoint point) {
    CMapViewHost* host = CMapViewHost::Get();
    // The stored vehicle points outlive the switch, since only DrawLineCars renews them, so a
    // double click must not use them while line vehicles are hidden.
    if (!host || !m_bMapCreated || !m_bSwitch[kLineCars]) return;
    const std::string plate = LineCarAt(point);
    if (!plate.empty()) host->OpenMapView(plate, TRUE);
}
