#pragma once
// The big-screen page as a child dialog (dialog 405) of a docking bar: the web
// view in place of control 1433, filling the dialog, on config.dat [ServerType]
// BigScreenUrl or the default start page. The page is asked for once the map page in
// front is ready, or once the bar is shown (the frame says so: LoadHeldPage), or
// after 10 s (CHeldPage): nobody sees it before the big screen.
#include "Dialog.h"
#include "HeldPage.h"

class CWebBrowser2;

constexpr UINT IDD_WEB_BROWSER = 405;
constexpr UINT IDC_WEB_BROWSER = 1433;

class CWebBrowserDlg : public CDialog {
public:
    explicit CWebBrowserDlg(CWnd* pParent = nullptr);
    ~CWebBrowserDlg() override;
    BOOL OnInitDialog() override;
    CWebBrowser2* GetBrowser() const { return m_browser; }
    // The page at once, when it is still held.
    void LoadHeldPage() { m_heldPage.Release(); }
    BOOL IsPageHeld() const { return m_heldPage.IsHeld(); }

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    void LoadPage();

    CWebBrowser2* m_browser = nullptr;
    CHeldPage m_heldPage;
};
