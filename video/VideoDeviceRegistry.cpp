/*
 * Owns the device records of one server in a map keyed by device text.
 */
#include "VideoDeviceRegistry.h"

CVideoDeviceRegistry::~CVideoDeviceRegistry() = default;

void CVideoDeviceRegistry::Set(const std::string& device, std::unique_ptr<CVideoDeviceInfo> info) {
    // Replacing an entry destroys its old record, so pointers that Find gave out for it dangle.
    m_map[device] = std::move(info);
}

CVideoDeviceInfo* CVideoDeviceRegistry::Find(const std::string& device) const {
    auto it = m_map.find(device);
    // The map keeps ownership; callers must not delete the result.
    return it == m_map.end() ? nullptr : it->second.get();
}

BOOL CVideoDeviceRegistry::Contains(const std::string& device) const { return m_map.count(device) ? TRUE : FALSE; }

void CVideoDeviceRegistry::RemoveAll() { m_map.clear(); }
