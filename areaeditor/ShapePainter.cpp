/*
 * Draws area shapes by converting each vertex from map to view coordinates and then using plain
 * GDI calls. DrawShapes passes each shape of an area to Draw, which treats points separately from
 * lines and closed outlines. Each pen or brush selected is swapped back before it is destroyed,
 * since GDI objects must not be deleted while a device context holds them.
 */
#include "ShapePainter.h"

#include "Area.h"
#include "DC.h"
#include "GdiObjects.h"
#include "PolygonShape.h"

#include <strings.h>
#include <vector>

namespace {

void Mark(CDC& dc, ViewPoint p, int half) { dc.Ellipse(p.x - half, p.y - half, p.x + half, p.y + half); }

}  // namespace

void CShapePainter::Draw(CDC& dc, IAreaMapWindow& map, const CAreaShape& base, bool close) {
    const auto* shape = dynamic_cast<const CPolygonShape*>(&base);
    // Returning on an empty vertex list is what allows vertices[0] and points.front() further
    // down.
    if (!shape || shape->m_nDeleted || shape->m_vertices.empty()) return;
    CBrush fill(RGB(255, 0, 0));
    CBrush* oldBrush = dc.SelectObject(&fill);
    const bool selected = shape->m_nSelected != 0;
    const int chosen = shape->m_nSelectedVertex;
    if (strcasecmp(shape->m_strType.c_str(), "Point") == 0) {
        CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
        CPen* old = dc.SelectObject(&pen);
        const ViewPoint p = map.ToView(shape->m_vertices[0].x, shape->m_vertices[0].y);
        Mark(dc, p, 4);
        if (selected) Mark(dc, p, 6);
        dc.SelectObject(old);
        dc.SelectObject(oldBrush);
        return;
    }
    std::vector<POINT> points;
    for (const Vertex& v : shape->m_vertices) {
        const ViewPoint p = map.ToView(v.x, v.y);
        points.push_back({p.x, p.y});
    }
    // Repeating the first point closes the outline: a triangle's 3 vertices become 4 points.
    if (close && strcasecmp(shape->m_strType.c_str(), "Line") != 0) points.push_back(points.front());
    CPen outline(PS_SOLID, 2, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&outline);
    dc.Polyline(points.data(), int(points.size()));
    if (selected) {
        CPen vertexPen(PS_SOLID, 1, RGB(255, 0, 0));
        dc.SelectObject(&vertexPen);
        // Counts the vertices and not the points, or the closing point would get a second mark on
        // the first vertex.
        for (std::size_t i = 0; i < shape->m_vertices.size(); ++i) {
            const ViewPoint p{points[i].x, points[i].y};
            Mark(dc, p, 4);
            if (int(i) == chosen) Mark(dc, p, 6);
        }
        // vertexPen is destroyed at the end of this block, so the outline pen is selected in its
        // place first.
        dc.SelectObject(&outline);
    }
    dc.SelectObject(old);
    dc.SelectObject(oldBrush);
}

void CShapePainter::DrawShapes(CDC& dc, IAreaMapWindow& map, const CArea& area) {
    for (const auto& [name, shape] : area.GetShapes()) Draw(dc, map, *shape, true);
}

// Only the pen is set here; the circle is filled with whatever brush the device context holds.
void CShapePainter::DrawHoverMark(CDC& dc, ViewPoint center) {
    CPen pen(PS_SOLID, 2, RGB(255, 0, 0));
    CPen* old = dc.SelectObject(&pen);
    Mark(dc, center, 5);
    dc.SelectObject(old);
}
