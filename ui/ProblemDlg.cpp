/*
 * Keeps a web page in a dialog that outlives its close box. PostNavigate sends the login form, and
 * the page view calls OnPageLoaded when a document completes, which shows the dialog or, after a
 * close, keeps it hidden once. m_showOnLoad carries that choice from OnCancel to the next load.
 * OnInitDialog has to run before PostNavigate, since it makes the page view.
 */
#include "ProblemDlg.h"

#include "WatchedHtmlCtrl.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CProblemDlg, CDialog)

BEGIN_MESSAGE_MAP(CProblemDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_ACTIVATE()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMsg)
END_MESSAGE_MAP()

namespace {
constexpr UINT SC_CLOSE_COMMAND = 0xF060;

// The page view tells its dialog when a page has loaded.
class CProblemHtml : public CWatchedHtmlCtrl {
public:
    explicit CProblemHtml(CProblemDlg* owner) : m_owner(owner) {}
    void OnDocumentComplete(LPCTSTR lpszURL) override {
        CWatchedHtmlCtrl::OnDocumentComplete(lpszURL);
        m_owner->OnPageLoaded();
    }

private:
    // Not owned. The dialog deletes this view in its destructor, so the pointer is good for the
    // view's lifetime.
    CProblemDlg* m_owner;
};
}  // namespace

CProblemDlg::CProblemDlg(CWnd* pParent) : CDialog(IDD_PROBLEM, pParent) {}

CProblemDlg::~CProblemDlg() {
    WipeCredentials();
    delete m_html;
}

void CProblemDlg::WipeCredentials() {
    // Zeroed before clear, because clear just resets the length and would leave the bytes in the
    // buffer.
    std::fill(m_postData.begin(), m_postData.end(), '\0');
    m_postData.clear();
    m_postData.shrink_to_fit();
    m_postLength = 0;
}

BOOL CProblemDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_html = new CProblemHtml(this);
    if (!m_html->CreateFromStatic(IDC_PROBLEM_HTML, this))
        CLog::LogString(0, "CProblemDlg::OnInitDialog the page view could not be made");
    const int cx = GetSystemMetrics(SM_CXSCREEN) - 400;
    const int cy = GetSystemMetrics(SM_CYSCREEN) - 400;
    // A 1920 by 1080 screen gives 1520 by 680; a small screen still gets at least 100 by 100.
    SetWindowPos(nullptr, 300, 200, std::max(cx, 100), std::max(cy, 100), SWP_NOZORDER);
    // The template's place of the page is far smaller than the dialog: the page
    // fills the dialog's client instead.
    FitPage();
    return TRUE;
}

void CProblemDlg::FitPage() {
    // OnSize can arrive before the view is made, and a view whose creation failed has no window.
    if (!m_html || !m_html->GetSafeHwnd()) return;
    RECT rc;
    GetClientRect(&rc);
    m_html->MoveWindow(0, 0, rc.right - rc.left, rc.bottom - rc.top);
}

void CProblemDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    FitPage();
}

void CProblemDlg::PostNavigate(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                               const void* lpvPostData, DWORD dwPostDataLen) {
    if (lpszURL) m_url = lpszURL;
    m_flags = dwFlags;
    if (lpszHeaders) m_headers = lpszHeaders;
    if (m_html) {
        m_html->Navigate2(lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
        // The page says "loadOver" once the login is through; until then it is repeated.
        static_cast<CWatchedHtmlCtrl*>(m_html)->StartLoginWait(m_nLoginWaitMs);
    } else {
        CLog::LogString(0, "CProblemDlg::PostNavigate no page view");
    }
    WipeCredentials();
    // Timer 1 fires once: OnTimer takes the focus and stops it. OnActivate uses the same id, so
    // its 10 ms wait replaces this minute if it is still running.
    SetTimer(1, 60000);
}

void CProblemDlg::OnCancel() {
    // Set before the reload, so that the load it starts finds the flag down. The base OnCancel is
    // not called, as it would end the dialog instead of hiding it.
    m_showOnLoad = FALSE;
    // The page again, by the session the first login opened: no credentials resent.
    if (m_html && !m_url.empty()) m_html->Navigate2(m_url.c_str(), m_flags);
    ShowWindow(SW_HIDE);
}

LRESULT CProblemDlg::OnSysCommandMsg(WPARAM wParam, LPARAM) {
    // Windows uses the low four bits of a system command itself, so they are masked off: 0xF063
    // also counts as close.
    if ((wParam & 0xFFF0) == SC_CLOSE_COMMAND) {
        OnCancel();
        return 0;
    }
    return Default();
}

void CProblemDlg::OnPageLoaded() {
    if (m_showOnLoad) {
        ShowWindow(SW_SHOW);
    } else {
        m_showOnLoad = TRUE;
    }
}

void CProblemDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == 1) {
        SetFocus();
        KillTimer(1);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CProblemDlg::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized) {
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // When the visible dialog loses activation, the short timer lets the switch finish before
    // OnTimer takes the focus back.
    if (IsWindowVisible() && nState == WA_INACTIVE) SetTimer(1, 10);
}
