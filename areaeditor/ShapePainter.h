#pragma once
// How shapes look on the map: outlines in blue, vertex marks in red, the selected
// vertex ringed, points as a red mark, and the mark of the vertex under the mouse.
class CArea;
class CAreaShape;
class CDC;
class IAreaMapWindow;
struct ViewPoint;

class CShapePainter {
public:
    // close: draw a polygon's or rectangle's closing edge (a line is never closed).
    static void Draw(CDC& dc, IAreaMapWindow& map, const CAreaShape& shape, bool close);
    // Every shape of the area, closed.
    static void DrawShapes(CDC& dc, IAreaMapWindow& map, const CArea& area);
    static void DrawHoverMark(CDC& dc, ViewPoint center);
};
