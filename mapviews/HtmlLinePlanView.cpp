/*
 * Shows the line-plan page, loading the address held by platformpage when the view opens and again
 * on each WM_LINEPLAN_RELOAD.
 */
#include "HtmlLinePlanView.h"

#include "PlatformPage.h"

IMPLEMENT_DYNCREATE(CHtmlLinePlanView, CHtmlView)

BEGIN_MESSAGE_MAP(CHtmlLinePlanView, CHtmlView)
    ON_MESSAGE(WM_LINEPLAN_RELOAD, OnReload)
END_MESSAGE_MAP()

void CHtmlLinePlanView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    OnReload(0, 0);
}

LRESULT CHtmlLinePlanView::OnReload(WPARAM, LPARAM) {
    platformpage::NavigateOrDefault(this, platformpage::LinePlanUrl());
    return 0;
}
