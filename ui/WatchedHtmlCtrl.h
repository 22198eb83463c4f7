#pragma once
// The HTML control of the frame's tip and ask dialogs: before its page follows a
// link it hands the link's words to the frame (tip shown or hidden, problem dialog
// popped up), and while the ask page's login is unanswered it repeats the login
// once a minute, three times, then says once that the server did not answer.
#include "HtmlCtrl.h"
#include "HtmlCtrlHost.h"
#include "HtmlCtrlWatch.h"

#include <string>

class CWatchedHtmlCtrl : public CHtmlCtrl {
public:
    static constexpr UINT_PTR kLoginTimer = 1;

    void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                           const std::string& baPostedData, LPCTSTR lpszHeaders, BOOL* pbCancel) override;
    // The login was posted: wait for "loadOver", repeating it every nIntervalMs.
    void StartLoginWait(UINT nIntervalMs = 60000);
    const CHtmlCtrlWatch& Watch() const { return m_watch; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CHtmlCtrlWatch m_watch;
};
