/*
 * Exchanges the edit's text with the string member, both ways.
 */
#include "QueryNameDlg.h"

void CQueryNameDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1024, m_strText);
}
