#pragma once
// The visible drawing of the geo objects into the control's memory DC: the
// measurement in red with its running distances, lines and areas in blue, the
// marks as pins with their labels, the handles and the delete icon of the current
// object, and the line that follows the mouse while an object is being drawn.
#include "WinGeometry.h"
#include "WinTypes.h"

#include <string_view>

class CDC;
class CGeoDocument;
class CGeoObject;
class CTavlinArt;

struct CGeoDrawContext {
    LONG x0 = 0, y0 = 0;  // zoom-0 map position of view pixel (0, 0)
    int zoom = 0;
    int width = 0, height = 0;
    CGeoObject* current = nullptr;
    POINT mouse{};  // the cursor in view pixels
    double mouseLng = 0, mouseLat = 0;
    CTavlinArt* art = nullptr;
};

// A framed text box: the text's rectangle at (x, y) widened by 3 to the right and
// below, filled with the background, framed in the text colour, the text one pixel
// in. Nothing for an empty text.
void DrawLabel(CDC& dc, int x, int y, std::string_view text, COLORREF textColour, int height, COLORREF background,
               int bkMode);

class CGeoPainter {
public:
    static void DrawDocument(CDC& dc, CGeoDocument& document, const CGeoDrawContext& context);
    static void DrawObject(CDC& dc, CGeoObject& object, const CGeoDrawContext& context);

private:
    static POINT ViewPoint(LONG x, LONG y, const CGeoDrawContext& context);
    static void DrawPath(CDC& dc, CGeoObject& object, const CGeoDrawContext& context);
    static void DrawMarks(CDC& dc, CGeoObject& marks, const CGeoDrawContext& context);
};
