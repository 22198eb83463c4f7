// CMainFrame: the user's rights.
#include "MainFrame.h"

#include "OrvekApp.h"
#include "OrvekView.h"

void CMainFrame::ParseRights() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    m_rights.Parse(app->m_arrRights);
    if (m_rights.COST_CALL && m_rights.nCostCallIntervalSeconds > 0 && m_hWnd) {
        SetTimer(TIMER_COST_CALL, static_cast<UINT>(m_rights.nCostCallIntervalSeconds) * 1000);
    }
    if (m_rights.TRACK_DIRECT_ICO) {
        app->m_nDirIcon = 1;
        g_bTrackDirectionIcons = TRUE;
    }
}

void CMainFrame::ClearRights() {
    m_rights.Clear();
    g_bTrackDirectionIcons = FALSE;
}
