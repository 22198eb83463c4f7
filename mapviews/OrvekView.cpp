// COrvekView: lifecycle, the page's events and calls, the page window's procedure,
// the vehicle's positions and the track list. Drawing is in OrvekViewChart.cpp, the
// menu and its commands in OrvekViewMenu.cpp.
#include "OrvekView.h"

#include "AddressLookup.h"
#include "CarInfo.h"
#include "ClientMessages.h"
#include "CmdUI.h"
#include "CoordConvertPool.h"
#include "DC.h"
#include "Dialog.h"
#include "Document.h"
#include "GdiObjects.h"
#include "Log.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "SocketManager.h"
#include "SpeedCurveWnd.h"
#include "LocalTileCache.h"
#include "WaitWndCtrl.h"
#include "WinApp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

// Supplies the run-time class that InstallMapViews registers. Dynamic creation goes through the
// default constructor, so the constructor has to stay without arguments.
IMPLEMENT_DYNCREATE(COrvekView, CWebGisView)

BOOL COrvekView::g_bBindGeoInfo = FALSE;

namespace {

// Window class of the browser control's document window, which OnPageReady looks for among the
// view's children.
constexpr const char* kDocumentClass = "Internet Explorer_Server";

// Changes only A to Z. OnMapEvent uses it for the "ready" command alone; the other commands are
// compared as they are written.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The mileage counter of a record: the last three bytes, high byte first; none when
// either of the two high bytes of the counter is 0xFF.
bool MileageCounter(const CCarInfo& car, int* counter) {
    // The unsigned copy keeps the shifts free of sign extension. Example: 0x12000FA0 gives
    // 0x000FA0, a counter of 4000, with the top byte ignored; 0x00FF0010 is refused because its
    // second byte is 0xFF.
    const auto v = static_cast<std::uint32_t>(car.m_nListValue);
    const unsigned b2 = (v >> 16) & 0xFF, b1 = (v >> 8) & 0xFF;
    if (b2 == 0xFF || b1 == 0xFF) return false;
    *counter = static_cast<int>(v & 0xFFFFFF);
    return true;
}

}  // namespace

// Reads the number that CountView last stored in the application; 0 while there is no application
// object.
int GetMonitorViewCount() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_nCarWndCount : 0;
}

namespace {

// The vehicle windows that are open: the application's count is the size of this
// set, so a window is counted once however often it is set up, and the status bar
// follows every window that comes or goes, whatever opened or closed it.
std::set<const COrvekView*>& CountedViews() {
    static std::set<const COrvekView*> views;
    return views;
}

// Adding a view twice or removing it twice changes nothing, so OnDestroy and the destructor may
// both report a closing. The pointers serve as keys and are not dereferenced.
void CountView(const COrvekView* view, bool open) {
    std::set<const COrvekView*>& views = CountedViews();
    if (open) views.insert(view);
    else views.erase(view);
    if (COrvekApp* app = COrvekApp::GetApp()) app->m_nCarWndCount = static_cast<int>(views.size());
    // Posted, not sent: the view does not wait for the main window while it is being set up or
    // torn down.
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        main->PostMessage(WM_UPDATE_WND_COUNT, 0, 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(COrvekView, CWebGisView)
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_MESSAGE(WM_PICTURE_RECENTER, OnPictureRecenter)
    ON_WM_RBUTTONDOWN()
    ON_WM_LBUTTONDBLCLK()
    ON_COMMAND(33000, OnZoomIn)
    ON_UPDATE_COMMAND_UI(33000, OnUpdateZoom)
    ON_COMMAND(32992, OnZoomOut)
    ON_UPDATE_COMMAND_UI(32992, OnUpdateZoom)
    ON_COMMAND(33014, OnSpeedChart)
    ON_UPDATE_COMMAND_UI(33014, OnUpdateSpeedChart)
    ON_COMMAND(1236, OnToggleAllCars)
    ON_COMMAND(1242, OnToggleLabel)
    ON_COMMAND(1355, OnSendDestination)
    ON_COMMAND(1356, OnToggleTraffic)
    ON_COMMAND(1357, OnToggleGeoBinding)
    ON_COMMAND(33067, OnSpeedColorTable)
    ON_COMMAND_RANGE(1445, 1456, OnGlobalEyeChannel)
    ON_MESSAGE(WM_MAPVIEW_ACTIVATE, OnMapViewActivate)
    ON_MESSAGE(WM_MONITOR_CAR_UPDATE, OnMonitorCarUpdate)
    ON_MESSAGE(WM_MOUSEHOVER, OnTrackHover)
    ON_MESSAGE(WM_HISTORY_MODE, OnPlaybackMode)
    ON_MESSAGE(WM_HISTORY_END, OnHistoryEnd)
    ON_MESSAGE(WM_REQUEST_DATA_END, OnCarDataArrived)
    ON_MESSAGE(WM_CAR_UPLOAD, OnCarPosition)
    ON_COMMAND(33039, OnStyleDirection)
    ON_UPDATE_COMMAND_UI(33039, OnUpdateStyleDirection)
    ON_COMMAND(33040, OnStyleDots)
    ON_UPDATE_COMMAND_UI(33040, OnUpdateStyleDots)
    ON_COMMAND(33066, OnStyleColorArrows)
    ON_UPDATE_COMMAND_UI(33066, OnUpdateStyleColorArrows)
END_MESSAGE_MAP()

COrvekView::COrvekView() {
    m_tmPhotoLimit = std::time(nullptr);
    COrvekApp* app = COrvekApp::GetApp();
    m_strServerFlag = app ? app->m_strServerFlag : std::string();
    // Map corners and vehicle positions are compared in degrees times this factor, so a longitude
    // of 113.5 becomes 1135000000.
    m_nScale = 10000000;
    // MonitorCarUpdate drops a record whose latitude or longitude is below this many degrees, such
    // as one at 0, 0.
    m_dMinSpan = 0.1;
    m_ptTip = POINT{0, 0};
    EnableMapEvents(1);
}

COrvekView::~COrvekView() {
    // Covers a view that goes away without OnDestroy; after OnDestroy the flag is already FALSE.
    if (m_bCounted) CountView(this, false);
    // The address worker holds copies only; it ends with its lookup object.
    ClearTrack();
    ReleaseChartDC();
}

// ---------------------------------------------------------------- lifecycle

void COrvekView::OnInitialUpdate() {
    COrvekApp* app = COrvekApp::GetApp();
    if (app) m_nIEVersion = MajorVersion(app->m_strIEVersion);
    m_bActive = 1;
    const std::string title = GetDocument() ? GetDocument()->GetTitle() : std::string();
    // Server flag "1" tries the picture map first. If the control could not be created,
    // m_bTavlinCreated stays unset and the branch below opens the page instead.
    if (m_strServerFlag == "1") CreatePictureMap();
    if (m_bTavlinCreated) {
        ShowCarOnPictureMap();
    } else if (m_strServerFlag == "0" || m_strServerFlag.empty() || m_strServerFlag == "1") {
        // Without the picture-map control the page serves.
        if (CMapViewHost* host = CMapViewHost::Get()) {
            if (CSocketManager* link = host->GetCarLink()) {
                // Held over both steps, from plate to id and from id to record, so the table
                // cannot change between them.
                CCarTableLock lock(*link);
                auto id = link->m_mapPlateToId.find(title);
                CarPtr car = id == link->m_mapPlateToId.end() ? nullptr : link->FindCar(id->second);
                if (car) SetCenterFromCar(car.get());
            }
        }
        // The centre is set before the page is opened because OnPageReady passes it on when the
        // page reports ready. SetMonitorCar then runs while the page may still be loading and
        // leaves the centring to that event.
        Navigate2(PageUrl().c_str());
        SetMonitorCar(title);
    }
    if (app && !m_bCounted) {
        CountView(this, true);
        m_bCounted = TRUE;
    }
}

// Gives the window another vehicle. The old playback, track and record are dropped before the
// lookup, so an unknown plate leaves an empty window and not the previous vehicle's data. In
// picture-map mode only the name changes here and ShowCarOnPictureMap does the rest.
void COrvekView::SetMonitorCar(const std::string& plate) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host) return;
    if (IsPictureMapMode()) {
        m_strCarName = plate;
        ShowCarOnPictureMap();
        return;
    }
    // ClearTrack takes the same mutex again further down, which works only because it is
    // recursive.
    std::lock_guard<std::recursive_mutex> picture(m_csPicture);
    m_strCarName = plate;
    ResetPlayback();
    ClearTrack();
    m_pCarInfo = nullptr;
    CSocketManager* link = host->GetCarLink();
    if (!link) return;
    CarPtr car;
    {
        CCarTableLock lock(*link);
        auto id = link->m_mapPlateToId.find(plate);
        if (id != link->m_mapPlateToId.end()) car = link->FindCar(id->second);
        if (!car) return;
        m_pCarInfo = car;
        // An unauthorised vehicle puts nothing on the map yet: its updates are ignored, and its
        // position is neither centred on nor added to the trail.
        if (car->m_nUnauthorized == 1) {
            m_bIgnoreUpdates = 1;
        } else {
            SetCenterFromCar(car.get());
            m_byIconKind = car->m_byListByte1;
            TrailPoint t{car->m_dRawLat, car->m_dRawLng, car->m_dLat2, car->m_dLng2, car->m_dWebLat, car->m_dWebLng,
                         car->m_nDirection};
            m_vecTrail.push_back(t);
            AddLivePoint(*car, TRUE);
        }
    }
    if (m_bIgnoreUpdates) {
        // The data of an unauthorised vehicle is asked for first.
        host->SendHistoryTrackReq(plate);
        // If the data does not come within 60 seconds, OnTimer gives up, lifts the ignoring of
        // updates and tells the user.
        StartViewTimer(kDataWaitTimer, 60000);
        return;
    }
    // Before the page is ready there is nothing to move; OnPageReady then centres on the same
    // members.
    if (m_bPageReady) CenterMapOn(m_dCenterLng, m_dCenterLat);
}

// Returns the path it was given on success and an empty string on failure, so the result doubles
// as the success flag.
std::string COrvekView::SaveMapToBitmap(const std::string& path) {
    // What the window shows: the page with the vehicle, its track and chart over it.
    if (!m_hWnd || path.empty()) return {};
    CBitmap picture;
    if (!CaptureClient(picture) || !picture.SaveBmp(path.c_str())) {
        CLog::LogString(0, "COrvekView::SaveMapToBitmap " + path);
        return {};
    }
    return path;
}

void COrvekView::StopCoordConvert() { CCoordConvertPool::Stop(); }

void COrvekView::OnDestroy() {
    CHtmlView::OnDestroy();
    if (m_hWnd) {
        KillTimer(kPlayTimer);
        KillTimer(kOverlayTimer);
        KillTimer(kRangeTimer);
    }
    // Clearing the flag keeps the destructor from reporting the same closing again.
    if (m_bCounted) {
        CountView(this, false);
        m_bCounted = FALSE;
    }
    // The lookup worker is stopped while the view still exists; its fetch has bounded timeouts, so
    // the wait stays short.
    if (m_pAddressLookup) m_pAddressLookup->Stop();
    if (m_pSendDestDlg && m_pSendDestDlg->m_hWnd) m_pSendDestDlg->DestroyWindow();
    if (m_dcChart) {
        CMapViewHost* host = CMapViewHost::Get();
        CSpeedCurveWnd* wnd = host ? host->GetSpeedCurveWnd() : nullptr;
        // The speed curve window may be showing this view's memory DC. It is hidden before the DC
        // is released, since it would otherwise paint from a DC that is gone. A curve that belongs
        // to another view is left alone.
        if (wnd && wnd->m_hWnd && wnd->GetMemDC() == m_dcChart.get()) wnd->ShowWindow(SW_HIDE);
        ReleaseChartDC();
    }
}

void COrvekView::OnTimer(UINT_PTR nIDEvent) {
    // A timer that runs before the map is ready acts at its first tick after.
    if (!m_bPageReady) return;
    switch (nIDEvent) {
    case kOverlayTimer: return;  // the overlay reaches the screen with the page's painting
    case kDataWaitTimer:
        // Stopped first so that the wait works as a single shot and the failure is not reported
        // again at the next interval.
        StopViewTimer(kDataWaitTimer);
        m_pWaitWnd.reset();
        // From here on MonitorCarUpdate accepts reports for this vehicle again.
        m_bIgnoreUpdates = 0;
        ShowMessageBox("未授权车辆数据加载失败!");
        return;
    case kPlayTimer:
    case kHistoryWatchTimer:
    case kRangeTimer: OnPlaybackTimer(nIDEvent); return;
    default: CHtmlView::OnTimer(nIDEvent); return;
    }
}

// ---------------------------------------------------------------- page

void COrvekView::OnMapEvent(const std::string& received) {
    // Comes before the m_bMapEvents test, so remembered bounds are dropped even while events are
    // switched off.
    ForgetLngLatBounds();
    if (!m_bMapEvents) return;
    ParseMapType(received);
    const std::string text = received + "&";
    const std::string cmd = GetParam(text, "cmd=");
    if (Lower(cmd) == "ready") {
        m_bBaiduMap = GetParam(text, "type=") == "baidu";
        m_nZoom = static_cast<short>(std::atoi(GetParam(text, "level=").c_str()));
        m_nMapW = std::atoi(GetParam(text, "map_w=").c_str());
        m_nMapH = std::atoi(GetParam(text, "map_h=").c_str());
        const std::string x0 = GetParam(text, "x0="), y0 = GetParam(text, "y0=");
        const std::string x1 = GetParam(text, "x1="), y1 = GetParam(text, "y1=");
        // A ready event that lacks a corner has already changed zoom and size, but it leaves the
        // old corners in place and does not make the page ready.
        if (x0.empty() || y0.empty() || x1.empty() || y1.empty()) return;
        const double scale = m_nScale;
        m_rcMap = RECT{0, 0, m_nMapW, m_nMapH};
        m_dX0 = std::strtod(x0.c_str(), nullptr) * scale;
        m_dY0 = std::strtod(y0.c_str(), nullptr) * scale;
        m_dX1 = std::strtod(x1.c_str(), nullptr) * scale;
        m_dY1 = std::strtod(y1.c_str(), nullptr) * scale;
        // The latitude difference can be negative because y0 is the upper edge and y1 the lower
        // one, hence the absolute value. With x0 = 113.5 and x1 = 113.6 the horizontal span is
        // 1000000.
        m_dSpanX = std::fabs(m_dX1 - m_dX0);
        m_dSpanY = std::fabs(m_dY1 - m_dY0);
        OnPageReady();
    } else if (cmd == "mapChange" || cmd == "endMove" || cmd == "endZoom") {
        RedrawMap();
    } else if (cmd == "startZoom" || cmd == "startMoveMap") {
        // The overlay no longer fits once the map starts to move, so it is refilled with
        // background, using bounds freshly asked from the page. A zoom clears it as well; after a
        // move the endMove event draws it anew.
        if (m_bPageReady && HasOverlay() && GetLngLatBounds()) {
            FillOverlayBackground();
            if (m_hMapWnd) ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
        }
        if (cmd == "startZoom") ClearOverlay();
    } else if (cmd == "sendDest") {
        // A destination needs a vehicle to route from, and it is refused during playback, when the
        // map shows a past position.
        if (!m_pCarInfo) return;
        if (m_bHistoryMode) {
            MessageBox("正在历史回放，请取消后再发送目标地址!", nullptr, MB_OK);
            return;
        }
        // A float holds longitudes between 64 and 128 degrees in steps of about 0.0000076 degrees,
        // which is less than a metre.
        m_fDestLng = static_cast<float>(std::strtod(GetParam(text, "x=").c_str(), nullptr));
        m_fDestLat = static_cast<float>(std::strtod(GetParam(text, "y=").c_str(), nullptr));
        PageStartRoute(static_cast<float>(m_pCarInfo->m_dLng2), static_cast<float>(m_pCarInfo->m_dLat2), m_fDestLng,
                       m_fDestLat);
        // The dialog must exist before it is shown, because ShowSendDestDialog returns silently
        // without one.
        EnsureSendDestDlg();
        ShowSendDestDialog(GetParam(text, "des="));
    }
}

// Reads the same fields as the ready event, but from the reply to GetMapLngLat, and does not touch
// the page. On FALSE the corners and spans keep their former values while zoom and size are
// already the new ones. With the scale of ten million, x0=113.5 is stored as 1135000000.
BOOL COrvekView::SetLngLatVal(const std::string& reply) {
    ParseMapType(reply);
    m_nZoom = static_cast<short>(std::atoi(GetParam(reply, "level=").c_str()));
    m_nMapW = std::atoi(GetParam(reply, "map_w=").c_str());
    m_nMapH = std::atoi(GetParam(reply, "map_h=").c_str());
    const std::string x0 = GetParam(reply, "x0="), y0 = GetParam(reply, "y0=");
    const std::string x1 = GetParam(reply, "x1="), y1 = GetParam(reply, "y1=");
    if (x0.empty() || y0.empty() || x1.empty() || y1.empty()) {
        CLog::LogString(1, "COrvekView::SetLngLatVal 坐标有的是空");
        return FALSE;
    }
    const double scale = m_nScale;
    m_rcMap = RECT{0, 0, m_nMapW, m_nMapH};
    m_dX0 = std::strtod(x0.c_str(), nullptr) * scale;
    m_dY0 = std::strtod(y0.c_str(), nullptr) * scale;
    m_dX1 = std::strtod(x1.c_str(), nullptr) * scale;
    m_dY1 = std::strtod(y1.c_str(), nullptr) * scale;
    m_dSpanX = std::fabs(m_dX1 - m_dX0);
    m_dSpanY = std::fabs(m_dY1 - m_dY0);
    return TRUE;
}

// Asks the page for its present corners and waits for the reply. When it returns FALSE the corner
// members still hold older values, so a caller that needs fresh ones has to test the result.
BOOL COrvekView::GetLngLatBounds() {
    std::string reply;
    if (!m_hWnd || !CHtmlView::CallPageFunction("GetMapLngLat", {}, &reply)) {
        CLog::LogString(0, "COrvekView::GetLngLatBounds Failed");
        return FALSE;
    }
    return SetLngLatVal(reply);
}

// Runs for every complete ready event, so also after a reload. The first part, with buffer, hook,
// timer and playback panel, is done once; the call to the page is repeated, because a reloaded
// page has lost its centre.
void COrvekView::OnPageReady() {
    if (!m_bPageReady && m_hWnd) {
        m_hMapWnd = FindChildByClass(m_hWnd, kDocumentClass);
        GetClientRect(&m_rcClient);
        CreateOverlayBuffer(m_rcClient.right, m_rcClient.bottom);
        if (m_hMapWnd) {
            m_pageHook.Hook(m_hMapWnd, &m_bDragging,
                            CMapPageHook::kKeepCursor | CMapPageHook::kNoOverlayWhileDragging |
                                CMapPageHook::kKnownWindowsOnly);
        }
        SetTimer(kOverlayTimer, 100);
        // Set only after the document window has been looked for and the overlay buffer made, as
        // timers and drawing take this flag as their permission to start.
        m_bPageReady = TRUE;
        // The panel lies over the page as the view's own child: the page's document
        // window lets the mouse through to the page, and so would every child of it.
        CreatePlaybackBar(this);
    }
    CMapViewHost* host = CMapViewHost::Get();
    const long sendDest = host && host->GetRights().SendDestAddress ? 1 : 0;
    CHtmlView::CallPageFunction("setCenterAndZoom", {CVariant(m_dCenterLng), CVariant(m_dCenterLat),
                                                      CVariant(static_cast<long>(m_nZoom)), CVariant(sendDest),
                                                      CVariant(m_strCarName)});
}

void COrvekView::CenterMapOn(const double& lng, const double& lat) {
    // Without the document window, which the first ready event finds, the call does nothing. The
    // centre members keep the position for OnPageReady.
    if (!m_hWnd || !m_hMapWnd) return;
    CMapViewHost* host = CMapViewHost::Get();
    const long sendDest = host && host->GetRights().SendDestAddress ? 1 : 0;
    CHtmlView::CallPageFunction("setCenterAndZoom", {CVariant(lng), CVariant(lat), CVariant(static_cast<long>(m_nZoom)),
                                                      CVariant(sendDest), CVariant(m_strCarName)});
    ::InvalidateRect(m_hMapWnd, &m_rcMap, FALSE);
}

BOOL COrvekView::PageSetEnable() {
    if (!m_hWnd || !CHtmlView::CallPageFunction("setEnable", {})) {
        CLog::LogString(0, "SetEnable Failed");
        return FALSE;
    }
    return TRUE;
}

// Tells whether the page took the call, not whether a route was found. Longitude comes before
// latitude in both pairs.
BOOL COrvekView::PageStartRoute(float fromLng, float fromLat, float toLng, float toLat) {
    if (!m_hWnd || !CHtmlView::CallPageFunction("startRoute", {CVariant(fromLng), CVariant(fromLat), CVariant(toLng),
                                                               CVariant(toLat)})) {
        CLog::LogString(0, "startRoute Failed");
        return FALSE;
    }
    return TRUE;
}

// The dialog is made on first use and then kept. It stays null without a host, which callers have
// to allow for.
void COrvekView::EnsureSendDestDlg() {
    if (m_pSendDestDlg) return;
    if (CMapViewHost* host = CMapViewHost::Get()) m_pSendDestDlg = host->CreateSendDestDlg();
}

void COrvekView::ShowSendDestDialog(const std::string& voice) {
    CMapViewHost* host = CMapViewHost::Get();
    if (!host || !m_pSendDestDlg || !m_pSendDestDlg->m_hWnd) return;
    SendDestPoint point;
    point.plate = m_strCarName;
    point.text = voice.empty() ? std::string("请按语音提示前往目的地!") : "请按语音提示前往" + voice + "!";
    SplitDegrees(m_fDestLng, &point.lngDegrees, &point.lngMinutes, &point.lngSeconds);
    SplitDegrees(m_fDestLat, &point.latDegrees, &point.latMinutes, &point.latSeconds);
    if (m_hWnd) {
        RECT view, dlg;
        GetClientRect(&view);
        // Moves both corners of the rectangle to screen coordinates, the ones GetWindowRect
        // delivers for the dialog.
        ClientToScreen(&view);
        m_pSendDestDlg->GetWindowRect(&dlg);
        const int w = dlg.right - dlg.left, h = dlg.bottom - dlg.top;
        // Centres the dialog on the view: a view 1000 wide starting at 200 and a dialog 400 wide
        // give 200 + (1000 - 400) / 2 = 500. The flags keep size, stacking order and activation;
        // activation follows after the dialog has been filled.
        m_pSendDestDlg->SetWindowPos(nullptr, view.left + (view.right - view.left - w) / 2,
                                     view.top + (view.bottom - view.top - h) / 2, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    host->ShowSendDestDlg(m_pSendDestDlg.get(), point);
    m_pSendDestDlg->SetActiveWindow();
}

void COrvekView::OnZoomIn() {
    // The last step allowed is from 16 to 17, so 17 is the highest level these commands reach.
    if (m_nZoom > 16) return;
    ++m_nZoom;
    if (m_hMapWnd) CHtmlView::CallPageFunction("setMapZoom", {CVariant(static_cast<short>(m_nZoom))});
}

void COrvekView::OnZoomOut() {
    // The last step allowed is from 4 to 3, so 3 is the lowest level.
    if (m_nZoom < 4) return;
    --m_nZoom;
    if (m_hMapWnd) CHtmlView::CallPageFunction("setMapZoom", {CVariant(static_cast<short>(m_nZoom))});
}

void COrvekView::OnUpdateZoom(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bPageReady); }

// ---------------------------------------------------------------- positions

LRESULT COrvekView::OnMonitorCarUpdate(WPARAM wParam, LPARAM lParam) {
    // The record is only read during this call and is not freed here; it stays the sender's.
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (car) MonitorCarUpdate(*car, lParam != 0);
    return 0;
}

// Sorts a report by mode. During playback only history records count, and they go to the track.
// Otherwise only live reports count: they renew the shared record, move the centre and trail, and
// then either recentre the page or redraw it and extend the window.
void COrvekView::MonitorCarUpdate(const CCarInfo& car, BOOL history) {
    CMapViewHost* host = CMapViewHost::Get();
    if (m_bIgnoreUpdates == 1 || !host || !ShowsCar(car)) return;
    if (m_bHistoryMode) {
        if (!history) return;
        // Set anew with each record, so the 60 seconds are meant to run from the last one
        // received.
        StartViewTimer(kHistoryWatchTimer, 60000);
        AddTrackPoint(car);
        return;
    }
    // What a replay's transfer still delivers after the replay ended is no live position.
    if (history) return;
    // The record the server link sends is the table's own; the view keeps the
    // table's shared record of that vehicle.
    if (CSocketManager* link = host->GetCarLink()) {
        CarPtr shared = link->FindCar(car.m_strCarID);
        if (shared) m_pCarInfo = shared;
    }
    if (car.m_dLat2 < m_dMinSpan || car.m_dLng2 < m_dMinSpan) return;
    if (IsPictureMapMode()) {
        {
            std::lock_guard<std::recursive_mutex> picture(m_csPicture);
            // The lock covers only the change to the window and ends before the repaint calls.
            AddLivePoint(car, TRUE);
        }
        RepaintSpeedCurve();
        InvalidatePictureMap();
        return;
    }
    // Has to come before CenterMapOn below, which is given the centre members set here.
    SetCenterFromCar(&car);
    AppendTrailFromCar(car);
    // Brings the position to the unit of the map corners and cuts off the rest: longitude
    // 113.12345678 becomes 1131234567.
    const double x = static_cast<double>(static_cast<long long>(m_nScale * car.m_dLng2));
    const double y = static_cast<double>(static_cast<long long>(m_nScale * car.m_dLat2));
    // The margin of 100 units is 0.00001 degrees, about one metre of latitude. With a right edge
    // of 1136000000, a vehicle at 1135999950 counts as outside, since adding 100 passes the edge.
    // Latitude falls from m_dY0 to m_dY1.
    if (x - 100 < m_dX0 || x + 100 > m_dX1 || y + 100 > m_dY0 || y - 100 < m_dY1) {
        // At or beyond the edge of the shown map: the page follows the vehicle.
        CenterMapOn(m_dCenterLng, m_dCenterLat);
        return;
    }
    if (m_hMapWnd && m_bPageReady) RedrawMap();
    AddLivePoint(car, TRUE);
    // After the point is in the window: the curve ends at the newest speed.
    RepaintSpeedCurve();
}

bool COrvekView::ShowsCar(const CCarInfo& car) const {
    // The link queues a vehicle's reports for the window that showed it when they
    // came; a window given another vehicle since (reused at the window limit) lets
    // what is still on its way for the one before go by.
    return m_strCarName.empty() || car.m_strPlate == m_strCarName;
}

void COrvekView::AddTrackPoint(const CCarInfo& car) {
    auto point = std::make_unique<TrackPoint>(TrackPoint::FromCar(car));
    // The index equals the point's place in m_vecTrack, because both start at zero in ClearTrack
    // and grow together here. SeekPlayback and PausePlaybackAt rely on it when they use an index
    // as a subscript.
    point->nIndex = m_nPointCount;
    int counter = 0;
    if (MileageCounter(car, &counter)) {
        // A counter that goes back is a device reset: counting starts again from it,
        // on top of the distance already travelled.
        if (m_nMileageCount == 0) {
            m_nFirstMileage = counter;
        } else if (counter < m_nLastMileage) {
            // Example: readings 1000 and 1500 give 0.5. If the next is 200, the base becomes 200 -
            // 500 = -300 and the mileage stays 0.5; a following 700 gives 1.0. The base may
            // therefore be negative.
            m_nFirstMileage = counter - (m_nLastMileage - m_nFirstMileage);
        }
        if (m_nMileageCount > 0) point->fMileage = static_cast<float>((counter - m_nFirstMileage) * 0.001);
        m_nLastMileage = counter;
        ++m_nMileageCount;
    }
    m_vecTrack.push_back(std::move(point));
    // Called before the count grows, so the panel gets the last valid index: 9 once ten points are
    // there.
    PanelSetRange(m_nPointCount);
    ++m_nPointCount;
}

// The window holds its own copies, so dropping one at either end leaves the track intact. At most
// m_nWindowSize points stay; adding at one end removes at the other.
void COrvekView::AddWindowPoint(const TrackPoint& point, BOOL forward) {
    auto copy = std::make_unique<TrackPoint>();
    copy->strPlate = point.strPlate;
    copy->dLngDM = point.dLngDM;
    copy->dLatDM = point.dLatDM;
    copy->nSpeed = point.nSpeed;
    copy->fMileage = point.fMileage;
    copy->strGpsDate = point.strGpsDate;
    copy->strGpsTime = point.strGpsTime;
    copy->strState = point.strState;
    copy->byStatus = point.byStatus;
    copy->bySpeedLimit = point.bySpeedLimit;
    copy->nIndex = point.nIndex;
    copy->nDirection = point.nDirection;
    copy->strCarId = point.strCarId;
    copy->strLatText = point.strLatText;
    copy->strLngText = point.strLngText;
    copy->strExtra1 = point.strExtra1;
    copy->strCompany = point.strCompany;
    copy->strExtra2 = point.strExtra2;
    copy->dLat1 = point.dLat1;
    copy->dLng1 = point.dLng1;
    copy->dLat2 = point.dLat2;
    copy->dLng2 = point.dLng2;
    if (forward) {
        // Only playback tests for a repeated index. Live points do not advance m_nPointCount and
        // so share one index; with the test applied to them, the second would already be refused.
        if (m_bHistoryMode && !m_lstWindow.empty() && m_lstWindow.back()->nIndex == copy->nIndex) return;
        m_lstWindow.push_back(std::move(copy));
        if (static_cast<int>(m_lstWindow.size()) > m_nWindowSize) m_lstWindow.pop_front();
    } else {
        // Adding at the front needs a point to stand before, so an empty window has to be filled
        // forward.
        if (m_lstWindow.empty() || m_lstWindow.front()->nIndex == copy->nIndex) return;
        m_lstWindow.push_front(std::move(copy));
        if (static_cast<int>(m_lstWindow.size()) > m_nWindowSize) m_lstWindow.pop_back();
    }
}

void COrvekView::AddLivePoint(const CCarInfo& car, BOOL forward) {
    TrackPoint p = TrackPoint::FromCar(car);
    p.nIndex = m_nPointCount;
    p.fMileage = static_cast<float>(m_dMileage);
    p.dLat3 = p.dLng3 = 0;
    p.strBranch.clear();
    p.strDispatchState.clear();
    // A live point goes to the end whatever the caller passes; the direction matters only during
    // playback.
    AddWindowPoint(p, m_bHistoryMode ? forward : TRUE);
}

void COrvekView::ClearTrack() {
    std::lock_guard<std::recursive_mutex> picture(m_csPicture);
    ++m_nTrackGeneration;
    m_dMileage = 0;
    m_nFirstMileage = 0;
    m_nLastMileage = 0;
    m_nMileageCount = 0;
    m_nPlayIndex = 0;
    m_nPointCount = 0;
    // These are plain pointers. m_pCurPoint refers to a point that m_vecTrack owns, so it is reset
    // before the vector is emptied.
    m_pCurPoint = nullptr;
    m_pHoverPoint = nullptr;
    m_bHover = FALSE;
    m_vecTrail.clear();
    m_vecTrack.clear();
    m_lstWindow.clear();
}

namespace {

// The window's first and last index, (-1, -1) when it is empty.
std::pair<int, int> WindowRange(const std::list<std::unique_ptr<TrackPoint>>& window) {
    // Because -1 lies below every valid index, the callers find any such index after the last one
    // and fill an empty window forward.
    if (window.empty()) return {-1, -1};
    return {window.front()->nIndex, window.back()->nIndex};
}

}  // namespace

// Jumps to a point of the track and pauses there. The trail is rebuilt from the start, and the
// window is reloaded around the point only when it lies outside the range now held.
void COrvekView::SeekPlayback(int index) {
    std::unique_lock<std::recursive_mutex> picture(m_csPicture);
    m_bPaused = TRUE;
    m_nPlayIndex = index;
    m_bPositioned = TRUE;
    const auto [first, last] = WindowRange(m_lstWindow);
    m_nCurIndex = index;
    m_vecTrail.clear();
    const int count = static_cast<int>(m_vecTrack.size());
    // The trail ends just before the chosen point: index 5 takes points 0 to 4.
    for (int i = 0; i < index && i < count; ++i) {
        const TrackPoint& p = *m_vecTrack[static_cast<std::size_t>(i)];
        m_vecTrail.push_back(TrailPoint{p.dLat1, p.dLng1, p.dLat2, p.dLng2, p.dLat3, p.dLng3, p.nDirection});
    }
    if (index < 0 || index >= count) return;
    if (index < first || index > last) {
        // Places the point in the middle. With a window of 100 and a track of 1000, index 500
        // loads 450 to 549, which pushes out the older copies; index 20 starts at 0.
        const int start = std::max(0, index - m_nWindowSize / 2);
        const int end = std::min(count, start + m_nWindowSize);
        for (int i = start; i < end; ++i) AddWindowPoint(*m_vecTrack[static_cast<std::size_t>(i)], TRUE);
    }
    // The pointer survives further growth of the track, since the vector moves only the owning
    // pointers and not the points. It ends with ClearTrack.
    m_pCurPoint = m_vecTrack[static_cast<std::size_t>(index)].get();
    // Released before drawing, so the lock is not held through the calls to the map.
    picture.unlock();
    if (IsPictureMapMode()) InvalidatePictureMap();
    else DrawPlaybackCar(m_pCurPoint, FALSE);
}

void COrvekView::PausePlaybackAt(int index) {
    std::unique_lock<std::recursive_mutex> picture(m_csPicture);
    m_bPaused = TRUE;
    m_nPlayIndex = index;
    m_bPositioned = TRUE;
    const auto [first, last] = WindowRange(m_lstWindow);
    const int count = static_cast<int>(m_vecTrack.size());
    // An index past the end becomes the last point: 12 in a track of 10 gives 9. An empty track
    // gives -1, which the test further down turns away.
    if (index >= count) index = count - 1;
    m_nCurIndex = index;
    m_vecTrail.clear();
    for (int i = 0; i < index && i < count; ++i) {
        const TrackPoint& p = *m_vecTrack[static_cast<std::size_t>(i)];
        m_vecTrail.push_back(TrailPoint{p.dLat1, p.dLng1, p.dLat2, p.dLng2, p.dLat3, p.dLng3, p.nDirection});
    }
    if (!m_bHistoryMode || index < 0 || index >= m_nPointCount) return;
    m_pCurPoint = m_vecTrack[static_cast<std::size_t>(index)].get();
    // Adds just this one point, unlike SeekPlayback, which loads a whole window: at the back when
    // it lies after the last index, otherwise at the front. That suits moving by single points.
    if (index < first || index > last) AddWindowPoint(*m_pCurPoint, index > last);
    picture.unlock();
    if (IsPictureMapMode()) InvalidatePictureMap();
    else DrawPlaybackCar(m_pCurPoint, TRUE);
}
