// The hidden vector map of the frame: one Korbex control, never shown, that turns
// positions into road, sign and region names for the views; its lock; the version
// text of the road database.
#include "FindRoadDlg.h"
#include "Korbex.h"
#include "Log.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "GbkText.h"

void CMainFrame::CreateVirKorbex() {
    m_bVirMapReady = 0;
    if (!m_wndVirMap.Create("VirKorbex", WS_CHILD | WS_DISABLED, RECT{0, 0, 0, 0}, this, 37428)) {
        CLog::LogString(0, "CMainFrame::CreateVirKorbex the vector map control cannot be made");
        return;
    }
    COrvekApp* app = COrvekApp::GetApp();
    std::string mapPath = app ? app->m_strMapPath : std::string();
    if (mapPath.empty()) {
        mapPath = paths::ProgramFolder() + "\\Map\\Map.bin";
        if (app) app->m_strMapPath = mapPath;
    }
    m_wndVirMap.SetMapFile(mapPath.c_str());
    m_wndVirMap.InitKorbex();
    m_wndVirMap.IMapWinResize(0, 0);
    m_bVirMapReady = 1;
    std::string engine, database;
    m_wndVirMap.IGetVersion(&engine, &database);
    g_strRoadVersionText = StrFormat("公路数据库引擎版本:%s\r\n公路数据库版本:%s", engine.c_str(), database.c_str());
}

void CMainFrame::LockVirMap() { m_virMapLock.Lock(); }
void CMainFrame::UnlockVirMap() { m_virMapLock.Unlock(); }

// The name of the road nearest to a position (ddmm.mmmm), from the hidden map; empty
// when the map is not there or no road is near.
std::string CMainFrame::GetRoadName(double longitude, double latitude, int) {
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
