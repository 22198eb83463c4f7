#pragma once
// What the application asks of the map page configuration (the map views' own
// CMapabcConfig): unpack the selected GIS server's page package and build the
// reverse-geocoding request. The map views install theirs at start-up; without one
// the application falls back to a plain request to the selected server.
#include "WinTypes.h"

#include <string>

class CMapPageConfig {
public:
    virtual ~CMapPageConfig() = default;
    // The selected server's address; the result of unpacking its page package.
    virtual BOOL SetMapabcAddr(const std::string& address) = 0;
    // The configuration file's path; FALSE when the package could not be unpacked.
    virtual BOOL InitConfig(const char* configFile) = 0;
    // The request URL for a "%f,%f" location; FALSE (url unchanged) when the
    // selected server has no request form.
    virtual BOOL GetRegeoUrl(std::string* url, const std::string& location) = 0;
};
