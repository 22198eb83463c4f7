/*
 * Builds the window title from the application's own title name, or a fixed default when that is
 * missing, followed by the version.
 */
#include "DangerEditionProfile.h"

#include "OrvekApp.h"

void CDangerEditionProfile::GetWindowTitle(std::string& title, const std::string& version) {
    const COrvekApp* app = COrvekApp::GetApp();
    if (app && !app->m_strTitleName.empty()) title = app->m_strTitleName + " V" + version;
    else title = "Harnix运营平台 V" + version;
}
