/*
 * Looks up a device's channel name by its 1-based number.
 */
#include "VideoDeviceInfo.h"

CVideoDeviceInfo::~CVideoDeviceInfo() = default;

const std::string& CVideoDeviceInfo::ChannelName(int n) const {
    // Static, so the returned reference stays valid after the call.
    static const std::string kNone;
    return n >= 1 && n <= kMaxChannels ? m_strChannelName[n - 1] : kNone;
}
