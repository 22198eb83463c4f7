/*
 * Watches the links a page follows and the wait for a login answer. OnBeforeNavigate2 turns a link
 * into calls on the host, which is the main window if it implements CHtmlCtrlHost. StartLoginWait
 * starts m_watch together with a timer, and OnTimer lets m_watch decide whether to repeat, fail or
 * stop. A link that reports loadOver ends both.
 */
#include "WatchedHtmlCtrl.h"

#include "Log.h"
#include "WinApp.h"

CHtmlCtrlHost* CHtmlCtrlHost::Get() {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->m_hWnd) return nullptr;
    return dynamic_cast<CHtmlCtrlHost*>(main);
}

BEGIN_MESSAGE_MAP(CWatchedHtmlCtrl, CHtmlCtrl)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void CWatchedHtmlCtrl::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                                         const std::string& baPostedData, LPCTSTR lpszHeaders, BOOL* pbCancel) {
    CHtmlCtrl::OnBeforeNavigate2(lpszURL, nFlags, lpszTargetFrameName, baPostedData, lpszHeaders, pbCancel);
    CHtmlCtrlHost* host = CHtmlCtrlHost::Get();
    if (!host || !lpszURL) return;
    // The link is never cancelled: the page goes on as it asked.
    const CHtmlCtrlWatch::Actions a = CHtmlCtrlWatch::OnLink(lpszURL, host->GetAskKeywords());
    if (a.showTip) host->ShowTipDialog(TRUE);
    else if (a.hideTip) host->ShowTipDialog(FALSE);
    if (a.loadOver) {
        KillTimer(kLoginTimer);
        m_watch.OnLoadOver();
    }
    if (a.askMatch) host->PopUpProblemDialog();
}

void CWatchedHtmlCtrl::StartLoginWait(UINT nIntervalMs) {
    m_watch.StartWaiting();
    SetTimer(kLoginTimer, nIntervalMs);
}

void CWatchedHtmlCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kLoginTimer) {
        CHtmlCtrl::OnTimer(nIDEvent);
        return;
    }
    CHtmlCtrlHost* host = CHtmlCtrlHost::Get();
    // Without a host m_watch is not asked, so the tick does not count.
    if (!host) return;
    switch (m_watch.OnTimerTick()) {
    case CHtmlCtrlWatch::Tick::Repeat:
        host->RepeatAskLogin();
        break;
    case CHtmlCtrlWatch::Tick::Fail:
        // The timer is stopped before the message box, whose own message loop would otherwise let
        // further ticks in.
        KillTimer(kLoginTimer);
        CLog::LogString(1, "CWatchedHtmlCtrl the ask page did not answer its login");
        AfxMessageBox(CHtmlCtrlWatch::kConnectFailed, MB_OK);
        break;
    case CHtmlCtrlWatch::Tick::Nothing:
        KillTimer(kLoginTimer);
        break;
    }
}
