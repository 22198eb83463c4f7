#pragma once
// One vehicle of "GlobalEye.xml": the outside video service's account with which its
// cameras are played, and the device IDs of up to 32 channels.
#include <map>
#include <string>

class CGlobalEyeChannelInfo {
public:
    static constexpr int kChannels = 32;

    std::string m_strVehicleID;
    std::string m_strChannels[kChannels];  // channel 1 at [0]; "" when absent
    std::string m_strUserName;
    std::string m_strPassWord;  // never logged or shown

    // Reads the file into a new map: vehicles in document order, the first of an ID
    // wins, a vehicle without its ID, user name or password is left out. A missing or
    // malformed file gives an empty map.
    static std::map<std::string, CGlobalEyeChannelInfo> ReadFile(const std::string& path);
    static std::map<std::string, CGlobalEyeChannelInfo> ReadText(const std::string& xml);
};
