// CShowMapView: the vehicles and areas on the web map's overlay and in the
// picture map's layer, the filters, and the tips.
#include "ShowMapView.h"

#include "BalloonTip.h"
#include "CarInfo.h"
#include "DC.h"
#include "GdiObjects.h"
#include "GisLayerData.h"
#include "LocalTileCache.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "SocketManager.h"
#include "TavlinVer2.h"
#include "WinApp.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace {

// Right and bottom edges are excluded, so in an 800 pixel wide map x = 799 is inside and x = 800
// is not.
bool InRect(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Where labels lie in one drawing: a coarse grid of the map, so that a label that
// would cover an earlier one is left out (thousands of overlapping labels are
// unreadable, and they cost most of a redraw). Boxes are estimated the way the
// label measures text, 6.5 pixels a byte, 12 a line, beside the leader.
class CLabelGrid {
public:
    // The extra column and row hold the remainder of a size that is no multiple of the cell: 804
    // pixels need 101 columns. m_used is sized from m_cols and m_rows, so it must stay declared
    // after them.
    CLabelGrid(int width, int height)
        : m_cols(width / kCell + 1), m_rows(height / kCell + 1), m_used(static_cast<std::size_t>(m_cols * m_rows)) {}
    // A label at (x, y) would be refused whatever its text: the cell of its top-left
    // corner, which every box there covers, is taken. Most vehicles of a full map end
    // here, before their text is made.
    bool Blocked(int x, int y) const {
        const int left = x + kLeft, top = y + kTop;
        // A box that starts above the map is clamped to row 0, so it still competes for the cells
        // along the edge.
        const int c0 = std::max(0, left / kCell), r0 = std::max(0, top / kCell);
        // The smallest box: no character, one line.
        if (c0 > std::min(m_cols - 1, (left + kPad) / kCell) || r0 > std::min(m_rows - 1, (top + kLine + 4) / kCell))
            return false;
        // Cells are stored row by row. The check above guarantees that this cell lies in the grid
        // and that Take would test it too, so a refusal here never differs from Take's.
        return m_used[static_cast<std::size_t>(r0 * m_cols + c0)];
    }
    // Claims the cells under the estimated box, or refuses. For a vehicle at (100, 100) with two
    // lines, the longer of 15 bytes, the box runs from 118 to 221 across and from 77 to 105 down,
    // which is columns 14 to 27 and rows 9 to 13. A box wholly outside the grid meets no cell and
    // is accepted without marking anything.
    bool Take(int x, int y, const std::string& text) {
        int widest = 0, line = 0, lines = 1;
        for (char c : text) {
            if (c == '\n') {
                ++lines;
                line = 0;
            } else if (c != '\r') {
                widest = std::max(widest, ++line);
            }
        }
        const int left = x + kLeft, top = y + kTop, right = left + widest * 13 / 2 + kPad, bottom = top + lines * kLine + 4;
        const int c0 = std::max(0, left / kCell), c1 = std::min(m_cols - 1, right / kCell);
        const int r0 = std::max(0, top / kCell), r1 = std::min(m_rows - 1, bottom / kCell);
        // All cells are tested before one is marked, so a refused label leaves the grid as it was
        // and blocks nobody.
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                if (m_used[static_cast<std::size_t>(r * m_cols + c)]) return false;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) m_used[static_cast<std::size_t>(r * m_cols + c)] = true;
        return true;
    }

private:
    static constexpr int kCell = 8, kLeft = 18, kTop = -23, kPad = 6, kLine = 12;
    int m_cols, m_rows;
    std::vector<bool> m_used;
};

// The texts that leave a filter open.
bool Open(const std::string& filter, const char* all) { return filter.empty() || filter == all; }

}  // namespace

// PassesFilters compares this result with the filter text as a whole, so the names here must match
// the filter bar's entries byte for byte.
std::string CShowMapView::VehicleTypeName(const std::string& plate) {
    if (plate.size() < 5) return {};
    switch (plate[4]) {
    case 'C': return "叉车";
    case 'Q': return "牵引车";
    case 'G': return "登高车";
    case 'M': return "门机";
    case 'Y': return "液压平板车";
    case 'D': return "吊车";
    case 'J': return "集卡";
    default: return std::string(1, plate[4]);
    }
}

// Counts the edges that a ray from (x, y) towards larger x crosses. In the square (0,0), (4,0),
// (4,4), (0,4) the point (2,2) crosses only the edge at x = 4, one crossing, hence inside. count
// is in points, so the array holds twice as many doubles.
BOOL CShowMapView::IsPointInPolygon(double x, double y, const double* points, int count) {
    if (points == nullptr || count < 3) return FALSE;
    int crossings = 0;
    for (int i = 0; i < count; ++i) {
        // The first point is paired with the last one, which closes the ring without a repeated
        // end point.
        const int j = i == 0 ? count - 1 : i - 1;
        const double xi = points[2 * i], yi = points[2 * i + 1];
        const double xj = points[2 * j], yj = points[2 * j + 1];
        // Horizontal edges are skipped because the division below would be by zero.
        if (yi == yj) continue;
        const double low = yi < yj ? yi : yj, high = yi < yj ? yj : yi;
        // The lower end belongs to an edge and the upper end does not, so a ray through a corner
        // shared by a rising pair of edges counts once, not twice.
        if (y < low || y >= high) continue;
        const double cross = xj + (xi - xj) * (y - yj) / (yi - yj);
        if (cross > x) ++crossings;
    }
    return crossings % 2 == 1;
}

int CShowMapView::CircleRadius(int metres, int pageScale) {
    if (pageScale <= 0 || metres <= 0) return 0;
    return metres / pageScale;
}

BOOL CShowMapView::PassesStateSwitches(const std::string& state) const {
    // Only the first four bytes decide, so text after the state is ignored. The two-character
    // literals below can match only where a character takes two bytes. An unknown or empty state
    // passes.
    const std::string_view head(state.data(), std::min<std::size_t>(state.size(), 4));
    if (head == "正常" || head == "行驶") return m_bShowNormal;
    if (head == "熄火") return m_bShowEngineOff;
    if (head == "离线") return m_bShowOffline;
    if (head == "未定") return m_bShowUnlocated;
    return TRUE;
}

// Used for the picture map, by both drawing and tips, so a hidden vehicle gives no tip either.
// Both callers hold the vehicle table's lock, which also guards the filter texts and fences.
BOOL CShowMapView::PassesFilters(const CCarInfo& car) const {
    if (!Open(m_strFilterDept, "所有部门") && car.m_strBranch != m_strFilterDept) return FALSE;
    // The search runs the other way round from the plate filter: the vehicle's state is looked for
    // in the filter text, so one filter can name several states. An empty state is found in every
    // text and passes.
    if (!Open(m_strFilterState, "所有状态") &&
        m_strFilterState.find(car.m_strStateText.substr(0, 4)) == std::string::npos)
        return FALSE;
    if (!Open(m_strFilterType, "所有类型") && VehicleTypeName(car.m_strPlate) != m_strFilterType) return FALSE;
    if (!Open(m_strFilterArea, "所有区域")) {
        static const char* const kAreas[kFenceAreas] = {"A区", "B区", "C区", "D区"};
        for (int i = 0; i < kFenceAreas; ++i) {
            if (m_strFilterArea != kAreas[i]) continue;
            const std::vector<double>& fence = m_arrFences[i];
            // The fence is a flat list of x, y pairs, hence the halved size. A chosen area whose
            // fence has fewer than three points hides every vehicle, as the polygon test then
            // fails.
            if (!IsPointInPolygon(car.m_dLng2, car.m_dLat2, fence.data(), static_cast<int>(fence.size() / 2)))
                return FALSE;
        }
    }
    if (!Open(m_strFilterTask, "所有任务") && car.Dispatch().m_strDispatchState != m_strFilterTask) return FALSE;
    if (!m_strFilterPlate.empty() && car.m_strPlate.find(m_strFilterPlate) == std::string::npos) return FALSE;
    return TRUE;
}

std::string CShowMapView::LabelText(const CCarInfo& car, const std::string& numberLabel) {
    char speed[48];
    std::snprintf(speed, sizeof speed, "\r\n速度:%d km/h", car.m_nSpeed);
    if (!numberLabel.empty()) return numberLabel + ":" + car.m_strPlate + speed;
    return "车牌:" + car.m_strPlate + speed;
}

// ---------------------------------------------------------------- web map

void CShowMapView::RedrawMap() {
    if (m_bInRedraw || m_strMultiServerFlag == "1") return;
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd || !HasOverlay() || !m_bMultiPageReady || !m_hWnd) return;
    // Guards against re-entry. Each path from here must reach the reset at the end, or no later
    // redraw would get past the first check.
    m_bInRedraw = TRUE;
    if (CurrentLngLatBounds()) {
        CreateOverlayBuffer(m_rcMap.right, m_rcMap.bottom);
        FillOverlayBackground();
        // At country scale only the background: the whole table is not drawn.
        if (IsDetailZoom()) {
            // Areas come first, then vehicles, then the tip, as later drawing on the same device
            // context covers earlier.
            CDC* dc = m_dcOverlay.get();
            CFont* oldFont = dc->SelectObject(m_fontText.get());
            DrawAreas(dc);
            if (m_bShowCars) {
                DrawCars(dc);
                ShowCarTipAt(dc, m_ptHover.x, m_ptHover.y);
            }
            dc->SelectObject(oldFont);
            if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
        }
    }
    m_bInRedraw = FALSE;
}

void CShowMapView::DrawCars(CDC* pDC) {
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    // Emptied before the checks, so that a missing link does not leave the vehicles of the
    // previous drawing in the list.
    ClearDrawnCars();
    if (!link || !pDC) return;
    // A fresh grid for each drawing. Vehicles are visited in table order, so where labels collide
    // the earlier entry keeps its text.
    CLabelGrid labels(m_rcMap.right, m_rcMap.bottom);
    CCarTableLock lock(*link);
    for (const auto& [id, car] : link->m_mapCarList) {
        if (!car || !PassesStateSwitches(car->m_strStateText)) continue;
        POINT pt;
        CarToScreen(car.get(), &pt);
        // Outside the map: no icon or label work.
        if (!InRect(m_rcMap, pt)) continue;
        DrawCarIcon(pDC, car.get(), pt.x, pt.y);
        if (m_bMultiShowLabel && !labels.Blocked(pt.x, pt.y)) {
            const std::string text = LabelText(*car, m_strNumberLabel);
            if (labels.Take(pt.x, pt.y, text)) DrawLabelBox(pDC, pt.x, pt.y, text, FALSE);
        }
        // Recorded even when its label was left out, since the icon is on the map all the same.
        AddDrawnCar(car, pt);
    }
}

void CShowMapView::DrawAreas(CDC* pDC) {
    CMapViewHost* host = CMapViewHost::Get();
    const CGisLayerData* data = host ? host->GetGisLayerData() : nullptr;
    if (!data || !pDC) return;
    CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* oldPen = pDC->SelectObject(&pen);
    // The hollow brush keeps the circles from filling over the map beneath them.
    HGDIOBJ oldBrush = pDC->SelectObject(::GetStockObject(HOLLOW_BRUSH));
    std::vector<POINT> pts;
    for (const auto& polygon : data->m_vecPolygonAreas) {
        if (polygon.empty()) continue;
        pts.resize(polygon.size());
        for (std::size_t i = 0; i < polygon.size(); ++i) GeoToScreen(&polygon[i].first, &polygon[i].second, &pts[i]);
        pDC->MoveTo(pts.front());
        for (std::size_t i = 1; i < pts.size(); ++i) pDC->LineTo(pts[i]);
        // Closes the outline back to its first point.
        pDC->LineTo(pts.front());
    }
    if (m_nPageScale > 0) {
        for (const GisCircleArea& circle : data->m_vecCircleAreas) {
            const int r = CircleRadius(circle.radius, m_nPageScale);
            POINT c;
            GeoToScreen(&circle.lng, &circle.lat, &c);
            pDC->Ellipse(c.x - r, c.y - r, c.x + r, c.y + r);
        }
    }
    // The local pen must be out of the device context before it is destroyed at the end of this
    // function.
    pDC->SelectObject(oldPen);
    if (oldBrush) pDC->SelectObject(oldBrush);
}

// ---------------------------------------------------------------- picture map

void CShowMapView::OnMemDCDraw(short, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy) {
    // Kept for OnMouseMove, which needs the same shift to place vehicles under the cursor.
    m_nMultiPicShift = nZoom;
    if (!pDC) return;
    if (m_pMultiTileCache) m_pMultiTileCache->Draw(pDC, x0, y0, nZoom, cx, cy);
    DrawCarsOnPictureMap(pDC, x0, y0, nZoom);
}

// Works with two origins: positions relative to the window decide visibility and label places,
// positions relative to the layer's x0, y0 are drawn at. With X = 5000, viewX = 4000, x0 = 3800
// and nZoom = 2, win.x is 1000 >> 2 = 250 and pt.x is 1200 >> 2 = 300.
void CShowMapView::DrawCarsOnPictureMap(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (!m_bShowCars || !link || !m_pMultiTavlinVer2 || !pDC) return;
    CTavlinVer2& map = *m_pMultiTavlinVer2;
    const LONG viewX = map.getXbyLng(map.getLngbyViewX(0)), viewY = map.getYbyLat(map.getLatbyViewY(0));
    const RECT client = m_rcClient;
    CLabelGrid labels(client.right, client.bottom);
    CCarTableLock lock(*link);
    for (const auto& [id, car] : link->m_mapCarList) {
        if (!car || !PassesFilters(*car)) continue;
        // Local copies, because the conversion works through pointers and the table must keep its
        // raw position.
        double lng = car->m_dRawLng, lat = car->m_dRawLat;
        map.EncryptGPSUseCache(&lng, &lat);
        const LONG X = map.getXbyLng(lng), Y = map.getYbyLat(lat);
        // A shift rounds down where a division would round towards zero: -3 >> 2 is -1, so a
        // vehicle just left of the window is not taken for column 0.
        const POINT win {static_cast<LONG>((X - viewX) >> nZoom), static_cast<LONG>((Y - viewY) >> nZoom)};
        if (!InRect(client, win)) continue;
        const POINT pt {static_cast<LONG>((X - x0) >> nZoom), static_cast<LONG>((Y - y0) >> nZoom)};
        DrawCarIcon(pDC, car.get(), pt.x, pt.y);
        if (InBigScreen()) {
            CMapViewHost* h = CMapViewHost::Get();
            if (HICON icon = h ? h->GetCarIcon(*car) : nullptr) pDC->DrawIconEx(pt.x - 16, pt.y - 16, icon, 32, 32);
        }
        // The grid has the size of the window, so it is asked with win. The label itself is drawn
        // at pt.
        if (m_bMultiShowLabel && !labels.Blocked(static_cast<int>(win.x), static_cast<int>(win.y))) {
            const std::string text = LabelText(*car, m_strNumberLabel);
            if (labels.Take(static_cast<int>(win.x), static_cast<int>(win.y), text))
                DrawLabelBox(pDC, pt.x, pt.y, text, FALSE);
        }
    }
}

// ---------------------------------------------------------------- tips

void CShowMapView::OnMouseMove(UINT, CPoint point) {
    if (!AfxGetMainWnd()) return;
    if (m_strMultiServerFlag != "1") {
        if (m_hMapWnd) {
            // Hover tracking ends once it has fired or been cancelled, so it is requested again on
            // every move; 50 is the hover time in milliseconds.
            TRACKMOUSEEVENT t {sizeof(TRACKMOUSEEVENT), TME_HOVER, m_hMapWnd, 50};
            TrackMouseEvent(&t);
        }
        return;
    }
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (!link || !m_bMultiTavlinCreated) return;
    CTavlinVer2& map = *m_pMultiTavlinVer2;
    const LONG viewX = map.getXbyLng(map.getLngbyViewX(0)), viewY = map.getYbyLat(map.getLatbyViewY(0));
    std::string tip;
    {
        CCarTableLock lock(*link);
        for (const auto& [id, car] : link->m_mapCarList) {
            if (!car || !PassesFilters(*car)) continue;
            double lng = car->m_dRawLng, lat = car->m_dRawLat;
            map.EncryptGPSUseCache(&lng, &lat);
            const LONG x = (map.getXbyLng(lng) - viewX) >> m_nMultiPicShift;
            const LONG y = (map.getYbyLat(lat) - viewY) >> m_nMultiPicShift;
            // A square of 13 by 13 pixels around the cursor counts as a hit, and the first match
            // in table order wins.
            if (x >= point.x - 6 && x <= point.x + 6 && y >= point.y - 6 && y <= point.y + 6) {
                car->BuildDispatchTipText(tip);
                break;
            }
        }
    }
    if (tip.empty()) return;
    if (!m_pTip) {
        m_pTip = std::make_unique<CBalloonTip>();
        if (!m_pTip->Create(AfxGetMainWnd())) return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    m_pTip->Show(tip, &screen);
}

LRESULT CShowMapView::OnMouseHover(WPARAM, LPARAM lParam) {
    if (!g_bCarListReady || !m_bShowCars) return 0;
    // The casts to short keep the sign: a coordinate of -5 would otherwise arrive as 65531.
    m_ptHover = POINT {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    // The position is stored first because RedrawMap draws the tip at m_ptHover. Without a vehicle
    // there, the costly redraw is spared.
    if (HitTestCar(m_ptHover.x, m_ptHover.y)) RedrawMap();
    return 0;
}
