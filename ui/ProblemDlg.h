#pragma once
// The hidden dialog in which the main frame keeps the platform's problem page,
// logged in once by a form POST; closing it only hides it and reloads the page.
//
// The login body is as good as the password, so it is posted once and wiped:
// reloading relies on the session the page's server gave the web view, and the
// credentials are never sent again.
#include "Dialog.h"

#include <string>

class CHtmlCtrl;

constexpr UINT IDD_PROBLEM = 311;
constexpr UINT IDC_PROBLEM_HTML = 1380;

class CProblemDlg : public CDialog {
    DECLARE_DYNAMIC(CProblemDlg)

public:
    explicit CProblemDlg(CWnd* pParent = nullptr);
    ~CProblemDlg() override;

    void PostNavigate(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                      const void* lpvPostData, DWORD dwPostDataLen);
    BOOL OnInitDialog() override;
    // The close box: the page is loaded again without showing the dialog, which hides.
    void OnCancel() override;
    // The page has loaded: shown when m_showOnLoad, else kept hidden once.
    virtual void OnPageLoaded();
    CHtmlCtrl* GetHtml() const { return m_html; }

    BOOL m_showOnLoad = TRUE;
    // How long the page view waits for the login's answer before it posts it again.
    UINT m_nLoginWaitMs = 60000;
    std::string m_url;
    DWORD m_flags = 0;
    std::string m_headers;
    std::string m_postData;
    int m_postLength = 0;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    LRESULT OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void WipeCredentials();
    // The page view over the whole client.
    void FitPage();
    CHtmlCtrl* m_html = nullptr;
};
