/*
 * One exchange serves both directions: UpdateData(FALSE) shows m_strCompany in the combo,
 * UpdateData(TRUE) reads the text back.
 */
#include "PositionReportDlg.h"

#include "Dialog.h"

namespace {
constexpr UINT IDD_POSITION_REPORT = 263;
constexpr UINT IDC_COMPANY = 1333;
}  // namespace

CPositionReportDlg::CPositionReportDlg(CWnd* pParent) : CDialog(IDD_POSITION_REPORT, pParent) {}

void CPositionReportDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, IDC_COMPANY, m_strCompany);
}
