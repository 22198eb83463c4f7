#pragma once
// The capture details the still tests print on their cards. The id fields are full:
// no zero byte ends them, the next field follows.
#include "ZorfAVDecoder.h"

#include <cstring>

inline CaptureInfo SampleCaptureInfo() {
    CaptureInfo info{};
    std::memcpy(info.driverId, "DRIVER0123456789", 16);
    std::memcpy(info.deviceId, "DEVICE0123456789", 16);
    std::memcpy(info.vehicleId, "VEHICLE012345678", 16);
    info.year = 26;
    info.month = 12;
    info.day = 17;
    info.hour = 8;
    info.minute = 5;
    info.second = 9;
    info.speed = 61.5f;
    info.channel = 0;
    info.longitude = 116.25f;
    return info;
}
