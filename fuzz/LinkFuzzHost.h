#pragma once
// A link host for fuzz targets: every message of the link goes to one hidden window
// that swallows it, so the parsers run as they do in Orvek without any view.
#include "ServerLinkHost.h"
#include "Wnd.h"

#include <string>

class CSinkWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER) return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CFuzzHost : public CServerLinkHost {
public:
    CFuzzHost() { wnd.CreateEx(0, nullptr, "sink", WS_POPUP, CRect(0, 0, 4, 4), nullptr, 0); }
    HWND GetMainWnd() override { return wnd.m_hWnd; }
    HWND FindViewByTitle(const std::string&) override { return wnd.m_hWnd; }
    HWND FindVehicleView(const std::string&, BOOL* playback) override {
        if (playback) *playback = FALSE;
        return wnd.m_hWnd;
    }
    HWND GetAlarmWindow(AlarmWindow) override { return wnd.m_hWnd; }
    void* InsertCarInStateTree(const std::string&, const std::string&) override { return nullptr; }
    void* UpdateCarInStateTree(const std::string&, const std::string&, const std::string&) override { return nullptr; }
    void SetTreeItemMark(void*, int) override {}
    void SetMsgAnswered(const std::string&, const std::string&) override {}
    int FatigueGridHasCar(const std::string&) override { return 0; }
    void ShowFatigueDialog() override {}
    void ShowOverSpeedDialog() override {}
    CSocketManager* GetMainLink() override { return mainLink; }
    CSinkWnd wnd;
    CSocketManager* mainLink = nullptr;
};
