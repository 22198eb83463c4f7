/*
 * Puts a step's text and position on the dialog, skipping a bar that is not there, and pumps
 * waiting messages after each change so the window can repaint during an exchange.
 */
#include "ProgressDlg.h"

#include "ProgressCtrl.h"

CProgressCtrl* CProgressDlg::Bar() { return dynamic_cast<CProgressCtrl*>(GetDlgItem(1371)); }

void CProgressDlg::SetStep(const std::string& text, int position, int upper) {
    m_strText = text;
    if (CProgressCtrl* bar = Bar()) {
        bar->SetRange32(0, upper & 0xFFFF);
        bar->SetPos(position);
    }
    // The exchange needs a window; before that only the member holds the text.
    if (GetSafeHwnd()) UpdateData(FALSE);
    PumpWaitingMessages();
}

void CProgressDlg::SetPos(int position) {
    if (CProgressCtrl* bar = Bar()) bar->SetPos(position);
    PumpWaitingMessages();
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1032, m_strText);
}
