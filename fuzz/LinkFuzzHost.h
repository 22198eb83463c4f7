#pragma once
// A link host for fuzz targets: the benchmarks' do-nothing host, except that views,
// vehicle windows and alarm pages are its one hidden window, which swallows every
// message, so the parsers run the paths that send to them as they do in Orvek.
#include "../bench/core/NoOpLinkHost.h"

#include <string>

class CFuzzHost : public CNoOpHost {
public:
    HWND FindViewByTitle(const std::string&) override { return wnd.m_hWnd; }
    HWND FindVehicleView(const std::string&, BOOL* playback) override {
        if (playback) *playback = FALSE;
        return wnd.m_hWnd;
    }
    HWND GetAlarmWindow(AlarmWindow) override { return wnd.m_hWnd; }
    CSocketManager* GetMainLink() override { return mainLink; }
    CSocketManager* mainLink = nullptr;
};
