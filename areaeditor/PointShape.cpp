/*
 * Hit testing looks at the first vertex alone and clears the selection on a miss; dragging puts
 * every vertex at the mouse position, whatever the drag mode.
 */
#include "PointShape.h"

void CPointShape::HitTestRect(const ViewRect& rect, IAreaMapWindow& map) {
    m_nSelected = 0;
    if (m_vertices.empty()) return;
    ViewRect r = rect.Normalized();
    if (r.Contains(map.ToView(m_vertices.front().x, m_vertices.front().y))) m_nSelected = 1;
}

void CPointShape::DragTo(ViewPoint point, int, IAreaMapWindow& map) {
    const Vertex p = map.FromView(point.x, point.y);
    for (Vertex& v : m_vertices) v = p;
    m_bModified = true;
}
