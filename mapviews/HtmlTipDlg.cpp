/*
 * Hosts a web page in a dialog and wipes the stored post data after use. OnInitDialog creates the
 * page control, so a Navigate2 before it loads nothing but still clears the data.
 */
#include "HtmlTipDlg.h"

#include "WatchedHtmlCtrl.h"
#include "Log.h"
#include "SysColors.h"

#include <algorithm>

CHtmlTipDlg::CHtmlTipDlg(CWnd* pParent) : CDialog(IDD_HTML_TIP, pParent) {}

CHtmlTipDlg::~CHtmlTipDlg() {
    std::fill(m_strPostData.begin(), m_strPostData.end(), '\0');
    delete m_html;
}

BOOL CHtmlTipDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_html = new CWatchedHtmlCtrl;
    if (!m_html->CreateFromStatic(IDC_HTML_TIP, this))
        CLog::LogString(0, "CHtmlTipDlg::OnInitDialog the page view could not be made");
    // The dialog takes the screen less 400 each way, but at least 100: 1920 by 1080 gives 1520 by
    // 680.
    const int cx = std::max(GetSystemMetrics(SM_CXSCREEN) - 400, 100);
    const int cy = std::max(GetSystemMetrics(SM_CYSCREEN) - 400, 100);
    SetWindowPos(nullptr, 300, 200, cx, cy, SWP_NOZORDER);
    if (m_html->GetSafeHwnd()) m_html->MoveWindow(0, 0, cx, cy);
    return TRUE;
}

void CHtmlTipDlg::Navigate2(LPCTSTR lpszURL, DWORD dwFlags, LPCTSTR lpszTargetFrameName, LPCTSTR lpszHeaders,
                            const void* lpvPostData, DWORD dwPostDataLen) {
    // The wipe follows the call because lpvPostData may point into m_strPostData.
    if (m_html) m_html->Navigate2(lpszURL, dwFlags, lpszTargetFrameName, lpszHeaders, lpvPostData, dwPostDataLen);
    // The login body is as good as the password: kept no longer than its post.
    std::fill(m_strPostData.begin(), m_strPostData.end(), '\0');
    m_strPostData.clear();
    m_nPostDataLen = 0;
}
