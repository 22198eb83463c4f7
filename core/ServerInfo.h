#pragma once
// One monitoring server of [SvrInfo] in "config.dat".
#include "WinTypes.h"

#include <string>

class CServerInfo {
public:
    std::string m_strName;
    std::string m_strIP;
    WORD m_nPort = 0;
    std::string m_strManagerUrl;
    std::string m_strGisInfoUrl;  // the time-stamp list is this URL followed by the user name
    std::string m_strNewsUrl;
    std::string m_strCostCallUrl;
    std::string m_strVideoIP;
    std::string m_strVideoPort;
    std::string m_strVideoIP2;
    std::string m_strVideoPort2;
    std::string m_strVideoServerUrl;
    std::string m_strVideoServerType;
    std::string m_strGlobalEyeFileUrl;
};
