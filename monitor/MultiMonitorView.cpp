/*
 * Collects a track of positions for each selected vehicle and paints them over the map pictures. A
 * refresh message from the check tree adds and removes tracks, car data messages lengthen them,
 * and both then ask the map control to redraw, which comes back through OnMemDCDraw. m_csTracks
 * guards the tracks and the tile cache pointer, because drawing runs on another thread than the
 * messages. The tracked IDs are also copied into a filter object shared with the frame, which must
 * be updated whenever a track is added or removed.
 */
#include "MultiMonitorView.h"

#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "GdiObjects.h"
#include "LocalTileCache.h"
#include "Log.h"
#include "MainFrame.h"
#include "MultiMonitorTree.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "SocketManager.h"
#include "TavlinVer2.h"
#include "VehicleStateTable.h"
#include "WinApp.h"

#include <cmath>
#include <unordered_set>

IMPLEMENT_DYNCREATE(CMultiMonitorView, CView)

namespace {

constexpr UINT_PTR kFirstDrawTimer = 202;
// A COLORREF holds blue in its high byte, so this is pure blue.
constexpr COLORREF kTrackColour = 0xFF0000;

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

}  // namespace

BEGIN_MESSAGE_MAP(CMultiMonitorView, CView)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_MESSAGE(WM_MULTIMONITOR_REFRESH, OnMultiMonitorRefresh)
    ON_MESSAGE(WM_CAR_DATA_UPDATE, OnCarDataUpdate)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CMultiMonitorView, CView)
    ON_EVENT(CMultiMonitorView, kMapControlId, 12, OnMemDCDraw, VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2)
END_EVENTSINK_MAP()

class CMultiMonitorView::CTrackedCars : public CViewRecordFilter {
public:
    bool Wants(const CCarInfo& car) const override {
        // A lock of its own, so a query never waits for m_csTracks, which is held through a whole
        // draw.
        CAutoLock lock(m_lock);
        return m_ids.count(car.m_strCarID) != 0;
    }
    // Replaces the whole set. Callers hold m_csTracks here, so the order is m_csTracks first and
    // m_lock second; Wants must not take m_csTracks.
    void Set(const std::map<std::string, std::vector<MultiTrackPoint>>& tracks) {
        CAutoLock lock(m_lock);
        m_ids.clear();
        for (const auto& entry : tracks) m_ids.insert(entry.first);
    }

private:
    mutable CCriticalSection m_lock;
    std::unordered_set<std::string> m_ids;
};

CMultiMonitorView::CMultiMonitorView()
    : m_pMap(std::make_unique<CTavlinVer2>()),
      m_pTileCache(std::make_unique<CLocalTileCache>()),
      m_pTracked(std::make_shared<CTrackedCars>()) {}

CMultiMonitorView::~CMultiMonitorView() {
    // The loader may ask the control for a redraw: it ends before the control goes.
    m_pTileCache.reset();
}

MultiTrackPoint CMultiMonitorView::PointOf(const CCarInfo& car) {
    MultiTrackPoint p;
    // The raw position is kept; it is converted for the map at each draw.
    p.lat = car.m_dRawLat;
    p.lng = car.m_dRawLng;
    p.type = car.m_byListByte1;
    p.state = car.m_strStateText;
    p.heading = car.m_nDirection;
    p.dispatch = car.Dispatch().m_strDispatchState;
    return p;
}

// Heading 0 points up, as screen y grows downwards. About (100, 100) it gives (100, 94), (105,
// 103) and (94, 103): 105.2 and 94.8 both lose their fractions.
void CMultiMonitorView::HeadingMark(int x, int y, int heading, POINT corners[3]) {
    constexpr double kRad = 3.14159265358979323846 / 180.0;
    for (int i = 0; i < 3; ++i) {
        const double a = (heading + 120 * i) * kRad;
        corners[i].x = static_cast<LONG>(x + 6 * std::sin(a));
        corners[i].y = static_cast<LONG>(y - 6 * std::cos(a));
    }
}

std::map<std::string, std::vector<MultiTrackPoint>> CMultiMonitorView::Tracks() const {
    CAutoLock lock(m_csTracks);
    return m_mapTracks;
}

void CMultiMonitorView::InvalidateMap() {
    if (m_bMapCreated && m_pMap->GetSafeHwnd()) m_pMap->InvalidateMap();
}

int CMultiMonitorView::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CView::OnCreate(lpCreateStruct) == -1) return -1;
    // The filter starts with no IDs, so it wants no vehicle until the first refresh message.
    if (CMainFrame* frame = Frame()) frame->SetViewRecordFilter(m_hWnd, m_pTracked);
    CRect client;
    GetClientRect(&client);
    if (!m_pMap->Create(nullptr, "多选监控", WS_CHILD | WS_VISIBLE, client, this, kMapControlId)) {
        CLog::LogString(0, "CMultiMonitorView::OnCreate the picture map could not be made");
        // The window still opens without a map; m_bMapCreated stays FALSE and the other methods
        // test it before using the control.
        return 0;
    }
    m_bMapCreated = TRUE;
    COrvekApp* app = COrvekApp::GetApp();
    if (app && app->m_nProxyPort > 0 && !app->m_strProxyIP.empty())
        m_pMap->AddProxy(app->m_strProxyIP.c_str(), static_cast<short>(app->m_nProxyPort));
    m_pMap->setLayerCount(1);
    m_pMap->setLayerProperty(0, 0, 100);
    m_pMap->SetFocus();
    // The loader is handed a plain pointer to the map control, so the cache has to be ended before
    // the control is destroyed.
    m_pTileCache->StartLoad(paths::Join(app ? app->m_strAppPath : paths::ProgramFolder(), "mervalin"), 0,
                            CLocalTileCache::kLeft, CLocalTileCache::kRight, CLocalTileCache::kTop,
                            CLocalTileCache::kBottom, m_pMap.get());
    SetTimer(kFirstDrawTimer, 1000);
    return 0;
}

void CMultiMonitorView::OnInitialUpdate() {
    CView::OnInitialUpdate();
    if (!m_bMapCreated) return;
    // Longitude comes first, then latitude.
    m_pMap->setCenter(121.667391, 31.397654);
    m_pMap->setZoom(3);
}

void CMultiMonitorView::OnSize(UINT nType, int cx, int cy) {
    CView::OnSize(nType, cx, cy);
    // A size message can arrive before the map control has been made.
    if (!m_bMapCreated || !m_pMap->GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    m_pMap->MoveWindow(&client);
    m_pMap->InvalidateMap();
}

void CMultiMonitorView::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kFirstDrawTimer) {
        // Stopped at its first tick, so the timer gives a single redraw about a second after
        // creation.
        KillTimer(kFirstDrawTimer);
        InvalidateMap();
        return;
    }
    CView::OnTimer(nIDEvent);
}

void CMultiMonitorView::OnDestroy() {
    KillTimer(kFirstDrawTimer);
    if (CMainFrame* frame = Frame()) frame->SetViewRecordFilter(m_hWnd, nullptr);
    // The pictures' loader ends first (it may still ask the control for a redraw);
    // the control's refresh thread then finds no pictures to draw.
    std::unique_ptr<CLocalTileCache> cache;
    {
        CAutoLock lock(m_csTracks);
        // Only the move needs the lock, since OnMemDCDraw tests the pointer under it. The cache is
        // destroyed after the lock is released, so a draw in progress isn't kept waiting by the
        // loader's end.
        cache = std::move(m_pTileCache);
    }
    cache.reset();
    CView::OnDestroy();
    if (m_bMapCreated && m_pMap->GetSafeHwnd()) m_pMap->DestroyWindow();
    if (CMainFrame* frame = Frame()) {
        // The tree belongs to the frame, so its ticks are reset here; otherwise it would show
        // vehicles as ticked whose tracks are gone.
        if (CMultiMonitorTree* tree = frame->GetCheckTree(); tree && tree->GetSafeHwnd()) {
            if (HTREEITEM root = tree->GetRootItem()) {
                tree->SetItemImage(root, 0, 0);
                tree->SetChildrenCheck(root, 0);
            }
            tree->Selection().ClearCheckedLists();
        }
    }
    CAutoLock lock(m_csTracks);
    m_mapTracks.clear();
    // The frame may still share the filter object; with an empty set it wants no vehicle.
    m_pTracked->Set(m_mapTracks);
}

LRESULT CMultiMonitorView::OnMultiMonitorRefresh(WPARAM, LPARAM) {
    CMainFrame* frame = Frame();
    CMultiMonitorTree* tree = frame ? frame->GetCheckTree() : nullptr;
    if (!tree) return 0;
    std::vector<std::string> selection;
    {
        CAutoLock lock(tree->Selection().m_csCheck);
        // Copied under the tree's lock, which is released before the two locks below are taken, so
        // the three are never held together.
        selection = tree->GetSelectionIds();
    }
    {
        CCarTableLock carLock(frame->m_SocketManager);
        CAutoLock lock(m_csTracks);
        for (const std::string& id : selection) {
            // A vehicle already tracked keeps the track it has.
            if (m_mapTracks.count(id)) continue;
            auto car = frame->m_SocketManager.m_mapCarList.find(id);
            // A vehicle not in the car table gets no track now, and OnCarDataUpdate won't start
            // one; a later refresh tries again.
            if (car == frame->m_SocketManager.m_mapCarList.end() || !car->second) continue;
            m_mapTracks[id].push_back(PointOf(*car->second));
        }
        for (const std::string& id : tree->RemovedIds()) m_mapTracks.erase(id);
        m_pTracked->Set(m_mapTracks);
    }
    tree->RemovedIds().clear();
    // Called after the locks are released, as the redraw itself needs m_csTracks.
    InvalidateMap();
    return 0;
}

LRESULT CMultiMonitorView::OnCarDataUpdate(WPARAM wParam, LPARAM) {
    // A copy of the record at this report, which the message holds.
    const auto* car = reinterpret_cast<const CCarInfo*>(wParam);
    if (!car) return 0;
    {
        CAutoLock lock(m_csTracks);
        auto track = m_mapTracks.find(car->m_strCarID);
        // A report may still be waiting in the queue when its vehicle is unticked; it is dropped
        // here and must not bring the track back.
        if (track == m_mapTracks.end()) return 0;
        track->second.push_back(PointOf(*car));
    }
    InvalidateMap();
    return 0;
}

void CMultiMonitorView::OnMemDCDraw(short, CDC* pDC, LONG x0, LONG y0, short nZoom, short cx, short cy) {
    if (!pDC) return;
    CAutoLock lock(m_csTracks);
    // Null once OnDestroy has taken the cache. The pictures go first so that the tracks lie on top
    // of them.
    if (m_pTileCache) m_pTileCache->Draw(pDC, x0, y0, nZoom, cx, cy);
    DrawTracks(pDC, x0, y0, nZoom);
}

// Called with the tracks locked.
void CMultiMonitorView::DrawTracks(CDC* pDC, LONG x0, LONG y0, short nZoom) {
    CMainFrame* frame = Frame();
    if (!frame || !m_bMapCreated || m_mapTracks.empty()) return;
    COrvekApp* app = COrvekApp::GetApp();
    const bool bigScreen = app && app->m_strServerFlag == "1" && !app->m_strBigScreenUrl.empty();
    CTavlinVer2& map = *m_pMap;
    CPen pen(PS_SOLID, 2, kTrackColour);
    CBrush brush(kTrackColour);
    CPen* oldPen = pDC->SelectObject(&pen);
    CBrush* oldBrush = pDC->SelectObject(&brush);
    for (const auto& [id, track] : m_mapTracks) {
        for (std::size_t i = 0; i < track.size(); ++i) {
            const MultiTrackPoint& p = track[i];
            double lng = p.lng, lat = p.lat;
            // Changes the local copies only; the stored point stays raw for the next draw.
            map.EncryptGPSUseCache(&lng, &lat);
            // Offset from the drawn area's origin, halved once per zoom step: an offset of 80 at
            // zoom 3 gives pixel 10.
            const int x = static_cast<int>((map.getXbyLng(lng) - x0) >> nZoom);
            const int y = static_cast<int>((map.getYbyLat(lat) - y0) >> nZoom);
            if (i == 0) pDC->MoveTo(x, y);
            else pDC->LineTo(x, y);
            POINT mark[3];
            HeadingMark(x, y, p.heading, mark);
            pDC->Polygon(mark, 3);
            pDC->MoveTo(x, y);
            // Only the newest point carries the vehicle's icon; earlier ones have just the line
            // and the heading mark.
            if (i + 1 != track.size()) continue;
            HICON icon = bigScreen ? frame->m_stateTable.GetTaxiIcon(p.state, p.dispatch, p.heading)
                                   : frame->m_stateTable.GetCarIcon(p.state, p.type, p.heading);
            if (!icon) continue;
            const int size = CVehicleStateTable::IsLargeIcon(p.type) ? 32 : 16;
            // Centred on the point: a 16-pixel icon at x = 100 starts at 92.
            pDC->DrawIconEx(x - size / 2, y - size / 2, icon, size, size);
            if (bigScreen) pDC->DrawIconEx(x - 16, y - 16, icon, 32, 32);
        }
    }
    // The former pen and brush go back before the local ones are destroyed, as GDI objects must
    // not be deleted while selected into a device context.
    pDC->SelectObject(oldPen);
    pDC->SelectObject(oldBrush);
}
