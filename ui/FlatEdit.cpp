#include "FlatEdit.h"

#include "DC.h"
#include "SysColors.h"

IMPLEMENT_DYNAMIC(CFlatEdit, CEdit)

BEGIN_MESSAGE_MAP(CFlatEdit, CEdit)
    ON_WM_TIMER()
    ON_WM_SETFOCUS()
    ON_WM_SYSCOLORCHANGE()
END_MESSAGE_MAP()

CFlatEdit::CFlatEdit()
    : m_highlight(GetSysColor(COLOR_BTNHIGHLIGHT)), m_shadow(GetSysColor(COLOR_BTNSHADOW)), m_face(GetSysColor(COLOR_BTNFACE)) {}

CFlatEdit::~CFlatEdit() = default;

void CFlatEdit::OnSysColorChange() {
    CWnd::OnSysColorChange();
    m_highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    m_shadow = GetSysColor(COLOR_BTNSHADOW);
    m_face = GetSysColor(COLOR_BTNFACE);
}

void CFlatEdit::DrawBorderIn(CDC* pDC, const CRect& client, BOOL bHot) const {
    CRect rc = client;
    if (!bHot) {
        pDC->Draw3dRect(&rc, m_face, m_face);
        return;
    }
    pDC->Draw3dRect(&rc, m_shadow, m_highlight);
    if (m_hWnd && !IsWindowEnabled()) return;
    CRect in3 = rc;
    in3.DeflateRect(3, 3);
    pDC->Draw3dRect(&in3, m_face, m_face);
    CRect in2 = rc;
    in2.DeflateRect(2, 2);
    pDC->Draw3dRect(&in2, m_shadow, m_highlight);
}

// The mouse's arrival is not seen by the native edit, so the hot look is checked
// every 100 ms from the moment the edit takes the focus until the cursor is gone.
void CFlatEdit::OnSetFocus(CWnd* pOldWnd) {
    CWnd::OnSetFocus(pOldWnd);
    SetTimer(1, 100);
}

void CFlatEdit::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != 1) {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    CPoint pt;
    GetCursorPos(&pt);
    CRect rc;
    GetWindowRect(&rc);
    m_hot = rc.PtInRect(pt);
    if (!m_hot) KillTimer(1);
    Invalidate(FALSE);
}
