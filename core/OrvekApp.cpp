/*
 * Holds the application's settings and the start-up work around them: configuration, choice of
 * server and edition, version checks, and the monitor, icon and map data files. GetAppPath has to
 * succeed first, since the other steps build their paths from its folder. LoadConfig then fills
 * the members that SelectServer, InitVersion, LoadMapIcons and CheckNewVersion work from, and
 * SaveConfig writes part of them back. The one application object is reached through GetApp. Map
 * data work is done by a temporary updater that gets copies of the members.
 */
#include "OrvekApp.h"

#include "Process.h"

#include "BusRentEditionProfile.h"
#include "GeoDataUpdater.h"
#include "DangerEditionProfile.h"
#include "DesCipher.h"
#include "GbkText.h"
#include "HttpClient.h"
#include "Log.h"
#include "MainEditionProfile.h"
#include "MapPageConfig.h"
#include "Paths.h"
#include "XmlInput.h"
#include "ProfileFile.h"
#include "RentEditionProfile.h"
#include "SavedPassword.h"
#include "TextFileReader.h"
#include "TextFileWriter.h"
#include "WinApp.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdlib>

// These four live outside the application object, but LoadConfig overwrites them like its members.
std::string g_strExtAppPath1;
std::string g_strExtAppPath2;
std::string g_strExtAppPath3;
std::string g_strHttpUrl;

namespace {

// Set by the constructor and cleared by the destructor, so GetApp returns null outside the
// object's life and callers must test for it.
COrvekApp* g_pApp = nullptr;

// Every File element below the node, at any depth, in document order.
void CollectFiles(const TiXmlNode* node, std::vector<const TiXmlElement*>& files) {
    for (const TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // The pointers belong to the document, which must outlive the list. The search goes on
        // inside a File element, so nested ones are found too.
        if (e->ValueStr() == "File") files.push_back(e);
        CollectFiles(e, files);
    }
}

// A missing child and a child without text both give an empty string; the null pointer must not
// reach std::string.
std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent->FirstChildElement(name);
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

// File name -> version of every File element that names a file, names and versions
// in lower case; a later entry of the same name wins.
void ReadFileVersions(const TiXmlNode& document, std::map<std::string, std::string>& versions) {
    std::vector<const TiXmlElement*> files;
    CollectFiles(&document, files);
    for (const TiXmlElement* file : files) {
        std::string name = ChildText(file, "FileName");
        if (name.empty()) continue;
        versions[gbk::ToLower(name)] = gbk::ToLower(ChildText(file, "FileVersion"));
    }
}

// At most one dot and otherwise digits: "6", "6.05" and ".5" pass, while "", "1.2.3" and "v6" do
// not and are compared as plain text.
bool IsDecimalVersion(const std::string& v) {
    int dots = 0;
    for (char c : v) {
        if (c == '.') ++dots;
        else if (c < '0' || c > '9') return false;
    }
    return dots <= 1 && !v.empty();
}

// The 11 stops of the "BS_RENT" edition, as degrees * 100 + minutes.
const MapIconEntry kBusRentIcons[] = {
    {12127.437, 3115.828, 2, "沪太路长途汽车站（沪太路、中山北路口）"},
    {12128.197, 3115.334667, 2, "北区站（公兴路、永兴路口）"},
    {12127.104, 3114.638667, 2, "恒丰站（恒丰路、汉中路口）"},
    {12130.008333, 3115.214667, 2, "沪东站（东大名路959号）"},
    {12146.534, 3103.100333, 2, "南汇站（人民东路、丰海路口）"},
    {12129.744167, 3122.726833, 2, "吴淞站（泰和路5号）"},
    {12129.8845, 3111.1835, 2, "白莲泾站（浦东南路3843号）"},
    {12126.941667, 3115.256167, 2, "客运总站（中兴路1662号）"},
    {12125.796333, 3109.302667, 2, "客运南站（石龙路666号）"},
    {12123.4535, 3116.414, 2, "真北停车场（富水路758号）"},
    {12124.423, 3108.525833, 2, "虹梅停车场（虹梅路1801号）"},
};

// The update list comes from the update server over HTTP; an error page is no list.
std::string FetchOverHttp(const std::string& url) {
    CHttpClient client;
    HttpReply reply;
    // No connection and a bad status are logged apart, but both return an empty body, which
    // CheckNewVersion takes as nothing to update.
    if (!client.Get(url, reply)) {
        CLog::LogFormat(0, "COrvekApp::CheckNewVersion fetch failed: %s", reply.errorText.c_str());
        return {};
    }
    if (reply.status < 200 || reply.status > 299) {
        CLog::LogFormat(0, "COrvekApp::CheckNewVersion fetch failed: status %ld", reply.status);
        return {};
    }
    return reply.body;
}

// Address look-ups run on workers that views join when they close: every request
// ends within a bounded time.
std::string FetchRegeoOverHttp(const std::string& url) {
    CHttpClient client;
    client.SetConnectTimeout(5000);
    client.SetTotalTimeout(10000);
    HttpReply reply;
    // Failures are not logged here; they show only as an empty result.
    if (!client.Get(url, reply) || reply.status < 200 || reply.status > 299) return {};
    return reply.body;
}

}  // namespace

std::string g_strVersionText = "v";
std::string g_strRoadVersionText;

// Both fetch functions are members preset to the HTTP versions, so another source can be put in
// their place.
COrvekApp::COrvekApp() : CWinApp("Orvek"), m_fnFetchUpdateList(FetchOverHttp), m_fnFetchRegeo(FetchRegeoOverHttp) {
    g_pApp = this;
}

// The thread is joined first, while the members and GetApp are still valid for it. The pointer is
// cleared only if it still names this object, so a later instance keeps its own.
COrvekApp::~COrvekApp() {
    JoinAppThread();
    if (g_pApp == this) g_pApp = nullptr;
}

COrvekApp* COrvekApp::GetApp() { return g_pApp; }

// A preset m_strProgramFolder wins over the folder the program runs from. On failure the old path
// and executable name stay as they were.
BOOL COrvekApp::GetAppPath() {
    std::string folder = m_strProgramFolder.empty() ? paths::ProgramFolder() : m_strProgramFolder;
    if (folder.empty()) {
        CLog::LogString(0, "COrvekApp::GetAppPath Failed");
        return FALSE;
    }
    m_strAppPath = folder;
    m_strExeName = paths::ProgramFileName();
    return TRUE;
}

std::string COrvekApp::GetConfigPath() const { return paths::Join(m_strAppPath, m_strConfigFile); }

void COrvekApp::LogConfigValue(const std::string& key, const std::string& value) {
    CLog::LogFormat(2, "Config.dat %s = %s", key.c_str(), value.c_str());
}

// Reads the whole configuration file into the members and globals, replacing missing or unusable
// values with defaults where one is given. If the interface configuration does not load, nothing
// is changed. GetAppPath must have run, since the file is looked for in its folder.
void COrvekApp::LoadConfig(BOOL bReadUser) {
    if (!m_InterfaceConfig.Load()) return;
    const std::string file = GetConfigPath();
    LogConfigValue("config.dat Path", file);
    // Read once for its hundred-odd values.
    const CProfileSnapshot config(file);
    auto text = [&config](const char* section, const char* key, const char* def = "") {
        return config.Get(section, key, def);
    };
    // A missing key and a text that is no number both give 0, which is why several settings below
    // treat 0 as not set.
    auto number = [&text](const char* section, const char* key) { return std::atoi(text(section, key).c_str()); };

    m_strMapPage = text("MapSelect", "MapType");
    if (m_strMapPage.empty()) m_strMapPage = "mapabc\\mapabc.html";
    std::string value = text("MultiCar", "sInitLog");
    // Only an empty value selects the default; a text that is no number gives 0. The latitude and
    // the zoom work the same way.
    m_dInitLng = value.empty() ? 121.47012 : std::atof(value.c_str());
    value = text("MultiCar", "sInitLat");
    m_dInitLat = value.empty() ? 31.23126 : std::atof(value.c_str());
    value = text("MultiCar", "sZoom");
    m_nInitZoom = value.empty() ? 8 : std::atoi(value.c_str());
    m_strCount = text("Count", "sCount");
    m_strBigScreenUrl = text("ServerType", "BigScreenUrl");
    m_strStatus = text("ServerType", "Satatus");
    m_strServerFlag = text("ServerType", "ServerFlag");
    m_strKsbjSpeed = text("KSBJ", "KSBJ_Speed");
    m_strKsbjTire = text("KSBJ", "KSBJ_Tire");
    g_strExtAppPath1 = text("EXTREN_APP_PATH", "PATH1");
    g_strExtAppPath2 = text("EXTREN_APP_PATH", "PATH2");
    g_strExtAppPath3 = text("EXTREN_APP_PATH", "PATH3");
    g_strHttpUrl = text("HTTP_URL", "Http_Url");
    m_strTitleName = text("Title", "TitleName");
    m_strHistoryViewFlag = text("HistoryView", "flag");

    value = text("WndCount", "WndCount");
    LogConfigValue("WndCount", value);
    m_nWndCount = std::atoi(value.c_str());
    // Keeps the count within 0 to 16: 40 becomes 16, -3 becomes 1, and 0 stays 0.
    if (m_nWndCount > 16) m_nWndCount = 16;
    if (m_nWndCount < 0) m_nWndCount = 1;
    value = text("RowCount", "RowCount");
    LogConfigValue("RowCount", value);
    m_nRowCount = std::atoi(value.c_str());
    // Also catches a missing key, which reads as 0.
    if (m_nRowCount < 1) m_nRowCount = 25;
    // With FALSE the user name, password and remember flag already in memory survive a reload.
    if (bReadUser) {
        m_strUserName = text("UserName", "UserName");
        // The file holds the protected form and the member the plain one; SaveConfig protects it
        // again.
        m_strSavedPassword = CSavedPassword::Unprotect(text("UserName", "PassWord"));
        m_strRememberPassword = text("UserName", "IsCheck");
    }
    m_strProxyIP = text("Proxy", "IP");
    LogConfigValue("ProxyIP", m_strProxyIP);
    value = text("Proxy", "PORT");
    LogConfigValue("ProxyPort", value);
    m_nProxyPort = static_cast<WORD>(std::atoi(value.c_str()));
    value = text("AlarmBeep", "AlarmBeep");
    LogConfigValue("AlarmBeepflag", value);
    m_nAlarmBeep = std::atoi(value.c_str());
    m_nAlarmBeepStop = number("AlarmBeep", "AlarmBeepStop");
    m_nAlarmBeepTimeArea = number("AlarmBeep", "AlarmBeepTimeArea");
    m_nAlarmBeepBug = number("AlarmBeep", "AlarmBeepBug");
    m_nAlarmBeepDriver = number("AlarmBeep", "AlarmBeepDriver");
    m_nAlarmBeepDoorState = number("AlarmBeep", "AlarmBeepDoorState");
    m_nAlarmBeepTireDrive = number("AlarmBeep", "AlarmBeepTireDrive");
    m_nMobileMsgPort = number("Port", "MobileMsgPort");
    m_nMaxSpeed = number("AlarmPar", "MaxSpeed");
    m_nAlarmTime = number("AlarmPar", "TIME");
    m_strBackupStart = text("BACKUPTIME", "START");
    m_strBackupEnd = text("BACKUPTIME", "END");
    m_nBackupCheck = number("BACKUPTIME", "CHECK");
    m_nMaxHistoryHours = number("BACKUPTIME", "MAXHOUR");
    // Zero means not set here, so a limit of 0 hours cannot be configured.
    if (m_nMaxHistoryHours == 0) m_nMaxHistoryHours = 48;
    m_strRefreshSeconds = text("REFTIME", "SEC");
    m_strBackupDownloadUrl = text("BackupFolder", "DownLoad_URL");
    m_strPandrel = text("Pandrel", "Pandrel");
    m_strBackupPath = text("BackupFolder", "path");
    m_strUpdateSvrName = text("LiveUpdate", "UpdateSvrName");
    m_strUpdateURL = text("LiveUpdate", "UpdateURL");
    m_strMapPath = text("MapPath", "MapPath");
    m_nShowRoad = number("MapPath", "ShowRoad");
    m_nColorMode = number("COLORREF", "Mode");
    // Only a negative mode is replaced; a missing key gives mode 0.
    if (m_nColorMode < 0) m_nColorMode = 1;
    m_crFont = static_cast<COLORREF>(number("COLORREF", "Font"));
    // Zero counts as not set for all three colours, so black, which is 0, always turns into the
    // default.
    if (m_crFont == 0) m_crFont = 14093308;
    m_crFontBk = static_cast<COLORREF>(number("COLORREF", "FontBK"));
    if (m_crFontBk == 0) m_crFontBk = 0xFFFFFF;
    m_crWndBk = static_cast<COLORREF>(number("COLORREF", "WndBK"));
    if (m_crWndBk == 0) m_crWndBk = 0xFFFFFF;
    m_nChartMode = number("COLORREF", "ChartMode");
    // The default is passed as text, so unlike the settings above an explicit 0 in the file stays
    // 0.
    m_nMaxWaitTime = std::atoi(text("NET", "MaxWaitTime", "300").c_str());
    // The key shared with the monitoring server; never logged.
    CDesCipher::SetLinkKey(text("NET", "LinkKey", CDesCipher::DefaultLinkKey()));
    m_nDefIcon = number("CarIcon", "DefIcon");
    m_nDirIcon = number("CarIcon", "DirIcon");
    m_strVelnorUrl = text("Velnor", "VelnorURL");
    m_strSvrCenter = text("SvrCenter", "SvrCenter");
    m_strSvrCount = text("SvrCount", "SvrCount");
    m_strDefSvrName = text("DefSvrName", "DefSvrName");
    m_strAskUrl = text("AskConfig", "AskUrl");
    m_strTipsUrl = text("TipsConfig", "TipsUrl");
    // Every entry of a list is one more read of the file: a count far past any real
    // list (a typing slip, a damaged file) would hold the start for hours.
    auto listCount = [&number](const char* section, const char* key) {
        // A negative count becomes 0 and a huge one kMaxListEntries, so the loops that use it
        // always end soon.
        return std::clamp(number(section, key), 0, kMaxListEntries);
    };
    // The keys count from 1 (Param1, Param2). Empty values are kept, so the entry at position i
    // always belongs to Param i+1.
    int paramCount = listCount("AskConfig", "ParamNum");
    m_vecAskParams.clear();
    for (int i = 1; i <= paramCount; ++i) m_vecAskParams.push_back(text("AskConfig", StrFormat("Param%d", i).c_str()));

    m_vecServers.clear();
    m_arrServerNames.clear();
    int serverCount = static_cast<std::int16_t>(std::atoi(m_strSvrCount.c_str()));
    // Server keys count from 0, unlike the other lists: the first server is SVR_NAME_0, IP_0 and
    // so on.
    for (int i = 0; i < serverCount; ++i) {
        auto key = [i](const char* name) { return StrFormat("%s_%d", name, i); };
        auto server = std::make_unique<CServerInfo>();
        server->m_strName = text("SvrInfo", key("SVR_NAME").c_str());
        server->m_strIP = text("SvrInfo", key("IP").c_str());
        server->m_nPort = static_cast<WORD>(std::atoi(text("SvrInfo", key("PORT").c_str()).c_str()));
        server->m_strManagerUrl = text("SvrInfo", key("MANAGER_URL").c_str());
        server->m_strGisInfoUrl = text("SvrInfo", key("GISIONFO_URL").c_str());
        server->m_strNewsUrl = text("SvrInfo", key("NEWS_URL").c_str());
        server->m_strCostCallUrl = text("SvrInfo", key("COST_CALL_URL").c_str());
        server->m_strVideoIP = text("SvrInfo", key("VideoIP").c_str());
        server->m_strVideoPort = text("SvrInfo", key("VideoPort").c_str());
        server->m_strVideoIP2 = text("SvrInfo", key("VideoIP2").c_str());
        server->m_strVideoPort2 = text("SvrInfo", key("VideoPort2").c_str());
        server->m_strVideoServerUrl = text("SvrInfo", key("VideoSerUrl").c_str());
        server->m_strVideoServerType = text("SvrInfo", key("VideoSvrType").c_str());
        server->m_strGlobalEyeFileUrl = text("SvrInfo", key("GlobalEyeFileUrl").c_str());
        // An entry without a name is dropped from both lists, so the same index means the same
        // server in each. The name is copied before the move, which leaves server null.
        if (!server->m_strName.empty()) {
            m_arrServerNames.push_back(server->m_strName);
            m_vecServers.push_back(std::move(server));
        }
        // Runs after each entry. Until the default server has been read, no name matches and the
        // call changes nothing. If no default is configured, the first named server is taken and
        // its name becomes the default.
        SelectServer(m_strDefSvrName, FALSE);
    }

    // Counts from 1 like the parameters, and empty messages keep their place.
    int messageCount = listCount("MsgList", "MsgCount");
    m_listMessages.clear();
    for (int i = 1; i <= messageCount; ++i) m_listMessages.push_back(text("MsgList", StrFormat("Msg%d", i).c_str()));

    m_strLoginImageType = text("LOGINCONFIG", "IMAGETYPE");
    LogConfigValue("IMAGETYPE", m_strLoginImageType);
    m_strLoginImagePath = text("LOGINCONFIG", "IMAGEPATH");
    LogConfigValue("IMAGEPATH", m_strLoginImagePath);
    if (m_strLoginImagePath.empty()) {
        // Each layout has a skin drawn for its own fields: one picture stretched over
        // all three puts the labels far from the boxes of the larger two.
        const char* skin = m_strLoginImageType == "MIDDLE" ? "LoginMiddle.bmp"
                           : m_strLoginImageType == "BIG"  ? "LoginBig.bmp"
                                                           : "Login.bmp";
        m_strLoginImagePath = m_strAppPath + "\\LoginImages\\" + skin;
    }
    m_strFunctionType = text("FUNCTION", "FUNCTION_TYPE");
    LogConfigValue("FUNCTION_TYPE", m_strFunctionType);
    m_strGprsType = text("GPRS", "GPRS_TYPE");
    m_strSpecialCarNum = text("SpecilFlag", "sCarNum");
    m_strSpecialType = text("SpecilFlag", "sType");
    m_strAreaDataUrl = text("AreaDataFlag", "AreaDataUrl");
    m_strAreaDataCode = text("AreaDataFlag", "Code");
    m_strAreaDataVersion = text("AreaDataFlag", "Version");
}

// Writes back only the settings that can change while the program runs through these members; the
// proxy and the server entries, for example, are only read. Section and key names must match
// LoadConfig exactly, or a saved value is lost at the next start.
void COrvekApp::SaveConfig() {
    if (m_strAppPath.empty() || m_strConfigFile.empty()) return;
    const std::string file = GetConfigPath();
    auto put = [&file](const char* section, const char* key, const std::string& value) {
        WritePrivateProfileStdString(section, key, value, file);
    };
    auto putNumber = [&put](const char* section, const char* key, long long value) {
        put(section, key, StrFormat("%lld", value));
    };
    putNumber("WndCount", "WndCount", m_nWndCount);
    put("UserName", "UserName", m_strUserName);
    put("UserName", "PassWord", CSavedPassword::Protect(m_strSavedPassword));
    put("UserName", "IsCheck", m_strRememberPassword);
    // Saved to the key it is read from, so that a change survives the next start.
    putNumber("AlarmBeep", "AlarmBeep", m_nAlarmBeep);
    putNumber("RowCount", "RowCount", m_nRowCount);
    putNumber("AlarmPar", "MaxSpeed", m_nMaxSpeed);
    putNumber("AlarmPar", "TIME", m_nAlarmTime);
    put("BACKUPTIME", "START", m_strBackupStart);
    put("BACKUPTIME", "END", m_strBackupEnd);
    putNumber("BACKUPTIME", "CHECK", m_nBackupCheck);
    put("REFTIME", "SEC", m_strRefreshSeconds);
    put("BackupFolder", "path", m_strBackupPath);
    put("MapPath", "MapPath", m_strMapPath);
    putNumber("MapPath", "ShowRoad", m_nShowRoad);
    putNumber("COLORREF", "Mode", m_nColorMode);
    // Written as a signed number because LoadConfig reads it with atoi; a value above the int
    // range is stored as negative and the cast on reading restores the same bits.
    putNumber("COLORREF", "Font", static_cast<int>(m_crFont));
    putNumber("COLORREF", "FontBK", static_cast<int>(m_crFontBk));
    putNumber("COLORREF", "WndBK", static_cast<int>(m_crWndBk));
    putNumber("COLORREF", "ChartMode", m_nChartMode);
    putNumber("CarIcon", "DefIcon", m_nDefIcon);
    putNumber("CarIcon", "DirIcon", m_nDirIcon);
    put("DefSvrName", "DefSvrName", m_strDefSvrName);
    // LoadConfig stops at this count, so Msg keys left over from a longer list are not read.
    putNumber("MsgList", "MsgCount", static_cast<long long>(m_listMessages.size()));
    for (std::size_t i = 0; i < m_listMessages.size(); ++i)
        put("MsgList", StrFormat("Msg%zu", i + 1).c_str(), m_listMessages[i]);
}

// Makes a server current by copying its settings into the members. The name must match exactly,
// case included, and the first match wins; an empty name takes the first server. When nothing is
// found the result is FALSE and no member changes.
BOOL COrvekApp::SelectServer(const std::string& name, BOOL bNameOnly) {
    const CServerInfo* server = nullptr;
    bool byName = !name.empty();
    if (byName) {
        for (const auto& s : m_vecServers)
            if (s->m_strName == name) {
                server = s.get();
                break;
            }
    } else if (!m_vecServers.empty()) {
        server = m_vecServers.front().get();
    }
    if (!server) return FALSE;
    m_strDefSvrName = server->m_strName;
    // The name-only form changes which server is the default but leaves the addresses in use as
    // they are.
    if (bNameOnly) return TRUE;

    m_strServerIP = server->m_strIP;
    m_nServerPort = server->m_nPort;
    m_strGisInfoUrl = server->m_strGisInfoUrl;
    m_strCostCallUrl = server->m_strCostCallUrl;
    m_strVideoIP = server->m_strVideoIP;
    // The entry keeps the video ports as text; an empty one becomes 0.
    m_nVideoPort = static_cast<WORD>(std::atoi(server->m_strVideoPort.c_str()));
    m_strVideoIP2 = server->m_strVideoIP2;
    m_nVideoPort2 = static_cast<WORD>(std::atoi(server->m_strVideoPort2.c_str()));
    m_strVideoServerUrl = server->m_strVideoServerUrl;
    m_strVideoServerType = server->m_strVideoServerType;
    m_strGlobalEyeFileUrl = server->m_strGlobalEyeFileUrl;
    // Lower case lets the search for "index" below match any spelling; the addresses derived from
    // it are lower case as well.
    m_strManagerUrl = gbk::ToLower(server->m_strManagerUrl);
    std::size_t p = m_strManagerUrl.find("index");
    // The part before "index" is the base: "host/app/index.jsp" gives "host/app/". A news address
    // in the entry goes before the built one, whose command depends on whether the server was
    // chosen by name.
    if (p != std::string::npos && p > 0) {
        std::string base = m_strManagerUrl.substr(0, p);
        if (!server->m_strNewsUrl.empty())
            m_strNewsUrl = server->m_strNewsUrl;
        else if (byName)
            m_strNewsUrl = base + "infodata.InfoDataAction.do?CMD=infodataIndexFromCs&";
        else
            m_strNewsUrl = base + "infodata.InfoDataAction.do?CMD=infodataIndex&";
        if (byName) m_strManagerBaseUrl = base;
    }
    return TRUE;
}

// Builds all four edition profiles and points m_pEditionProfile at the one m_strFunctionType
// names, so LoadConfig must have run. The map owns the profiles and the pointer only borrows, so
// it must not be kept across another call, which destroys them.
BOOL COrvekApp::InitVersion() {
    m_mapEditionProfiles.clear();
    m_pEditionProfile = nullptr;
    m_mapEditionProfiles["RENT"] = std::make_unique<CRentEditionProfile>();
    m_mapEditionProfiles["BS_RENT"] = std::make_unique<CBusRentEditionProfile>();
    m_mapEditionProfiles["MAIN"] = std::make_unique<CMainEditionProfile>();
    m_mapEditionProfiles["DANGER"] = std::make_unique<CDangerEditionProfile>();
    auto found = m_mapEditionProfiles.find(m_strFunctionType);
    // An unknown or empty type leaves the profile pointer null; names are compared with case.
    if (found == m_mapEditionProfiles.end()) return FALSE;
    m_pEditionProfile = found->second.get();
    return TRUE;
}

// Finds the program's own version in version_config.xml by looking for the archive named after the
// executable. A file that does not load or lacks an expected section gives FALSE and leaves the
// version members alone.
BOOL COrvekApp::GetVersion() {
    // Cut at the first dot: "Orvek.exe" is looked up as "Orvek.zip".
    std::string sought = m_strExeName.substr(0, m_strExeName.find('.')) + ".zip";
    std::string path = paths::Join(m_strAppPath, "version_config.xml");
    TiXmlDocument document;
    if (!CXmlInput::LoadFileAsGbk(document, path)) {
        CLog::LogFormat(0, "GetVersion->LoadFile Failed,FileName is %s, ErrorInfo is %s", path.c_str(),
                        document.ErrorDesc());
        AfxMessageBox(document.ErrorDesc(), MB_OK);
        return FALSE;
    }
    const TiXmlElement* root = document.FirstChildElement("xmlRoot");
    if (!root) {
        CLog::LogFormat(0, "From File %s Could not Find Section xmlRoot", path.c_str());
        return FALSE;
    }
    const TiXmlElement* product = root->FirstChildElement("Product");
    if (!product) {
        CLog::LogFormat(0, "From File %s Could not Find Section Product", path.c_str());
        return FALSE;
    }
    const TiXmlElement* file = product->FirstChildElement("File");
    if (!file) {
        CLog::LogFormat(0, "From File %s Could not Find Section File", path.c_str());
        return FALSE;
    }
    std::string version;
    // Only direct File children of the first Product are searched, whereas the update check
    // collects them at any depth.
    for (; file; file = file->NextSiblingElement("File")) {
        // An entry without a file name names nothing and is passed over.
        if (gbk::EqualsNoCase(ChildText(file, "FileName"), sought)) {
            version = ChildText(file, "FileVersion");
            break;
        }
    }
    // If no entry matched, version is empty and the result is 0.0, still with TRUE.
    int major = 0, minor = 0;
    std::size_t p = version.find('.');
    if (p == std::string::npos) {
        major = std::atoi(version.c_str());
    } else {
        std::string after = version.substr(p + 1);
        if (p == 0) {
            minor = std::atoi(after.c_str());  // ".5" is 0.05
        } else {
            if (after.size() == 1) after += "0";  // "6.1" is 6.10
            // Only two digits of the minor part count: "6.05" gives 6 and 5, "6.123" gives 6 and
            // 12.
            minor = std::atoi(after.substr(0, 2).c_str());
            major = std::atoi(version.substr(0, p).c_str());
        }
    }
    m_byVersionMajor = static_cast<BYTE>(major);
    m_byVersionMinor = static_cast<BYTE>(minor);
    return TRUE;
}

// Adds to the caller's map and leaves it alone when the file does not load. Unlike GetVersion it
// shows no message, as the update check can do without the file.
BOOL COrvekApp::LoadInstalledVersions(std::map<std::string, std::string>& versions) {
    TiXmlDocument document;
    if (!CXmlInput::LoadFileAsGbk(document, paths::Join(m_strAppPath, "version_config.xml"))) return FALSE;
    ReadFileVersions(document, versions);
    return TRUE;
}

// The sign of the result tells the order. Decimal versions are compared as digit strings, so long
// numbers neither overflow nor get rounded.
int COrvekApp::CompareVersionText(const std::string& a, const std::string& b) {
    if (!IsDecimalVersion(a) || !IsDecimalVersion(b)) return gbk::Compare(a, b);
    auto split = [](const std::string& v, std::string& whole, std::string& fraction) {
        std::size_t dot = v.find('.');
        whole = v.substr(0, dot);
        fraction = dot == std::string::npos ? std::string() : v.substr(dot + 1);
        // Without leading zeros the length of the whole part shows its size. A whole part of "0"
        // becomes empty, so "0.5" equals ".5".
        whole.erase(0, whole.find_first_not_of('0'));
    };
    std::string wa, fa, wb, fb;
    split(a, wa, fa);
    split(b, wb, fb);
    // The longer whole part is the larger number: "10" beats "9", which a text comparison would
    // get wrong.
    if (wa.size() != wb.size()) return wa.size() < wb.size() ? -1 : 1;
    if (int c = wa.compare(wb)) return c < 0 ? -1 : 1;
    std::size_t n = std::max(fa.size(), fb.size());
    // Padded to equal length, the fractions compare like decimals: "6.1" equals "6.10" and is
    // newer than "6.05".
    fa.resize(n, '0');
    fb.resize(n, '0');
    int c = fa.compare(fb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// TRUE as soon as one installed file has a newer version in the fetched list. Every failure on the
// way, from a missing address to a list that does not parse, counts as no update.
BOOL COrvekApp::CheckNewVersion() {
    if (!m_fnFetchUpdateList || m_strUpdateURL.empty()) return FALSE;
    std::string body = m_fnFetchUpdateList(m_strUpdateURL);
    std::map<std::string, std::string> installed;
    if (body.empty() || !LoadInstalledVersions(installed)) return FALSE;
    TiXmlDocument list;
    if (!CXmlInput::ParseAsGbk(list, body)) return FALSE;
    std::vector<const TiXmlElement*> files;
    CollectFiles(&list, files);
    for (const TiXmlElement* file : files) {
        std::string name = ChildText(file, "FileName");
        if (name.empty()) continue;
        // The installed names were stored in lower case, so the name from the list must be lowered
        // for the search too.
        auto found = installed.find(gbk::ToLower(name));
        // A file that is not installed is never a reason to update.
        if (found == installed.end() || found->second.empty()) continue;
        // Both sides are in lower case, so a version that is not decimal does not look newer
        // through its spelling alone.
        if (CompareVersionText(gbk::ToLower(ChildText(file, "FileVersion")), found->second) > 0) return TRUE;
    }
    return FALSE;
}

void COrvekApp::LoadMonitorList() {
    // Cleared before the path check, so without a program folder the list ends up empty rather
    // than stale.
    m_arrMonitorList.clear();
    if (m_strAppPath.empty()) return;
    CTextFileReader reader(paths::Join(m_strAppPath, "monitor.dat"));
    reader.ReadLines(m_arrMonitorList);
}

void COrvekApp::SaveMonitorList() {
    if (m_strAppPath.empty()) return;
    std::string path = paths::Join(m_strAppPath, "monitor.dat");
    std::string text;
    for (const std::string& entry : m_arrMonitorList) text += entry + "\r\n";
    // SaveMonitorList leaves the file read-only, so this must be lifted before it can be written
    // again. On the first save the file does not exist yet and the call only logs that.
    SetFileReadOnly(path, FALSE);
    {
        // The inner block destroys the writer before the file is made read-only again.
        CTextFileWriter writer(path, ENC_ANSI);
        writer.Write(text);
    }
    SetFileReadOnly(path, TRUE);
}

// Edition "BS_RENT" uses the built-in stops and reads no file; the others read map/mapicon.txt,
// and a missing file simply adds no icons. The function type must be loaded before this runs.
void COrvekApp::LoadMapIcons() {
    if (m_strFunctionType != "BS_RENT") {
        if (m_strAppPath.empty()) return;
        CTextFileReader reader(paths::Join(m_strAppPath, "map/mapicon.txt"));
        if (!reader.IsOpen()) return;
        std::string line;
        // An empty line (the end of a file that ends with a line break) is no icon.
        while (reader.ReadLine(line))
            if (!line.empty()) m_vecMapIcons.push_back(CTextFileReader::ParseRecord(line));
        return;
    }
    for (const MapIconEntry& entry : kBusRentIcons) m_vecMapIcons.push_back(entry);
}

BOOL COrvekApp::FileExists(const std::string& path) { return paths::FileExists(path); }

// The :: in the last line selects the free function of the same name; without it this method would
// call itself without end.
void COrvekApp::SetFileReadOnly(const std::string& path, BOOL bReadOnly) {
    if (!FileExists(path)) {
        CLog::LogFormat(0, "file :%s is not found", path.c_str());
        return;
    }
    ::SetFileReadOnly(path, bReadOnly != FALSE);
}

namespace {

// The updater works on copies, so whatever it changes must be copied back by the caller.
void PrepareGeoUpdater(const COrvekApp& app, CGeoDataUpdater& up) {
    up.m_strAppPath = app.m_strAppPath;
    up.m_strGeoFolder = app.m_strGeoFolder;
    up.m_strUserName = app.m_strUserName;
    up.m_strGisInfoUrl = app.m_strGisInfoUrl;
    up.m_strGeoZipFileName = app.m_strGeoZipFileName;
    up.m_strGeoInfoFileName = app.m_strGeoInfoFileName;
    up.m_strGeoZipUrl = app.m_strGeoZipUrl;
    up.m_strGeoModifyTime = app.m_strGeoModifyTime;
}

}  // namespace

// Asks a temporary updater for the current map data and keeps the file names, address and
// modification time it ends with. They are copied back whatever the result, so the members always
// match the updater's last state.
BOOL COrvekApp::GetGisInfoLastTime() {
    CGeoDataUpdater up;
    PrepareGeoUpdater(*this, up);
    BOOL result = up.GetGisInfoLastTime();
    m_strGeoZipFileName = up.m_strGeoZipFileName;
    m_strGeoInfoFileName = up.m_strGeoInfoFileName;
    m_strGeoZipUrl = up.m_strGeoZipUrl;
    m_strGeoModifyTime = up.m_strGeoModifyTime;
    return result;
}

// Nothing is copied back here: the log is written from what the members hold, including the values
// GetGisInfoLastTime stored.
void COrvekApp::WriteRoadLog() {
    CGeoDataUpdater up;
    PrepareGeoUpdater(*this, up);
    up.WriteRoadLog();
}
