/*
 * Brings a user's geographic data folder up to date from a list on the web server.
 * GetGisInfoLastTime drives the whole run: it downloads and parses the list, compares its creation
 * time with the one in the local log, and on a difference downloads and unpacks the archive before
 * WriteRoadLog records the new time. The input members must be set before that call, because the
 * folder and the list's URL are built from them. m_strGeoModifyTime carries the time between the
 * two methods.
 */
#include "GeoDataUpdater.h"

#include "HttpClient.h"
#include "Log.h"
#include "Paths.h"
#include "XmlInput.h"
#include "ProfileFile.h"
#include "Unzipper.h"
#include "WinApp.h"

#include <tinyxml.h>

#include <cstdio>
#include <fstream>

std::string g_strRoadLogFile = "road_log.ini";

namespace {

// A null parent, a missing child and a child without text all give an empty string.
std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* e = parent ? parent->FirstChildElement(name) : nullptr;
    const char* t = e ? e->GetText() : nullptr;
    return t ? t : "";
}

}  // namespace

// Both functions can be replaced. m_fnMessage may be emptied to suppress the message, but
// m_fnDownload is called without a test and must hold a function.
CGeoDataUpdater::CGeoDataUpdater() {
    m_fnDownload = [](const std::string& url, const std::string& path) {
        CHttpClient http;
        http.SetConnectTimeout(10000);
        http.SetSilenceTimeout(30000);
        HttpReply reply;
        return http.DownloadFile(url, path, reply);
    };
    m_fnMessage = [](const std::string& text) { AfxMessageBox(text.c_str()); };
}

bool CGeoDataUpdater::IsPlainName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // The second byte is skipped because in GBK it can equal 0x5C, the backslash, within an
        // ordinary character, as in the pair 95 5C.
        if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {  // a double-byte character
            ++i;
            continue;
        }
        if (c < 0x20 || c == '/' || c == '\\' || c == ':') return false;
    }
    return name.find("..") == std::string::npos;
}

std::string CGeoDataUpdater::GetUserFolder() const {
    return paths::Join(paths::Join(m_strAppPath, m_strGeoFolder), m_strUserName);
}

void CGeoDataUpdater::WriteRoadLog() {
    if (m_strGeoModifyTime.empty()) return;
    const std::string path = paths::Join(GetUserFolder(), g_strRoadLogFile);
    {
        // Truncating leaves only the entry written below. The inner scope closes the stream before
        // the profile function opens the same file.
        std::ofstream file(paths::ToFsPath(path), std::ios::trunc);
        if (!file) {
            CLog::LogString(0, "CGeoDataUpdater::WriteRoadLog cannot create road_log.ini");
            return;
        }
    }
    WritePrivateProfileString("ModifyTime", "Time", m_strGeoModifyTime.c_str(), path.c_str());
}

BOOL CGeoDataUpdater::GetGisInfoLastTime() {
    // Tested before a folder is created or a request sent, since the name becomes both a path
    // element and the end of the URL.
    if (!IsPlainName(m_strUserName)) {
        CLog::LogString(0, "CGeoDataUpdater::GetGisInfoLastTime user name unusable as a folder name");
        return FALSE;
    }
    const std::string folder = GetUserFolder();
    paths::CreateFolders(folder);
    const std::string listPath = paths::Join(folder, "localTimeStamp.xml");
    if (!m_fnDownload(m_strGisInfoUrl + m_strUserName, listPath)) {
        CLog::LogString(0, "COrvekApp::GetGisInfoLastTime URLDownloadToFile Failed");
        if (m_fnMessage) m_fnMessage("下载地理信息时间戳文件失败！");
        return FALSE;
    }
    TiXmlDocument doc;
    {
        std::ifstream in(paths::ToFsPath(listPath), std::ios::binary);
        std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CXmlInput::ParseAsGbk(doc, xml);
    }
    const TiXmlElement* root = doc.RootElement();
    if (!root) return FALSE;
    const TiXmlElement* list = root->FirstChildElement("geoInfoFileNameList");
    const TiXmlElement* entry = list ? list->FirstChildElement("geoInfoFileName") : nullptr;
    if (entry && entry->FirstChildElement("zipFileLens") && ChildText(entry, "zipFileLens") == "0") return FALSE;
    std::string created;
    if (entry) {
        m_strGeoZipFileName = ChildText(entry, "geoInfoZipFileName");
        m_strGeoInfoFileName = ChildText(entry, "geoInfoFileName");
        m_strGeoZipUrl = ChildText(entry, "zipUrl");
        created = ChildText(entry, "zipCreateDate");
    }
    const std::string logPath = paths::Join(folder, g_strRoadLogFile);
    // A successful update leaves the log read-only, so the attribute must be cleared before
    // WriteRoadLog can truncate the file.
    SetFileReadOnly(logPath, false);
    m_strGeoModifyTime = GetPrivateProfileStdString("ModifyTime", "Time", "", logPath);
    // Tests for equality, not order: a creation time older than the logged one also leads to a
    // download.
    if (created == m_strGeoModifyTime) return TRUE;

    if (!IsPlainName(m_strGeoZipFileName)) {
        CLog::LogString(0, "CGeoDataUpdater::GetGisInfoLastTime archive name unusable as a file name");
        return FALSE;
    }
    const std::string zipPath = paths::Join(folder, m_strGeoZipFileName);
    // A failed download, opening or unpacking each uses up one attempt, and the second attempt
    // fetches the archive again to the same path.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_fnDownload(m_strGeoZipUrl, zipPath)) continue;
        CUnzipper zip;
        if (!zip.OpenZip(zipPath.c_str())) continue;
        BOOL ok = zip.UnzipTo((folder + "/").c_str());
        zip.CloseZip();
        if (!ok) continue;
        // WriteRoadLog records this member, so it must take the new time first; until here it
        // holds the logged one.
        m_strGeoModifyTime = created;
        WriteRoadLog();
        SetFileReadOnly(logPath, true);
        return TRUE;
    }
    CLog::LogString(0, "CGeoDataUpdater::GetGisInfoLastTime archive could not be fetched and unpacked");
    return FALSE;
}
