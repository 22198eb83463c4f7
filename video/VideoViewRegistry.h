#pragma once
// The views that want to hear when a 3G video device's state changes (the
// vehicle state list and the over-speed view). A view enters itself with the
// message it takes when it is made and leaves when it goes. The message is sent
// (not posted) with wParam a const std::string* of the device text, valid during
// the call, and lParam 0. User-interface thread only.
#include "WinMessages.h"

#include <string>
#include <utility>
#include <vector>

class CVideoViewRegistry {
public:
    static CVideoViewRegistry& Get();

    void Add(HWND hWnd, UINT message);
    void Remove(HWND hWnd);
    // Sends each entered view that still has its window the message for the device.
    void NotifyDeviceChanged(const std::string& device);
    std::size_t GetCount() const { return m_views.size(); }

private:
    std::vector<std::pair<HWND, UINT>> m_views;
};
