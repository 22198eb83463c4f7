/*
 * Shows one page of a configurable site, falling back to a local server when there is no
 * application object to name the settings file.
 */
#include "MapOnLineView.h"

#include "OrvekApp.h"
#include "ProfileFile.h"

IMPLEMENT_DYNCREATE(CMapOnLineView, CHtmlView)

namespace {

std::string Site() {
    COrvekApp* app = COrvekApp::GetApp();
    const char* def = "http://127.0.0.1:8091";
    return app ? GetPrivateProfileStdString("MapSelect", "OnlineMapUrl", def, app->GetConfigPath()) : std::string(def);
}

}  // namespace

void CMapOnLineView::OnDraw(CDC*) {}

void CMapOnLineView::OnInitialUpdate() {
    Navigate2((Site() + "/member/mapinfo.html").c_str());
}
