#pragma once
// The platform's business-management page "事务管理", logged in with the user's form.
// Its command links drive Orvek (CPageCommandFilter); the frame asks it for the
// photo and over-speed pages and for a new login.
#include "HtmlView.h"

#include <memory>

class CPageCommandFilter;

constexpr UINT WM_OPEN_OVERSPEED_PAGE = 0x9254;
constexpr UINT WM_WEB_RELOGIN = 0x9260;

class CHtmlViewEx : public CHtmlView {
    DECLARE_DYNCREATE(CHtmlViewEx)

public:
    CHtmlViewEx();
    ~CHtmlViewEx() override;
    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnBeforeNavigate2(LPCTSTR lpszURL, DWORD nFlags, LPCTSTR lpszTargetFrameName,
                           const std::string& baPostedData, LPCTSTR lpszHeaders, BOOL* pbCancel) override;

protected:
    LRESULT OnOpenPhotoPage(WPARAM wParam, LPARAM lParam);
    LRESULT OnOpenOverSpeedPage(WPARAM wParam, LPARAM lParam);
    LRESULT OnWebRelogin(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CPageCommandFilter> m_pFilter;
};
