// What is painted over the map image in the host's picture: user lines, the marked
// sign, routes, alert zones, user roads and vehicles (IMapDraw), and the immediate
// paints (points, vehicle icons, the drag preview, the navigation car). The picture
// is kept and shown by the control's window, so it survives any expose; the next
// IMapDraw paints it afresh, which drops the immediate paints as a host repaint did.
#include <algorithm>
#include <chrono>
#include <thread>

#include "KorbexCtrl.h"
#include "Log.h"
#include "MapDrawSet.h"
#include "Messages.h"

namespace {

// 0xRRGGBB of the automation interface to a COLORREF.
COLORREF FromRgbInt(LONG value) {
    // Red moves from the top byte to the low one, since a COLORREF is laid out 0x00BBGGRR:
    // 0xFF8000 becomes red 255, green 128, blue 0, stored as 0x000080FF.
    return RGB((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF);
}

}  // namespace

// Sets the flag that the immediate paints test before they draw, and asks the window for a repaint
// without erasing, as the picture fills the area itself.
void CKorbexCtrl::HostChanged() {
    m_bHostPicture = true;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// A successful IMapDraw has already invalidated the window through HostChanged, so the call here
// is needed only when it refuses to paint.
void CKorbexCtrl::RepaintHostArea() {
    // The host's own repaint paints the map and its overlays afresh.
    if (!IMapDraw() && GetSafeHwnd()) Invalidate(FALSE);
}

BOOL CKorbexCtrl::IMapDraw() {
    // FALSE tells the immediate paints that there is no picture to draw on; they then leave the
    // host surface alone.
    if (m_bRendering || !m_bDrawnReady || !m_bMapImage) return FALSE;
    const int width = m_rcClient.right - m_rcClient.left, height = m_rcClient.bottom - m_rcClient.top;
    if (width <= 0 || height <= 0 || !EnsureSurface(m_dcHost, m_bmpHost, width, height, m_sizeHost)) return FALSE;
    CDC* dc = &m_dcHost;
    // The copy below covers only the part that map and window share. With a window 800 wide and a
    // map 640 wide, the 160 columns to the right would otherwise keep old pixels.
    if (width > m_sizeMap.cx || height > m_sizeMap.cy) dc->FillSolidRect(0, 0, width, height, RGB(255, 255, 255));
    dc->BitBlt(0, 0, std::min<int>(width, m_sizeMap.cx), std::min<int>(height, m_sizeMap.cy), &m_dcMap, 0, 0, SRCCOPY);
    // These settings stay on the kept DC after the return, so they also hold for immediate paints
    // made later, until something changes them.
    dc->SelectObject(m_pMapFont ? m_pMapFont.get() : static_cast<CFont*>(nullptr));
    if (!m_pMapFont) dc->SelectStockObject(SYSTEM_FONT);
    dc->SetTextColor(m_pMapFont ? m_rgbMapText : RGB(0, 0, 0));
    dc->SetBkMode(TRANSPARENT);
    // The schematic leaves out lines, sign and routes, while the zones and roads below are still
    // painted. Order matters throughout: each step paints over the ones before it.
    if (!m_bBusSchematic) {
        for (const auto& line : m_lstLines)
            DrawUserLine(dc, line.start.sx, line.start.sy, line.end.sx, line.end.sy, line.width, line.colour);
        DrawMarkedSign(dc);
        DrawRouteSlots(dc);
    }
    if (!m_lstZoneVertices.empty()) {
        std::vector<POINT> pts;
        for (const auto& p : m_lstZoneVertices) pts.push_back({p.sx, p.sy});
        DrawPolyline(dc, pts, mapdrawset::LinePen(0), 5, true);
    }
    if (m_bShowZones) {
        for (const auto& zone : m_listAlertZones) {
            std::vector<POINT> pts;
            // Zone points are projected from map coordinates at each paint, unlike the other
            // shapes here, which bring stored screen positions.
            for (const auto& p : zone.points) {
                short sx = 0, sy = 0;
                MapToScreen(p.x, p.y, &sx, &sy);
                pts.push_back({sx, sy});
            }
            DrawPolyline(dc, pts, mapdrawset::LinePen(1), 4, false);
        }
    }
    if (m_road.active && m_road.roadClass >= 0) {
        std::vector<POINT> pts;
        for (const auto& p : m_road.points) pts.push_back({p.sx, p.sy});
        DrawPolyline(dc, pts, mapdrawset::LinePen(m_road.roadClass - 1), 4, true);
    }
    DrawRoadLabels(dc, m_listUserRoads);
    DrawUserRoads(dc);
    // Vehicles come last so that no line or label hides them. m_bHostPicture is set only after
    // this, by HostChanged.
    RedrawCars();
    HostChanged();
    return TRUE;
}

// Joins the points in order with one pen. An empty list paints nothing, and a single point gives
// no line, only its circle when circles are asked for.
void CKorbexCtrl::DrawPolyline(CDC* pDC, const std::vector<POINT>& points, COLORREF colour, int width, bool circles) {
    if (points.empty()) return;
    CPen pen(PS_SOLID, width, colour);
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(points[0].x, points[0].y);
    for (std::size_t i = 1; i < points.size(); ++i) pDC->LineTo(points[i].x, points[i].y);
    if (circles) {
        // The circles use a one-pixel pen and a hollow brush, so the line stays visible inside
        // them. The thin pen is destroyed at the end of this block, so the wide pen has to be
        // selected again first.
        CPen thin(PS_SOLID, 1, colour);
        pDC->SelectObject(&thin);
        CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
        for (const auto& p : points) pDC->Ellipse(p.x - 5, p.y - 5, p.x + 5, p.y + 5);
        if (oldBrush) pDC->SelectObject(static_cast<CBrush*>(oldBrush));
        pDC->SelectObject(&pen);
    }
    // The old pen goes back before the local one is destroyed, because a GDI object must not be
    // deleted while a DC still has it selected.
    pDC->SelectObject(old);
}

void CKorbexCtrl::DrawRouteSlots(CDC* pDC) {
    for (const auto& slot : m_slots) {
        // The slot's colour is an index for LinePen, not a COLORREF, and 0 here means that the
        // slot is not painted.
        if (slot.points.empty() || slot.width == 0 || slot.colour == 0) continue;
        std::vector<POINT> pts;
        pts.reserve(slot.points.size());
        for (const auto& p : slot.points) pts.push_back({p.sx, p.sy});
        DrawPolyline(pDC, pts, mapdrawset::LinePen(slot.colour), slot.width, false);
    }
}

void CKorbexCtrl::DrawUserRoads(CDC* pDC) {
    const int W = RoadWidth();
    // The first pass paints every road at full width in its level colour, the second a core two
    // pixels narrower in m_rgbRoad[0], which leaves an edge of one pixel on both sides. Finishing
    // the first pass for all roads lets the cores merge at crossings instead of being cut by
    // another road's edge. With W = 6 the widths are 6 and 4.
    for (int pass = 0; pass < 2; ++pass) {
        const int base = pass == 1 ? W - 2 : W;
        for (const auto& road : m_listUserRoads) {
            if (road.deleted) continue;
            for (const auto& seg : road.segments) {
                int width = base;
                // Types 1 to 9 are a pixel narrower in both passes, 5 and 3 for W = 6. The test on
                // base keeps a one-pixel line from vanishing; with W = 2 the core has width 0 and
                // is skipped below.
                if (road.roadType >= 1 && road.roadType <= 9 && base > 1) --width;
                if (width <= 0) continue;
                std::vector<POINT> pts;
                // Vertices marked 100 or 101 are dropped, so their neighbours are joined by a
                // straight line.
                for (const auto& v : seg.vertices)
                    if (v.attr1 != 100 && v.attr1 != 101) pts.push_back({v.sx, v.sy});
                // Levels above 6 share the last colour used here, entry 6.
                const COLORREF colour = pass == 1 ? m_rgbRoad[0] : m_rgbRoad[std::min<int>(seg.roadLevel, 6)];
                // Point circles wait for the second pass, so that no road edge is painted over
                // them.
                DrawPolyline(pDC, pts, colour, width, pass == 1 && m_bShowRoadPoints);
            }
        }
    }
}

void CKorbexCtrl::DrawUserLine(CDC* pDC, int sx1, int sy1, int sx2, int sy2, int width, COLORREF colour) {
    auto inside = [&](int x, int y) { return x >= 0 && y >= 0 && x < m_rcClient.right && y < m_rcClient.bottom; };
    // The line is painted when at least one end lies in the window; GDI clips whatever runs
    // outside.
    if (!inside(sx1, sy1) && !inside(sx2, sy2)) return;
    // Thickness comes from parallel one-pixel lines around the centre line, not from a wide pen.
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = pDC->SelectObject(&pen);
    auto line = [&](int x1, int y1, int x2, int y2) {
        pDC->MoveTo(x1, y1);
        pDC->LineTo(x2, y2);
    };
    line(sx1, sy1, sx2, sy2);
    const bool vertical = sx1 == sx2;
    const bool steep = std::abs(sy2 - sy1) >= std::abs(sx2 - sx1);
    for (int i = 0; i < width; ++i) {
        // For a line that is not exactly vertical the shifts alternate around the centre: -1, +1,
        // -2, +2 for i = 0 to 3. A width of 4 thus gives five lines side by side, counting the
        // centre one.
        const int shift = vertical ? 1 : (i % 2 == 0 ? -(i / 2 + 1) : i / 2 + 1);
        // Steep lines are shifted sideways and flat ones up and down, as a shift along the line's
        // own run would add hardly any thickness.
        if (vertical || steep)
            line(sx1 + shift, sy1, sx2 + shift, sy2);
        else
            line(sx1, sy1 + shift, sx2, sy2 + shift);
    }
    pDC->SelectObject(old);
}

// Vehicles -------------------------------------------------------------------------------
CBitmap* CKorbexCtrl::CarIcon(const std::string& file) {
    // The map owns the bitmaps and callers get a plain pointer. A file that failed to load is kept
    // as a null entry, so it is tried and logged only once.
    auto it = m_carIcons.find(file);
    if (it != m_carIcons.end()) return it->second.get();
    auto bmp = std::make_unique<CBitmap>();
    if (file.empty() || !bmp->LoadFromFile(file.c_str())) {
        CLog::LogString(1, "Korbex: no icon in " + file);
        bmp.reset();
    }
    // The pointer is taken before the move, which leaves bmp empty. After a failed load it is
    // null, which callers test.
    CBitmap* raw = bmp.get();
    m_carIcons[file] = std::move(bmp);
    return raw;
}

// Paints straight into the kept picture, making one first if there is none. TRUE comes back even
// when nothing could be painted. The 32 by 32 icon is centred on the point, and without an icon
// the label is still drawn.
BOOL CKorbexCtrl::DrawCarIcon(const std::string& label, int sx, int sy, const std::string& iconFile) {
    if (!m_bHostPicture && !IMapDraw()) return TRUE;
    if (CBitmap* icon = CarIcon(iconFile)) m_dcHost.DrawBitmap(sx - 16, sy - 16, icon, 32, 32);
    Callout(&m_dcHost, sx, sy, label, CalloutGeneral);
    HostChanged();
    return TRUE;
}

// Paints onto the surface directly instead of through DrawCarIcon: during the first picture
// m_bHostPicture is still false, so DrawCarIcon would call IMapDraw, which would come back here
// without end.
void CKorbexCtrl::RedrawCars() {
    for (auto& car : m_lstCars) {
        // The screen position is stored back in the car and worked out anew each time, as the view
        // may have moved since the last paint.
        MapToScreen(car.x, car.y, &car.sx, &car.sy);
        if (!m_bBusSchematic) {
            if (CBitmap* icon = CarIcon(car.iconName)) m_dcHost.DrawBitmap(car.sx - 16, car.sy - 16, icon, 32, 32);
            Callout(&m_dcHost, car.sx, car.sy, car.carId, CalloutGeneral);
        } else {
            DrawCarOrBus(car.carId, car.x, car.y, car.iconName, car.lineName, car.direction, car.stationIndex,
                         static_cast<short>(car.distanceToNext));
        }
    }
}

BOOL CKorbexCtrl::IMapDrawCar(LPCTSTR carId, double longitude, double latitude, LPCTSTR iconName, short icView) {
    // View 0 only stores the vehicle, for the next IMapDraw to paint; 1 also paints it at once and
    // asks for a rebuild. Other values are refused before anything is stored.
    if (icView != 0 && icView != 1) return FALSE;
    const int x = DdmmToMapUnits(longitude), y = DdmmToMapUnits(latitude);
    short sx = 0, sy = 0;
    MapToScreen(x, y, &sx, &sy);
    PutCar(carId ? carId : "", iconName ? iconName : "", x, y, sx, sy);
    if (icView == 1) {
        DrawCarIcon(carId ? carId : "", sx, sy, iconName ? iconName : "");
        m_bRebuild = 1;
        SendRedraw();
    }
    return TRUE;
}

BOOL CKorbexCtrl::IRemoveCar(LPCTSTR carId) {
    if (RemoveCars(carId ? carId : "") == 0) return FALSE;
    // The icon is part of the picture's pixels, so it goes only when the picture is painted again
    // from the remaining cars.
    IMapDraw();
    return TRUE;
}

// Lines and points ---------------------------------------------------------------------
BOOL CKorbexCtrl::IMapDrawLine(double sLongitude, double sLatitude, double eLongitude, double eLatitude,
                               short lineWidth, LONG lineColor) {
    AddUserLine(DdmmToMapUnits(sLongitude), DdmmToMapUnits(sLatitude), DdmmToMapUnits(eLongitude),
                DdmmToMapUnits(eLatitude), lineWidth, FromRgbInt(lineColor));
    // Relies on AddUserLine putting the new line at the front of the list.
    const CMapLine& line = m_lstLines.front();
    // Over an existing picture just the new line is added. If IMapDraw had to make the picture,
    // the line may already be in it, and painting it again covers the same pixels.
    if (m_bHostPicture || IMapDraw()) {
        DrawUserLine(&m_dcHost, line.start.sx, line.start.sy, line.end.sx, line.end.sy, line.width, line.colour);
        HostChanged();
    }
    return TRUE;
}

BOOL CKorbexCtrl::IRemoveLine() {
    m_lstLines.clear();
    RepaintHostArea();
    return TRUE;
}

namespace {
// Pen and brush share the colour, so the dot has no outline of its own. Both are taken out of the
// DC before they are destroyed.
void Dot(CDC* pDC, int sx, int sy, int radius, COLORREF colour) {
    CBrush brush(colour);
    CPen pen(PS_SOLID, 1, colour);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    CPen* oldPen = pDC->SelectObject(&pen);
    pDC->Ellipse(sx - radius, sy - radius, sx + radius, sy + radius);
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}
}  // namespace

void CKorbexCtrl::IMapDrawPoint(double longitude, double latitude, short ptWidth, LONG ptColor) {
    short sx = 0, sy = 0;
    MapToScreen(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), &sx, &sy);
    if (!m_bHostPicture && !IMapDraw()) return;
    // The low byte of ptWidth is used as the radius, not the diameter: 10 gives a dot about 20
    // pixels across, and 300 wraps to 44.
    Dot(&m_dcHost, sx, sy, ptWidth & 0xFF, FromRgbInt(ptColor));
    HostChanged();
}

BOOL CKorbexCtrl::IMapDrawPointZY(LONG longitudeZY, LONG latitudeZY, short ptWidth, LONG ptColor) {
    int x = 0, y = 0;
    ScrambleZY(longitudeZY, latitudeZY, &x, &y, false);
    short sx = 0, sy = 0;
    MapToScreen(x, y, &sx, &sy);
    if (!m_bHostPicture && !IMapDraw()) return TRUE;
    Dot(&m_dcHost, sx, sy, ptWidth & 0xFF, FromRgbInt(ptColor));
    HostChanged();
    return TRUE;
}

BOOL CKorbexCtrl::DispSignPoint(LONG longitudeZY, LONG latitudeZY, LPCTSTR signName, short signType) {
    int x = 0, y = 0;
    ScrambleZY(longitudeZY, latitudeZY, &x, &y, false);
    // Starting from an empty sign keeps fields of the previous one from surviving. The sign is
    // stored, not painted here; IMapDraw shows it through DrawMarkedSign.
    m_markedSign = CMapSign();
    m_markedSign.nameLength = 40;
    m_markedSign.x = x;
    m_markedSign.y = y;
    MapToScreen(x, y, &m_markedSign.sx, &m_markedSign.sy);
    m_markedSign.category = static_cast<BYTE>(signType);
    std::string name = signName ? signName : "";
    // The name is cut to 40 bytes to agree with the nameLength set above.
    if (name.size() > 40) name.resize(40);
    m_markedSign.name = name;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexCtrl::ICancelDrawSign() {
    m_bShowCategorySigns = FALSE;
    RepaintHostArea();
    return TRUE;
}

// Shows the finished map image shifted by the drag, without rendering. It copies from m_dcMap, so
// overlays already in the host picture do not move along with it.
BOOL CKorbexCtrl::DragPreview(int sx, int sy, int ex, int ey) {
    if (!m_bMapImage) return FALSE;
    const int dx = static_cast<short>(ex - sx), dy = static_cast<short>(ey - sy);
    const int w = m_sizeMap.cx, h = m_sizeMap.cy;
    // The surface must hold the larger of map and window, as the strips below are measured on the
    // map's size.
    if (!EnsureSurface(m_dcHost, m_bmpHost, std::max<int>(w, m_rcClient.right), std::max<int>(h, m_rcClient.bottom),
                       m_sizeHost))
        return FALSE;
    m_dcHost.BitBlt(dx, dy, w, h, &m_dcMap, 0, 0, SRCCOPY);
    const COLORREF white = RGB(255, 255, 255);
    // Whitens what the shifted map no longer covers. With dy = 30 that is rows 0 to 29; with dy =
    // -30 the last 30 rows. A shift of 0 gives an empty strip. The columns follow the same rule
    // with dx.
    if (dy > 0)
        m_dcHost.FillSolidRect(0, 0, w, dy, white);
    else
        m_dcHost.FillSolidRect(0, h + dy, w, -dy, white);
    if (dx > 0)
        m_dcHost.FillSolidRect(0, 0, dx, h, white);
    else
        m_dcHost.FillSolidRect(w + dx, 0, -dx, h, white);
    HostChanged();
    return TRUE;
}

BOOL CKorbexCtrl::IMapDrawMove(LONG sx, LONG sy, LONG ex, LONG ey) { return DragPreview(sx, sy, ex, ey); }

// Navigation -------------------------------------------------------------------------------
BOOL CKorbexCtrl::MapNavi(LONG* roadPoint, short pointTotal, LPCTSTR, LPCTSTR) {
    ShowMessage("导航摸似开始");
    if (!roadPoint) return TRUE;
    // pointTotal counts the LONG values, not the pairs: 6 gives three positions, and a last value
    // without a partner is ignored.
    for (int i = 0; i + 1 < pointTotal; i += 2) {
        int x = 0, y = 0;
        ScrambleZY(roadPoint[i], roadPoint[i + 1], &x, &y, false);
        // A point outside the view moves the view first, and the projection below must follow
        // that, since it depends on the view. A failed move ends the run.
        if (!PtInView(x, y)) {
            if (!RecenterAndName(x, y)) return FALSE;
            m_bRebuild = 1;
            SendRedraw();
        }
        short sx = 0, sy = 0;
        MapToScreen(x, y, &sx, &sy);
        if (m_bHostPicture || IMapDraw()) {
            if (CBitmap* icon = SignIcon(0, 32)) {
                // Magenta counts as transparent in the copy. The icon must leave the temporary DC
                // afterwards, because a bitmap can be selected into only one DC at a time.
                CDC src;
                src.CreateCompatibleDC(nullptr);
                CBitmap* old = src.SelectObject(icon);
                m_dcHost.TransparentBlt(sx - 16, sy - 16, 32, 32, &src, 0, 0, 32, 32, RGB(255, 0, 255));
                src.SelectObject(old);
            }
            HostChanged();
        }
        // The pause keeps the window alive: events are handled while it lasts.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_nNaviPauseMs);
        // Messages are pumped at least once, even with a pause of 0, and the short sleep keeps the
        // loop from using a whole processor. Handlers may change the view meanwhile, so each point
        // tests it again.
        do {
            PumpWaitingMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < until);
        // The icon is stored in no list, so a fresh picture clears it before the next position is
        // shown.
        m_bRebuild = 1;
        SendRedraw();
    }
    return TRUE;
}

// Brings the position into view if needed, then paints the vehicle through DrawCarIcon. It is not
// added to m_lstCars, so a later IMapDraw does not bring it back.
BOOL CKorbexCtrl::NaviCar(LPCTSTR carId, LONG longitudeZY, LONG latitudeZY, LPCTSTR iconName) {
    int x = 0, y = 0;
    ScrambleZY(longitudeZY, latitudeZY, &x, &y, false);
    if (!PtInView(x, y)) {
        if (!RecenterAndName(x, y)) return FALSE;
        m_bRebuild = 1;
        SendRedraw();
    }
    short sx = 0, sy = 0;
    MapToScreen(x, y, &sx, &sy);
    return DrawCarIcon(carId ? carId : "", sx, sy, iconName ? iconName : "");
}
