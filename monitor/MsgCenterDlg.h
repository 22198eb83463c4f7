#pragma once
// "消息中心" (dialog 233): the results of the remote anti-theft commands, one at a
// time, with buttons to step through them.
#include "Dialog.h"

#include <string>
#include <vector>

class CMsgCenterDlg : public CDialog {
public:
    explicit CMsgCenterDlg(CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    // Appends the text and shows it.
    void AddMessage(const std::string& text);
    void ShowCurrent();
    int GetCurrent() const { return m_nCurrent; }
    int GetCount() const { return static_cast<int>(m_arrMessages.size()); }
    const std::string& GetShownText() const { return m_strShown; }

protected:
    afx_msg void OnFirst();
    afx_msg void OnPrevious();
    afx_msg void OnNext();
    afx_msg void OnLast();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::string> m_arrMessages;
    int m_nCurrent = -1;
    std::string m_strShown;
};
