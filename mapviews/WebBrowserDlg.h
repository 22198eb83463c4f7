#pragma once
// The big-screen page as a child dialog (dialog 405) of a docking bar: the web
// view in place of control 1433, filling the dialog, on config.dat [ServerType]
// BigScreenUrl or the default start page.
#include "Dialog.h"

class CWebBrowser2;

constexpr UINT IDD_WEB_BROWSER = 405;
constexpr UINT IDC_WEB_BROWSER = 1433;

class CWebBrowserDlg : public CDialog {
public:
    explicit CWebBrowserDlg(CWnd* pParent = nullptr);
    ~CWebBrowserDlg() override;
    BOOL OnInitDialog() override;
    CWebBrowser2* GetBrowser() const { return m_browser; }

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    CWebBrowser2* m_browser = nullptr;
};
