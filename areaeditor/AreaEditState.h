#pragma once
// The six edit modes of the map editing window (move the map, draw a rectangle, a
// polygon, a line or a point, select) as they answer the mouse and the keyboard:
// the shape being drawn, the press and drag points, the drag and hover states. The
// window passes every message here; what is drawn and panned goes back through
// the host.
#include "AreaEditHost.h"
#include "MapGeometry.h"
#include "WinTypes.h"

#include <memory>

class CAreaSet;
class CPolygonShape;

class CAreaEditState {
public:
    enum Mode { kMoveMap = 1, kRectangle = 4, kPolygon = 5, kSelect = 6, kLine = 7, kPoint = 8 };

    CAreaEditState(IAreaEditHost& host, CAreaSet* areas);
    ~CAreaEditState();

    void SetAreaSet(CAreaSet* areas) { m_areas = areas; }
    void SetEditMode(int mode);
    int GetEditMode() const { return m_mode; }
    void SetSubMode(int value) { m_subMode = value; }
    int GetSubMode() const { return m_subMode; }
    void OnSizeChanged(int width, int height) { m_width = width, m_height = height; }

    void OnLButtonDown(UINT flags, int x, int y);
    void OnLButtonUp(UINT flags, int x, int y);
    void OnMouseMove(UINT flags, int x, int y);
    void OnLButtonDblClk(UINT flags, int x, int y);
    void OnRButtonDown(UINT flags, int x, int y);
    void OnRButtonUp(UINT flags, int x, int y);
    void OnKeyDown(UINT key);
    // 1 insert after, 2 insert before, 3 delete, 4 edit the hovered vertex.
    void DoVertexCommand(int command);

    CPolygonShape* ShapeInProgress() const { return m_inProgress.get(); }
    int DragState() const { return m_dragState; }
    int HoverState() const { return m_hover; }
    bool MarksShown() const { return m_marks; }
    void ToggleMarks() { m_marks = !m_marks; }

private:
    // Files a finished shape in the current area (made first when there is none).
    void FileShape(std::unique_ptr<CPolygonShape> shape, const char* namePrefix);
    void PanTo(int x, int y);

    IAreaEditHost& m_host;
    CAreaSet* m_areas;
    int m_width = 0, m_height = 0;
    std::unique_ptr<CPolygonShape> m_inProgress;
    ViewPoint m_press, m_last, m_anchor, m_rightPress;
    bool m_rightDown = false, m_leftDown = false;
    int m_mode = kMoveMap;
    bool m_marks = true;
    int m_subMode = 0;
    int m_dragState = 0;
    int m_hover = 0;
};
