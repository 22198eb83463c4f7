// CMainFrame: the display, alarm sound, map type and window-count commands.
#include "MainFrame.h"
#include "AlarmPageBar.h"
#include "DockTreePageBar.h"

#include "OrvekView.h"
#include "SpeedCurveWnd.h"

#include "ClientMessages.h"
#include "CmdUI.h"
#include "DocManager.h"
#include "DocTemplate.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "Process.h"
#include "ProfileFile.h"
#include "RuntimeClassRegistry.h"
#include "View.h"
#include "WndCountPromptDlg.h"

namespace {

// One row per map menu command; OnMapType and its update handler both search these rows, so a new
// map type needs just a new row.
struct MapType {
    UINT command;
    const char* page;
};
const MapType kMapTypes[] = {
    {33076, "mapabc\\mapabc.html"}, {33077, "mapabc\\google1.html"}, {33079, "mapabc\\google2.html"},
    {33080, "mapabc\\google3.html"}, {33078, "mapabc\\baidu1.html"}, {33081, "mapabc\\baidu2.html"},
};

// A pair of commands and the app setting they switch. The pointer to member lets one loop serve
// all six settings without a case for each.
struct SoundSwitch {
    UINT on;
    UINT off;
    int COrvekApp::*setting;
};
const SoundSwitch kSounds[] = {
    {33048, 59154, &COrvekApp::m_nAlarmBeep},       {59155, 59156, &COrvekApp::m_nAlarmBeepStop},
    {59157, 59158, &COrvekApp::m_nAlarmBeepTimeArea}, {59159, 59160, &COrvekApp::m_nAlarmBeepBug},
    {59161, 59162, &COrvekApp::m_nAlarmBeepDriver},   {59164, 59165, &COrvekApp::m_nAlarmBeepTireDrive},
};

struct WindowCount {
    UINT command;
    int count;
};
const WindowCount kWindowCounts[] = {{33019, 1}, {33020, 4}, {33021, 8}, {33022, 16}};

}  // namespace

// Stores the chosen page in the app and writes it to config.dat under MapSelect/MapType. An id
// that is not in the table changes nothing.
void CMainFrame::OnMapType(UINT nID) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    for (const MapType& m : kMapTypes) {
        if (m.command != nID) continue;
        app->m_strMapPage = m.page;
        WritePrivateProfileStdString("MapSelect", "MapType", m.page, paths::Join(app->m_strAppPath, "config.dat"));
    }
}

void CMainFrame::OnUpdateMapType(CCmdUI* pCmdUI) {
    COrvekApp* app = COrvekApp::GetApp();
    for (const MapType& m : kMapTypes) {
        if (m.command != pCmdUI->m_nID) continue;
        // An empty page counts as the first map: with m_strMapPage "" the item 33076 is checked
        // and the other five are not.
        const bool checked = app && (app->m_strMapPage == m.page || (m.command == 33076 && app->m_strMapPage.empty()));
        pCmdUI->SetCheck(checked ? 1 : 0);
    }
}

void CMainFrame::OnAlarmSound(UINT nID) {
    COrvekApp* app = COrvekApp::GetApp();
    // State 20 is kBarHidden: while the alarm window is hidden the sound switches are ignored here
    // and greyed by the update handler.
    if (!app || m_nAlarmBarState == 20) return;
    for (const SoundSwitch& s : kSounds) {
        // Both ids of a row write the same setting: 33048 puts 1 into m_nAlarmBeep, 59154 puts 0.
        if (nID == s.on) app->*(s.setting) = 1;
        if (nID == s.off) app->*(s.setting) = 0;
    }
}

void CMainFrame::OnUpdateAlarmSound(CCmdUI* pCmdUI) {
    COrvekApp* app = COrvekApp::GetApp();
    pCmdUI->Enable(m_nAlarmBarState != 20);
    for (const SoundSwitch& s : kSounds) {
        if (!app) break;
        if (pCmdUI->m_nID == s.on) pCmdUI->SetCheck(app->*(s.setting) == 1 ? 1 : 0);
        if (pCmdUI->m_nID == s.off) pCmdUI->SetCheck(app->*(s.setting) == 0 ? 1 : 0);
    }
}

// Two independent pairs: 33055/33056 set the colour mode to 0/1, while 33012/33013 set the chart
// mode to 1/0, the reverse order.
void CMainFrame::OnDisplayMode(UINT nID) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    switch (nID) {
    case 33055: app->m_nColorMode = 0; break;
    case 33056: app->m_nColorMode = 1; break;
    case 33012: app->m_nChartMode = 1; break;
    case 33013: app->m_nChartMode = 0; break;
    default: return;
    }
    // Sent, not posted, so the views have been handled before the command returns; an unknown id
    // has already left through default and redraws nothing.
    SendMessage(WM_REDRAW_CAR_VIEWS, 0, 0);
}

void CMainFrame::OnUpdateDisplayMode(CCmdUI* pCmdUI) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    switch (pCmdUI->m_nID) {
    case 33055: pCmdUI->SetCheck(app->m_nColorMode == 0); break;
    case 33056: pCmdUI->SetCheck(app->m_nColorMode == 1); break;
    case 33012:
        // The chart choice is greyed in single-window mode but still shows which mode is set.
        pCmdUI->Enable(!m_bSingleWndMode);
        pCmdUI->SetCheck(app->m_nChartMode == 1);
        break;
    case 33013:
        pCmdUI->Enable(!m_bSingleWndMode);
        pCmdUI->SetCheck(app->m_nChartMode == 0);
        break;
    default: break;
    }
}

// Walks templates, their documents and their views. Map views redraw through RedrawMap; views of
// other classes are left alone.
LRESULT CMainFrame::OnRedrawCarViews(WPARAM, LPARAM) {
    const CRuntimeClass* mapView = AfxFindRuntimeClass("COrvekView");
    if (!mapView) return 0;
    for (CDocTemplate* t : AfxGetDocManager()->GetTemplates()) {
        POSITION pos = t->GetFirstDocPosition();
        while (pos) {
            CDocument* doc = t->GetNextDoc(pos);
            for (CView* view : doc->GetViews()) {
                // The overlay is drawn again, with the colours and styles just set.
                if (auto* map = dynamic_cast<COrvekView*>(view)) map->RedrawMap();
                else if (view->IsKindOf(mapView)) view->Invalidate();
            }
        }
    }
    return 0;
}

void CMainFrame::OnWindowCount(UINT nID) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    for (const WindowCount& w : kWindowCounts) {
        if (w.command != nID) continue;
        app->m_nWndCount = w.count;
        CWndCountPromptDlg dlg(this);
        if (dlg.DoModal() != IDOK) continue;
        m_bSingleWndMode = w.count == 1 ? 1 : 0;
        // Counts 4, 8 and 16 leave single-window mode and hide the speed curve window, if it has
        // been created; count 1 does not touch it.
        if (!m_bSingleWndMode && m_pSpeedCurveWnd && m_pSpeedCurveWnd->m_hWnd) m_pSpeedCurveWnd->ShowWindow(SW_HIDE);
    }
}

void CMainFrame::OnUpdateWindowCount(CCmdUI* pCmdUI) {
    COrvekApp* app = COrvekApp::GetApp();
    for (const WindowCount& w : kWindowCounts)
        if (w.command == pCmdUI->m_nID) pCmdUI->SetCheck(app && app->m_nWndCount == w.count ? 1 : 0);
}

void CMainFrame::OnExternalProgram(UINT nID) {
    // 59151 and 59152 pick the first two paths; every other id falls to the third. An empty path
    // starts nothing.
    const std::string& path = nID == 59151 ? g_strExtAppPath1 : nID == 59152 ? g_strExtAppPath2 : g_strExtAppPath3;
    if (path.empty()) return;
    process::ShellOpen(path);
}

// ---------------------------------------------------------------- bar commands

namespace {
constexpr UINT kTreeBarCommand = 32999;   // "车辆列表窗口"
constexpr UINT kAlarmBarCommand = 33001;  // "报警窗口"
constexpr int kBarHidden = 20, kBarShown = 22, kBarPinned = 23;
}  // namespace

// Toggles the tree bar for 32999 and the alarm bar for any other id, keeping the stored state in
// step with what is on screen.
void CMainFrame::OnViewBar(UINT nID) {
    const bool tree = nID == kTreeBarCommand;
    CControlBar* bar = tree ? static_cast<CControlBar*>(GetTreeBar()) : static_cast<CControlBar*>(GetAlarmBar());
    // A reference, so the assignments below write straight to the frame's own member for the
    // chosen bar.
    int& state = tree ? m_nTreeBarState : m_nAlarmBarState;
    if (bar == nullptr || bar->GetSafeHwnd() == nullptr) return;
    const bool visible = bar->IsWindowVisible() != FALSE;
    // The state says the bar is open but it is not on screen. At 22 the state stays 22 and nothing
    // is shown or hidden; a tree bar at 23 keeps 23, while an alarm bar at 23 becomes 22.
    if (state != kBarHidden && !visible) {
        // A bar tucked away by its pin comes back by its own button, not here.
        if (!(tree && state == kBarPinned)) state = kBarShown;
        return;
    }
    // Uses the visibility read before the change: a visible bar at 22 is hidden and goes to 20, a
    // hidden one at 20 is shown and goes to 22.
    ShowControlBar(bar, visible ? FALSE : TRUE, FALSE);
    state = visible ? kBarHidden : kBarShown;
}

void CMainFrame::OnUpdateViewBar(CCmdUI* pCmdUI) {
    const int state = pCmdUI->m_nID == kTreeBarCommand ? m_nTreeBarState : m_nAlarmBarState;
    pCmdUI->Enable(TRUE);
    // Follows the stored state, not the window's visibility, so a pinned tree bar that is tucked
    // away keeps its check mark.
    pCmdUI->SetCheck(state != kBarHidden ? 1 : 0);
}

// wParam carries the bar's new state and lParam the bar's window pointer. The state is stored as
// given, and OnViewBar and the update handlers read it later.
LRESULT CMainFrame::OnPageBarButton(WPARAM wParam, LPARAM lParam) {
    auto* bar = reinterpret_cast<CWnd*>(lParam);
    if (bar == nullptr) return 0;
    // The pointer is only compared with the frame's two bars, so a message from another window
    // changes neither state.
    if (CDockTreePageBar* tree = GetTreeBar(); tree != nullptr && bar == tree) m_nTreeBarState = static_cast<int>(wParam);
    else if (CAlarmPageBar* alarms = GetAlarmBar(); alarms != nullptr && bar == alarms)
        m_nAlarmBarState = static_cast<int>(wParam);
    return 0;
}

