/*
 * Lets the user pick one of the session's companies by name and passes the choice back to the
 * session. OnInitDialog fills the combo box, and OnOK turns the name into an id.
 */
#include "SelectCorpDlg.h"

#include "ComboBox.h"
#include "LoginSession.h"

BOOL CSelectCorpDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_pSession) {
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(1292)))
            for (const auto& [name, id] : m_pSession->GetCorpIdsByName()) combo->AddString(name.c_str());
    }
    // Runs after the list is filled, so the name given through SetCompany appears in the finished
    // box.
    UpdateData(FALSE);
    return TRUE;
}

void CSelectCorpDlg::OnOK() {
    UpdateData(TRUE);
    if (m_pSession) {
        const auto& ids = m_pSession->GetCorpIdsByName();
        // A name typed that names no company keeps the company chosen before.
        if (auto found = ids.find(m_strCorpName); found != ids.end()) m_strCorpId = found->second;
        m_pSession->SetCompany(m_strCorpId, m_strCorpName);
    }
    EndDialog(IDOK);
}

void CSelectCorpDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_CBString(pDX, 1292, m_strCorpName);
}
