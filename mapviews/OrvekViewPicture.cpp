// COrvekView: the picture-map mode. With the server flag "1" the window shows its
// vehicle on the TavlinVer2 control instead of the page: the live vehicle with its
// trail, or the replayed point, drawn into the control's layer from its drawing
// event, which comes on the control's refresh thread.
#include "OrvekView.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "Document.h"
#include "EventSinkMap.h"
#include "GdiObjects.h"
#include "LocalTileCache.h"
#include "Log.h"
#include "MapViewHost.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "SocketManager.h"
#include "WinApp.h"

#include <cmath>
#include <cstdio>

namespace {

// Hosts the map control as child window kMapId and paints the vehicle and its trail from the
// control's events. ShowCarOnPictureMap loads the vehicle and invalidates the map; the control
// answers with OnMemDCDraw, which draws the cached tiles and then, under m_csPicture, either the
// live vehicle or the replayed point. A drawing routine that finds its vehicle outside the window
// does not move the map itself: it stores the position and posts WM_PICTURE_RECENTER for
// OnPictureRecenter. That lock guards the trail and the current vehicle, and it is taken before
// the car table's lock.
constexpr UINT kMapId = 100;

// "20240305" becomes "2024-03-05"; a text shorter than eight characters comes back unchanged, and
// whatever follows the eighth is dropped.
std::string DashedDate(const std::string& date) {
    if (date.size() < 8) return date;
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
}

}  // namespace

// The VTS lists must agree with the handlers' parameters in type and order, because the event
// arguments are unpacked by them.
BEGIN_EVENTSINK_MAP(COrvekView, CWebGisView)
    ON_EVENT(COrvekView, kMapId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
    ON_EVENT(COrvekView, kMapId, 5, OnMapRButtonDown, VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

BOOL COrvekView::IsPictureMapMode() const { return m_TavlinVer2.GetSafeHwnd() != nullptr; }

void COrvekView::InvalidatePictureMap() {
    if (m_TavlinVer2.GetSafeHwnd()) m_TavlinVer2.InvalidateMap();
}

void COrvekView::CreatePictureMap() {
    // A second call does nothing. A failed Create leaves the flag at zero, so a later call tries
    // again.
    if (!m_hWnd || m_bTavlinCreated) return;
    // Only a starting size; the control gets the real client area further down.
    CRect rc(0, 0, 100, 100);
    const std::string name = GetDocument() ? GetDocument()->GetTitle() : std::string("map");
    if (!m_TavlinVer2.Create(nullptr, name.c_str(), WS_CHILD | WS_VISIBLE, rc, this, kMapId)) {
        CLog::LogString(0, "COrvekView::CreatePictureMap TavlinVer2 could not be created");
        return;
    }
    m_bTavlinCreated = 1;
    // The page is not used in this mode: its windows would only cover the control.
    ShowBrowser(FALSE);
    if (COrvekApp* app = COrvekApp::GetApp())
        if (!app->m_strProxyIP.empty()) m_TavlinVer2.AddProxy(app->m_strProxyIP.c_str(), static_cast<short>(app->m_nProxyPort));
    m_TavlinVer2.setLayerCount(1);
    m_TavlinVer2.setLayerProperty(0, 0, 100);
    m_TavlinVer2.SetFocus();
    // The control stands in for the page here, and OnSize ignores every resize until this flag is
    // set.
    m_bPageReady = TRUE;
    m_pLocalTileCache = std::make_unique<CLocalTileCache>();
    m_pLocalTileCache->StartLoad(paths::Join(paths::ProgramFolder(), "mervalin"), 0, 0x1ACC000, 0x1AD4000, 0xD0C000,
                                 0xD10000, &m_TavlinVer2);
    // m_rcClient is also what the drawing routines test the vehicle against, so it has to be
    // current before the first drawing.
    GetClientRect(&m_rcClient);
    m_TavlinVer2.MoveWindow(&m_rcClient);
    CreatePlaybackBar(this);
}

void COrvekView::ShowCarOnPictureMap() {
    const std::string plate = GetDocument() ? GetDocument()->GetTitle() : m_strCarName;
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->m_hWnd) return;
    CMapViewHost* host = CMapViewHost::Get();
    CSocketManager* link = host ? host->GetCarLink() : nullptr;
    CarPtr car;
    {
        // Picture lock first, car table second: the drawing path nests them the same way, and the
        // opposite order here could deadlock with the refresh thread.
        std::lock_guard<std::recursive_mutex> lock(m_csPicture);
        m_strCarName = plate;
        // Leaves history mode before the trail is refilled, so the new trail point and the next
        // drawing count as live. This happens even when there is no link to load a vehicle from.
        ResetPlayback();
        ClearTrack();
        if (!link) return;
        CCarTableLock table(*link);
        auto id = link->m_mapPlateToId.find(plate);
        if (id != link->m_mapPlateToId.end()) car = link->FindCar(id->second);
        if (!car) return;
        m_pCarInfo = car;
        SetCenterFromCar(car.get());
        // Kept in the view because replayed points are drawn with this icon kind too.
        m_byIconKind = car->m_byListByte1;
        AppendTrailFromCar(*car);
        AddLivePoint(*car, TRUE);
    }
    double lng = car->m_dRawLng, lat = car->m_dRawLat;
    // Converts in place, hence the local copies. The control is called after m_csPicture is
    // released, since its drawing event needs that lock on another thread.
    m_TavlinVer2.EncryptGPSUseCache(&lng, &lat);
    m_TavlinVer2.InitMap(lng, lat, 4);
    // The centre lies 0.001 degrees south of the vehicle, which puts the vehicle slightly above
    // the middle. OnPictureRecenter uses the same offset.
    m_TavlinVer2.setCenter(lng, lat - 0.001);
    m_TavlinVer2.InvalidateMap();
}

// Turns a raw position into pixels of the layer being drawn, whose origin is x0, y0. A point 1600
// units right of x0 at nZoom 4 lands on pixel 1600 >> 4 = 100. With view given, it also yields the
// pixel relative to the window's corner, which is what tells whether the user can see the point.
POINT COrvekView::PictureLayerPoint(double lng, double lat, LONG x0, LONG y0, short nZoom, POINT* view) {
    m_TavlinVer2.EncryptGPSUseCache(&lng, &lat);
    const LONG X = m_TavlinVer2.getXbyLng(lng), Y = m_TavlinVer2.getYbyLat(lat);
    if (view) {
        // The window's corner is taken from pixel to degrees and back to map units, so that it can
        // be subtracted from X and Y.
        const LONG X0 = m_TavlinVer2.getXbyLng(m_TavlinVer2.getLngbyViewX(0));
        const LONG Y0 = m_TavlinVer2.getYbyLat(m_TavlinVer2.getLatbyViewY(0));
        view->x = (X - X0) >> nZoom;
        view->y = (Y - Y0) >> nZoom;
    }
    return POINT{(X - x0) >> nZoom, (Y - y0) >> nZoom};
}

void COrvekView::OnMemDCDraw(short, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy) {
    if (!pDC) return;
    m_nPicOriginX = x0;
    m_nPicOriginY = y0;
    m_nPicShift = nZoom;
    // Tiles go first as the ground for everything else, and outside the lock, so the window thread
    // is not held up by them.
    if (m_pLocalTileCache) m_pLocalTileCache->Draw(pDC, x0, y0, nZoom, cx, cy);
    std::lock_guard<std::recursive_mutex> lock(m_csPicture);
    // In history mode without a current point the live branch is taken, but DrawCarOnPictureMap
    // returns at once, leaving the map with its tiles alone.
    if (m_bHistoryMode && m_pCurPoint) DrawPlaybackOnPictureMap(pDC, x0, y0, nZoom);
    else DrawCarOnPictureMap(pDC, x0, y0, nZoom);
}

void COrvekView::DrawPictureTrail(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    if (m_vecTrail.empty()) return;
    CPen pen(PS_SOLID, 2, RGB(0, 0, 255));
    CBrush brush(RGB(0, 0, 255));
    CPen* oldPen = pDC->SelectObject(&pen);
    RECT area{-16, -16, 0, 0};
    pDC->GetClipBox(&area);
    bool first = true;
    for (const TrailPoint& t : m_vecTrail) {
        const POINT pt = PictureLayerPoint(t.dLng1, t.dLat1, x0, y0, nZoom, nullptr);
        if (first) pDC->MoveTo(pt);
        else pDC->LineTo(pt);
        first = false;
        // Lines are left to GDI's clipping; only triangles are skipped. Their corners reach 6
        // pixels from the point, so the margin of 8 keeps those that stick in from outside.
        if (pt.x >= area.left - 8 && pt.x < area.right + 8 && pt.y >= area.top - 8 && pt.y < area.bottom + 8)
            DrawDirectionTriangle(pt, pDC, &brush, t.nDirection);
        pDC->MoveTo(pt);
    }
    pDC->SelectObject(oldPen);
}

void COrvekView::DrawCarOnPictureMap(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !m_pCarInfo || m_bHistoryMode) return;
    CCarInfo car;
    if (CMapViewHost* host = CMapViewHost::Get()) {
        if (CSocketManager* link = host->GetCarLink()) {
            // The record is copied under the table lock, and the drawing then works on the copy
            // without holding up the link.
            CCarTableLock table(*link);
            car.CopyFrom(*m_pCarInfo);
            car.m_strPlate = m_pCarInfo->m_strPlate;
            car.m_dLng2 = m_pCarInfo->m_dLng2;
            car.m_dLat2 = m_pCarInfo->m_dLat2;
        }
    }
    DrawPictureTrail(pDC, x0, y0, nZoom);
    POINT view;
    const POINT pt = PictureLayerPoint(car.m_dRawLng, car.m_dRawLat, x0, y0, nZoom, &view);
    m_ptTip = pt;
    RECT rc = m_rcClient;
    if (view.x < rc.left || view.x >= rc.right || view.y < rc.top || view.y >= rc.bottom) {
        m_dRecenterLng = car.m_dRawLng;
        m_dRecenterLat = car.m_dRawLat;
        // Posted, not sent: a sent message would block this thread with m_csPicture held, while
        // the window thread may be waiting for that very lock.
        if (m_hWnd) ::PostMessage(m_hWnd, WM_PICTURE_RECENTER, 0, 0);
    }
    car.m_byListByte1 = m_byIconKind;
    DrawCarIcon(pDC, &car, pt.x, pt.y);
    // About one metre of latitude. Repaints at an unchanged position add no mileage, because the
    // last position is only moved on when this threshold is passed.
    if (std::fabs(car.m_dLat2 - m_dLastLat) > 0.00001 || std::fabs(car.m_dLng2 - m_dLastLng) > 0.00001) {
        // Without a previous position the first one just becomes the starting point; otherwise the
        // distance from 0, 0 would be counted.
        if (m_dLastLat > 0.00001 && m_dLastLng > 0.00001)
            m_dMileage += GetDistanceKm(m_dLastLng, m_dLastLat, car.m_dLng2, car.m_dLat2);
        m_dLastLat = car.m_dLat2;
        m_dLastLng = car.m_dLng2;
    }
    if (m_bShowLabel) PaintLabelBox(pDC, pt.x, pt.y, LabelText(car), FALSE, 2, false);
}

void COrvekView::DrawPlaybackOnPictureMap(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !m_pCurPoint) return;
    m_bDrawing = TRUE;
    DrawPictureTrail(pDC, x0, y0, nZoom);
    const TrackPoint& p = *m_pCurPoint;
    POINT view;
    const POINT pt = PictureLayerPoint(p.dLng1, p.dLat1, x0, y0, nZoom, &view);
    const RECT rc = m_rcClient;
    // While paused the map stays where the user has put it.
    if ((view.x < rc.left || view.x >= rc.right || view.y < rc.top || view.y >= rc.bottom) && !m_bPaused) {
        m_dRecenterLng = p.dLng1;
        m_dRecenterLat = p.dLat1;
        if (m_hWnd) ::PostMessage(m_hWnd, WM_PICTURE_RECENTER, 0, 0);
    }
    CCarInfo car;
    car.m_strStateText = p.strState;
    car.SetDispatchText(&CCarInfoDispatch::m_strDispatchState, p.strDispatchState);
    car.m_byListByte1 = m_byIconKind;
    car.m_nDirection = p.nDirection;
    car.m_nSpeed = p.nSpeed;
    DrawCarIcon(pDC, &car, pt.x, pt.y);
    char text[512];
    std::snprintf(text, sizeof text, "车牌:%s\r\n速度:%d km/h\r\n状态:%s\r\n日期:%s\r\n时间:%s\r\n分公司:%s",
                  p.strPlate.c_str(), static_cast<int>(p.nSpeed), p.strState.c_str(), DashedDate(p.strGpsDate).c_str(),
                  p.strGpsTime.c_str(), p.strCompany.c_str());
    std::string tip = text;
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nShowRoad) tip += "\r\n位置:\r\n路名:\r\n路口:";
    DrawLabelBox(pDC, pt.x, pt.y, tip, FALSE);
    m_bDrawing = FALSE;
}

LRESULT COrvekView::OnPictureRecenter(WPARAM, LPARAM) {
    // A posted message can arrive after the control's window is gone.
    if (!m_TavlinVer2.GetSafeHwnd()) return 0;
    // Several messages waiting in the queue all centre on the newest stored position. It is stored
    // raw and so still needs the conversion.
    double lng = m_dRecenterLng, lat = m_dRecenterLat;
    m_TavlinVer2.EncryptGPSUseCache(&lng, &lat);
    m_TavlinVer2.setCenter(lng, lat - 0.001);
    return 0;
}

void COrvekView::OnMapRButtonDown(short, short x, short y) {
    CWnd* main = AfxGetMainWnd();
    CMapViewHost* host = CMapViewHost::Get();
    if (!main || !host || !g_bCarListReady) return;
    // The control fills the client area from its top left corner, so its coordinates serve as the
    // view's own.
    ShowContextMenu(POINT{x, y});
    host->SetCurCarView(m_strCarName);
}

void COrvekView::OnSize(UINT nType, int cx, int cy) {
    CWebGisView::OnSize(nType, cx, cy);
    if (!m_bPageReady) return;
    GetClientRect(&m_rcClient);
    if (m_TavlinVer2.GetSafeHwnd()) {
        m_TavlinVer2.MoveWindow(&m_rcClient);
        m_TavlinVer2.InvalidateMap();
    }
    if (m_PlaybackBar.GetSafeHwnd())
        m_PlaybackBar.MoveWindow(m_rcClient.left, m_rcClient.bottom - 32, m_rcClient.right - m_rcClient.left, 32);
    // PanelShow places the bar again and brings it back above the map, which may cover it.
    if (m_bHistoryEnded || (m_PlaybackBar.GetSafeHwnd() && m_PlaybackBar.IsWindowVisible())) PanelShow(TRUE);
}
