/*
 * Reaches the host through a run-time cast of the main window.
 */
#include "CarTreeHost.h"

#include "WinApp.h"
#include "Wnd.h"

CCarTreeHost* CCarTreeHost::Get() {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->m_hWnd) return nullptr;
    return dynamic_cast<CCarTreeHost*>(main);
}
