// CShowMapView: lifecycle, the page's events, the map window's procedure, timers,
// commands and the context menu. The drawing and the filters are in
// ShowMapViewDraw.cpp.
#include "ShowMapView.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "BalloonTip.h"
#include "DC.h"
#include "Document.h"
#include "LocalTileCache.h"
#include "Log.h"
#include "MapViewHost.h"
#include "MultiCarFilter.h"
#include "OrvekApp.h"
#include "OwnerDrawMenu.h"
#include "PageCommandHost.h"
#include "PictureDlg.h"
#include "Paths.h"
#include "ProfileFile.h"
#include "SocketManager.h"
#include "TavlinVer2.h"
#include "WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

IMPLEMENT_DYNCREATE(CShowMapView, CWebGisView)

namespace {

// Timer 0 pulses the cars every 100 ms, 201 redraws the cars every 30 s, and 202 repaints the
// picture map every 20 s.
constexpr UINT_PTR kPulseTimer = 0;
constexpr UINT_PTR kRedrawTimer = 201;
constexpr UINT_PTR kPictureTimer = 202;
constexpr UINT kMapControlId = 1825;
constexpr UINT kPictureDialog = 426;
constexpr int kPictureSide = 180;
constexpr const char* kDocumentClass = "Internet Explorer_Server";
// The big screen's overview of the port, at the picture map's level 3.
constexpr double kOverviewLng = 121.667391, kOverviewLat = 31.397654;
constexpr short kOverviewLevel = 3;
// The page's level is 17 minus the control's level, so the overview level 3 is level 14 on the
// page.
constexpr int kPageLevelOfControlLevel0 = 17;

// Without an application object there is no configuration path, and the default is returned.
std::string ConfigText(const char* section, const char* key, const char* def = "") {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? GetPrivateProfileStdString(section, key, def, app->GetConfigPath()) : std::string(def);
}

}  // namespace

BEGIN_MESSAGE_MAP(CShowMapView, CWebGisView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_RBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_MESSAGE(WM_MOUSEHOVER, OnMouseHover)
    ON_COMMAND(1242, OnToggleCars)
    ON_COMMAND(1249, OnToggleLabel)
    ON_COMMAND(1351, OnSendMessage)
    ON_COMMAND(1356, OnToggleTraffic)
    ON_COMMAND_RANGE(1460, 1463, OnStateSwitch)
    ON_UPDATE_COMMAND_UI_RANGE(1460, 1463, OnUpdateStateSwitch)
    ON_COMMAND(33000, OnZoomIn)
    ON_COMMAND(32992, OnZoomOut)
    ON_MESSAGE(WM_SHOWMAP_RESET, OnResetView)
    ON_MESSAGE(WM_SHOWMAP_FILTER, OnFilterChanged)
    ON_MESSAGE(WM_SHOWMAP_POINT, OnShowPoint)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CShowMapView, CWebGisView)
    ON_EVENT(CShowMapView, kMapControlId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

CShowMapView::CShowMapView() : m_pMultiTileCache(std::make_unique<CLocalTileCache>()) {
    // The mode is fixed here: the view works from its own copies of these settings, so a later
    // change in the application object does not switch an open window between web page and picture
    // map.
    COrvekApp* app = COrvekApp::GetApp();
    m_strMultiServerFlag = app ? app->m_strServerFlag : std::string();
    m_strBigScreenUrl = app ? app->m_strBigScreenUrl : std::string();
    m_strNumberLabel = app ? app->m_strSpecialCarNum : std::string();
    // Picture-map mode with the big screen shows the plates only on hover.
    m_bMultiShowLabel = !(m_strMultiServerFlag == "1" && !m_strBigScreenUrl.empty());
    // An empty entry keeps the member's initial value. Text that is not a number becomes 0, since
    // strtod and atoi report no error.
    const std::string lat = ConfigText("MultiCar", "sInitLat"), lng = ConfigText("MultiCar", "sInitLog");
    if (!lat.empty()) m_dCenterLat = std::strtod(lat.c_str(), nullptr);
    if (!lng.empty()) m_dCenterLng = std::strtod(lng.c_str(), nullptr);
    const std::string zoom = ConfigText("MultiCar", "sZoom");
    if (!zoom.empty()) m_nMultiZoom = std::atoi(zoom.c_str());
    m_dMinSpan = 0.1;
    // Page coordinates in degrees are multiplied by this factor: 121.667391 becomes 1216673910.
    m_nScale = 10000000;
    m_hMapWnd = nullptr;
    // The base put the page in the application's folder; without a map type it is
    // that folder's default page.
    if (app && app->m_strMapPage.empty()) m_strMapPage = paths::Join(app->m_strAppPath, "mapabc\\mapabc.html");
    // Paired with DisableMapEvents in the destructor.
    EnableMapEvents(2);
}

CShowMapView::~CShowMapView() {
    // The loader may still ask the control for a redraw: it ends before the control goes.
    m_pMultiTileCache.reset();
    DisableMapEvents();
}

// True needs both picture-map mode (server flag "1") and a big-screen address; picture-map mode
// alone gives the plain layout.
BOOL CShowMapView::InBigScreen() const { return m_strMultiServerFlag == "1" && !m_strBigScreenUrl.empty(); }

int CShowMapView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    // Returning -1 makes Windows abandon the creation of the window, so nothing below may run
    // after the base has failed.
    if (CWebGisView::OnCreate(lpCreateStruct) == -1) return -1;
    if (m_strMultiServerFlag == "1") CreateMapControl();
    // The strip is shown only in big-screen layout; elsewhere its "all" entries
    // would leave every filter open anyway.
    if (InBigScreen()) {
        if (CMapViewHost* host = CMapViewHost::Get()) m_pFilterBar = host->CreateMultiCarFilterBar(this);
        m_pPictureDlg = std::make_unique<CPictureDlg>(this);
        // The object is kept only if its window could be made. The layout code can therefore take
        // a null pointer to mean that there is no picture panel.
        if (m_pPictureDlg->Create(kPictureDialog, this)) m_pPictureDlg->ShowWindow(SW_HIDE);
        else m_pPictureDlg.reset();
    }
    return 0;
}

// Sets up picture-map mode: the control first, then its proxy and layer, then the tile loader that
// works with it. The 100 x 100 size is only a start; OnSize moves the control to the client area.
void CShowMapView::CreateMapControl() {
    m_pMultiTavlinVer2 = std::make_unique<CTavlinVer2>();
    std::string name = GetDocument() ? GetDocument()->GetTitle() : std::string("多车监控");
    m_bMultiTavlinCreated =
        m_pMultiTavlinVer2->Create(nullptr, name.c_str(), WS_CHILD | WS_VISIBLE, RECT {0, 0, 100, 100}, this,
                                   kMapControlId)
            ? 1
            : 0;
    // On failure the wrapper object still exists without a window, so other methods test
    // m_bMultiTavlinCreated and not just the pointer.
    if (!m_bMultiTavlinCreated) {
        CLog::LogString(0, "CShowMapView::CreateMapControl the picture map could not be made");
        return;
    }
    // No page is loaded in this mode: its windows would only cover the control.
    ShowBrowser(FALSE);
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nProxyPort > 0 && !app->m_strProxyIP.empty())
        m_pMultiTavlinVer2->AddProxy(app->m_strProxyIP.c_str(), static_cast<short>(app->m_nProxyPort));
    m_pMultiTavlinVer2->setLayerCount(1);
    m_pMultiTavlinVer2->setLayerProperty(0, 0, 100);
    m_pMultiTavlinVer2->SetFocus();
    // No page will report "ready" in this mode, so the flag is set here.
    m_bMultiPageReady = TRUE;
    // The loader is handed a raw pointer to the control. It must therefore be destroyed before the
    // control, an order that both OnDestroy and the destructor keep.
    m_pMultiTileCache->StartLoad(paths::Join(app ? app->m_strAppPath : paths::ProgramFolder(), "mervalin"), 0,
                                 CLocalTileCache::kLeft, CLocalTileCache::kRight, CLocalTileCache::kTop,
                                 CLocalTileCache::kBottom, m_pMultiTavlinVer2.get());
    SetTimer(kPictureTimer, 20000);
}

// Starts the map for the chosen mode: the picture control gets its first centre and level, or the
// web page is navigated to and the rest waits for its "ready" event. If the control could not be
// made, only the redraw timer is started.
void CShowMapView::OnInitialUpdate() {
    COrvekApp* app = COrvekApp::GetApp();
    if (app) m_nIEVersion = MajorVersion(app->m_strIEVersion);
    if (m_strMultiServerFlag == "1") {
        if (m_bMultiTavlinCreated) {
            // The view takes the control's mouse as it takes the page's: moves for
            // the tips, the right button for its menu; the control pans on drags.
            CWnd* control = m_pMultiTavlinVer2->GetWindow(GW_CHILD);
            // Mouse messages go to the innermost window, so the control's child is hooked when it
            // has one and the control's own window otherwise. The IsHooked test avoids hooking
            // twice.
            const HWND target = control ? control->GetSafeHwnd() : m_pMultiTavlinVer2->GetSafeHwnd();
            if (target && !m_pageHook.IsHooked()) m_pageHook.Hook(target, &m_bMouseDown);
            m_pMultiTavlinVer2->setCenter(121.667391, 31.387654);
            m_pMultiTavlinVer2->setZoom(4);
            m_pMultiTavlinVer2->InvalidateMap();
        }
    } else {
        Navigate2(PageUrl().c_str());
    }
    // A nonzero value means that the redraw timer runs; OnToggleCars and OnDestroy rely on this.
    m_nMultiRefreshTimer = SetTimer(kRedrawTimer, 30000);
}

// ---------------------------------------------------------------- page

void CShowMapView::OnMapEvent(const std::string& received) {
    // Handles the text events sent by the web page. This call comes before the command is read, so
    // it happens for each event, including unknown ones.
    ForgetLngLatBounds();
    // The added "&" gives the last parameter the same ending as the others.
    const std::string text = received + "&";
    const std::string cmd = GetParam(text, "cmd=");
    std::string lower = cmd;
    // Only ASCII letters are lowered, and only "ready" is compared this way; the other commands
    // must match in exact case.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lower == "ready") {
        m_nPageScale = std::atoi(GetParam(text, "scale=").c_str());
        m_nZoom = static_cast<short>(std::atoi(GetParam(text, "level=").c_str()));
        m_nMapW = std::atoi(GetParam(text, "map_w=").c_str());
        m_nMapH = std::atoi(GetParam(text, "map_h=").c_str());
        // A "ready" event without all four corner values ends here, so the hook, the overlay and
        // the pulse timer are not set up until a complete one arrives.
        if (!SetLngLatVal(received + "&")) return;
        OnPageReady();
    } else if (cmd == "mapChange" || cmd == "endMove") {
        RedrawMap();
    } else if (cmd == "startZoom") {
        // Pixel positions drawn for the old level do not fit the map while it zooms, so the cars
        // are removed now and drawn again at "endZoom".
        ClearBounds();
        ClearOverlay();
    } else if (cmd == "endZoom") {
        m_nPageScale = std::atoi(GetParam(text, "scale=").c_str());
        RedrawMap();
    } else if (cmd == "startMoveMap") {
        ClearBounds();
    }
}

// Fills the overlay with its background and asks the map window to repaint, so that cars are not
// left at old places while the map moves.
void CShowMapView::ClearBounds() {
    // The tests stop at the first failure. GetLngLatBounds comes last because it may have to ask
    // the page.
    if (!AfxGetMainWnd() || !HasOverlay() || !m_bMultiPageReady || !GetLngLatBounds()) return;
    FillOverlayBackground();
    if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
}

// Reads level, map size and corner coordinates from a page reply. The level and size are stored
// before the corners are checked, so they change even when FALSE is returned; the corners and
// spans then keep their former values.
BOOL CShowMapView::SetLngLatVal(const std::string& reply) {
    m_nZoom = static_cast<short>(std::atoi(GetParam(reply, "level=").c_str()));
    m_nMapW = std::atoi(GetParam(reply, "map_w=").c_str());
    m_nMapH = std::atoi(GetParam(reply, "map_h=").c_str());
    const std::string scale = GetParam(reply, "scale=");
    // Replies may leave out the scale, and the last known one is kept then.
    if (!scale.empty()) m_nPageScale = std::atoi(scale.c_str());
    const std::string x0 = GetParam(reply, "x0="), y0 = GetParam(reply, "y0=");
    const std::string x1 = GetParam(reply, "x1="), y1 = GetParam(reply, "y1=");
    if (x0.empty() || y0.empty() || x1.empty() || y1.empty()) {
        CLog::LogString(1, "CShowMapView::SetLngLatVal Failed");
        return FALSE;
    }
    // With x0=121.5 and x1=121.7 the stored values are 1215000000 and 1217000000, which gives a
    // span of 2000000.
    const double s = m_nScale;
    m_rcMap = RECT {0, 0, m_nMapW, m_nMapH};
    m_dX0 = std::strtod(x0.c_str(), nullptr) * s;
    m_dY0 = std::strtod(y0.c_str(), nullptr) * s;
    m_dX1 = std::strtod(x1.c_str(), nullptr) * s;
    m_dY1 = std::strtod(y1.c_str(), nullptr) * s;
    // The absolute value keeps the span positive whichever corner the page names first.
    m_dSpanX = std::fabs(m_dX1 - m_dX0);
    m_dSpanY = std::fabs(m_dY1 - m_dY0);
    return TRUE;
}

// Asks the page for its current corners. It gives FALSE without a window, in picture-map mode,
// where there is no page to ask, and when the page call or the reading of the reply fails.
BOOL CShowMapView::GetLngLatBounds() {
    std::string reply;
    if (!m_hWnd || m_strMultiServerFlag == "1" || !CHtmlView::CallPageFunction("GetMapLngLat", {}, &reply)) {
        CLog::LogString(0, "CShowMapView::GetLngLatBounds Failed");
        return FALSE;
    }
    return SetLngLatVal(reply);
}

// The first call sets up the hook, overlay buffer and pulse timer. Later calls, from a page that
// has loaded again, skip that part and only send the centre and level.
void CShowMapView::OnPageReady() {
    if (!m_bMultiPageReady && m_hWnd) {
        // This is null when no such child window is found; the hook and the repaint requests are
        // then skipped.
        m_hMapWnd = FindChildByClass(m_hWnd, kDocumentClass);
        GetClientRect(&m_rcClient);
        CreateOverlayBuffer(m_rcClient.right, m_rcClient.bottom);
        // The overlay procedure of the map views, which asks this view whether its page is ready.
        if (m_hMapWnd) m_pageHook.Hook(m_hMapWnd, &m_bMouseDown);
        SetTimer(kPulseTimer, 100);
        m_bMultiPageReady = TRUE;
    }
    // Outside the guard on purpose: a reloaded page starts at its own position and has to be moved
    // each time.
    CHtmlView::CallPageFunction("setMCenterAndZoom", {CVariant(m_dCenterLng), CVariant(m_dCenterLat),
                                                       CVariant(static_cast<long>(m_nMultiZoom))});
    if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
}

// ---------------------------------------------------------------- messages

BOOL CShowMapView::OnEraseBkgnd(CDC*) { return FALSE; }

void CShowMapView::OnSize(UINT nType, int cx, int cy) {
    CHtmlView::OnSize(nType, cx, cy);
    // A new size shows a different piece of the map, so bounds read for the old size no longer
    // hold.
    ForgetLngLatBounds();
    GetClientRect(&m_rcClient);
    // Only the web page has an overlay buffer, and it has to match the new client size before the
    // cars are drawn into it.
    if (m_bMultiPageReady && m_strMultiServerFlag != "1") {
        CreateOverlayBuffer(cx, cy);
        RedrawMap();
    }
    if (m_bMultiTavlinCreated && m_pMultiTavlinVer2->GetSafeHwnd()) {
        m_pMultiTavlinVer2->MoveWindow(&m_rcClient);
        m_pMultiTavlinVer2->InvalidateMap();
    }
    RedrawWindow(&m_rcClient, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    // Runs last because it replaces the control's size set above with the big-screen size.
    if (InBigScreen() && AfxGetMainWnd()) LayOutBigScreen();
}

// Places the filter strip at the top, the picture panel at the bottom left and the map control
// beneath both. Each part is optional and skipped when it has no window.
void CShowMapView::LayOutBigScreen() {
    CRect window;
    GetWindowRect(&window);
    ScreenToClient(&window);
    // The strip across the top over the map; the map keeps the big screen's height.
    if (m_pFilterBar) {
        if (CWnd* bar = m_pFilterBar->GetBarWindow(); bar && bar->GetSafeHwnd()) {
            // One row is 45 high; a window too narrow for the row gets more rows.
            const int height = std::max(45, m_pFilterBar->FitWidth(window.Width()));
            bar->SetWindowPos(nullptr, 0, window.top + 2, window.Width(), height, SWP_NOZORDER | SWP_NOACTIVATE);
            bar->ShowWindow(SW_SHOW);
            bar->BringWindowToTop();
        }
    }
    if (m_pPictureDlg && m_pPictureDlg->GetSafeHwnd()) {
        // In a window 1080 high the panel's top is at 1080 - 180 = 900, so it ends at the bottom
        // edge.
        m_pPictureDlg->SetWindowPos(nullptr, 0, window.Height() - kPictureSide, kPictureSide, kPictureSide,
                                    SWP_NOZORDER | SWP_NOACTIVATE);
        m_pPictureDlg->ShowWindow(SW_SHOW);
        m_pPictureDlg->BringWindowToTop();
    }
    // The height is a fixed 1080 whatever the window's own height is.
    if (m_bMultiTavlinCreated && m_pMultiTavlinVer2->GetSafeHwnd())
        m_pMultiTavlinVer2->MoveWindow(window.left, window.top, window.right, 1080);
}

// Stops everything that could still call into the map before the map goes: timers, then the mouse
// hook, then the tile loader, and the control's window last. KillTimer on a timer that was not
// started does nothing, so the mode need not be checked.
void CShowMapView::OnDestroy() {
    CHtmlView::OnDestroy();
    if (m_nMultiRefreshTimer) KillTimer(kRedrawTimer);
    m_nMultiRefreshTimer = 0;
    KillTimer(kPulseTimer);
    KillTimer(kPictureTimer);
    m_pageHook.Unhook();
    m_pMultiTileCache.reset();
    if (m_pPictureDlg && m_pPictureDlg->GetSafeHwnd()) m_pPictureDlg->DestroyWindow();
    if (m_pMultiTavlinVer2 && m_pMultiTavlinVer2->GetSafeHwnd()) m_pMultiTavlinVer2->DestroyWindow();
    m_bMultiPageReady = FALSE;
}

// The pulse case returns directly, while the other timers also reach the base handler.
void CShowMapView::OnTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case kRedrawTimer: RedrawMap(); break;
    case kPictureTimer:
        if (m_bMultiTavlinCreated) m_pMultiTavlinVer2->InvalidateMap();
        break;
    case kPulseTimer:
        // The pulse rests while the cars are hidden, the zoom is too coarse, a mouse button is
        // held down on the map or there are no cars. The timer itself goes on, so it resumes
        // without a restart.
        if (m_bShowCars && IsDetailZoom() && !m_bMouseDown && !m_vecCars.empty()) {
            NextPulse();
            PulseCars();
        }
        return;
    default: break;
    }
    CHtmlView::OnTimer(nIDEvent);
}

void CShowMapView::OnRButtonDown(UINT, CPoint point) {
    ShowContextMenu(point);
    // Hands the original message to the default procedure once the menu has closed.
    Default();
}

// Builds the menu anew each time, so its captions and check marks follow the current flags. The
// main frame owns the menu and therefore receives the chosen command.
void CShowMapView::ShowContextMenu(POINT point) {
    CWnd* main = AfxGetMainWnd();
    if (!main) return;
    COwnerDrawMenu menu;
    if (!menu.CreatePopupMenu()) return;
    if (m_bShowCars) {
        CMapViewHost* host = CMapViewHost::Get();
        COrvekApp* app = COrvekApp::GetApp();
        if (host && host->GetRights().SendMessage) {
            const std::string text = "发送" + (app ? app->m_strGprsType : std::string()) + "信息";
            menu.AppendMenu(MF_STRING, 1351, text.c_str());
        }
        menu.AppendMenu(MF_STRING, 1242, "隐藏车辆");
        menu.AppendMenu(MF_STRING, 1249, m_bMultiShowLabel ? "隐藏车辆车牌" : "显示车辆车牌");
    } else {
        menu.AppendMenu(MF_STRING, 1242, "显示车辆");
    }
    menu.AppendMenu(MF_STRING, 1356, m_bMultiTrafficOn ? "取消交通流量" : "显示交通流量");
    // The frame's command: the same that started the big screen ends it.
    if (CMapViewHost* host = CMapViewHost::Get(); host && host->IsBigScreen()) menu.AppendMenu(MF_STRING, 32770, "退出大屏");
    // The four state switches are offered for the web map only.
    if (m_strMultiServerFlag != "1") {
        menu.AppendMenu(MF_STRING | (m_bShowNormal ? MF_CHECKED : 0), 1460, "显示正常车辆");
        menu.AppendMenu(MF_STRING | (m_bShowEngineOff ? MF_CHECKED : 0), 1461, "显示熄火车辆");
        menu.AppendMenu(MF_STRING | (m_bShowOffline ? MF_CHECKED : 0), 1462, "显示离线车辆");
        menu.AppendMenu(MF_STRING | (m_bShowUnlocated ? MF_CHECKED : 0), 1463, "显示未定位车辆");
    }
    // Comes after the last AppendMenu, so that it covers all the entries.
    menu.ConvertToOwnerDraw(&menu);
    menu.UpdateMenuState(&menu, main);
    // TRUE means that 0 is a position, not a command id: the default is whichever entry came
    // first, so it depends on the user's rights and on whether cars are shown.
    menu.SetMenuDefaultItem(0, TRUE);
    // TrackPopupMenu takes screen coordinates, while the point is in client coordinates.
    POINT screen = point;
    ClientToScreen(&screen);
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, screen.x, screen.y, main);
}

// Hiding the cars also stops the periodic redraw. The final repaint is needed in both directions,
// to remove the cars or to show them without waiting up to 30 s.
void CShowMapView::OnToggleCars() {
    m_bShowCars = !m_bShowCars;
    if (!m_bShowCars) {
        if (m_nMultiRefreshTimer) KillTimer(kRedrawTimer);
        m_nMultiRefreshTimer = 0;
    } else if (!m_nMultiRefreshTimer) {
        // Started only when it is not running, so the member and the timer stay in step.
        m_nMultiRefreshTimer = SetTimer(kRedrawTimer, 30000);
    }
    RedrawMap();
    if (m_bMultiTavlinCreated) m_pMultiTavlinVer2->InvalidateMap();
}

void CShowMapView::OnToggleLabel() {
    m_bMultiShowLabel = !m_bMultiShowLabel;
    RedrawMap();
    if (m_bMultiTavlinCreated) m_pMultiTavlinVer2->InvalidateMap();
}

void CShowMapView::OnToggleTraffic() {
    // The flag still holds the old state here and picks the opposite action. The function names
    // must be spelled as the page spells them.
    CallPageFunction(m_bMultiTrafficOn ? "removeTrafic" : "addTrafic");
    m_bMultiTrafficOn = !m_bMultiTrafficOn;
}

void CShowMapView::OnStateSwitch(UINT nID) {
    BOOL* flags[] = {&m_bShowNormal, &m_bShowEngineOff, &m_bShowOffline, &m_bShowUnlocated};
    // The command id selects the flag: 1462 - 1460 = 2 is the offline switch. The array order must
    // match the menu entries and OnUpdateStateSwitch, and the message map keeps the index within 0
    // to 3.
    BOOL& flag = *flags[nID - 1460];
    flag = flag == 1 ? 0 : 1;
    RedrawMap();
}

void CShowMapView::OnUpdateStateSwitch(CCmdUI* pCmdUI) {
    const BOOL flags[] = {m_bShowNormal, m_bShowEngineOff, m_bShowOffline, m_bShowUnlocated};
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(flags[pCmdUI->m_nID - 1460] == 1 ? 1 : 0);
}

// The web map's level is kept between 3 and 17 by this pair of commands; at a limit the command
// does nothing.
void CShowMapView::OnZoomIn() {
    if (m_nZoom >= 17) return;
    ++m_nZoom;
    if (m_hMapWnd) CHtmlView::CallPageFunction("setMapZoom", {CVariant(static_cast<long>(m_nZoom))});
}

void CShowMapView::OnZoomOut() {
    if (m_nZoom <= 3) return;
    --m_nZoom;
    if (m_hMapWnd) CHtmlView::CallPageFunction("setMapZoom", {CVariant(static_cast<long>(m_nZoom))});
}

// Collects the plates of the cars whose position falls inside the visible map. Both modes first
// bring a car to view pixels and then share one rectangle test. The list is empty without a car
// link or when the picture control could not be made.
std::vector<std::string> CShowMapView::PlatesInView() {
    std::vector<std::string> plates;
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    if (!link) return plates;
    const bool picture = m_strMultiServerFlag == "1";
    if (picture && !m_bMultiTavlinCreated) return plates;
    LONG viewX = 0, viewY = 0;
    short shift = 0;
    if (picture) {
        if (m_hWnd) GetClientRect(&m_rcMap);
        // The control's zoom now: the last drawing's may be older than a move.
        shift = m_pMultiTavlinVer2->getZoom();
        // View pixel 0,0 is turned into a position and back into map pixels, which gives the
        // view's top left corner in the units used for the cars.
        viewX = m_pMultiTavlinVer2->getXbyLng(m_pMultiTavlinVer2->getLngbyViewX(0));
        viewY = m_pMultiTavlinVer2->getYbyLat(m_pMultiTavlinVer2->getLatbyViewY(0));
    }
    // Held over the whole loop, because the cars are read directly from the shared table; the
    // plates are copied out.
    CCarTableLock lock(*link);
    for (const auto& [id, car] : link->m_mapCarList) {
        if (!car) continue;
        POINT pt;
        if (picture) {
            double lng = car->m_dRawLng, lat = car->m_dRawLat;
            // The raw position is converted in place through the two pointers. It has to happen
            // before the pixel calculation below, which works in the map's own coordinates.
            m_pMultiTavlinVer2->EncryptGPSUseCache(&lng, &lat);
            // Map pixels are counted at level 0 and halved for each level: 800 map pixels from the
            // corner at level 3 are 800 >> 3 = 100 view pixels.
            pt = POINT {static_cast<LONG>((m_pMultiTavlinVer2->getXbyLng(lng) - viewX) >> shift),
                        static_cast<LONG>((m_pMultiTavlinVer2->getYbyLat(lat) - viewY) >> shift)};
        } else {
            CarToScreen(car.get(), &pt);
        }
        // The right and bottom edges are excluded, so a view 800 wide takes x from 0 to 799.
        if (pt.x >= m_rcMap.left && pt.x < m_rcMap.right && pt.y >= m_rcMap.top && pt.y < m_rcMap.bottom)
            plates.push_back(car->m_strPlate);
    }
    return plates;
}

void CShowMapView::OnSendMessage() {
    if (!AfxGetMainWnd()) return;
    CMapViewHost* host = CMapViewHost::Get();
    if (!host) return;
    const std::vector<std::string> plates = PlatesInView();
    // With no car in view only the status text changes and the message dialog does not open.
    if (plates.empty()) {
        host->SetStatusText("视图内没有车辆");
        return;
    }
    host->ShowSendMessageToPlates(plates);
}

// Returns the map to the overview. With a working control this is immediate; in picture-map mode
// without one nothing happens.
LRESULT CShowMapView::OnResetView(WPARAM, LPARAM) {
    if (m_bMultiTavlinCreated) {
        m_pMultiTavlinVer2->setCenter(kOverviewLng, kOverviewLat);
        m_pMultiTavlinVer2->setZoom(kOverviewLevel);
        return 0;
    }
    if (m_strMultiServerFlag == "1") return 0;
    // The web map goes to the same overview. The page counts its levels the other
    // way from the control, whose level 0 is the page's 17: the same tiles at the
    // same place. Kept as the window's centre, so that a page that loads again (or
    // has not yet loaded) comes up there too.
    m_dCenterLng = kOverviewLng;
    m_dCenterLat = kOverviewLat;
    // 17 - 3 = 14 on the page's scale.
    m_nMultiZoom = kPageLevelOfControlLevel0 - kOverviewLevel;
    if (m_bMultiPageReady)
        CHtmlView::CallPageFunction("setMCenterAndZoom", {CVariant(m_dCenterLng), CVariant(m_dCenterLat),
                                                           CVariant(static_cast<long>(m_nMultiZoom))});
    return 0;
}

// Sent when the strip's choice changes: its texts and fences are copied, and the picture control
// is asked to repaint so that they take effect.
LRESULT CShowMapView::OnFilterChanged(WPARAM, LPARAM) {
    if (m_pFilterBar) StoreFilters(m_pFilterBar->GetFilterTexts(), m_pFilterBar->GetFences());
    if (m_bMultiTavlinCreated) m_pMultiTavlinVer2->InvalidateMap();
    return 0;
}

void CShowMapView::StoreFilters(const std::array<std::string, 6>& texts,
                                const std::array<std::vector<double>, kFenceAreas>& fences) {
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    // Taken before the first assignment and released on return, so that code reading the filters
    // under the car table lock sees either the old set or the new one. Without a car link there is
    // no lock to take.
    std::unique_ptr<CCarTableLock> lock = link ? std::make_unique<CCarTableLock>(*link) : nullptr;
    // The meaning of each text is fixed by its index: type, department, state, task, area, plate.
    // Whoever fills the array must keep this order.
    m_strFilterType = texts[0];
    m_strFilterDept = texts[1];
    m_strFilterState = texts[2];
    m_strFilterTask = texts[3];
    m_strFilterArea = texts[4];
    m_strFilterPlate = texts[5];
    m_arrFences = fences;
}

// The same as a change in the strip, but for filters handed in by a caller; it also redraws the
// web map.
void CShowMapView::SetFilters(const std::array<std::string, 6>& texts,
                              const std::array<std::vector<double>, kFenceAreas>& fences) {
    StoreFilters(texts, fences);
    if (m_bMultiTavlinCreated) m_pMultiTavlinVer2->InvalidateMap();
    RedrawMap();
}

LRESULT CShowMapView::OnShowPoint(WPARAM wParam, LPARAM) {
    // The message carries a pointer to a std::string that is neither kept nor deleted here, so the
    // sender owns it and must keep it alive until the message has been handled.
    const auto* text = reinterpret_cast<const std::string*>(wParam);
    if (!text) return 0;
    std::istringstream in(*text);
    std::string name, lon, lat;
    // The text has three lines, name, longitude and latitude, as in "A", "121.5", "31.2". A
    // missing line stays empty and is read as 0.
    std::getline(in, name);
    std::getline(in, lon);
    std::getline(in, lat);
    const double lng = std::strtod(lon.c_str(), nullptr), la = std::strtod(lat.c_str(), nullptr);
    if (m_bMultiTavlinCreated) {
        m_pMultiTavlinVer2->setCenter(lng, la);
        m_pMultiTavlinVer2->InvalidateMap();
    } else if (m_hMapWnd) {
        // A level above 4 is kept, so 12 stays 12, while 3 is replaced by 15 to bring the point
        // into close view.
        CHtmlView::CallPageFunction("setCenterAndZoom", {CVariant(lng), CVariant(la),
                                                         CVariant(static_cast<long>(m_nZoom > 4 ? m_nZoom : 15)),
                                                         CVariant(0L), CVariant(name.c_str())});
    } else {
        // Before the page is ready: it opens there.
        m_dCenterLng = lng;
        m_dCenterLat = la;
    }
    return 0;
}
