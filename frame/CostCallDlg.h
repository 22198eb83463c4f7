#pragma once
// The cost reminder (dialog 346): the platform's cost page in a browser filling
// the dialog, logged in with the user's name and enciphered password. It closes
// itself after the display time of the user's COST_CALL right and then arms the
// frame's timer 999 for the next reminder; a display time of 0 keeps it open and
// arms nothing.
#include "Dialog.h"

#include <string>

class CHtmlCtrl;

class CCostCallDlg : public CDialog {
public:
    CCostCallDlg(CWnd* pParent, int showSeconds, int intervalSeconds);
    ~CCostCallDlg() override;

    BOOL OnInitDialog() override;
    const std::string& GetPageUrl() const { return m_strUrl; }
    CHtmlCtrl* GetBrowser() const { return m_pBrowser; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

private:
    CHtmlCtrl* m_pBrowser = nullptr;
    std::string m_strUrl;
    int m_nShowSeconds;
    int m_nIntervalSeconds;
};
