#pragma once
// What the edit modes of the map editing window need besides the view transform:
// panning the control, the marks drawn straight on the window while the mouse
// moves (the drag rectangle, the rubber line, a shape being drawn), the cursor, the
// area tree and the context menu. The map editing window implements it over the
// picture-map control; the tests implement it over a fixed transform.
#include "AreaMapWindow.h"

class CPolygonShape;

class IAreaEditHost : public IAreaMapWindow {
public:
    enum Cursor { kSizeAll, kHand };
    virtual void Move(short dx, short dy) = 0;
    // The drag rectangle of the rectangle mode: started empty at a point, then each
    // call replaces the one drawn before.
    virtual void BeginDragRect(ViewPoint at) = 0;
    virtual void DragRectTo(ViewPoint from, ViewPoint to) = 0;
    // A line drawn with an inverting pen: drawn twice it is gone.
    virtual void InvertLine(ViewPoint from, ViewPoint to) = 0;
    virtual void DrawShapeNow(CPolygonShape& shape, bool close) = 0;
    virtual void SetCursor(Cursor cursor) = 0;
    virtual void RefreshAreaTree() = 0;
    virtual void ShowContextMenu(ViewPoint at) = 0;
};
