#pragma once
// The platform's news page "最新消息", logged in with the user's form; its command
// links drive Orvek (CPageCommandFilter).
//
// Opened behind a map page that is still loading (the start-up opens "最新消息" and
// then "多车监控" in front of it), the view asks for its page once the page in front
// is ready, or once its own window comes in front, or after 10 s (CHeldPage): the
// page the user sees does not share the engine's first moments with one nobody sees.
#include "HeldPage.h"
#include "HtmlView.h"

#include <memory>

class CPageCommandFilter;

class CHtmlNewsView : public CHtmlView {
    DECLARE_DYNCREATE(CHtmlNewsView)

public:
    CHtmlNewsView();
    ~CHtmlNewsView() override;
    void OnInitialUpdate() override;
    void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                           const std::string& baPostedData, LPCTSTR lpszHeaders, BOOL* pbCancel) override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    // This view's window is the active one of the main frame's window tabs, or
    // not one of them.
    BOOL IsInFront() const;
    void LoadFirstPage();

    std::unique_ptr<CPageCommandFilter> m_pFilter;
    CHeldPage m_heldPage;
};
