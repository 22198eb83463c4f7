/*
 * Finds the host by casting the application's live main window, so callers must expect null.
 */
#include "MapViewHost.h"

#include "Dialog.h"
#include "WinApp.h"
#include "Wnd.h"

CMapViewHost* CMapViewHost::Get() {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->m_hWnd) return nullptr;
    return dynamic_cast<CMapViewHost*>(main);
}

std::unique_ptr<CDialog> CMapViewHost::CreateSendDestDlg() { return nullptr; }
