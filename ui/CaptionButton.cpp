/*
 * Draws the pin and its edge: sunken while pressed, raised while only hot, and none otherwise.
 */
#include "CaptionButton.h"

#include "DC.h"
#include "SysColors.h"

void CCaptionButton::Paint(CDC* pDC, BOOL bCaptionActive) {
    const CRect rc = GetRect();
    if (pressed) pDC->Draw3dRect(&rc, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    else if (hot) pDC->Draw3dRect(&rc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    CPen pen(PS_SOLID, 1, bCaptionActive ? RGB(255, 255, 255) : RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&pen);
    // The outline is left open at the bottom, where the base line closes it; the extra stroke at x
    // + 7 thickens the right side.
    const POINT box[] = {{x + 4, y + 8}, {x + 4, y + 3}, {x + 8, y + 3}, {x + 8, y + 8}};
    pDC->Polyline(box, 4);
    pDC->MoveTo(x + 7, y + 3);
    pDC->LineTo(x + 7, y + 8);
    pDC->MoveTo(x + 2, y + 8);
    pDC->LineTo(x + 11, y + 8);
    pDC->MoveTo(x + 6, y + 8);
    pDC->LineTo(x + 6, y + 12);
    pDC->SelectObject(old);
}
