#pragma once
// "选择一公司下载数据": the company whose data the download fetches, for a user who
// may act for several.
#include "Dialog.h"

#include <string>

class CLoginSession;

class CSelectCorpDlg : public CDialog {
public:
    CSelectCorpDlg() : CDialog(413) {}
    void SetCompany(const std::string& id, const std::string& name) { m_strCorpId = id, m_strCorpName = name; }
    void SetLoginSession(CLoginSession* session) { m_pSession = session; }
    const std::string& GetCorpId() const { return m_strCorpId; }
    const std::string& GetCorpName() const { return m_strCorpName; }

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    std::string m_strCorpId;
    std::string m_strCorpName;
    CLoginSession* m_pSession = nullptr;
};
