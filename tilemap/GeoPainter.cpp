/*
 * Paints the drawing through a view that maps a zoom-0 position to a pixel by subtracting the
 * origin and shifting right by the zoom. DrawDocument repaints the hit canvas first and then the
 * visible objects in list order, and DrawObject picks the steps by kind. Paths share DrawPath; the
 * measurement adds its distance labels and the area its closing side. The offsets of icons and
 * handles must agree with the boxes that CGeoObject and CGeoMarkSet test, or clicks would miss
 * what is shown.
 */
#include "GeoPainter.h"

#include "DC.h"
#include "GdiObjects.h"
#include "GeoDocument.h"
#include "GeoMeasure.h"
#include "GeoObject.h"
#include "GeoPoint.h"
#include "MapProjection.h"
#include "TavlinArt.h"

#include <vector>

namespace {
constexpr COLORREF kLineColour = 0xFF0000;     // blue
constexpr COLORREF kMeasureColour = 0x0000FF;  // red
constexpr COLORREF kWhite = 0xFFFFFF;
}  // namespace

void DrawLabel(CDC& dc, int x, int y, std::string_view text, COLORREF textColour, int height, COLORREF background,
               int bkMode) {
    if (text.empty()) return;
    CFont font;
    font.CreateFont(height, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    CFont* old = dc.SelectObject(&font);
    const CSize extent = dc.GetTextExtent(text);
    CRect box(x, y, x + extent.cx + 3, y + extent.cy + 3);
    dc.FillSolidRect(&box, background);
    CBrush frame(textColour);
    dc.FrameRect(&box, &frame);
    // One pixel in keeps the text off the frame.
    box.left += 1;
    box.top += 1;
    dc.SetTextColor(textColour);
    dc.SetBkColor(background);
    if (bkMode == TRANSPARENT || bkMode == OPAQUE) dc.SetBkMode(bkMode);
    dc.TextOut(box.left, box.top, text);
    // The font is a local object and must leave the DC before it is destroyed.
    dc.SelectObject(old);
}

POINT CGeoPainter::ViewPoint(LONG x, LONG y, const CGeoDrawContext& c) {
    // The subtraction runs in 64 bits so that positions far apart cannot overflow; with x 10240,
    // x0 2048 and zoom 3 the result is 8192 >> 3 = 1024.
    return POINT{LONG((std::int64_t(x) - c.x0) >> c.zoom), LONG((std::int64_t(y) - c.y0) >> c.zoom)};
}

void CGeoPainter::DrawDocument(CDC& dc, CGeoDocument& document, const CGeoDrawContext& context) {
    // The hit canvas gets the same origin, zoom and size as the painting, so a later hit test
    // answers for what is on screen.
    document.DrawHitCanvas(context.width, context.height, context.x0, context.y0, context.zoom);
    for (int i = 0; i < document.GetObjectCount(); ++i)
        if (CGeoObject* object = document.GetObjectAt(i)) DrawObject(dc, *object, context);
}

void CGeoPainter::DrawObject(CDC& dc, CGeoObject& object, const CGeoDrawContext& c) {
    switch (object.GetKind()) {
        case CGeoObject::kMarkSet:
            DrawMarks(dc, object, c);
            break;
        case CGeoObject::kMeasure: {
            auto& measure = static_cast<CGeoMeasure&>(object);
            // Points may have been added or dragged since the last paint, and DrawPath already
            // shows the last label.
            measure.UpdateDistances();
            // DrawPath writes the last label in blue; the loop below covers it with the same box
            // in red.
            DrawPath(dc, object, c);
            const int n = object.GetPointCount();
            if (n == 0) break;
            for (int i = 0; i < n; ++i) {
                const CGeoPoint* p = object.GetPoint(i);
                const POINT v = ViewPoint(p->X, p->Y, c);
                DrawLabel(dc, v.x + 10, v.y - 8, p->label, kMeasureColour, 16, kWhite, OPAQUE);
            }
            // While drawing, the label at the mouse shows the length as if the next point were
            // placed there.
            if (object.IsDrawing()) {
                const CGeoPoint* last = object.GetLastPoint();
                const LONG total = last->distance + CMapProjection::getDistance(last->longitude, last->latitude,
                                                                                c.mouseLng, c.mouseLat);
                DrawLabel(dc, c.mouse.x + 10, c.mouse.y - 8, CGeoMeasure::DistanceLabel(total), kMeasureColour, 16,
                          kWhite, OPAQUE);
            }
            break;
        }
        case CGeoObject::kLine:
            DrawPath(dc, object, c);
            break;
        case CGeoObject::kArea: {
            DrawPath(dc, object, c);
            const int n = object.GetPointCount();
            if (n >= 2) {
                const POINT first = ViewPoint(object.GetPoint(0)->X, object.GetPoint(0)->Y, c);
                const POINT last = ViewPoint(object.GetLastPoint()->X, object.GetLastPoint()->Y, c);
                CPen pen(PS_SOLID, 2, kLineColour);
                CPen* old = dc.SelectObject(&pen);
                // DrawPath has already joined the last point to the mouse while drawing, so the
                // closing side then starts at the mouse.
                dc.MoveTo(object.IsDrawing() ? c.mouse : last);
                dc.LineTo(first);
                if (&object == c.current && !object.IsDrawing()) {
                    const int mx = (first.x + last.x) / 2, my = (first.y + last.y) / 2;
                    CBrush white(kWhite);
                    CBrush* oldBrush = dc.SelectObject(&white);
                    dc.Ellipse(mx - 3, my - 3, mx + 3, my + 3);
                    dc.SelectObject(oldBrush);
                }
                dc.SelectObject(old);
            }
            break;
        }
        default:
            break;
    }
}

void CGeoPainter::DrawPath(CDC& dc, CGeoObject& object, const CGeoDrawContext& c) {
    const int n = object.GetPointCount();
    // points.back() below needs at least one point.
    if (n == 0) return;
    const COLORREF colour = object.GetKind() == CGeoObject::kMeasure ? kMeasureColour : kLineColour;
    std::vector<POINT> points;
    for (int i = 0; i < n; ++i) points.push_back(ViewPoint(object.GetPoint(i)->X, object.GetPoint(i)->Y, c));
    CPen pen(PS_SOLID, 2, colour);
    CBrush white(kWhite);
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&white);
    dc.Polyline(points.data(), n);
    const bool current = &object == c.current;
    if (current) {
        for (int i = 1; i < n; ++i) {
            const int mx = (points[i - 1].x + points[i].x) / 2, my = (points[i - 1].y + points[i].y) / 2;
            dc.Ellipse(mx - 3, my - 3, mx + 3, my + 3);
        }
        // Vertices come after the midpoints, so they stay on top where the two overlap.
        for (const POINT& p : points) dc.Ellipse(p.x - 5, p.y - 5, p.x + 5, p.y + 5);
    }
    const POINT last = points.back();
    if (object.IsDrawing()) {
        dc.MoveTo(last);
        dc.LineTo(c.mouse);
    }
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    // HitDeleteIcon accepts 8 pixels to either side and 25 to 9 pixels above the point, which is
    // this icon's place.
    if (current && c.art) c.art->Draw(dc, CTavlinArt::kDelete, last.x - 8, last.y - 25);
    DrawLabel(dc, last.x + 10, last.y - 8, object.GetLastPoint()->label, kLineColour, 16, kWhite, OPAQUE);
}

void CGeoPainter::DrawMarks(CDC& dc, CGeoObject& marks, const CGeoDrawContext& c) {
    const int n = marks.GetPointCount();
    for (int i = 0; i < n; ++i) {
        const CGeoPoint* p = marks.GetPoint(i);
        const POINT v = ViewPoint(p->X, p->Y, c);
        // The place itself decides: a mark at v.x = width is left out whole.
        if (v.x < 0 || v.y < 0 || v.x >= c.width || v.y >= c.height) continue;
        if (c.art) c.art->Draw(dc, CTavlinArt::kPin, v.x - 14, v.y - 28);
        // The icon stands above the pin of the selected mark, the one RemoveSelectedOnDeleteIcon
        // would take out.
        if (&marks == c.current && marks.GetSelectedPoint() == p && c.art)
            c.art->Draw(dc, CTavlinArt::kDelete, v.x - 8, v.y - 42);
        DrawLabel(dc, v.x + 10, v.y - 20, p->label, kLineColour, 16, kWhite, OPAQUE);
    }
}
