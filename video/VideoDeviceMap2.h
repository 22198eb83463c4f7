#pragma once
// The registry of the devices that video server 2 announced, one per process.
#include "VideoDeviceRegistry.h"

class CVideoDeviceMap2 : public CVideoDeviceRegistry {};

// Made on first use; FreeVideoDeviceMaps (VideoDeviceMap.h) frees it.
CVideoDeviceMap2* GetVideoDeviceMap2();
