#pragma once
// The geographic-data update run after each connect: fetch the user's time-stamp
// list from the web server ("<GISIONFO_URL><user>" into "localTimeStamp.xml"),
// compare the archive's creation time with "road_log.ini" [ModifyTime] Time, and
// when they differ fetch the archive and unpack it into the user's folder
// "<program folder>/NewGisInfo/<user>". Runs on a worker thread.
//
// The time is recorded only once the new archive is unpacked, so a failed fetch
// is tried again at the next connect; names that come from the server or the user
// are used only as plain file or folder names.
#include "WinTypes.h"

#include <functional>
#include <string>

extern std::string g_strRoadLogFile;  // "road_log.ini"

class CGeoDataUpdater {
public:
    // Downloads the URL into the file (GBK path); TRUE when the whole file arrived.
    using DownloadFunction = std::function<BOOL(const std::string& url, const std::string& path)>;
    using MessageFunction = std::function<void(const std::string& text)>;

    CGeoDataUpdater();

    // TRUE when the list was read and either nothing had to change or the new
    // archive was unpacked; FALSE when the list cannot be fetched or read, names no
    // archive, or the archive could not be fetched and unpacked in two attempts.
    BOOL GetGisInfoLastTime();
    void WriteRoadLog();

    std::string GetUserFolder() const;
    // A name usable as one path element: not empty, no separators, no "..", no
    // drive colon, no control characters.
    static bool IsPlainName(const std::string& name);

    // Inputs.
    std::string m_strAppPath;
    std::string m_strGeoFolder = "NewGisInfo";
    std::string m_strUserName;
    std::string m_strGisInfoUrl;
    DownloadFunction m_fnDownload;  // the HTTP client by default
    MessageFunction m_fnMessage;    // a message box by default

    // Results.
    std::string m_strGeoZipFileName;
    std::string m_strGeoInfoFileName;
    std::string m_strGeoZipUrl;
    std::string m_strGeoModifyTime;
};
