/*
 * Shows the news page and turns its command links into actions of the program. The first load is
 * left to m_heldPage, which is given a test for being in front and the loading step, and is driven
 * by the view's timer messages.
 */
#include "HtmlNewsView.h"

#include "OrvekApp.h"
#include "PageCommandFilter.h"
#include "PageCommandHost.h"
#include "PageLink.h"
#include "PlatformPage.h"

#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"

IMPLEMENT_DYNCREATE(CHtmlNewsView, CHtmlView)

BEGIN_MESSAGE_MAP(CHtmlNewsView, CHtmlView)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CHtmlNewsView::CHtmlNewsView() : m_pFilter(std::make_unique<CPageCommandFilter>(CPageCommandFilter::Page::News)) {}

CHtmlNewsView::~CHtmlNewsView() = default;

void CHtmlNewsView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    m_heldPage.Hold(this, [this] { return IsInFront(); }, [this] { LoadFirstPage(); });
}

BOOL CHtmlNewsView::IsInFront() const {
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    CFrameWnd* own = GetParentFrame();
    // Without a main frame, or when the view is not in a child window of its own, there is nothing
    // to wait behind, so it counts as in front.
    return main == nullptr || own == nullptr || own == main || main->MDIGetActive() == own;
}

void CHtmlNewsView::OnTimer(UINT_PTR nIDEvent) {
    // Timers the held page does not claim go on to the base class.
    if (!m_heldPage.OnTimer(nIDEvent)) CHtmlView::OnTimer(nIDEvent);
}

void CHtmlNewsView::LoadFirstPage() {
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
    // A link the filter takes as a command is cancelled, so the page stays where it is.
    if (m_pFilter->OnBeforeNavigate(CPageCommandHost::Get(), GetLocationURL(), lpszURL)) *pbCancel = TRUE;
}
