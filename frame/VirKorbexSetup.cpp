#include "VirKorbexSetup.h"

#include "GbkText.h"
#include "Korbex.h"
#include "Log.h"
#include "Paths.h"
#include "WinMessages.h"

BOOL CreateHiddenKorbex(CKorbex& map, CWnd* pParent, const std::string& programFolder, std::string& mapPath,
                        std::string& versionText) {
    if (!map.Create("VirKorbex", WS_CHILD | WS_DISABLED, RECT{0, 0, 0, 0}, pParent, 37428)) {
        CLog::LogString(0, "CMainFrame::CreateVirKorbex the vector map control cannot be made");
        return FALSE;
    }
    // The setting is written back at exit: a path of this machine is written with
    // its own separator (a value of an older run may still hold the original's,
    // which the map file's reader takes too). A drive path names another machine's
    // file and stays as the user wrote it.
    if (mapPath.empty()) mapPath = paths::Join(programFolder, "Map/Map.bin");
    else if (mapPath.front() == '/') mapPath = paths::MapWindowsPath(mapPath);
    map.SetMapFile(mapPath.c_str());
    map.InitKorbex();
    map.IMapWinResize(0, 0);
    std::string engine, database;
    map.IGetVersion(&engine, &database);
    versionText = StrFormat("公路数据库引擎版本:%s\r\n公路数据库版本:%s", engine.c_str(), database.c_str());
    return TRUE;
}
