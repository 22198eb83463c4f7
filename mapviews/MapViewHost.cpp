#include "MapViewHost.h"

#include "WinApp.h"
#include "Wnd.h"

CMapViewHost* CMapViewHost::Get() {
    CWnd* main = AfxGetMainWnd();
    if (main == nullptr || !main->m_hWnd) return nullptr;
    return dynamic_cast<CMapViewHost*>(main);
}
