#include "HtmlNewsView.h"

#include "OrvekApp.h"
#include "PageCommandFilter.h"
#include "PageCommandHost.h"
#include "PageLink.h"
#include "PlatformPage.h"
#include "WebGisView.h"

#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"

IMPLEMENT_DYNCREATE(CHtmlNewsView, CHtmlView)

BEGIN_MESSAGE_MAP(CHtmlNewsView, CHtmlView)
    ON_WM_TIMER()
END_MESSAGE_MAP()

namespace {
constexpr UINT_PTR kHeldPageTimer = 0x4E57;
constexpr UINT kHeldPageLookMs = 50;
}  // namespace

CHtmlNewsView::CHtmlNewsView() : m_pFilter(std::make_unique<CPageCommandFilter>(CPageCommandFilter::Page::News)) {}

CHtmlNewsView::~CHtmlNewsView() = default;

void CHtmlNewsView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    // Looked at from the next turn of the loop on: the window opened after this one
    // in the same step is in front by then.
    m_bPageHeld = TRUE;
    m_dwHeldSince = GetTickCount();
    SetTimer(kHeldPageTimer, kHeldPageLookMs);
}

BOOL CHtmlNewsView::FrontPageLoading() const {
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* own = GetParentFrame();
    if (main == nullptr || own == nullptr || own == main) return FALSE;
    CMDIChildWnd* active = main->MDIGetActive();
    if (active == nullptr || active == own) return FALSE;
    auto* map = dynamic_cast<CWebGisView*>(active->GetActiveView());
    return map != nullptr && !map->IsPageReady();
}

void CHtmlNewsView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kHeldPageTimer) {
        CHtmlView::OnTimer(nIDEvent);
        return;
    }
    if (m_bPageHeld && FrontPageLoading() && GetTickCount() - m_dwHeldSince < kHeldPageMaxMs) return;
    KillTimer(kHeldPageTimer);
    if (m_bPageHeld) LoadFirstPage();
}

void CHtmlNewsView::LoadFirstPage() {
    m_bPageHeld = FALSE;
    COrvekApp* app = COrvekApp::GetApp();
    const std::string prefix = app ? app->m_strNewsUrl : std::string();
    // The login goes in the body, never in the address (which the engine's history
    // and any proxy keep).
    if (prefix.empty()) Navigate2(platformpage::DefaultStartPage().c_str());
    else platformpage::PostLogin(this, pagelink::NewsPostAddress(prefix));
}

void CHtmlNewsView::OnBeforeNavigate2(LPCTSTR lpszURL, DWORD, LPCTSTR lpszTargetFrameName, const std::string&,
                                      LPCTSTR, BOOL* pbCancel) {
    if (!lpszURL || !pbCancel) return;
    // Commands come from links of the page itself, not from what its frames load.
    if (lpszTargetFrameName && *lpszTargetFrameName) return;
    if (m_pFilter->OnBeforeNavigate(CPageCommandHost::Get(), GetLocationURL(), lpszURL)) *pbCancel = TRUE;
}
