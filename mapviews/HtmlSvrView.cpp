/*
 * Shows the service-centre page, handing NavigateOrDefault an empty address when there is no
 * application object.
 */
#include "HtmlSvrView.h"

#include "OrvekApp.h"
#include "PlatformPage.h"

IMPLEMENT_DYNCREATE(CHtmlSvrView, CHtmlView)

void CHtmlSvrView::OnInitialUpdate() {
    CHtmlView::OnInitialUpdate();
    COrvekApp* app = COrvekApp::GetApp();
    platformpage::NavigateOrDefault(this, app ? app->m_strSvrCenter : std::string());
}
