// The hidden vector map of the frame: one Korbex control, never shown, that turns
// positions into road, sign and region names for the views; its lock; the version
// text of the road database.
#include "FindRoadDlg.h"
#include "Korbex.h"
#include "Log.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "VirKorbexSetup.h"

void CMainFrame::CreateVirKorbex() {
    // Once: made by the step after the first paint, or by the first lookup or about
    // box that comes before it.
    if (m_bVirMapTried || m_bDestroying || !GetSafeHwnd()) return;
    m_bVirMapTried = true;
    m_bVirMapReady = 0;
    COrvekApp* app = COrvekApp::GetApp();
    std::string mapPath = app ? app->m_strMapPath : std::string();
    if (!CreateHiddenKorbex(m_wndVirMap, this, paths::ProgramFolder(), mapPath, g_strRoadVersionText)) return;
    if (app) app->m_strMapPath = mapPath;
    m_bVirMapReady = 1;
}

void CMainFrame::LockVirMap() { m_virMapLock.Lock(); }
void CMainFrame::UnlockVirMap() { m_virMapLock.Unlock(); }

// The name of the road nearest to a position (ddmm.mmmm), from the hidden map; empty
// when the map is not there or no road is near.
std::string CMainFrame::GetRoadName(double longitude, double latitude, int) {
    CreateVirKorbex();
    if (!m_bVirMapReady) return "";
    LockVirMap();
    short level = 0;
    std::string road = m_wndVirMap.IMapFindRoad(longitude, latitude, &level);
    UnlockVirMap();
    return road;
}

void CMainFrame::OnFindRoad() {
    CFindRoadDlg dlg(this);
    dlg.DoModal();
}

void CMainFrame::OnAppAbout() {
    // The about box names the road database's versions, which the map tells.
    CreateVirKorbex();
    if (COrvekApp* app = COrvekApp::GetApp()) app->OnAppAbout();
}
