/*
 * Keeps a growing list of messages and shows one of them in a text field through dialog data
 * exchange. m_nCurrent counts from 1, with -1 before the first message; each step changes it and
 * then calls ShowCurrent.
 */
#include "MsgCenterDlg.h"

BEGIN_MESSAGE_MAP(CMsgCenterDlg, CDialog)
    ON_BN_CLICKED(1307, OnFirst)
    ON_BN_CLICKED(1308, OnPrevious)
    ON_BN_CLICKED(1309, OnNext)
    ON_BN_CLICKED(1310, OnLast)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CMsgCenterDlg::CMsgCenterDlg(CWnd* pParent) : CDialog(233, pParent) {}

void CMsgCenterDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, 1274, m_strShown);
}

void CMsgCenterDlg::AddMessage(const std::string& text) {
    m_arrMessages.push_back(text);
    m_nCurrent = GetCount();
    ShowCurrent();
}

// Without a window only m_strShown is set; the data exchange fills the field when the dialog is
// initialised.
void CMsgCenterDlg::ShowCurrent() {
    if (m_arrMessages.empty()) return;
    m_strShown = m_nCurrent >= 1 && m_nCurrent <= GetCount() ? m_arrMessages[m_nCurrent - 1] : std::string();
    if (GetSafeHwnd()) UpdateData(FALSE);
}

void CMsgCenterDlg::OnFirst() {
    m_nCurrent = 1;
    ShowCurrent();
}

void CMsgCenterDlg::OnPrevious() {
    if (m_nCurrent > 1) --m_nCurrent;
    ShowCurrent();
}

// Stops at the last message, without wrapping round.
void CMsgCenterDlg::OnNext() {
    if (m_nCurrent < GetCount()) ++m_nCurrent;
    ShowCurrent();
}

void CMsgCenterDlg::OnLast() {
    m_nCurrent = GetCount();
    ShowCurrent();
}

void CMsgCenterDlg::OnDestroy() {
    m_arrMessages.clear();
    m_nCurrent = -1;
    CDialog::OnDestroy();
}
