/*
 * Shows a picture that is drawn elsewhere: SetMemDC stores a borrowed DC, and each paint copies
 * its top-left part over the client area. The DC is not deleted here, so its owner must call
 * SetMemDC(nullptr) before destroying it.
 */
#include "SpeedCurveWnd.h"

#include "DC.h"

BEGIN_MESSAGE_MAP(CSpeedCurveWnd, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CSpeedCurveWnd::CSpeedCurveWnd() : CDialog(244, nullptr) {}

BOOL CSpeedCurveWnd::OnInitDialog() {
    CDialog::OnInitDialog();
    GetClientRect(&m_rcClient);
    return TRUE;
}

void CSpeedCurveWnd::OnSize(UINT, int cx, int cy) { m_rcClient = RECT{0, 0, cx, cy}; }

void CSpeedCurveWnd::SetMemDC(CDC* pDC) {
    m_pMemDC = pDC;
    if (m_hWnd) Invalidate(FALSE);
}

BOOL CSpeedCurveWnd::OnEraseBkgnd(CDC*) {
    // The picture covers the window: erasing would only flicker.
    return TRUE;
}

void CSpeedCurveWnd::OnPaint() {
    CPaintDC dc(this);
    // Without a DC, CPaintDC alone validates the window, which ends the paint requests.
    if (m_pMemDC)
        dc.BitBlt(0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top, m_pMemDC, 0, 0,
                  SRCCOPY);
}
