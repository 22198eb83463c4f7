// Bus lines over the map and the line diagram, and buses placed on either.
#include <cmath>

#include "BusDiagram.h"
#include "KorbexCtrl.h"
#include "Log.h"
#include "MapDrawSet.h"

// Requests the rebuild even when the mode stays the same: CBusLineDlg::OnOK calls this after
// changing nothing more than which lines are shown.
int CKorbexCtrl::SetBusSchematic(BOOL on) {
    m_bBusSchematic = on;
    m_bRebuild = 1;
    SendRedraw();
    return 1;
}

void CKorbexCtrl::IShowBusLine() { m_pDialogs->ShowBusLines(*this); }

// Draws both directions of each shown line from the screen positions sx and sy held in its points.
// These must already fit the current view, as nothing is converted here.
void CKorbexCtrl::DrawShownBusLines(CDC* pDC) {
    for (const auto& line : m_MapFile.m_vecBusLines) {
        if (!line->shown) continue;
        for (int dir = 0; dir < 2; ++dir) {
            const auto& pts = dir == 0 ? line->upPoints : line->downPoints;
            const std::size_t n = pts.size();
            CPen wide(PS_SOLID, 8, mapdrawset::kBusWide);
            CPen thin(PS_SOLID, 1, mapdrawset::kBusThin);
            auto stop = [&](const CBusStation& p) {
                Callout(pDC, p.sx, p.sy, p.name, CalloutRoad);
                CBrush brush(mapdrawset::kBusStop);
                CBrush* old = pDC->SelectObject(&brush);
                pDC->Ellipse(p.sx - 10, p.sy - 10, p.sx + 10, p.sy + 10);
                // The old brush goes back before the local one is destroyed, as GDI cannot delete
                // an object that is still selected. The pens below follow the same rule.
                pDC->SelectObject(old);
            };
            // Written as i + 1 < n because n is unsigned: n - 1 would wrap round for a direction
            // without points.
            for (std::size_t i = 0; i + 1 < n; ++i) {
                CPen* old = pDC->SelectObject(&wide);
                pDC->MoveTo(pts[i].sx, pts[i].sy);
                pDC->LineTo(pts[i + 1].sx, pts[i + 1].sy);
                // Two thin strokes, one pixel apart in x, run over the middle of the wide one.
                pDC->SelectObject(&thin);
                pDC->MoveTo(pts[i].sx, pts[i].sy);
                pDC->LineTo(pts[i + 1].sx, pts[i + 1].sy);
                pDC->MoveTo(pts[i].sx + 1, pts[i].sy);
                pDC->LineTo(pts[i + 1].sx + 1, pts[i + 1].sy);
                pDC->SelectObject(old);
                if (pts[i].stopFlag)
                    stop(pts[i]);
                else if (i + 2 == n && pts[n - 1].stopFlag)
                    stop(pts[n - 1]);
            }
            // front() and back() must not be called on an empty vector.
            if (n > 0) {
                const std::string label = line->name + (dir == 0 ? "上行" : "下行");
                Callout(pDC, pts.front().sx, pts.front().sy, label, CalloutGeneral);
                Callout(pDC, pts.back().sx, pts.back().sy, label, CalloutGeneral);
            }
        }
    }
}

// Draws the diagram and, on the way, refills each shown line's arch and stop list. DrawCarOrBus
// reads both, so a bus can be placed only after this has run for its line.
void CKorbexCtrl::DrawBusSchematic(CDC* pDC) {
    const int width = m_rcDrawn.right - m_rcDrawn.left, height = m_rcDrawn.bottom - m_rcDrawn.top;
    CPen pen(PS_SOLID, 3, RGB(40, 106, 142));
    const COLORREF text = RGB(255, 255, 10);
    pDC->SetTextColor(text);
    int band = 0;
    for (auto& line : m_MapFile.m_vecBusLines) {
        if (!line->shown) continue;
        // Hidden lines use up no band. Arch gives each band a fifth of the height, so bands 0 to 4
        // lie inside the area.
        const BusDiagram::Geometry g{width, height, band++};
        for (int dir = 0; dir < 2; ++dir) {
            auto& diagram = dir == 0 ? line->upDiagram : line->downDiagram;
            auto& points = dir == 0 ? line->upPoints : line->downPoints;
            auto& stops = dir == 0 ? line->upStops : line->downStops;
            diagram = BusDiagram::Arch(g, dir == 0);
            std::vector<POINT> poly;
            poly.reserve(diagram.size());
            for (const auto& p : diagram) poly.push_back({p.x, p.y});
            CPen* old = pDC->SelectObject(&pen);
            pDC->Polyline(poly.data(), static_cast<int>(poly.size()));
            pDC->SelectObject(old);
            // Marks from the last stop backwards; the stops keep their arch points for
            // the buses placed on the diagram.
            stops.clear();
            for (const auto& m : BusDiagram::StopMarks(points, dir == 0)) {
                // A mark off the arch has index -1 and must not reach diagram[m.arch]. It is also
                // missing from stops, the list in which PlaceBus counts stations.
                if (m.arch < 0) continue;
                // A copy carries the arch index; the course's own point stays unchanged.
                CBusStation stop = points[m.point];
                stop.diagramIndex = m.arch;
                stops.push_back(stop);
                const MapXY& at = diagram[m.arch];
                pDC->FillSolidRect(at.x - 4, at.y - 4, 8, 8, RGB(0, 255, 0));
                pDC->FillSolidRect(at.x - 2, at.y - 2, 4, 4, RGB(0, 0, 255));
                const int above = dir == 0 ? 40 : 25;
                if (m.point == 0) pDC->TextOut(at.x - 10, at.y - above, stop.name);
                if (m.point + 1 == points.size()) {
                    const CSize ext = pDC->GetTextExtent(stop.name);
                    // Moved left by its own width, the name ends 20 pixels right of the mark: at
                    // width 1040 the mark at index 999 has x 1019, and the text ends at 1039.
                    pDC->TextOut(at.x - ext.cx + 20, at.y - above, stop.name);
                }
            }
            const std::string label = line->name + (dir == 0 ? "上行" : "下行");
            const CSize ext = pDC->GetTextExtent(label);
            // Index 500 is the arch's turning point, highest going up and lowest going down. The
            // label goes below the one and above the other, so both stand between the two arches.
            const MapXY& mid = diagram[500];
            pDC->TextOut(mid.x - ext.cx / 2, dir == 0 ? mid.y + 10 : mid.y - 30, label);
        }
    }
    pDC->SetTextColor(m_pMapFont ? m_rgbMapText : RGB(0, 0, 0));
}

// Places a bus on the map or, in diagram mode, on the arch of its line. In diagram mode the first
// shown line of that name decides, and the result is false when there is none or when PlaceBus
// finds no position.
bool CKorbexCtrl::DrawCarOrBus(const std::string& id, int x, int y, const std::string& iconName,
                               const std::string& lineName, int direction, int stationIndex, int distToNext) {
    short sx = 0, sy = 0;
    MapToScreen(x, y, &sx, &sy);
    // Comes before the choice of mode, so the bus is passed on even when it cannot be drawn and
    // the result is false.
    PutBusCar(id, iconName, x, y, sx, sy, lineName, direction, stationIndex, distToNext);
    if (!m_bBusSchematic) return DrawCarIcon(id, sx, sy, iconName) != FALSE;
    for (const auto& line : m_MapFile.m_vecBusLines) {
        if (!line->shown || line->name != lineName) continue;
        if (direction != 0 && direction != 1) return false;
        const auto& stops = direction == 0 ? line->upStops : line->downStops;
        const auto& diagram = direction == 0 ? line->upDiagram : line->downDiagram;
        int point = 0;
        // PlaceBus only keeps the point below 1000; the size test covers an arch that has not been
        // filled yet.
        if (!BusDiagram::PlaceBus(stops, direction == 0, stationIndex, distToNext, &point) ||
            point >= static_cast<int>(diagram.size()))
            return false;
        if (!m_bHostPicture && !IMapDraw()) return true;
        Callout(&m_dcHost, diagram[point].x, diagram[point].y, id, CalloutGeneral);
        HostChanged();
        return true;
    }
    return false;
}

BOOL CKorbexCtrl::IDrawBusCar(LPCTSTR busId, double longitude, double latitude, LPCTSTR iconName, short upOrDn,
                              LPCTSTR lineName, short stationIdx, LONG distToNext) {
    // Null strings become empty ones, as a std::string must not be built from null. Stations count
    // from 1 here and from 0 in PlaceBus: station 1 becomes index 0, the first stop of the course,
    // and 0 becomes -1, which the diagram refuses.
    return DrawCarOrBus(busId ? busId : "", DdmmToMapUnits(longitude), DdmmToMapUnits(latitude),
                        iconName ? iconName : "", lineName ? lineName : "", upOrDn, stationIdx - 1, distToNext)
               ? TRUE
               : FALSE;
}
