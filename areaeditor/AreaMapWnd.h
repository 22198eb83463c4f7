#pragma once
// The map editing window: the picture-map control Tavlin with the area editing
// layer. The view passes it every mouse and key message; the edit modes answer
// them, and the current area's shapes are drawn each time the control repaints.
#include "AreaEditHost.h"
#include "AreaEditState.h"
#include "Tavlin.h"

#include <functional>
#include <memory>

class CAreaSet;
class CDC;
class CLocalTileCache;

class CAreaMapWnd : public CTavlin, public IAreaEditHost {
public:
    CAreaMapWnd();
    ~CAreaMapWnd() override;

    // Creates the control (child, visible, disabled: the view takes the input)
    // centred at the point, over the area set.
    BOOL Create(LPCTSTR name, const RECT& rect, CWnd* parent, UINT id, double longitude, double latitude,
                CAreaSet* areas);
    void SetTileCache(CLocalTileCache* tiles) { m_pTiles = tiles; }
    void SetAreaTreeRefresh(std::function<void()> refresh) { m_fnRefreshTree = std::move(refresh); }

    void SetEditMode(int mode) { m_state.SetEditMode(mode); }
    int GetEditMode() const { return m_state.GetEditMode(); }
    void SetSubMode(int value) { m_state.SetSubMode(value); }
    int GetSubMode() const { return m_state.GetSubMode(); }
    BOOL GetMarks() const { return m_state.MarksShown(); }
    void ToggleMarks() { m_state.ToggleMarks(); }
    void OnSizeChanged(int width, int height) { m_state.OnSizeChanged(width, height); }
    void DoVertexCommand(int command) { m_state.DoVertexCommand(command); }
    void OnLButtonDown(UINT flags, int x, int y) { m_state.OnLButtonDown(flags, x, y); }
    void OnLButtonUp(UINT flags, int x, int y) { m_state.OnLButtonUp(flags, x, y); }
    void OnMouseMove(UINT flags, int x, int y) { m_state.OnMouseMove(flags, x, y); }
    void OnLButtonDblClk(UINT flags, int x, int y) { m_state.OnLButtonDblClk(flags, x, y); }
    void OnRButtonDown(UINT flags, int x, int y) { m_state.OnRButtonDown(flags, x, y); }
    void OnRButtonUp(UINT flags, int x, int y) { m_state.OnRButtonUp(flags, x, y); }
    void OnKeyDown(UINT key) { m_state.OnKeyDown(key); }
    CAreaEditState& State() { return m_state; }

    // The control's events, passed on by the window that hosts it.
    void OnMapDraw(CDC* dc);
    void OnMapMemDCDraw(short layer, CDC* dc, LONG x0, LONG y0, short zoom, short width, short height);

    // IAreaEditHost
    ViewPoint ToView(int x, int y) override;
    Vertex FromView(int viewX, int viewY) override;
    BOOL EncryptGPSUseCache(const double* input, double* output, short count) override;
    BOOL DecryptGPSUseCache(const double* input, double* output, short count) override;
    void Invalidate() override;
    void DrawHoverMark(ViewPoint center) override;
    BOOL InputCoordinate(double& longitude, double& latitude) override;
    void Move(short dx, short dy) override;
    void BeginDragRect(ViewPoint at) override;
    void DragRectTo(ViewPoint from, ViewPoint to) override;
    void InvertLine(ViewPoint from, ViewPoint to) override;
    void DrawShapeNow(CPolygonShape& shape, bool close) override;
    void SetCursor(Cursor cursor) override;
    void RefreshAreaTree() override;
    void ShowContextMenu(ViewPoint at) override;

private:
    // Repaints the control from its buffers (the marks over the map change).
    void RepaintControl();

    CAreaEditState m_state;
    CAreaSet* m_pAreas = nullptr;
    CLocalTileCache* m_pTiles = nullptr;
    std::function<void()> m_fnRefreshTree;
    bool m_bDragRect = false;
    ViewPoint m_dragFrom, m_dragTo;
    bool m_bRubber = false;
    ViewPoint m_rubberFrom, m_rubberTo;
};
