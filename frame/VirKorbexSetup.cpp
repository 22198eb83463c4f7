#include "VirKorbexSetup.h"

#include "GbkText.h"
#include "Korbex.h"
#include "Log.h"
#include "WinMessages.h"

BOOL CreateHiddenKorbex(CKorbex& map, CWnd* pParent, const std::string& programFolder, std::string& mapPath,
                        std::string& versionText) {
    if (!map.Create("VirKorbex", WS_CHILD | WS_DISABLED, RECT{0, 0, 0, 0}, pParent, 37428)) {
        CLog::LogString(0, "CMainFrame::CreateVirKorbex the vector map control cannot be made");
        return FALSE;
    }
    if (mapPath.empty()) mapPath = programFolder + "\\Map\\Map.bin";
    map.SetMapFile(mapPath.c_str());
    map.InitKorbex();
    map.IMapWinResize(0, 0);
    std::string engine, database;
    map.IGetVersion(&engine, &database);
    versionText = StrFormat("公路数据库引擎版本:%s\r\n公路数据库版本:%s", engine.c_str(), database.c_str());
    return TRUE;
}
