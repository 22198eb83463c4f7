/*
 * Fills a dialog with a web view whose page is loaded late. OnInitDialog creates the browser and
 * gives m_heldPage a visibility test and LoadPage as callbacks; OnTimer passes timer messages to
 * it first. The dialog owns the browser and deletes it in the destructor.
 */
#include "WebBrowserDlg.h"

#include "DC.h"
#include "Log.h"
#include "OrvekApp.h"
#include "PlatformPage.h"
#include "WebBrowser2.h"

BEGIN_MESSAGE_MAP(CWebBrowserDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CWebBrowserDlg::CWebBrowserDlg(CWnd* pParent) : CDialog(IDD_WEB_BROWSER, pParent) {}

CWebBrowserDlg::~CWebBrowserDlg() { delete m_browser; }

BOOL CWebBrowserDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_browser = new CWebBrowser2;
    // On failure m_browser stays set but has no window, and no page is held; the dialog still
    // opens, empty.
    if (!m_browser->CreateFromStatic(IDC_WEB_BROWSER, this)) {
        CLog::LogString(0, "CWebBrowserDlg::OnInitDialog the browser could not be made");
        return TRUE;
    }
    m_heldPage.Hold(this, [this] { return IsWindowVisible(); }, [this] { LoadPage(); });
    return TRUE;
}

void CWebBrowserDlg::LoadPage() {
    COrvekApp* app = COrvekApp::GetApp();
    const std::string url = app ? app->m_strBigScreenUrl : std::string();
    // The temporary string behind c_str() lives until the end of the whole statement, so the
    // pointer holds during Navigate.
    m_browser->Navigate(url.empty() ? platformpage::DefaultStartPage().c_str() : url.c_str());
}

void CWebBrowserDlg::OnTimer(UINT_PTR nIDEvent) {
    if (!m_heldPage.OnTimer(nIDEvent)) CDialog::OnTimer(nIDEvent);
}

void CWebBrowserDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has made the browser.
    if (m_browser && m_browser->GetSafeHwnd()) {
        m_browser->MoveWindow(0, 0, cx, cy);
        m_browser->Invalidate();
    }
}

void CWebBrowserDlg::OnPaint() {
    // The browser covers the dialog.
    CPaintDC dc(this);
}
