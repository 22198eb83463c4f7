/*
 * Makes each of the two process-wide registries on first use and frees both together.
 */
#include "VideoDeviceMap.h"

#include "VideoDeviceMap2.h"

#include <memory>

namespace {
std::unique_ptr<CVideoDeviceMap> g_map1;
std::unique_ptr<CVideoDeviceMap2> g_map2;
}  // namespace

CVideoDeviceMap* GetVideoDeviceMap() {
    if (!g_map1) g_map1 = std::make_unique<CVideoDeviceMap>();
    return g_map1.get();
}

CVideoDeviceMap2* GetVideoDeviceMap2() {
    if (!g_map2) g_map2 = std::make_unique<CVideoDeviceMap2>();
    return g_map2.get();
}

// Pointers from either getter, and records found through them, dangle after this call. A registry
// that was not asked for is still null, hence the checks.
void FreeVideoDeviceMaps() {
    if (g_map1) g_map1->RemoveAll();
    if (g_map2) g_map2->RemoveAll();
    g_map1.reset();
    g_map2.reset();
}
