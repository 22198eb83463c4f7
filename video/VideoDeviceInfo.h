#pragma once
// One video device as a video server announced it. The device text (the
// announcement's "vid" with its blanks removed) is the key of the registries.
#include "WinTypes.h"

#include <string>

class CVideoDeviceInfo {
public:
    static constexpr int kMaxChannels = 32;

    CVideoDeviceInfo() = default;
    virtual ~CVideoDeviceInfo();

    // The name of channel n (1-based); empty outside 1..32.
    const std::string& ChannelName(int n) const;

    std::string m_strDevice;
    int m_nChannelCount = 0;
    std::string m_strChannelName[kMaxChannels];
    std::string m_strName;
    std::string m_strVersion;
    std::string m_strHost;
    WORD m_nPort = 0;
    BYTE m_bOnline = 0;
};
