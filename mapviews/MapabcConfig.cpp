/*
 * Compares the configured address with the two servers in the application's list and derives two
 * things from the match: which zip of local pages to unpack, and how a reverse-geocoding request
 * is written. Setting an address unpacks at once, so the result of SetMapabcAddr tells about the
 * unpacking, not about whether lookups will work. Keys and port are asked for anew with every
 * request rather than kept here.
 */
#include "MapabcConfig.h"

#include "GbkText.h"
#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProfileFile.h"

#include <cctype>

namespace {

// The address the application lists for a server name; empty when unknown.
std::string ServerAddress(const char* name) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return {};
    auto found = app->m_mapGisServers.find(name);
    return found == app->m_mapGisServers.end() ? std::string() : found->second;
}

std::string Setting(const char* key, const char* def) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return def;
    return GetPrivateProfileStdString("GisServer", key, def, app->GetConfigPath());
}

// A query value percent-encoded: everything but letters, digits, "-._~" and the
// comma between longitude and latitude.
std::string QueryValue(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == ',') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // c is unsigned so that a byte above 127 still gives a subscript from 0 to 15: '<' is
            // 0x3C and becomes %3C, and a byte 0xB9 becomes %B9.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The empty test matters because ServerAddress returns an empty string for a name that is not
// listed: without it, an unset address would match a server that is not there.
bool SameAddress(const std::string& a, const std::string& b) { return !a.empty() && gbk::CompareNoCase(a, b) == 0; }

// scheme://host of an address, without its port and path.
std::string SchemeAndHost(const std::string& address) {
    const std::size_t scheme = address.find("://");
    // The search for the end starts behind "://", as the scheme's own colon would otherwise end
    // the result. Without a scheme it starts at the first character.
    const std::size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    std::size_t end = address.find_first_of(":/?", hostStart);
    if (end == std::string::npos) end = address.size();
    return address.substr(0, end);
}

}  // namespace

const char* const CMapabcConfig::kOfficialServer = "官方地理信息服务器";
const char* const CMapabcConfig::kPlatformServer = "Velnor地理信息服务器";

CMapabcConfig::CMapabcConfig() = default;
CMapabcConfig::~CMapabcConfig() = default;

BOOL CMapabcConfig::SetMapabcAddr(const std::string& address) {
    m_strMapabcAddr = address;
    // Clearing the flag lets GetRegeoUrl log once more if the new address is unknown too.
    m_bUnknownLogged = false;
    return GetMapabcHtml();
}

BOOL CMapabcConfig::InitConfig(const char* configFile) {
    m_strConfigFile = configFile ? configFile : "";
    if (!GetMapabcHtml()) {
        CLog::LogString(0, "CMapabcConfig::InitConfig Get MapabcAddr Failed");
        return FALSE;
    }
    return TRUE;
}

BOOL CMapabcConfig::GetMapabcHtml() {
    COrvekApp* app = COrvekApp::GetApp();
    const std::string folder = app ? app->m_strAppPath : std::string();
    std::string package;
    if (SameAddress(m_strMapabcAddr, ServerAddress(kPlatformServer))) package = paths::Join(folder, "mapabc_60.zip");
    if (!m_Unzipper.OpenZip(package.c_str())) {
        CLog::LogFormat(0, "CMapabcConfig::GetMapabcHtml m_Unzipper.OpenZip Failed, FilePath is %s", package.c_str());
        return FALSE;
    }
    const BOOL ok = m_Unzipper.UnzipTo(folder.c_str());
    // Closed before the result is looked at, so a failed unpacking does not leave the archive
    // open.
    m_Unzipper.CloseZip();
    if (!ok) {
        CLog::LogFormat(0, "CMapabcConfig::GetMapabcHtml m_Unzipper.UnzipTo Failed, DestPath is %s", folder.c_str());
        return FALSE;
    }
    return TRUE;
}

BOOL CMapabcConfig::GetRegeoUrl(std::string* url, const std::string& location) {
    if (url == nullptr) return FALSE;
    // Query values are percent-encoded: the request document holds blanks, quotes
    // and angle brackets, which no HTTP client sends as they are.
    if (SameAddress(m_strMapabcAddr, ServerAddress(kOfficialServer))) {
        *url = m_strMapabcAddr + "/v3/geocode/regeo?output=json&" + "location=" +
               QueryValue(location) + "&key=" + Setting("RegeoKey", "") + "&radius=0" +
               "&extensions=all";
        return TRUE;
    }
    if (SameAddress(m_strMapabcAddr, ServerAddress(kPlatformServer))) {
        const std::string port = Setting("SearchPort", "28080");
        const std::string document = "<?xml version=\"1.0\" encoding=\"GB2312\"?><spatial_request method=\"searchPoint\">" +
                                     location +
                                     "<poiNumber>10</poiNumber><range>300</range><pattern>0</pattern><roadLevel>1</roadLevel>"
                                     "</spatial_request>";
        *url = SchemeAndHost(m_strMapabcAddr) + ":" + port + "/sisserver" + "?" +
               "config=SPAS&gps=1&enc=GB2312&a_k=" + Setting("SearchKey", "") + "&spatialXml=" +
               QueryValue(document);
        return TRUE;
    }
    // exchange sets the flag and returns its former value in one step, so of several workers
    // asking together only one writes the line.
    if (!m_bUnknownLogged.exchange(true)) CLog::LogFormat(0, "没有找到匹配字符串，当前的字符串为%s", m_strMapabcAddr.c_str());
    return FALSE;
}
