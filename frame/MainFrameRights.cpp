// CMainFrame: the user's rights.
#include "MainFrame.h"

#include "OrvekApp.h"
#include "OrvekView.h"

// Reads the app's rights list into m_rights and applies what follows from it: the cost reminder
// timer, direction icons on tracks, and two downloads. While m_bStartupPending is set the
// downloads are left out here, and StartRightsDownloads can be called separately.
void CMainFrame::ParseRights() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    m_rights.Parse(app->m_arrRights);
    if (m_rights.COST_CALL && m_rights.nCostCallIntervalSeconds > 0 && m_hWnd) {
        SetTimer(TIMER_COST_CALL, UserRights::TimerMs(m_rights.nCostCallIntervalSeconds));
    }
    if (m_rights.TRACK_DIRECT_ICO) {
        app->m_nDirIcon = 1;
        g_bTrackDirectionIcons = TRUE;
    }
    if (!m_bStartupPending) StartRightsDownloads();
}

void CMainFrame::StartRightsDownloads() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    if (m_rights.GLOBAL_EYE) DownloadGlobalEyeFile(app->m_strGlobalEyeFileUrl);
    if (m_rights.VIEW_MAP_AREA) DownloadAreaData(app->m_strAreaDataUrl);
}

void CMainFrame::ClearRights() {
    m_rights.Clear();
    g_bTrackDirectionIcons = FALSE;
}
