// CMainFrame: opening and finding MDI windows by title, the view commands and the
// count messages.
#include "MainFrame.h"

#include "ClientMessages.h"
#include "CmdUI.h"
#include "DocManager.h"
#include "GbkText.h"
#include "HistoryView.h"
#include "DocTemplate.h"
#include "Log.h"
#include "MDIChildWnd.h"
#include "MDIClientWndEx.h"
#include "OrvekApp.h"
#include "OrvekDoc.h"
#include "OrvekView.h"
#include "RuntimeClassRegistry.h"
#include "View.h"
#include "ViewManager.h"
#include "WebGisView.h"
#include "WinApp.h"

#include <algorithm>
#include <cstring>

// In the order OpenView tests the titles; the plate row (vehicle windows) is handled
// before the table.
const CMainFrame::ViewRow CMainFrame::kViewTable[] = {
    {"轨迹回放窗口", "CHistoryView", 0, true},
    {"位置列表", "CMonitorListView", ID_VIEW_POSITIONS, true},
    {"运营状况", "CCarStateListView", ID_VIEW_OPERATION, true},
    {"监控状态", "CMonitorState", ID_VIEW_MONITORSTATE, true},
    {"超速监控", "CSuperSpeedView", ID_VIEW_OVERSPEED, true},
    {"偏离监控", "CDevationView", ID_VIEW_DEVIATION, true},
    {"未授权车辆", "CCopyrightCarView", ID_VIEW_UNAUTHORIZED, true},
    {"多车监控", "CShowMapView", ID_VIEW_MULTICAR, true},
    {"事务管理", "CHtmlViewEx", ID_VIEW_AFFAIRS, true},
    {"在线地图", "CMapOnLineView", ID_VIEW_ONLINE_MAP, true},
    {"服务中心", "CHtmlSvrView", ID_VIEW_SERVICE, true},
    {"最新消息", "CHtmlNewsView", ID_VIEW_NEWS, true},
    {"MapBar地图", "CMapBarView", ID_VIEW_MAPBAR, true},
    {"地理信息", "CWebGisView", 0, false},
    {"Velnor平台", "CVelnorHtmlView", 0, true},
    {"线路轨迹", "CHtmlLinePlanView", 0, true},
    {"地图管理", "CHtmlMapManagerView", 0, true},
    {"发送消息", "CGprsMsgHtmlView", 0, true},
    {"多选监控", "CMultiMonitorView", 0, true},
    {nullptr, nullptr, 0, false},
};

namespace {

constexpr const char* kPlaybackTitle = "轨迹回放窗口";

// Tests by the registered class name, and objects of derived classes count too. A null object or a
// name that is not registered gives false.
bool IsKindOfName(CObject* object, const char* className) {
    const CRuntimeClass* cls = AfxFindRuntimeClass(className);
    return object && cls && object->IsKindOf(cls);
}

}  // namespace

// Cuts the text at the first "(", so "监控状态(12)" becomes "监控状态". Text without one comes back
// unchanged.
std::string CMainFrame::StripTitleCount(const std::string& text) {
    std::size_t paren = text.find('(');
    return paren == std::string::npos ? text : text.substr(0, paren);
}

// Returns a pointer into m_viewFlags so that callers can write the open mark through it, or null
// for a title that has no entry, such as a plate.
int* CMainFrame::ViewFlag(const std::string& title) {
    auto found = m_viewFlags.find(title);
    return found == m_viewFlags.end() ? nullptr : &found->second;
}

// Clears the open mark when a window goes, so that the next menu command opens the view again
// instead of trying to close it.
void CMainFrame::OnChildFrameClosed(const std::string& title) {
    // Titles compare whole; a vehicle window's plate matches none.
    if (int* flag = ViewFlag(title)) *flag = 0;
    if (title == kPlaybackTitle) EndPlaybackTransfers();
}

BOOL CMainFrame::IsMonitoredCar(const std::string& plate) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return FALSE;
    return std::find(app->m_arrMonitorList.begin(), app->m_arrMonitorList.end(), plate) != app->m_arrMonitorList.end();
}

// Takes the title whole, unlike FindView, which first drops a count in parentheses. Both give null
// when the registry has no such frame.
CFrameWnd* CMainFrame::FindFrameByTitle(const std::string& title) {
    return dynamic_cast<CFrameWnd*>(CWnd::FromHandle(m_viewRegistry.FindFrame(title)));
}

CView* CMainFrame::FindView(const std::string& title) {
    auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromHandle(m_viewRegistry.FindFrame(StripTitleCount(title))));
    return frame ? frame->GetActiveView() : nullptr;
}

// Keeps m_viewRegistry in step with the open child windows; FindFrameByTitle and FindView answer
// from it alone. A child that is going or is not yet in the client area is removed, any other is
// entered or renewed.
void CMainFrame::OnMDIChildChanged(CMDIChildWnd* pChild, BOOL bGone) {
    CAutoHideFrame::OnMDIChildChanged(pChild, bGone);
    // A caption set while the child is being made, or while it goes, is not an open
    // window's: only children of the client area are listed.
    const std::vector<CMDIChildWnd*> children = GetMDIChildren();
    if (bGone || std::find(children.begin(), children.end(), pChild) == children.end()) {
        m_viewRegistry.Remove(pChild->m_hWnd);
        return;
    }
    // The view that the records go to: the active one, or the first pane before
    // the frame has made one active.
    CView* view = pChild->GetActiveView();
    if (!view) view = dynamic_cast<CView*>(pChild->GetDlgItem(AFX_IDW_PANE_FIRST));
    // A child made for a document takes the document's title as its caption only at
    // its first update, after its view has filled itself from the vehicle table;
    // listed under that title from the moment it joins, the view misses no record
    // between the two. Later the caption is what the window shows.
    std::string caption = pChild->GetWindowText();
    CDocument* doc = view ? view->GetDocument() : nullptr;
    // The document title is used only for the first entry of a child whose style has
    // FWS_ADDTOTITLE. Once the child is registered, its own caption counts.
    if (!m_viewRegistry.Has(pChild->m_hWnd) && doc && (pChild->GetStyle() & FWS_ADDTOTITLE)) caption = doc->GetTitle();
    m_viewRegistry.Set(pChild->m_hWnd, caption, view ? view->m_hWnd : nullptr);
}

// Searches twice, for an exact view class and then for a derived one. Null means that the class
// name is not registered or that no template serves it.
CDocTemplate* CMainFrame::FindDocTemplate(const std::string& viewClass) {
    const CRuntimeClass* wanted = AfxFindRuntimeClass(viewClass.c_str());
    if (!wanted) return nullptr;
    // The class's own template first: the vehicle window's view derives from the
    // geographic-information view, and its template must not answer for it.
    const auto& templates = AfxGetDocManager()->GetTemplates();
    for (CDocTemplate* t : templates) {
        if (t->m_pViewClass == wanted) return t;
    }
    for (CDocTemplate* t : templates) {
        if (t->m_pViewClass && t->m_pViewClass->IsDerivedFrom(wanted)) return t;
    }
    return nullptr;
}

// Decides whether a window of this title may open. The title is tried as a plate; one that is no
// known plate, as with the list and web views, passes with TRUE, and only a known vehicle is
// checked for a position.
BOOL CMainFrame::IsShowView(const std::string& title) {
    std::string carId;
    {
        // The lock is held just for the plate lookup and is released before FindCar is called.
        CCarTableLock lock(m_SocketManager);
        auto plate = m_SocketManager.m_mapPlateToId.find(title);
        if (plate == m_SocketManager.m_mapPlateToId.end() || plate->second.empty()) return TRUE;
        carId = plate->second;
    }
    CarPtr car = m_SocketManager.FindCar(carId);
    if (!car) {
        CLog::LogFormat(0, "CMainFrame::IsShowView %s 没有找到", carId.c_str());
        return FALSE;
    }
    // Both coordinates must reach 0.01, so a vehicle still at 0/0 is refused, and so is one with
    // 31.2 and 0.
    return car->m_dLatDM >= 0.01 && car->m_dLngDM >= 0.01;
}

// Brings an open window of this title to the front, or else takes over a vehicle window at the
// limit, or else opens a new one. Only the takeover returns a view; null covers an activated
// window, a newly opened one and a refusal alike, so it must not be read as failure.
CView* CMainFrame::OpenView(const std::string& title, BOOL bVehicle) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!IsShowView(title)) {
        ::MessageBox(m_hWnd, "车辆经纬度值无效，不能打开监控窗口！", nullptr, MB_OK);
        return nullptr;
    }
    CViewManager* tabs = GetViewManager();
    CFrameWnd* lastVehicleFrame = nullptr;
    CView* lastVehicleView = nullptr;
    if (tabs) {
        // One pass does two jobs: it looks for a window with exactly this title and remembers the
        // last vehicle window in tab order, in case one has to be reused below.
        for (int i = 0; i < tabs->GetWindowNum(); ++i) {
            auto* frame = dynamic_cast<CFrameWnd*>(tabs->GetTabFrame(i));
            if (!frame || !frame->GetSafeHwnd()) continue;
            CView* view = frame->GetActiveView();
            if (frame->GetWindowText() == title) {
                m_strCurCarView = title;
                // Vehicle windows take this branch too, since their view derives from the
                // geographic-information view. A playback window restarts its history, and other
                // views are just repainted.
                if (auto* map = dynamic_cast<CWebGisView*>(view)) map->RefreshOverlay();
                else if (auto* history = dynamic_cast<CHistoryView*>(view)) history->RestartHistory();
                else if (view) view->Invalidate();
                MDIActivate(frame);
                return nullptr;
            }
            if (IsKindOfName(view, "COrvekView")) {
                lastVehicleFrame = frame;
                lastVehicleView = view;
            }
        }
    }

    const char* viewClass = nullptr;
    int* flag = nullptr;
    if (bVehicle) {
        // With m_nMaxCarWnd at 5, the fifth vehicle still gets a window of its own (count 4),
        // while the sixth (count 5) takes over an existing one.
        if (app && app->m_nCarWndCount >= m_nMaxCarWnd) {
            CView* reuse = nullptr;
            CMDIChildWnd* active = MDIGetActive();
            // The active window is preferred if it shows a vehicle; otherwise the last one found
            // in tab order is taken. If there is neither, the user is asked to close a vehicle
            // window.
            if (active && IsKindOfName(active->GetActiveView(), "COrvekView")) reuse = active->GetActiveView();
            else reuse = lastVehicleView;
            if (!reuse) {
                ::MessageBox(m_hWnd,
                             "窗口数已用满，请关闭一些打开的车辆窗口后重试。\r\n\r\n注意：关闭非车辆窗口无效！\r\n如:"
                             "监控列表、事务管理等",
                             "提示", MB_OK);
                return nullptr;
            }
            auto* vehicleView = dynamic_cast<COrvekView*>(reuse);
            if (vehicleView) {
                vehicleView->ReuseHookFirst();
                vehicleView->ReuseHookSecond();
            }
            // The document title and the tab name are changed along with the monitored vehicle,
            // because the search at the top of OpenView finds an open window by its caption.
            if (CDocument* doc = reuse->GetDocument()) doc->SetTitle(title.c_str());
            if (tabs) tabs->SetViewName(title, reuse->GetParentFrame());
            if (vehicleView) vehicleView->SetMonitorCar(title);
            if (lastVehicleFrame) MDIActivate(lastVehicleFrame);
            return reuse;
        }
        viewClass = "COrvekView";
    } else {
        for (const ViewRow* row = kViewTable; row->title; ++row) {
            // The playback title is compared by its first 12 bytes only, so a title with more text
            // after it still finds the row. The other rows need the whole title.
            const bool match = std::strcmp(row->title, kPlaybackTitle) == 0
                                   ? title.compare(0, 12, std::string(kPlaybackTitle).substr(0, 12)) == 0
                                   : title == row->title;
            if (!match) continue;
            flag = row->hasFlag ? ViewFlag(row->title) : nullptr;
            // Only one playback window may be open. The search by exact title above does not catch
            // one whose caption ends differently, so the open mark is tested here.
            if (std::strcmp(row->title, kPlaybackTitle) == 0 && flag && *flag) return nullptr;
            // This view opens only if its button is in the configured toolbar; otherwise the
            // request ends without a message.
            if (std::strcmp(row->title, "服务中心") == 0 && app) {
                const auto& toolbar = app->m_InterfaceConfig.m_vecToolbarButtons;
                if (std::find(toolbar.begin(), toolbar.end(), "服务中心") == toolbar.end()) return nullptr;
            }
            viewClass = row->viewClass;
            break;
        }
    }
    // A title that matches no row of the table ends here, and nothing is opened.
    if (!viewClass) return nullptr;
    OpenViewOfClass(viewClass, title, flag);
    return nullptr;
}

CView* CMainFrame::FindMapView(const std::string& title) {
    // The windows' tabs, as OpenView looks for an open window: the registry of
    // views by title holds only the views the server link asks for.
    CViewManager* tabs = GetViewManager();
    for (int i = 0; tabs && i < tabs->GetWindowNum(); ++i) {
        auto* frame = dynamic_cast<CFrameWnd*>(tabs->GetTabFrame(i));
        if (frame && frame->GetSafeHwnd() && frame->GetWindowText() == title) return frame->GetActiveView();
    }
    return nullptr;
}

// Creates the document, frame and view through the template of the class. The order matters: the
// frame must exist before the document is filed with the template, and InitialUpdateFrame comes
// before the window is maximised and counted.
CView* CMainFrame::OpenViewOfClass(const char* viewClass, const std::string& title, int* flag) {
    CDocTemplate* tmpl = FindDocTemplate(viewClass);
    if (!tmpl) {
        // The view of this title is not part of this build.
        CLog::LogFormat(1, "CMainFrame::OpenView no view for %s", title.c_str());
        return nullptr;
    }
    auto* doc = new COrvekDoc(title);
    CFrameWnd* frame = tmpl->CreateNewFrame(doc, nullptr);
    // Until a frame exists nothing else holds the document, so it is deleted here by hand.
    if (!frame) {
        delete doc;
        return nullptr;
    }
    // Marked as open only once the frame exists, so a failed attempt leaves the menu entry
    // unchecked and the next command tries again.
    if (flag) *flag = 1;
    tmpl->AddDocument(doc);
    tmpl->InitialUpdateFrame(frame, doc, TRUE);
    if (auto* child = dynamic_cast<CMDIChildWnd*>(frame)) child->MDIMaximize();
    SendMessage(WM_UPDATE_WND_COUNT, 0, 0);
    return frame->GetActiveView();
}

// Each view command is a switch: it closes the view if its mark is set and opens it otherwise. The
// row ties the command to the title, for example ID_VIEW_POSITIONS to "位置列表".
void CMainFrame::OnViewCommand(UINT nID) {
    for (const ViewRow* row = kViewTable; row->title; ++row) {
        if (row->command != nID) continue;
        int* flag = ViewFlag(row->title);
        if (flag && *flag) {
            if (CFrameWnd* frame = FindFrameByTitle(row->title)) {
                // SendMessage returns only after the close has been handled, and the frame pointer
                // may be dead by then, so only the flag is touched afterwards.
                frame->SendMessage(WM_CLOSE);
                *flag = 0;
            }
        } else {
            OpenView(row->title, FALSE);
        }
        return;
    }
}

// Finds the row as OnViewCommand does. Most entries wait for the vehicle list, while the monitor
// state waits for the status data and the news depends on a user right.
void CMainFrame::OnUpdateViewCommand(CCmdUI* pCmdUI) {
    for (const ViewRow* row = kViewTable; row->title; ++row) {
        if (row->command != pCmdUI->m_nID) continue;
        int* flag = ViewFlag(row->title);
        switch (row->command) {
        case ID_VIEW_MONITORSTATE: pCmdUI->Enable(g_bCarStatusReady != 0); break;
        case ID_VIEW_NEWS: pCmdUI->Enable(m_rights.VIEW_NEWS != 0); break;
        // Enabled whatever data has arrived; it returns at once and so skips the check mark.
        case ID_VIEW_MAPBAR: pCmdUI->Enable(TRUE); return;
        default: pCmdUI->Enable(g_bCarListReady != 0); break;
        }
        pCmdUI->SetCheck(flag && *flag ? 1 : 0);
        return;
    }
}

void CMainFrame::OnUpdateNeedsData(CCmdUI* pCmdUI) { pCmdUI->Enable(g_bCarListReady != 0); }

// Unlike OnViewCommand this only closes and never opens, so it can be called when the view may not
// be open. The reload mark is cleared only when a window was really closed.
void CMainFrame::CloseAffairsView() {
    int* flag = ViewFlag("事务管理");
    if (!flag || !*flag) return;
    if (CFrameWnd* frame = FindFrameByTitle("事务管理")) {
        frame->SendMessage(WM_CLOSE);
        *flag = 0;
        m_bAffairsReload = 0;
    }
}

LRESULT CMainFrame::OnCloseAffairsView(WPARAM, LPARAM) {
    CloseAffairsView();
    return 0;
}

// Works in two ways. With a state text in wParam, one vehicle is added to that state (lParam not
// 0) or taken from it (0), and 0 is returned. With wParam 0, the total is shown, the state counts
// are reset, and -1 is returned.
LRESULT CMainFrame::OnUpdateCarCount(WPARAM wParam, LPARAM lParam) {
    // wParam carries a bare pointer, so the string must live until the handler returns: the
    // message has to be sent, not posted.
    const auto* state = reinterpret_cast<const std::string*>(wParam);
    if (state) {
        CountStateCar(*state, lParam != 0);
        ShowCarCounts();
        return 0;
    }
    m_wndStatusBar.SetPaneTextLater(3, StrFormat("%d", m_nTreeCarCount));
    m_wndStatusBar.ResetStateCounts();
    return -1;
}

// The set gathers each state text once, however many vehicles are counted under it, and a removal
// does not take the text out again.
void CMainFrame::CountStateCar(const std::string& state, bool added) {
    m_setStateText.insert(state);
    m_wndStatusBar.UpdateStateCount(state, added ? TRUE : FALSE);
}

void CMainFrame::ShowCarCounts() {
    m_wndStatusBar.SetPaneTextLater(3, StrFormat("%d", m_nTreeCarCount));
    m_wndStatusBar.InvalidateStatePaneLater();
}

// The link's hand-over fields name the vehicle and its path; filing and removal
// count the state nodes in the status bar as they change.
LRESULT CMainFrame::OnStateTreeSetCar(WPARAM, LPARAM) {
    // The plate is copied out of the link's field before filing, and an empty one means that there
    // is nothing to file.
    const std::string plate = m_SocketManager.m_strTreeCar;
    if (plate.empty()) return 0;
    FileCarInStateTree(HandOverPath(m_SocketManager.m_strTreeState), plate);
    return 0;
}

LRESULT CMainFrame::OnStateTreeResetCar(WPARAM, LPARAM) {
    // The state is the first element of the handed path; an empty list gives an empty state, so
    // front() is never called on it.
    const std::list<std::string>& handed = m_SocketManager.m_listTreePath;
    const std::string state = handed.empty() ? std::string() : handed.front();
    DelCarInStateTree(HandOverPath(state), m_SocketManager.m_strTreeCar);
    return 0;
}

LRESULT CMainFrame::OnUpdateWndCount(WPARAM, LPARAM) {
    COrvekApp* app = COrvekApp::GetApp();
    int count = app ? app->m_nCarWndCount : 0;
    // A count below zero is shown as 0: -1 gives "0" and 3 gives "3".
    SetPaneText(5, StrFormat("%d", count < 0 ? 0 : count));
    return 0;
}
