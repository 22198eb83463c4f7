/*
 * Opens the configured platform address when the view is first set up, or passes an empty one when
 * there is no application object.
 */
#include "VelnorHtmlView.h"

#include "OrvekApp.h"
#include "PlatformPage.h"

IMPLEMENT_DYNCREATE(CVelnorHtmlView, CHtmlView)

void CVelnorHtmlView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    COrvekApp* app = COrvekApp::GetApp();
    platformpage::NavigateOrDefault(this, app ? app->m_strVelnorUrl : std::string());
}
