/*
 * Shows a running count while a playback's points are converted: a 100 ms timer copies the shared
 * counter g_nConvertedCount into the dialog. Nothing here does any counting, so the number shown
 * can be a tick behind.
 */
#include "ParseStatDlg.h"

#include "HttpJob.h"
#include "WinApp.h"

namespace {
constexpr UINT IDD_PARSE_STAT = 332;
constexpr UINT IDC_PARSED = 1386;
constexpr UINT IDC_FETCHED = 1385;
constexpr UINT IDC_CANCEL_PLAYBACK = 1361;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kCancelPlayback = 33003;
}  // namespace

BEGIN_MESSAGE_MAP(CParseStatDlg, CDialog)
    ON_WM_TIMER()
    ON_BN_CLICKED(IDC_CANCEL_PLAYBACK, OnCancelPlayback)
END_MESSAGE_MAP()

CParseStatDlg::CParseStatDlg(CWnd* pParent) : CDialog(IDD_PARSE_STAT, pParent) {}

BOOL CParseStatDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetDlgItemText(IDC_PARSED, "0");
    SetDlgItemText(IDC_FETCHED, "0");
    SetTimer(kTickTimer, 100, nullptr);
    return TRUE;
}

void CParseStatDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kTickTimer) return;
    SetDlgItemText(IDC_PARSED, std::to_string(g_nConvertedCount.load()).c_str());
}

// CDialog::OnCancel is not called, because it would end the dialog. SendMessage returns only after
// the main frame has handled the command.
void CParseStatDlg::OnCancel() {
    // The playback ends; the count stays on show until the owner hides the dialog.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) main->SendMessage(WM_COMMAND, kCancelPlayback, 0);
}
