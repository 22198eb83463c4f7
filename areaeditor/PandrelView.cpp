/*
 * Hosts the map window inside the document view and passes input, size changes, drawing events and
 * tool commands on to it. The map window belongs to the main frame; the view creates its control
 * in the first OnInitialUpdate and keeps just a pointer, which is null until then, so the handlers
 * test it. The view's own state is the pair of shape editing flags behind the sub mode, while the
 * edit mode and the marks setting are read back from the map to check the buttons.
 */
#include "PandrelView.h"

#include "AreaMapWnd.h"
#include "CmdUI.h"
#include "EventSinkMap.h"
#include "MainFrame.h"
#include "Menu.h"
#include "PandrelApp.h"
#include "PandrelIds.h"
#include "Paths.h"
#include "PhotoTiles.h"

using namespace pandrel;

IMPLEMENT_DYNCREATE(CPandrelView, CView)

namespace {

// OnMode and OnUpdateMode share this mapping, so a button is checked exactly when its own mode is
// the current one. A new mode command needs a case here and both message map entries.
int ModeOf(UINT id) {
    switch (id) {
    case ID_MOVE_MAP: return CAreaEditState::kMoveMap;
    case ID_DRAW_RECT: return CAreaEditState::kRectangle;
    case ID_DRAW_POLYGON: return CAreaEditState::kPolygon;
    case ID_SELECT: return CAreaEditState::kSelect;
    case ID_DRAW_LINE: return CAreaEditState::kLine;
    case ID_DRAW_POINT: return CAreaEditState::kPoint;
    default: return 0;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CPandrelView, CView)
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_SHOW_EFFECT, OnShowEffect)
ON_COMMAND_EX(ID_MOVE_MAP, OnMode)
ON_COMMAND_EX(ID_DRAW_RECT, OnMode)
ON_COMMAND_EX(ID_DRAW_POLYGON, OnMode)
ON_COMMAND_EX(ID_SELECT, OnMode)
ON_COMMAND_EX(ID_DRAW_LINE, OnMode)
ON_COMMAND_EX(ID_DRAW_POINT, OnMode)
ON_UPDATE_COMMAND_UI(ID_MOVE_MAP, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_DRAW_RECT, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_DRAW_POLYGON, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_SELECT, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_DRAW_LINE, OnUpdateMode)
ON_UPDATE_COMMAND_UI(ID_DRAW_POINT, OnUpdateMode)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_COMMAND(ID_MY_MARKS, OnMyMarks)
ON_UPDATE_COMMAND_UI(ID_MY_MARKS, OnUpdateMyMarks)
ON_COMMAND(ID_EDIT_MODIFY, OnEditModify)
ON_COMMAND(ID_MOVE_SHAPE, OnMoveShape)
ON_COMMAND_EX(ID_VERTEX_AFTER, OnVertexCommand)
ON_COMMAND_EX(ID_VERTEX_BEFORE, OnVertexCommand)
ON_COMMAND_EX(ID_VERTEX_DELETE, OnVertexCommand)
ON_COMMAND_EX(ID_VERTEX_INPUT, OnVertexCommand)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CPandrelView, CView)
ON_EVENT(CPandrelView, IDC_MAP, 1, OnMapDraw, VTS_DC)
ON_EVENT(CPandrelView, IDC_MAP, 12, OnMapMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

CMainFrame* CPandrelView::Frame() const { return dynamic_cast<CMainFrame*>(GetParentFrame()); }

// Without a CMainFrame as parent nothing is created, and the map pointer stays as it was.
void CPandrelView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    CMainFrame* frame = Frame();
    if (!frame) return;
    CAreaMapWnd& map = frame->GetMapWnd();
    // A second initial update (a new or opened document) keeps the one control.
    if (!map.GetSafeHwnd()) {
        CRect client;
        GetClientRect(&client);
        // Used when config.dat names no usable place, because ReadStartCentre then leaves both
        // values alone.
        double lng = 121.260622, lat = 31.156481;
        if (CPandrelApp* app = CPandrelApp::Get())
            CPandrelApp::ReadStartCentre(paths::Join(app->GetProgramFolder(), "config.dat"), lng, lat);
        map.Create("Korbex", CRect(0, 0, 100, 100), this, IDC_MAP, lng, lat, &frame->GetData().GetAreaSet());
        if (CPandrelApp* app = CPandrelApp::Get()) map.SetTileCache(&app->GetTileCache());
        // The callback holds the plain frame pointer, so it must not be called once the frame is
        // gone.
        map.SetAreaTreeRefresh([frame] { frame->RefreshAreaTree(); });
        // The control starts at 100 x 100, and OnSize did nothing while the map pointer was null,
        // so the first real size is applied here. An empty client area is left for a later
        // WM_SIZE.
        if (client.Width() > 0 && client.Height() > 0) {
            map.MoveWindow(0, 0, client.Width(), client.Height());
            map.OnSizeChanged(client.Width(), client.Height());
        }
    }
    // Set last, so messages that reach the view while the control is first being created are
    // ignored by the handlers.
    m_pMapWnd = &map;
}

// Nothing is painted here; the map is told to redraw itself, and the drawing then comes through
// its events.
void CPandrelView::OnDraw(CDC*) {
    if (m_pMapWnd && m_pMapWnd->GetSafeHwnd()) m_pMapWnd->InvalidateMap();
}

// Event 1 of the map control, routed here by the event sink map.
void CPandrelView::OnMapDraw(CDC* pDC) {
    if (m_pMapWnd) m_pMapWnd->OnMapDraw(pDC);
}

// Event 12 of the map control; its argument types have to match the VTS list in the sink map, in
// the same order.
void CPandrelView::OnMapMemDCDraw(short layer, CDC* pDC, LONG x0, LONG y0, short zoom, short width, short height) {
    if (m_pMapWnd) m_pMapWnd->OnMapMemDCDraw(layer, pDC, x0, y0, zoom, width, height);
}

// The map fills the whole client area, and OnSizeChanged follows the move so that the map learns
// its new size.
void CPandrelView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    if (!m_pMapWnd || !m_pMapWnd->GetSafeHwnd()) return;
    m_pMapWnd->MoveWindow(0, 0, cx, cy);
    m_pMapWnd->OnSizeChanged(cx, cy);
}

void CPandrelView::OnLButtonDown(UINT nFlags, CPoint point) {
    // Key messages go to the window with the focus, so a click on the map also makes OnKeyDown
    // work.
    SetFocus();
    if (m_pMapWnd) m_pMapWnd->OnLButtonDown(nFlags, point.x, point.y);
}

void CPandrelView::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_pMapWnd) m_pMapWnd->OnLButtonUp(nFlags, point.x, point.y);
}

void CPandrelView::OnMouseMove(UINT nFlags, CPoint point) {
    if (m_pMapWnd) m_pMapWnd->OnMouseMove(nFlags, point.x, point.y);
}

void CPandrelView::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (m_pMapWnd) m_pMapWnd->OnLButtonDblClk(nFlags, point.x, point.y);
}

void CPandrelView::OnRButtonDown(UINT nFlags, CPoint point) {
    if (m_pMapWnd) m_pMapWnd->OnRButtonDown(nFlags, point.x, point.y);
}

void CPandrelView::OnRButtonUp(UINT nFlags, CPoint point) {
    if (m_pMapWnd) m_pMapWnd->OnRButtonUp(nFlags, point.x, point.y);
}

// The wheel message is rebuilt for the map window's first child: flags in the low word, the signed
// step in the high one, so -120 travels as 0xFF88. The point goes on unchanged, in the screen
// coordinates that WM_MOUSEWHEEL uses.
BOOL CPandrelView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    if (!m_pMapWnd || !m_pMapWnd->GetSafeHwnd()) return FALSE;
    CWnd* control = m_pMapWnd->GetWindow(GW_CHILD);
    if (!control) return FALSE;
    return BOOL(control->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(nFlags, zDelta), MAKELPARAM(pt.x, pt.y)));
}

void CPandrelView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The map sees the key first; the base class then handles it as well, whatever the map did
    // with it.
    if (m_pMapWnd) m_pMapWnd->OnKeyDown(nChar);
    CView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CPandrelView::OnContextMenu(CWnd*, CPoint point) {
    // The shape menu belongs to the edit modes' right click on the map (which sends
    // it a client point); Shift+F10 and the menu key, which send -1, -1, show none.
    if (!m_pMapWnd || (point.x == -1 && point.y == -1)) return;
    m_nSubMode = BYTE(m_pMapWnd->GetSubMode());
    CMenu menu;
    if (!menu.LoadMenu(IDR_POPUPS)) return;
    CMenu* popup = menu.GetSubMenu(kPopupShape);
    if (!popup) return;
    // The marks come from the view's flags, of which at most one is set.
    popup->CheckMenuItem(ID_EDIT_MODIFY, m_bEditModify ? MF_CHECKED : MF_UNCHECKED);
    popup->CheckMenuItem(ID_MOVE_SHAPE, m_bMoveShape ? MF_CHECKED : MF_UNCHECKED);
    // TrackPopupMenu wants screen coordinates.
    ClientToScreen(&point);
    // The view is the menu's owner, so the chosen command arrives at its message map. The call
    // returns once the popup has closed, which lets the menu be a local object.
    popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, this);
}

// Toggles vertex editing and always ends shape moving. With moving on, the first call gives sub
// mode 1 and a second call gives 0.
void CPandrelView::OnEditModify() {
    m_bMoveShape = false;
    m_bEditModify = !m_bEditModify;
    m_nSubMode = m_bEditModify ? 1 : 0;
    if (m_pMapWnd) m_pMapWnd->SetSubMode(m_nSubMode);
}

// The counterpart of OnEditModify: it clears that flag, and sub mode 2 stands for moving.
void CPandrelView::OnMoveShape() {
    m_bEditModify = false;
    m_bMoveShape = !m_bMoveShape;
    m_nSubMode = m_bMoveShape ? 2 : 0;
    if (m_pMapWnd) m_pMapWnd->SetSubMode(m_nSubMode);
}

void CPandrelView::OnShowEffect() {
    // The effect is switched in the shared tile cache, so the map has to be redrawn afterwards to
    // show it.
    if (CPandrelApp* app = CPandrelApp::Get()) CPhotoTiles::ToggleEffect(app->GetTileCache());
    if (m_pMapWnd && m_pMapWnd->GetSafeHwnd()) m_pMapWnd->InvalidateMap();
}

// TRUE tells the command routing that the command is handled; FALSE would pass it on to other
// targets.
BOOL CPandrelView::OnMode(UINT id) {
    if (m_pMapWnd) m_pMapWnd->SetEditMode(ModeOf(id));
    return TRUE;
}

void CPandrelView::OnUpdateMode(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_pMapWnd && m_pMapWnd->GetEditMode() == ModeOf(pCmdUI->m_nID));
}

void CPandrelView::OnZoomIn() {
    if (m_pMapWnd && m_pMapWnd->GetSafeHwnd()) m_pMapWnd->ZoomIn();
}

void CPandrelView::OnZoomOut() {
    if (m_pMapWnd && m_pMapWnd->GetSafeHwnd()) m_pMapWnd->ZoomOut();
}

void CPandrelView::OnMyMarks() {
    if (m_pMapWnd) m_pMapWnd->ToggleMarks();
}

// The marks setting is kept by the map, so the check follows it however it was changed.
void CPandrelView::OnUpdateMyMarks(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_pMapWnd && m_pMapWnd->GetMarks()); }

// Turns the four menu commands into the numbers 1 to 4 that DoVertexCommand takes. Without a map
// the command still counts as handled.
BOOL CPandrelView::OnVertexCommand(UINT id) {
    if (!m_pMapWnd) return TRUE;
    switch (id) {
    case ID_VERTEX_AFTER: m_pMapWnd->DoVertexCommand(1); break;
    case ID_VERTEX_BEFORE: m_pMapWnd->DoVertexCommand(2); break;
    case ID_VERTEX_DELETE: m_pMapWnd->DoVertexCommand(3); break;
    case ID_VERTEX_INPUT: m_pMapWnd->DoVertexCommand(4); break;
    default: break;
    }
    return TRUE;
}
