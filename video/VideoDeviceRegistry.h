#pragma once
// The devices one video server announced, by device text. Records stay for the
// whole run (only their online flag changes); the frame empties the registries
// when it goes. Used on the user-interface thread only.
#include "VideoDeviceInfo.h"

#include <map>
#include <memory>
#include <string>

class CVideoDeviceRegistry {
public:
    CVideoDeviceRegistry() = default;
    virtual ~CVideoDeviceRegistry();
    CVideoDeviceRegistry(const CVideoDeviceRegistry&) = delete;
    CVideoDeviceRegistry& operator=(const CVideoDeviceRegistry&) = delete;

    // Files the record under the text, replacing the entry of that text.
    void Set(const std::string& device, std::unique_ptr<CVideoDeviceInfo> info);
    CVideoDeviceInfo* Find(const std::string& device) const;
    BOOL Contains(const std::string& device) const;
    void RemoveAll();
    std::size_t GetCount() const { return m_map.size(); }
    const std::map<std::string, std::unique_ptr<CVideoDeviceInfo>>& Entries() const { return m_map; }

private:
    std::map<std::string, std::unique_ptr<CVideoDeviceInfo>> m_map;
};
