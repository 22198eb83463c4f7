/*
 * Redirects drawing into a bitmap the size of the target's clip box, with the target's colours and
 * font, and copies it over on destruction.
 */
#include "OffscreenDC.h"

COffscreenDC::COffscreenDC(CDC* pDC) : m_pTarget(pDC) {
    RECT clip{0, 0, 0, 0};
    if (pDC) pDC->GetClipBox(&clip);
    m_rect = clip;
    // With nothing to show, drawing still needs a surface; it is simply not copied.
    m_bDirect = pDC == nullptr || m_rect.IsRectEmpty();
    CreateCompatibleDC(pDC);
    m_bitmap.CreateCompatibleBitmap(pDC, m_bDirect ? 1 : m_rect.Width(), m_bDirect ? 1 : m_rect.Height());
    m_pOldBitmap = SelectObject(&m_bitmap);
    // Lets callers keep the target's coordinates: with a clip box starting at (10, 20), that point
    // lands on bitmap pixel (0, 0).
    if (!m_bDirect) SetWindowOrg(m_rect.left, m_rect.top);
    if (pDC) {
        SetBkColor(pDC->GetBkColor());
        SetTextColor(pDC->GetTextColor());
        if (CFont* f = pDC->GetCurrentFont()) SelectObject(f);
    }
}

COffscreenDC::~COffscreenDC() {
    if (!m_bDirect) {
        // The copy reads from the bitmap's corner, so the shifted origin is undone first.
        SetWindowOrg(0, 0);
        m_pTarget->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
    }
    SelectObject(m_pOldBitmap);
}
