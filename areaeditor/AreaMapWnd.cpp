/*
 * Connects the edit modes to the picture-map control, turning model coordinates into view pixels
 * and back and passing pans on. The marks that the edit modes ask for are not drawn at once: the
 * call stores their points and asks for a repaint, and OnMapDraw paints them from that state over
 * the current area's shapes. A full Invalidate drops the drag rectangle and the rubber line.
 */
#include "AreaMapWnd.h"

#include "AreaSet.h"
#include "CoordinateInput.h"
#include "DC.h"
#include "GdiObjects.h"
#include "LocalTileCache.h"
#include "PandrelIds.h"
#include "PandrelUi.h"
#include "PolygonShape.h"
#include "ShapePainter.h"

#include <vector>

// The edit state starts with no area set; Create supplies it, so input must wait until then.
CAreaMapWnd::CAreaMapWnd() : m_state(*this, nullptr) {}
CAreaMapWnd::~CAreaMapWnd() = default;

BOOL CAreaMapWnd::Create(LPCTSTR name, const RECT& rect, CWnd* parent, UINT id, double longitude, double latitude,
                         CAreaSet* areas) {
    if (!CTavlin::Create(nullptr, name, 0x58000000, rect, parent, id)) return FALSE;
    m_pAreas = areas;
    m_state.SetAreaSet(areas);
    setCenter(longitude, latitude);
    setLayerCount(1);
    setLayerProperty(0, 0, 80);
    return TRUE;
}

ViewPoint CAreaMapWnd::ToView(int x, int y) {
    // Vertices are whole numbers of 1/360000 degree: 41904000 / 360000.0 gives 116.4 degrees. The
    // divisor is a double, as integer division would lose the fraction.
    return {getViewXbyLng(x / 360000.0), getViewYbyLat(y / 360000.0)};
}

Vertex CAreaMapWnd::FromView(int viewX, int viewY) {
    return {TruncToInt(getLngbyViewX(short(viewX)) * 360000.0), TruncToInt(getLatbyViewY(short(viewY)) * 360000.0)};
}

BOOL CAreaMapWnd::EncryptGPSUseCache(const double* input, double* output, short count) {
    // The control works on a copy, so the caller's const array stays untouched. A pair is two
    // doubles, so a count of 3 copies 6 values; a negative count copies none.
    std::vector<double> in(input, input + 2 * std::max<short>(count, 0));
    return CTavlin::EncryptGPSUseCache(in.data(), output, count);
}

BOOL CAreaMapWnd::DecryptGPSUseCache(const double* input, double* output, short count) {
    std::vector<double> in(input, input + 2 * std::max<short>(count, 0));
    return CTavlin::DecryptGPSUseCache(in.data(), output, count);
}

void CAreaMapWnd::RepaintControl() {
    if (!GetSafeHwnd()) return;
    // FALSE leaves the background unerased, which avoids flicker while the marks follow the mouse.
    if (CWnd* control = GetWindow(GW_CHILD)) control->CWnd::Invalidate(FALSE);
}

void CAreaMapWnd::Invalidate() {
    // The marks are dropped before the repaint is asked for, so it no longer draws them.
    m_bDragRect = false;
    m_bRubber = false;
    if (GetSafeHwnd()) InvalidateMap();
}

void CAreaMapWnd::DrawHoverMark(ViewPoint) { RepaintControl(); }

BOOL CAreaMapWnd::InputCoordinate(double& longitude, double& latitude) {
    CCoordinateInput dlg;
    dlg.m_dLongitude = longitude;
    dlg.m_dLatitude = latitude;
    // The caller's values change only after OK; on cancel they stay as passed in.
    if (CPandrelUi::RunModal(dlg, pandrel::IDD_COORDINATE) != IDOK) return FALSE;
    longitude = dlg.m_dLongitude;
    latitude = dlg.m_dLatitude;
    return TRUE;
}

void CAreaMapWnd::Move(short dx, short dy) { CTavlin::Move(dx, dy); }

void CAreaMapWnd::BeginDragRect(ViewPoint at) {
    m_bDragRect = true;
    m_dragFrom = m_dragTo = at;
    RepaintControl();
}

void CAreaMapWnd::DragRectTo(ViewPoint from, ViewPoint to) {
    m_bDragRect = true;
    m_dragFrom = from;
    m_dragTo = to;
    RepaintControl();
}

void CAreaMapWnd::InvertLine(ViewPoint from, ViewPoint to) {
    // Drawn twice a line is gone: the second of a pair is the one left standing.
    m_bRubber = true;
    m_rubberFrom = from;
    m_rubberTo = to;
    RepaintControl();
}

// The shape need not be kept here, since OnMapDraw finds it as the shape in progress or among the
// area's shapes.
void CAreaMapWnd::DrawShapeNow(CPolygonShape&, bool) { RepaintControl(); }

void CAreaMapWnd::SetCursor(Cursor cursor) {
    ::SetCursor(LoadStandardCursor(cursor == kHand ? IDC_HAND : IDC_SIZEALL));
}

void CAreaMapWnd::RefreshAreaTree() {
    if (m_fnRefreshTree) m_fnRefreshTree();
}

void CAreaMapWnd::ShowContextMenu(ViewPoint at) {
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()), MAKELPARAM(at.x, at.y));
}

void CAreaMapWnd::OnMapDraw(CDC* dc) {
    if (!dc || !m_pAreas) return;
    // Drawn from the bottom up: the filed shapes, the one in progress, then the hover mark and the
    // dotted lines.
    if (CArea* area = m_pAreas->GetCurrentArea()) CShapePainter::DrawShapes(*dc, *this, *area);
    CPolygonShape* drawing = m_state.ShapeInProgress();
    if (drawing) CShapePainter::Draw(*dc, *this, *drawing, false);
    if (Vertex v; m_pAreas->HoverMark(v)) CShapePainter::DrawHoverMark(*dc, ToView(v.x, v.y));
    CPen pen(PS_DOT, 1, RGB(0, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    if (m_bDragRect && (m_state.GetEditMode() == CAreaEditState::kRectangle)) {
        // Polyline does not close a figure, so the first corner is repeated as the fifth point.
        const POINT box[] = {{m_dragFrom.x, m_dragFrom.y}, {m_dragTo.x, m_dragFrom.y}, {m_dragTo.x, m_dragTo.y},
                             {m_dragFrom.x, m_dragTo.y}, {m_dragFrom.x, m_dragFrom.y}};
        dc->Polyline(box, 5);
    }
    // Once the shape is filed or dropped nothing is in progress, so a line left in the members is
    // not drawn.
    if (m_bRubber && drawing) {
        dc->MoveTo(m_rubberFrom.x, m_rubberFrom.y);
        dc->LineTo(m_rubberTo.x, m_rubberTo.y);
    }
    // The old pen goes back before the local one is destroyed, because a GDI object must not be
    // deleted while selected in a device context.
    dc->SelectObject(old);
}

void CAreaMapWnd::OnMapMemDCDraw(short, CDC* dc, LONG x0, LONG y0, short zoom, short width, short height) {
    if (dc && m_pTiles) m_pTiles->Draw(dc, x0, y0, zoom, width, height);
}
