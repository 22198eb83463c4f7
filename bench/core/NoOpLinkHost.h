#pragma once
// The main frame as the server-link benchmarks need it: a main window that takes
// every message and does nothing, no views, no alarm windows, no trees. Made once,
// with the UI (offscreen unless a platform is set).
#include "ServerLinkHost.h"
#include "WinApp.h"
#include "Wnd.h"

#include <cstdlib>

class CNoOpWnd : public CWnd {
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message >= WM_USER) return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CNoOpHost : public CServerLinkHost {
public:
    CNoOpHost() { wnd.CreateEx(0, nullptr, "bench", WS_POPUP, CRect(0, 0, 4, 4), nullptr, 0); }
    HWND GetMainWnd() override { return wnd.m_hWnd; }
    HWND FindViewByTitle(const std::string&) override { return nullptr; }
    HWND FindVehicleView(const std::string&, BOOL*) override { return nullptr; }
    HWND GetAlarmWindow(AlarmWindow) override { return nullptr; }
    void* InsertCarInStateTree(const std::string&, const std::string&) override { return nullptr; }
    void* UpdateCarInStateTree(const std::string&, const std::string&, const std::string&) override { return nullptr; }
    void SetTreeItemMark(void*, int) override {}
    void SetMsgAnswered(const std::string&, const std::string&) override {}
    int FatigueGridHasCar(const std::string&) override { return 0; }
    void ShowFatigueDialog() override {}
    void ShowOverSpeedDialog() override {}
    CSocketManager* GetMainLink() override { return nullptr; }
    CNoOpWnd wnd;
};

inline CNoOpHost& NoOpLinkHost() {
    static CNoOpHost* host = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static CWinApp app("ServerLinkBench");
        char arg0[] = "bench";
        char* argv[] = {arg0, nullptr};
        AfxWinInit(1, argv);
        return new CNoOpHost;
    }();
    return *host;
}
