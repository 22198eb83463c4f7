/*
 * Turns mouse and key messages into edits of the current area, according to the edit mode. A press
 * records where a gesture starts, moves give feedback through the host, and a release or double
 * click files the finished shape, after which the mode goes back to select. A polygon or line
 * lives in m_inProgress from its first click until the double click, then the area owns it. The
 * area set must be given before mouse messages arrive, as the handlers use it without a test.
 */
#include "AreaEditState.h"

#include "Area.h"
#include "AreaSet.h"
#include "PointShape.h"
#include "PolygonShape.h"
#include "WinMessages.h"

#include <cstdlib>

namespace {
constexpr UINT kDeleteKey = 46;
}  // namespace

CAreaEditState::CAreaEditState(IAreaEditHost& host, CAreaSet* areas) : m_host(host), m_areas(areas) {}
// Defined here, where CPolygonShape is a complete type, as the unique_ptr member needs for
// deleting it.
CAreaEditState::~CAreaEditState() = default;

void CAreaEditState::SetEditMode(int mode) {
    m_mode = mode;
    // The rubber line starts again at the last vertex of the shape being drawn.
    if ((mode == kPolygon || mode == kLine) && m_inProgress && !m_inProgress->m_vertices.empty()) {
        const Vertex v = m_inProgress->GetLastPoint();
        // m_last is in view pixels and may be out of date after a pan. Set to the vertex itself,
        // it makes the first line erased by the next move one of zero length.
        m_last = m_host.ToView(v.x, v.y);
    }
}

void CAreaEditState::FileShape(std::unique_ptr<CPolygonShape> shape, const char* namePrefix) {
    CArea* area = m_areas->GetCurrentArea();
    if (area == nullptr) area = m_areas->NewArea();
    // The name has to be set before AddShape, which files the shape under it.
    shape->m_strName = area->MakeShapeName(namePrefix);
    area->AddShape(std::move(shape));
    m_areas->SetModified(true);
}

void CAreaEditState::PanTo(int x, int y) {
    // Pans by the step since the last call: from an anchor at (100, 80) to the mouse at (103, 78)
    // the host gets Move(-3, 2). The anchor then follows the mouse, so no step is counted twice.
    m_host.Move(short(m_anchor.x - x), short(m_anchor.y - y));
    m_anchor = ViewPoint{x, y};
}

void CAreaEditState::OnLButtonDown(UINT, int x, int y) {
    m_press = m_last = ViewPoint{x, y};
    m_leftDown = true;
    switch (m_mode) {
        case kRectangle:
            m_host.BeginDragRect(m_press);
            break;
        case kSelect:
            // The drag state is 1 after a press, 2 once the mouse has moved since, and 3 after the
            // release; only state 2 lets the release drag a vertex.
            m_dragState = 1;
            if (CArea* area = m_areas->GetCurrentArea()) area->HitTestShapes(x - 3, y - 3, x + 3, y + 3, m_host);
            m_host.Invalidate();
            break;
        case kPoint: {
            auto point = std::make_unique<CPointShape>();
            const Vertex v = m_host.FromView(x, y);
            point->AddPoint(v.x, v.y);
            FileShape(std::move(point), "点");
            m_host.Invalidate();
            m_host.RefreshAreaTree();
            // One click completes a point, so there is no shape in progress to keep.
            m_mode = kSelect;
            break;
        }
        case kPolygon:
        case kLine: {
            // The first click makes the shape and the mode at that moment fixes its type; later
            // clicks add vertices to it.
            if (!m_inProgress) m_inProgress = std::make_unique<CPolygonShape>(m_mode == kPolygon ? "Polygon" : "Line");
            const Vertex v = m_host.FromView(x, y);
            m_inProgress->AddPoint(v.x, v.y);
            m_host.DrawShapeNow(*m_inProgress, false);
            break;
        }
        default:
            break;
    }
}

void CAreaEditState::OnMouseMove(UINT flags, int x, int y) {
    const ViewPoint p{x, y};
    switch (m_mode) {
        case kMoveMap:
            if (flags & MK_LBUTTON) {
                m_host.Move(short(m_press.x - x), short(m_press.y - y));
                // The press point follows the mouse, so the release handler pans only by what is
                // left since the last move.
                m_press = p;
                m_host.SetCursor(IAreaEditHost::kSizeAll);
            }
            break;
        case kRectangle:
            if (m_rightDown) PanTo(x, y);
            else if (m_leftDown) m_host.DragRectTo(m_press, p);
            break;
        case kPolygon:
        case kLine:
            if (m_rightDown) {
                PanTo(x, y);
            } else if (m_inProgress && !m_leftDown) {
                if (m_inProgress->m_vertices.empty()) return;
                const Vertex v = m_inProgress->GetLastPoint();
                const ViewPoint from = m_host.ToView(v.x, v.y);
                // The first call erases the line to the old mouse position and the second draws
                // the new one. The order matters, because the map window keeps only the last line
                // it was given.
                m_host.InvertLine(from, m_last);
                m_host.InvertLine(from, p);
            }
            break;
        case kSelect: {
            if (m_dragState == 1) m_dragState = 2;
            if (m_rightDown) {
                PanTo(x, y);
                break;
            }
            CArea* area = m_areas->GetCurrentArea();
            if (area && area->HitTestVertices(ViewRect::Around(p, 3), m_host)) {
                if (m_hover != 1) {
                    m_hover = 1;
                    m_host.Invalidate();
                }
            } else if (m_hover == 1) {
                // The failed vertex test has just cleared every selection, so the shape the mouse
                // left is marked selected again before the repaint.
                if (area && area->GetDraggedShape()) area->GetDraggedShape()->m_nSelected = 1;
                m_host.Invalidate();
                m_hover = 0;
            }
            break;
        }
        default:
            break;
    }
    // The attribution link of the control.
    if (x >= m_width - 173 && x <= m_width - 20 && y >= m_height - 18 && y <= m_height - 3)
        m_host.SetCursor(IAreaEditHost::kHand);
    m_areas->UpdateVertexHover(m_host, p);
    // Updated after the switch, since the rubber line above still needs the previous position.
    m_last = p;
}

void CAreaEditState::OnLButtonUp(UINT, int x, int y) {
    switch (m_mode) {
        case kMoveMap:
            if (std::abs(x - m_press.x) > 1 || std::abs(y - m_press.y) > 1) {
                m_host.Move(short(m_press.x - x), short(m_press.y - y));
                m_host.Invalidate();
            }
            break;
        case kRectangle:
            // A drag under 8 pixels both ways makes no shape: 7 by 7 is dropped, 7 by 20 is kept.
            if (std::abs(x - m_press.x) < 8 && std::abs(y - m_press.y) < 8) {
                m_host.Invalidate();
            } else {
                const Vertex a = m_host.FromView(m_press.x, m_press.y), b = m_host.FromView(x, y);
                auto rect = std::make_unique<CPolygonShape>("Rectangle");
                // The corners go round the outline, each sharing a side with the next, which also
                // holds when the drag ran up or to the left.
                rect->AddPoint(a.x, a.y);
                rect->AddPoint(a.x, b.y);
                rect->AddPoint(b.x, b.y);
                rect->AddPoint(b.x, a.y);
                FileShape(std::move(rect), "矩形");
                m_inProgress.reset();
                m_host.RefreshAreaTree();
                m_host.Invalidate();
                m_mode = kSelect;
            }
            break;
        case kSelect:
            if (CArea* area = m_areas->GetCurrentArea()) {
                if (m_subMode != 0 && m_dragState == 2) {
                    // The vertices are tested again at the press point, because the moves since
                    // then ran the same test at other places.
                    area->HitTestVertices(ViewRect::Around(m_press, 3), m_host);
                    if (CAreaShape* dragged = area->GetDraggedShape()) dragged->DragTo(ViewPoint{x, y}, m_subMode, m_host);
                }
                // The vertex test clears the selection, so the shape under the release point is
                // selected only after the drag.
                area->HitTestShapes(x - 3, y - 3, x + 3, y + 3, m_host);
                // The moved shape and the new selection show at once, not at the next
                // zoom: the user drags again from the vertices seen. The hover mark
                // follows the vertex under the mouse, not the place it was dragged from.
                m_areas->EndVertexHover();
                m_areas->UpdateVertexHover(m_host, ViewPoint{x, y});
                m_host.Invalidate();
            }
            break;
        default:
            break;
    }
    m_dragState = 3;
    m_leftDown = false;
}

void CAreaEditState::OnLButtonDblClk(UINT, int, int) {
    if (m_mode != kPolygon && m_mode != kLine) return;
    if (!m_inProgress) return;
    // The first press of a double click has already added its vertex through OnLButtonDown.
    // Polygons and lines alike need three vertices to be kept.
    if (m_inProgress->m_vertices.size() > 2) {
        // The reference is taken before the pointer moves away; the shape stays at the same
        // address once the area owns it.
        CPolygonShape& shape = *m_inProgress;
        FileShape(std::move(m_inProgress), m_mode == kPolygon ? "多边形" : "线路");
        m_host.DrawShapeNow(shape, true);
        m_host.RefreshAreaTree();
    } else {
        m_inProgress.reset();
        m_host.Invalidate();
    }
    m_inProgress.reset();
    m_mode = kSelect;
}

void CAreaEditState::OnRButtonDown(UINT, int x, int y) {
    m_rightPress = ViewPoint{x, y};
    m_rightDown = true;
    // The mode range 4 to 7 covers rectangle, polygon, select and line, so the right button does
    // not pan in the move and point modes.
    if (m_mode >= kRectangle && m_mode <= kLine) m_anchor = m_rightPress;
}

void CAreaEditState::OnRButtonUp(UINT, int x, int y) {
    if (m_mode >= kRectangle && m_mode <= kLine) {
        m_host.Move(short(m_anchor.x - x), short(m_anchor.y - y));
        m_host.Invalidate();
        // Compared with the first press and not with the anchor, which follows the mouse during a
        // pan: only a right click that ends within 1 pixel opens the menu.
        if (std::abs(x - m_rightPress.x) < 2 && std::abs(y - m_rightPress.y) < 2) m_host.ShowContextMenu(ViewPoint{x, y});
        m_anchor = ViewPoint{x, y};
    }
    m_rightDown = false;
}

void CAreaEditState::OnKeyDown(UINT key) {
    if (key != kDeleteKey) return;
    CArea* area = m_areas->GetCurrentArea();
    if (area == nullptr) return;
    // The shapes are only marked deleted and stay in the area.
    area->DeleteSelectedShapes();
    m_areas->SetModified(true);
    m_host.Invalidate();
    m_host.RefreshAreaTree();
}

void CAreaEditState::DoVertexCommand(int command) {
    switch (command) {
        case 1: m_areas->InsertVertexAfter(m_host); break;
        case 2: m_areas->InsertVertexBefore(m_host); break;
        case 3: m_areas->DeleteVertex(m_host); break;
        case 4: m_areas->EditVertex(m_host); break;
        default: break;
    }
}
