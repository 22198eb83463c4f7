#pragma once
// The application's UI for the controls' fuzz targets: offscreen, one hidden
// parent window for the whole run.
#include "WinApp.h"
#include "Wnd.h"

#include <cstdlib>

inline CWnd& FuzzParentWindow() {
    static CWinApp app("UiFuzz");
    static CWnd& parent = []() -> CWnd& {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        char arg0[] = "ui_fuzz";
        char* argv[] = {arg0, nullptr};
        AfxWinInit(1, argv);
        auto* wnd = new CWnd;
        wnd->CreateEx(0, nullptr, "parent", WS_POPUP, CRect(0, 0, 400, 300), nullptr, 0);
        return *wnd;
    }();
    return parent;
}
