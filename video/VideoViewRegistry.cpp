/*
 * Keeps window and message pairs in one process-wide list and sends device changes to them in
 * order of entry.
 */
#include "VideoViewRegistry.h"

#include "Messages.h"

#include <algorithm>

CVideoViewRegistry& CVideoViewRegistry::Get() {
    static CVideoViewRegistry registry;
    return registry;
}

void CVideoViewRegistry::Add(HWND hWnd, UINT message) {
    // Keeps one entry per window; adding again replaces its message.
    Remove(hWnd);
    m_views.emplace_back(hWnd, message);
}

void CVideoViewRegistry::Remove(HWND hWnd) {
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(), [hWnd](const auto& v) { return v.first == hWnd; }),
                  m_views.end());
}

void CVideoViewRegistry::NotifyDeviceChanged(const std::string& device) {
    // A handler may enter or leave views: walk a copy.
    const auto views = m_views;
    // An earlier handler may have destroyed a window still in the copy, hence the check before
    // each send.
    for (const auto& [hWnd, message] : views)
        if (::IsWindow(hWnd)) ::SendMessage(hWnd, message, reinterpret_cast<WPARAM>(&device), 0);
}
