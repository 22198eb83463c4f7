#pragma once
// The platform's news page "最新消息", logged in with the user's form; its command
// links drive Orvek (CPageCommandFilter).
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

private:
    std::unique_ptr<CPageCommandFilter> m_pFilter;
};
