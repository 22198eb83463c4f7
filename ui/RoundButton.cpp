#include "RoundButton.h"

#include "DC.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CRoundButton, CButton)

BEGIN_MESSAGE_MAP(CRoundButton, CButton)
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

CRoundButton::CRoundButton() {
    m_penOutline.CreatePen(PS_INSIDEFRAME, 1, RGB(0, 0, 0));
    m_penALeft.CreatePen(PS_INSIDEFRAME, 3, RGB(250, 196, 88));
    m_penARight.CreatePen(PS_INSIDEFRAME, 3, RGB(251, 202, 106));
    m_penATop.CreatePen(PS_INSIDEFRAME, 2, RGB(252, 210, 121));
    m_penABottom.CreatePen(PS_INSIDEFRAME, 2, RGB(229, 151, 0));
    m_penBLeft.CreatePen(PS_INSIDEFRAME, 3, RGB(200, 198, 0));
    m_penBRight.CreatePen(PS_INSIDEFRAME, 3, RGB(220, 189, 0));
    m_penBTop.CreatePen(PS_INSIDEFRAME, 2, RGB(220, 201, 0));
    m_penBBottom.CreatePen(PS_INSIDEFRAME, 2, RGB(220, 201, 0));
}

CRoundButton::~CRoundButton() = default;

BOOL CRoundButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

COLORREF CRoundButton::FaceColor(int i, BOOL bHover, BOOL bActive) {
    const int a = 255 - i / 3, b = 255 - i / 4, c = 255 - i / 5;
    int rg, bl;
    if (bHover) rg = b, bl = bActive ? a : c;
    else rg = a, bl = bActive ? b : c;
    return RGB(rg, rg, bl);
}

void CRoundButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
    CDC* dc = lpDIS->hDC;
    const int saved = dc->SaveDC();
    CRect rc = lpDIS->rcItem;
    dc->SelectObject(&m_penOutline);
    dc->SelectStockObject(NULL_BRUSH);
    dc->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 5, 5);
    const UINT state = lpDIS->itemState;
    m_bFocused = (state & ODS_FOCUS) != 0;
    m_bActive = m_bFocused || (state & (ODS_SELECTED | ODS_DEFAULT)) != 0;
    rc.DeflateRect(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
    DrawFace(dc, rc);
    if (m_bHover || m_bFocused) DrawHighlight(dc, rc);

    std::string text = GetWindowText();
    if (text.size() > 259) text.resize(259);
    if (CFont* f = GetFont()) dc->SelectObject(f);
    const CSize ext = dc->GetTextExtent(text);
    int x = (rc.left + rc.right) / 2 - ext.cx / 2;
    int y = (rc.top + rc.bottom) / 2 - ext.cy / 2;
    if (state & ODS_SELECTED) ++x, ++y;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor((state & ODS_DISABLED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(255, 0, 0));
    CRect tr(x, y, x + ext.cx, y + ext.cy);
    dc->DrawText(text, &tr, DT_SINGLELINE | DT_NOCLIP);
    dc->RestoreDC(saved);
}

void CRoundButton::DrawFace(CDC* pDC, const CRect& rc) {
    const int h = rc.Height();
    if (h <= 0) return;
    for (int y = rc.top; y <= rc.bottom; ++y) {
        const int i = std::min(63, y * 63 / h);
        pDC->FillSolidRect(rc.left, y, rc.Width(), 1, FaceColor(i, m_bHover, m_bActive));
    }
}

void CRoundButton::DrawHighlight(CDC* pDC, const CRect& rc) {
    const bool setB = m_bFocused && !m_bHover;
    pDC->SelectObject(setB ? &m_penBLeft : &m_penALeft);
    pDC->MoveTo(rc.left, rc.bottom - 1);
    pDC->LineTo(rc.left, rc.top + 1);
    pDC->SelectObject(setB ? &m_penBRight : &m_penARight);
    pDC->MoveTo(rc.right - 1, rc.bottom - 1);
    pDC->LineTo(rc.right - 1, rc.top);
    pDC->SelectObject(setB ? &m_penBTop : &m_penATop);
    pDC->MoveTo(rc.left - 1, rc.top);
    pDC->LineTo(rc.right - 1, rc.top);
    pDC->SelectObject(setB ? &m_penBBottom : &m_penABottom);
    pDC->MoveTo(rc.left, rc.bottom);
    pDC->LineTo(rc.right - 1, rc.bottom);
    if (setB) pDC->DrawFocusRect(&rc);
}

void CRoundButton::OnMouseMove(UINT nFlags, CPoint point) {
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_HOVER, m_hWnd, 1};
        m_bTracking = TrackMouseEvent(&tme);
    }
    CWnd::OnMouseMove(nFlags, point);
}

LRESULT CRoundButton::OnMouseHover(WPARAM, LPARAM) {
    m_bHover = TRUE;
    Invalidate(TRUE);
    return 0;
}

LRESULT CRoundButton::OnMouseLeave(WPARAM, LPARAM) {
    m_bHover = FALSE;
    m_bTracking = FALSE;
    Invalidate(FALSE);
    return 0;
}
