#pragma once
// A 13 x 13 button drawn in a tabbed bar's caption; the pin kind draws a pin.
#include "GdiTypes.h"
#include "WinGeometry.h"

class CDC;

class CCaptionButton {
public:
    virtual ~CCaptionButton() = default;
    virtual CRect GetRect() const { return CRect(x, y, x + 13, y + 13); }
    virtual void Paint(CDC* pDC, BOOL bCaptionActive);

    BOOL pressed = FALSE;
    BOOL hot = FALSE;
    int x = 0;
    int y = 0;
    BOOL pinned = FALSE;
};
