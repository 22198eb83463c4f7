#pragma once
// The map page configuration: for the selected GIS server it unpacks the server's
// package of local map pages into the program folder, and it builds the
// reverse-geocoding request for a position. The application owns one.
//
// Settings ([GisServer] of "config.dat"): the two servers' addresses "Official"
// and "Velnor" (read by the application), "RegeoKey" (the outside service's
// access key), "SearchPort" (the platform's search service, 28080) and "SearchKey"
// (its access key). Keys never reach the log.
#include "MapPageConfig.h"
#include "Unzipper.h"

#include <atomic>
#include <string>

class CMapabcConfig : public CMapPageConfig {
public:
    CMapabcConfig();
    ~CMapabcConfig() override;

    BOOL SetMapabcAddr(const std::string& address) override;
    BOOL InitConfig(const char* configFile) override;
    // Unpacks the selected server's package; FALSE (logged) when it has none or it
    // cannot be unpacked.
    BOOL GetMapabcHtml();
    // Any thread. An address that is neither server is logged once until the
    // address is set again: every over-speed row asks, many times a second.
    BOOL GetRegeoUrl(std::string* url, const std::string& location) override;

    std::string m_strMapabcAddr;
    std::string m_strConfigFile;
    CUnzipper m_Unzipper;
    std::atomic<bool> m_bUnknownLogged {false};

    // The names of the two servers in the application's list.
    static const char* const kOfficialServer;
    static const char* const kPlatformServer;
};
