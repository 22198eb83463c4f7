#pragma once
// The tip dialog "提示" (dialog 396): the platform's tip page in an HTML control
// that takes the place of static 1426, shown and hidden by the page's own links
// ("openRemind", "closeRemind"). It is created hidden; the login is posted once
// and wiped.
#include "Dialog.h"

#include <string>

class CHtmlCtrl;

constexpr UINT IDD_HTML_TIP = 396;
constexpr UINT IDC_HTML_TIP = 1426;

class CHtmlTipDlg : public CDialog {
public:
    explicit CHtmlTipDlg(CWnd* pParent = nullptr);
    ~CHtmlTipDlg() override;

    BOOL OnInitDialog() override;
    void Navigate2(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                   const void* lpvPostData, DWORD dwPostDataLen);
    CHtmlCtrl* GetHtml() const { return m_html; }

    std::string m_strUrl;
    std::string m_strHeaders;
    std::string m_strPostData;
    int m_nPostDataLen = 0;

private:
    CHtmlCtrl* m_html = nullptr;
};
