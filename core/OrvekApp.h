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
#include "WinApp.h"
#include "WinTypes.h"

#include <atomic>
#include <thread>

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

class CDocTemplate;
class CFrameWnd;
class CMapPageConfig;
class CView;
class CSingleInstanceLock;

// The program version text the about box shows: "v", to which the login painting
// appends the version once.
extern std::string g_strVersionText;
// The road-database versions text the main frame builds for the about box.
extern std::string g_strRoadVersionText;

class COrvekApp : public CWinApp {
public:
    // Makes the main frame window; the frame library sets it, since the application
    // core cannot name the frame's class. Null: no frame can be made.
    using MainFrameFactory = CFrameWnd* (*)();
    static void SetMainFrameFactory(MainFrameFactory factory);

    // Fetches a URL and returns the reply body; empty when the fetch failed.
    using FetchFunction = std::function<std::string(const std::string& url)>;

    COrvekApp();
    ~COrvekApp() override;
    COrvekApp(const COrvekApp&) = delete;
    COrvekApp& operator=(const COrvekApp&) = delete;

    // The application object, or null before it exists.
    static COrvekApp* GetApp();

    // Program folder and file name from the running program; FALSE when unreadable.
    BOOL GetAppPath();
    // Another folder to run from than the program's own (tests, portable installs).
    std::string m_strProgramFolder;
    // "config.dat" in the program folder.
    std::string GetConfigPath() const;

    // Start-up and shutdown.
    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL ReadLogConfig();
    BOOL InitSocketLib();
    BOOL InitATL();
    BOOL SetGisServer(const std::string& name);
    void ReadIEVersion();
    // The application worker: offers an update when a newer client exists. Started
    // once by the main frame; joined at exit.
    void StartAppThread();
    static UINT AppThreadProc(COrvekApp* app);
    // Waits for the worker to end (the shutdown does, so it never outlives the object).
    void JoinAppThread() {
        if (m_appThread.joinable()) m_appThread.join();
    }
    // The login of the command line: "user&" as the first word, the password from
    // the owner-only file given with "--password-file FILE", else one line of
    // standard input. A password written into the command line itself is refused.
    // TRUE when the command line asks for such a login; user and password out.
    BOOL GetCommandLineLogin(std::string& user, std::string& password, BOOL& bRefused);
    // The 21 document templates, by view class name.
    void RegisterDocTemplates();
    CDocTemplate* FindTemplateByView(const std::string& viewClass) const;

    // Services for the views.
    std::string GetAddress(double x, double y, std::string& province, std::string& address, std::string& crossroad,
                           std::string& unused);
    // Fills the outputs from a reverse-geocoding reply (UTF-8 JSON); a key missing
    // from it leaves its output as it was.
    static void ParseRegeoReply(const std::string& utf8Json, std::string& province, std::string& address,
                                std::string& crossroad);
    // The request URL for a "%f,%f" location; empty when no GIS server URL is set.
    std::string GetRegeoUrl(const std::string& location) const;
    // 936 (GBK) and 65001 (UTF-8) are the code pages that occur.
    static void ConvertCodePage(std::string& text, UINT sourceCodePage, UINT targetCodePage);
    BOOL IsOpenView(const std::string& title, CView** ppView, CFrameWnd** ppFrame);
    BOOL OpenTrackGridView(const std::string& title);
    BOOL BrowseForFolder(std::string* pPath, const std::string& initialPath, BOOL bNewStyle);
    BOOL CheckHistoryHours(int hours);
    std::string GetAppDir();
    void AppendMapPage(std::string& path);
    BOOL EnsureFolder(const std::string& path);
    BOOL CreateFolderPath(const std::string& folder);
    void OnAppAbout();

    // "config.dat".
    void LoadConfig(BOOL bReadUser);
    // The most entries LoadConfig takes into the ask keywords and the message list.
    static constexpr int kMaxListEntries = 1000;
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
    // The icons of the program and the map's icon list, once (the main frame asks
    // after its first paint).
    void LoadProgramIcons();
    BOOL m_bProgramIconsLoaded = FALSE;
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
    CDocTemplate* m_pLastTemplate = nullptr;
    std::atomic<BOOL> m_bAppThreadRunning {FALSE};
    std::map<std::string, std::string> m_mapGisServers;  // display name -> base URL
    std::string m_strGisServerName;
    std::string m_strGisServerUrl;
    std::string m_strIEVersion = "6.00";
    BOOL m_bAtlInit = FALSE;
    BOOL m_bAppRun = FALSE;        // the command line held "AppRun"
    int m_nCarWndCount = 0;        // open vehicle map windows (the map view counts itself)
    int m_nMapZoom = 14;           // the zoom the web map views send to their page
    int m_nLoginTimeoutMs = 20000; // [LOGINCONFIG] TimeOut: the login reply's wait
    HICON m_hIcons[30] = {};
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
    int m_nIconSizeMode = 0;  // 0 default, 1 large, 2 small; not stored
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

    // The map page configuration (the map views install it before start-up; owned).
    void SetMapabcConfig(std::unique_ptr<CMapPageConfig> config);
    CMapPageConfig* GetMapabcConfig() const { return m_pMapabcConfig.get(); }

    // Reverse geocoding fetches through this (tests give their own).
    void SetRegeoFetcher(FetchFunction fetch) { m_fnFetchRegeo = std::move(fetch); }

private:
    FetchFunction m_fnFetchUpdateList;
    FetchFunction m_fnFetchRegeo;
    DECLARE_MESSAGE_MAP()
    std::thread m_appThread;
    HWND m_hAppThreadTarget = nullptr;
    std::unique_ptr<CSingleInstanceLock> m_pInstanceLock;
    std::unique_ptr<CMapPageConfig> m_pMapabcConfig;
};
