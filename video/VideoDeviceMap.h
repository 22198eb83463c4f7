#pragma once
// The registry of the devices that video server 1 announced, one per process.
#include "VideoDeviceRegistry.h"

class CVideoDeviceMap : public CVideoDeviceRegistry {};

// Made on first use; the frame frees it when it goes (FreeVideoDeviceMaps).
CVideoDeviceMap* GetVideoDeviceMap();
// Empties and deletes both registries; the next Get makes new empty ones.
void FreeVideoDeviceMaps();
