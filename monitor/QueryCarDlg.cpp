/*
 * Moves the plate between its field and m_strPlate; CFindCarDlg sets the label once the controls
 * exist.
 */
#include "QueryCarDlg.h"

#include "FindCarDlg.h"

namespace {
constexpr int IDC_QUERY_PLATE = 1423;
}

CQueryCarDlg::CQueryCarDlg(CWnd* pParent) : CDialog(361, pParent) {}

BOOL CQueryCarDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    CFindCarDlg::ApplyPlateLabel(*this);
    return TRUE;
}

void CQueryCarDlg::DoDataExchange(CDataExchange* pDX) { DDX_Text(pDX, IDC_QUERY_PLATE, m_strPlate); }
