// CMainFrame: the big-screen presentation "大屏演示" of the "多车监控" window: the
// client area in full screen, the tree and alarm bars out of the way, the
// big-screen page in its bar "TestBar" on the right. Its way back is the same
// command, the window's "退出大屏" and Esc.
#include "MainFrame.h"

#include "AlarmPageBar.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "DockTreePageBar.h"
#include "Log.h"
#include "MDIClientWndEx.h"
#include "OrvekApp.h"
#include "SysColors.h"
#include "VideoPageBar.h"
#include "WebBrowserDlg.h"

namespace {
constexpr const char* kMultiCarTitle = "多车监控";
}  // namespace

void CMainFrame::CreateBrowserBar() {
    COrvekApp* app = COrvekApp::GetApp();
    // The bar is there whenever the command can be chosen: a big-screen address
    // enables it over the web map as over the picture map. Without one the command
    // is never enabled and the bar never shown: no page is loaded for nothing.
    if (!app || app->m_strBigScreenUrl.empty()) return;
    m_pBrowserBar = std::make_unique<CVideoPageBar>();
    if (!m_pBrowserBar->Create("TestBar", this, CSize(640, GetSystemMetrics(SM_CYFULLSCREEN)), TRUE, IDC_BROWSER_BAR,
                               WS_CHILD | CBRS_TOP)) {
        CLog::LogString(0, "CMainFrame the browser bar was not made");
        m_pBrowserBar.reset();
        return;
    }
    m_pBrowserDlg = std::make_unique<CWebBrowserDlg>(m_pBrowserBar.get());
    if (m_pBrowserDlg->Create(IDD_WEB_BROWSER, m_pBrowserBar.get())) m_pBrowserBar->AddPage(m_pBrowserDlg.get(), "");
    m_pBrowserBar->SetBarStyle(m_pBrowserBar->GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC);
    m_pBrowserBar->EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(m_pBrowserBar.get(), AFX_IDW_DOCKBAR_RIGHT);
}

void CMainFrame::OnUpdateBigScreen(CCmdUI* pCmdUI) {
    COrvekApp* app = COrvekApp::GetApp();
    // Once on, it stays the way back, also after its window was closed under it.
    pCmdUI->Enable(m_bBigScreen || (app && !app->m_strBigScreenUrl.empty() && FindView(kMultiCarTitle) != nullptr));
}

void CMainFrame::OnBigScreen() {
    MakeHiddenWindows();
    if (m_bBigScreen) {
        LeaveBigScreen();
        return;
    }
    COrvekApp* app = COrvekApp::GetApp();
    CView* view = FindView(kMultiCarTitle);
    // The command's state is not asked for keys and posted commands.
    if (!app || app->m_strBigScreenUrl.empty() || !view) return;
    if (m_pClientWrapper) m_pClientWrapper->EnterFullScreen();
    if (CDockTreePageBar* tree = GetTreeBar(); tree && tree->GetSafeHwnd()) ShowControlBar(tree, FALSE, FALSE);
    if (CAlarmPageBar* alarms = GetAlarmBar(); alarms && alarms->GetSafeHwnd()) ShowControlBar(alarms, FALSE, FALSE);
    if (m_pVideoBar && m_pVideoBar->GetSafeHwnd()) ShowControlBar(m_pVideoBar.get(), FALSE, FALSE);
    if (m_pBrowserBar && m_pBrowserBar->GetSafeHwnd()) ShowControlBar(m_pBrowserBar.get(), TRUE, FALSE);
    // Its page waits while nobody sees it; seen, it is asked for at once.
    if (m_pBrowserDlg && m_pBrowserDlg->GetSafeHwnd()) m_pBrowserDlg->LoadHeldPage();
    view->SendMessage(WM_SHOWMAP_RESET, 0, 0);
    m_bBigScreen = 1;
}

void CMainFrame::LeaveBigScreen() {
    if (!m_bBigScreen) return;
    // The wrapper gives back the bars the full screen hid, the window tabs among them.
    if (m_pClientWrapper) m_pClientWrapper->LeaveFullScreen();
    if (CDockTreePageBar* tree = GetTreeBar(); tree && tree->GetSafeHwnd()) ShowControlBar(tree, TRUE, FALSE);
    if (CAlarmPageBar* alarms = GetAlarmBar(); alarms && alarms->GetSafeHwnd()) ShowControlBar(alarms, TRUE, FALSE);
    if (m_pBrowserBar && m_pBrowserBar->GetSafeHwnd()) ShowControlBar(m_pBrowserBar.get(), FALSE, FALSE);
    m_bBigScreen = 0;
}
