/*
 * Exchanges a name, a code and a colour value between the controls and the members, and checks
 * their limits.
 */
#include "AlertZoneDlg.h"

BEGIN_MESSAGE_MAP(CAlertZoneDlg, CDialog)
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CAlertZoneDlg::CAlertZoneDlg(CWnd* pParent) : CDialog(253, pParent) {}

void CAlertZoneDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    // Each DDV check follows the DDX of the same control, so that a failed check returns the focus
    // to that control.
    DDX_Text(pDX, 233, m_strName);
    DDV_MaxChars(pDX, m_strName, 18);
    DDX_Text(pDX, 234, m_strCode);
    DDV_MaxChars(pDX, m_strCode, 8);
    DDX_Text(pDX, 235, m_nColour);
    DDV_MinMaxUInt(pDX, m_nColour, 0, 20);
}

void CAlertZoneDlg::OnLButtonUp(UINT, CPoint) { OnOK(); }
