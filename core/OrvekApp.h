#pragma once
// The application object of Orvek: it owns everything read from "config.dat"
// (servers, user, proxy, colours, limits, URLs), the edition profile and the other
// small data files of the program folder. Exactly one lives for the whole run;
// everything else reaches it through COrvekApp::GetApp() and reads its members in
// place. Settings change only on the user-interface thread; workers only read them.
#include "EditionProfile.h"
#include "InterfaceConfig.h"
#include "MapIconEntry.h"
#include "ServerInfo.h"
#include "WinTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Settings that other subsystems read as globals.
extern std::string g_strExtAppPath1;
extern std::string g_strExtAppPath2;
extern std::string g_strExtAppPath3;
extern std::string g_strHttpUrl;

class COrvekApp {
public:
    // Fetches a URL and returns the reply body; empty when the fetch failed.
    using FetchFunction = std::function<std::string(const std::string& url)>;

    COrvekApp();
    virtual ~COrvekApp();
    COrvekApp(const COrvekApp&) = delete;
    COrvekApp& operator=(const COrvekApp&) = delete;

    // The application object, or null before it exists.
    static COrvekApp* GetApp();

    // Program folder and file name from the running program; FALSE when unreadable.
    BOOL GetAppPath();
    // "config.dat" in the program folder.
    std::string GetConfigPath() const;

    // "config.dat".
    void LoadConfig(BOOL bReadUser);
    void SaveConfig();
    BOOL SelectServer(const std::string& name, BOOL bNameOnly);
    void LogConfigValue(const std::string& key, const std::string& value);

    // The edition profiles; selects the one named by FUNCTION_TYPE.
    BOOL InitVersion();

    // Other data files of the program folder.
    BOOL GetVersion();
    BOOL LoadInstalledVersions(std::map<std::string, std::string>& versions);
    BOOL CheckNewVersion();
    void SetUpdateListFetcher(FetchFunction fetch) { m_fnFetchUpdateList = std::move(fetch); }
    void LoadMonitorList();
    void SaveMonitorList();
    void LoadMapIcons();
    void SetFileReadOnly(const std::string& path, BOOL bReadOnly);
    BOOL FileExists(const std::string& path);

    // The geographic-data update after a connect (worker thread): see CGeoDataUpdater.
    BOOL GetGisInfoLastTime();
    void WriteRoadLog();

    // Negative, zero or positive as version text a is lower, equal or higher than b.
    // Versions are decimal numbers whose minor part is a fraction ("6.9" is 6.90 and
    // higher than "6.10"); texts that are not such numbers compare byte by byte.
    static int CompareVersionText(const std::string& a, const std::string& b);

    // Start-up and edition.
    CEditionProfile* m_pEditionProfile = nullptr;
    std::map<std::string, std::unique_ptr<CEditionProfile>> m_mapEditionProfiles;
    std::string m_strFunctionType;
    CInterfaceConfig m_InterfaceConfig;
    std::string m_strConfigFile;
    std::vector<std::string> m_arrRights;
    BYTE m_byVersionMajor = 8;
    BYTE m_byVersionMinor = 0;
    std::string m_strAppPath;  // without a trailing separator
    std::string m_strExeName;
    std::string m_strUserName;
    std::string m_strPassword;  // the current login's; never read from or written to a file

    // "config.dat".
    std::string m_strMapPage;
    double m_dInitLng = 0;
    double m_dInitLat = 0;
    int m_nInitZoom = 0;
    std::string m_strCount;
    std::string m_strBigScreenUrl;
    std::string m_strStatus;
    std::string m_strServerFlag;
    std::string m_strKsbjSpeed;
    std::string m_strKsbjTire;
    std::string m_strTitleName;
    std::string m_strHistoryViewFlag;
    int m_nWndCount = 4;
    int m_nRowCount = 25;
    std::string m_strSavedPassword;  // in the clear in memory, protected in the file
    std::string m_strRememberPassword;
    std::string m_strProxyIP;
    WORD m_nProxyPort = 0;
    int m_nAlarmBeep = 0;
    int m_nAlarmBeepStop = 0;
    int m_nAlarmBeepTimeArea = 0;
    int m_nAlarmBeepBug = 0;
    int m_nAlarmBeepDriver = 0;
    int m_nAlarmBeepDoorState = 0;
    int m_nAlarmBeepTireDrive = 0;
    int m_nMobileMsgPort = 95;
    int m_nMaxSpeed = 90;
    int m_nAlarmTime = 2;
    std::string m_strBackupStart;
    std::string m_strBackupEnd;
    int m_nBackupCheck = 0;
    int m_nMaxHistoryHours = 0;
    std::string m_strRefreshSeconds;
    std::string m_strBackupDownloadUrl;
    std::string m_strPandrel;
    std::string m_strBackupPath;
    std::string m_strUpdateSvrName;
    std::string m_strUpdateURL;
    std::string m_strMapPath;
    int m_nShowRoad = 0;
    int m_nColorMode = 0;
    COLORREF m_crFont = 0;
    COLORREF m_crFontBk = 0;
    COLORREF m_crWndBk = 0;
    int m_nChartMode = 0;
    int m_nMaxWaitTime = 300;
    int m_nDefIcon = 0;
    int m_nDirIcon = 1;
    std::string m_strVelnorUrl;
    std::string m_strSvrCenter;
    std::string m_strSvrCount;
    std::string m_strDefSvrName;
    std::string m_strAskUrl;
    std::string m_strTipsUrl;
    std::vector<std::string> m_vecAskParams;
    std::vector<std::unique_ptr<CServerInfo>> m_vecServers;
    std::vector<std::string> m_arrServerNames;
    std::vector<std::string> m_listMessages;
    std::string m_strLoginImageType;
    std::string m_strLoginImagePath;
    std::string m_strGprsType;
    std::string m_strSpecialCarNum;
    std::string m_strSpecialType;
    std::string m_strAreaDataUrl;
    std::string m_strAreaDataCode;
    std::string m_strAreaDataVersion;

    // The selected server.
    std::string m_strServerIP;
    WORD m_nServerPort = 0;
    std::string m_strGisInfoUrl;
    std::string m_strCostCallUrl;
    std::string m_strVideoIP;
    WORD m_nVideoPort = 0;
    std::string m_strVideoIP2;
    WORD m_nVideoPort2 = 0;
    std::string m_strVideoServerUrl;
    std::string m_strVideoServerType;
    std::string m_strGlobalEyeFileUrl;
    std::string m_strManagerUrl;
    std::string m_strManagerBaseUrl;
    std::string m_strNewsUrl;

    // Geographic data of the user (written by GetGisInfoLastTime only).
    std::string m_strGeoFolder = "NewGisInfo";
    std::string m_strGeoZipFileName;
    std::string m_strGeoInfoFileName;
    std::string m_strGeoZipUrl;
    std::string m_strGeoModifyTime;

    // Other data files.
    std::vector<std::string> m_arrMonitorList;
    std::vector<MapIconEntry> m_vecMapIcons;

private:
    FetchFunction m_fnFetchUpdateList;
};
