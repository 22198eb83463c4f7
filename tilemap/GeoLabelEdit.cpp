/*
 * Lets the base edit handle the loss of focus, then runs the callback.
 */
#include "GeoLabelEdit.h"

BEGIN_MESSAGE_MAP(CGeoLabelEdit, CEdit)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

void CGeoLabelEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    if (m_onKillFocus) m_onKillFocus();
}
