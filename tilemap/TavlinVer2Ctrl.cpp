/*
 * Runs the map control from window creation to unloading. The window thread owns the view; each
 * change to it is copied by Publish for the refresh thread, which asks the host to redraw the
 * layers and invalidates what changed. OnPaint then builds one picture in memory, from tiles up to
 * the geo drawings, and copies it to the window. Left-button and move messages go to the geo tools
 * first, and reach the host's events and the panner when no tool takes them. OnCreate starts the
 * tile manager and the refresh thread, and StopThreads must end both before the window or the
 * members they use go away. The exported functions at the end create, register and count the
 * objects.
 */
#include "TavlinVer2Ctrl.h"

#include "Attribution.h"

#include "BitmapBits.h"
#include "ComponentRegistry.h"
#include "DC.h"
#include "FileDialog.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "GeoLabelEdit.h"
#include "GeoToolManager.h"
#include "Log.h"
#include "MapLayer.h"
#include "MemoryImage.h"
#include "OffsetGrid.h"
#include "Paths.h"
#include "PixelBuffer.h"
#include "Process.h"
#include "ScaleBar.h"
#include "SocketTileConnector.h"
#include "TavlinArt.h"
#include "TavlinVer2PropPage.h"
#include "TileExport.h"
#include "TileManager.h"
#include "WinApp.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <strings.h>

namespace {

constexpr const char* kClassIdVer2 = "{C6EB1B52-6DAE-4200-98E0-03C43B2E2131}";
constexpr const char* kClassIdFirst = "{6CDD2EFF-4C1C-4EFF-A267-D41F5EFF78E3}";

// The offset grids are one for the process, read once from the settings' file.
const COffsetGrid& OffsetGrid(const std::string& file) {
    // The lambda runs once, on the first call, and C++ guards that initialisation against
    // concurrent callers. The file name of that first call therefore decides the grid for every
    // control in the process; names passed later are ignored.
    static const COffsetGrid grid = [&] {
        COffsetGrid g;
        // An empty name skips loading without a log entry, and a failed load is logged. Either way
        // a grid object is returned, so callers need no check.
        if (!file.empty() && !g.LoadFile(file)) CLog::LogString(1, "CTavlinVer2Ctrl no offset grid file");
        return g;
    }();
    return grid;
}

// Dispatch ids: TavlinVer2's, or the first edition's where they differ.
constexpr DISPID Id(DISPID ver2, DISPID first) { return kTavlinFirstEdition ? first : ver2; }

}  // namespace


const char* CTavlinVer2Ctrl::ClassId() { return kTavlinFirstEdition ? kClassIdFirst : kClassIdVer2; }
const char* CTavlinVer2Ctrl::VersionText() { return kTavlinFirstEdition ? "Ver 1.2" : "Ver 2.2"; }

BEGIN_MESSAGE_MAP(CTavlinVer2Ctrl, COleControl)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

std::atomic<int> CTavlinVer2Ctrl::s_nLive {0};

std::vector<std::string> CTavlinVer2Ctrl::GetPropPageIDs() const { return {CTavlinVer2PropPage::ClassId()}; }

CTavlinVer2Ctrl::CTavlinVer2Ctrl() : m_settings(CTileMapSettings::Load()) {
    ++s_nLive;
    // Every slot gets a layer here, so code that has checked an index against kMaxLayers can use
    // m_layers[i] without a null test.
    for (auto& layer : m_layers) layer = std::make_unique<CMapLayer>();
    m_tiles = std::make_unique<CTileManager>(m_settings.hosts, kTavlinFirstEdition);
    m_art = std::make_unique<CTavlinArt>();
    // The tool manager receives a raw pointer to the pictures, so m_art must be created before it.
    // In the first edition m_geo stays null, which is why its users test it.
    if (!kTavlinFirstEdition) m_geo = std::make_unique<CGeoToolManager>(static_cast<CGeoToolHost&>(*this), m_art.get());
    // Gives the refresh thread a valid snapshot before any interface call has changed the view.
    Publish();

    using C = CTavlinVer2Ctrl;
    DispFunction(1, &C::Init);
    DispFunction(2, &C::Move);
    DispFunction(3, &C::ZoomIn);
    DispFunction(4, &C::ZoomOut);
    DispFunction(5, &C::getCenterLng);
    DispFunction(6, &C::getCenterLat);
    DispFunction(7, &C::getCenterX);
    DispFunction(8, &C::getCenterY);
    DispFunction(9, &C::getXbyLng);
    DispFunction(10, &C::getYbyLat);
    DispFunction(11, &C::InitMap);
    DispFunction(12, &C::getLngbyX);
    DispFunction(13, &C::getLatbyY);
    DispFunction(14, &C::setCenter);
    DispFunction(15, &C::setZoom);
    DispFunction(16, &C::getViewXbyLng);
    DispFunction(17, &C::getViewYbyLat);
    DispFunction(18, &C::getDistance);
    DispFunction(19, &C::setCacheDir);
    DispFunction(20, &C::getLngbyViewX);
    DispFunction(21, &C::getLatbyViewY);
    DispFunction(22, &C::AddProxy);
    // These two members take ids 23 and 24 in the first edition and push the shared ones after
    // them up by two: InvalidateMapRect is 23 in one edition and 25 in the other. Hosts bind to
    // these numbers, so a new member must not renumber existing ones.
    if (kTavlinFirstEdition) {
        DispFunction(23, &C::EncryptGPSArray);
        DispFunction(24, &C::DecryptGPSArray);
    }
    DispFunction(Id(23, 25), &C::InvalidateMapRect);
    DispFunction(Id(24, 26), &C::InvalidateMap);
    DispFunction(Id(25, 27), &C::setLayerProperty);
    DispFunction(Id(26, 28), &C::setTransPercent);
    // Id(27, 29) is not used by the interface.
    DispFunction(Id(28, 30), &C::getGisInfo);
    DispFunction(Id(29, 31), &C::setLayerCount);
    DispFunction(Id(30, 32), &C::setDisplayMode);
    DispFunction(Id(31, 33), &C::setFlashLayer);
    DispFunction(Id(32, 34), &C::setAnimationMode);
    DispFunction(Id(33, 35), &C::getZoom);
    DispFunction(Id(34, 36), &C::SaveBMP);
    DispFunction(Id(35, 37), &C::getVersion);
    if (!kTavlinFirstEdition) {
        DispFunction(36, &C::EncryptGPSUseCache);
        DispFunction(37, &C::SaveGeoInfo);
        DispFunction(38, &C::LoadGeoInfo);
        DispFunction(39, &C::SaveMapAsBMP);
        DispFunction(40, &C::CleanGeo);
        DispFunction(41, &C::setToolFlag);
    }
}

CTavlinVer2Ctrl::~CTavlinVer2Ctrl() {
    // The threads' callbacks use this object, so they end before any member is destroyed. This
    // does nothing when OnDestroy has already stopped them.
    StopThreads();
    // The tools go before the edit window: if destroying the edit reports a lost focus, its
    // callback finds m_geo null and does nothing.
    m_geo.reset();
    m_labelEdit.reset();
    --s_nLive;
}

// ------------------------------------------------------------------ view state

void CTavlinVer2Ctrl::Publish() {
    // The lock keeps the five values together, so the refresh thread cannot pair a new position
    // with an old zoom or size. m_view itself is not locked and is left to the window thread.
    std::lock_guard<std::mutex> lock(m_viewMutex);
    m_published = ViewState{m_view.X(), m_view.Y(), m_view.getZoom(), m_view.Width(), m_view.Height()};
}

CTavlinVer2Ctrl::ViewState CTavlinVer2Ctrl::Snapshot() {
    std::lock_guard<std::mutex> lock(m_viewMutex);
    return m_published;
}

void CTavlinVer2Ctrl::Repaint() {
    // Callable before the window exists, when there is nothing to invalidate. FALSE asks for no
    // background erase, since OnPaint covers the whole client area.
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CTavlinVer2Ctrl::FireMapMove() {
    FireEvent(8, EVENT_PARAM(VTS_R8 VTS_R8 VTS_I2), m_view.getCenterLng(), m_view.getCenterLat(), m_view.getZoom());
}

void CTavlinVer2Ctrl::FireMapZoom() {
    FireEvent(9, EVENT_PARAM(VTS_R8 VTS_R8 VTS_I2), m_view.getCenterLng(), m_view.getCenterLat(), m_view.getZoom());
}

// ------------------------------------------------------------------ interface

short CTavlinVer2Ctrl::Init(LONG x, LONG y, short zoom) {
    m_view.Init(x, y, zoom);
    Publish();
    // Queues the whole map for the layers' next refresh. Unlike InitMap, this method does not
    // invalidate the window itself.
    InvalidateMap();
    return 0;
}

void CTavlinVer2Ctrl::Move(short dx, short dy) {
    m_view.Move(dx, dy);
    Publish();
    // Host calls and mouse pans both come through here, so both raise event 8. setCenter and the
    // zoom members change the view without raising it.
    FireMapMove();
    Repaint();
}

void CTavlinVer2Ctrl::ZoomIn() {
    // The comma keeps both calls under the if, so a step the view refuses publishes and repaints
    // nothing.
    if (m_view.ZoomIn()) Publish(), Repaint();
}

void CTavlinVer2Ctrl::ZoomOut() {
    if (m_view.ZoomOut()) Publish(), Repaint();
}

double CTavlinVer2Ctrl::getCenterLng() { return m_view.getCenterLng(); }
double CTavlinVer2Ctrl::getCenterLat() { return m_view.getCenterLat(); }
LONG CTavlinVer2Ctrl::getCenterX() { return m_view.getCenterX(); }
LONG CTavlinVer2Ctrl::getCenterY() { return m_view.getCenterY(); }
LONG CTavlinVer2Ctrl::getXbyLng(double lng) { return m_view.getXbyLng(lng); }
LONG CTavlinVer2Ctrl::getYbyLat(double lat) { return m_view.getYbyLat(lat); }
double CTavlinVer2Ctrl::getLngbyX(LONG x) { return m_view.getLngbyX(x); }
double CTavlinVer2Ctrl::getLatbyY(LONG y) { return m_view.getLatbyY(y); }

void CTavlinVer2Ctrl::InitMap(double lng, double lat, short zoom) {
    // A refused position or level leaves the view, the snapshot and the window as they were.
    if (!m_view.InitMap(lng, lat, zoom)) return;
    Publish();
    InvalidateMap();
    Repaint();
}

void CTavlinVer2Ctrl::setCenter(double lng, double lat) {
    m_view.setCenter(lng, lat);
    Publish();
    Repaint();
}

void CTavlinVer2Ctrl::setZoom(short zoom) {
    if (m_view.setZoom(zoom)) Publish(), Repaint();
}

short CTavlinVer2Ctrl::getViewXbyLng(double lng) { return m_view.getViewXbyLng(lng); }
short CTavlinVer2Ctrl::getViewYbyLat(double lat) { return m_view.getViewYbyLat(lat); }
LONG CTavlinVer2Ctrl::getDistance(double lng1, double lat1, double lng2, double lat2) {
    return CMapView::getDistance(lng1, lat1, lng2, lat2);
}
void CTavlinVer2Ctrl::setCacheDir(LPCTSTR) {}
double CTavlinVer2Ctrl::getLngbyViewX(short x) { return m_view.getLngbyViewX(x); }
double CTavlinVer2Ctrl::getLatbyViewY(short y) { return m_view.getLatbyViewY(y); }
short CTavlinVer2Ctrl::getZoom() { return m_view.getZoom(); }

void CTavlinVer2Ctrl::AddProxy(LPCTSTR host, short port) {
    const std::string name = host ? host : "";
    // Ports above 32767 arrive as negative shorts and mean the same port.
    const int unsignedPort = int(std::uint16_t(port));
    // Each call replaces the base address, so place lookups use the host named last, while the
    // tile manager is told of every one. A port passed as -25536 becomes 40000 here.
    m_baseUrl = StrFormat("http://%s:%d", name.c_str(), unsignedPort);
    m_tiles->AddHost(name, unsignedPort);
}

void CTavlinVer2Ctrl::ApplyOffset(int sign, const double* src, double* dst, int count) {
    // A sign of +1 applies the offset and -1 takes it back. The count is in points, each a
    // longitude followed by a latitude, so count 3 reads and writes six doubles.
    OffsetGrid(m_settings.offsetGridFile).ApplyOffset(sign, src, dst, count);
}

BOOL CTavlinVer2Ctrl::EncryptGPSArray(double* src, double* dst, short count) {
    // Null arrays or a count of zero or less leave the output untouched, and the answer is still
    // TRUE.
    if (src && dst && count > 0) ApplyOffset(+1, src, dst, count);
    return TRUE;
}

BOOL CTavlinVer2Ctrl::DecryptGPSArray(double* src, double* dst, short count) {
    if (src && dst && count > 0) ApplyOffset(-1, src, dst, count);
    return TRUE;
}

short CTavlinVer2Ctrl::EncryptGPSUseCache(double* lng, double* lat) {
    if (lng && lat) {
        // The two values are gathered into one point and corrected in place, with the same array
        // as source and target, then written back through the caller's pointers.
        double point[2] = {*lng, *lat};
        ApplyOffset(+1, point, point, 1);
        *lng = point[0];
        *lat = point[1];
    }
    return 1;
}

void CTavlinVer2Ctrl::InvalidateMapRect(short x, short y, short width, short height) {
    m_invalidations.AddRect(x, y, width, height);
}

void CTavlinVer2Ctrl::InvalidateMap() { m_invalidations.AddWholeMap(); }

void CTavlinVer2Ctrl::setLayerProperty(LONG layer, LONG colour, LONG percent) {
    if (layer < 0 || layer >= kMaxLayers) return;
    // The property is set before the invalidation is queued, so the refresh that takes the entry
    // already sees the new colour and percentage.
    m_layers[layer]->SetProperty(COLORREF(colour), percent);
    InvalidateMap();
}

void CTavlinVer2Ctrl::setTransPercent(LONG colour, LONG percent) {
    m_tintColour = COLORREF(colour);
    m_tintAlpha = CMapLayer::AlphaOfPercent(percent);
    // While the buffers are stale, the stored colour is enough: CreateBuffers fills the new tint
    // bitmap from it at the next paint.
    if (m_stale) return;
    if (m_tint) m_tint->dc.FillSolidRect(0, 0, m_view.Width(), m_view.Height(), m_tintColour);
    InvalidateMap();
}

std::string CTavlinVer2Ctrl::getGisInfo(double lng, double lat, LONG id) {
    // Id 0 asks for the answer at once, and the caller waits for the lookup. Any other id returns
    // an empty string now and delivers the text later through event 13.
    if (id == 0) return m_tiles->LookupPlace(m_baseUrl, m_settings.placeSearchUrl, m_settings.accessKey, lng, lat);
    // The id is narrowed to 16 bits and comes back in that form, so hosts should keep to the range
    // of a short: 65537 would be reported as 1.
    m_tiles->StartPlaceLookup(short(id), lng, lat, m_baseUrl, m_settings.placeSearchUrl, m_settings.accessKey,
                              [this](short requestId, double x, double y, const std::string& text) {
                                  FireEvent(13, EVENT_PARAM(VTS_I2 VTS_R8 VTS_R8 VTS_BSTR), requestId, x, y,
                                            text.c_str());
                              });
    return std::string();
}

// Clamping keeps every loop up to m_layerCount inside the array: 12 becomes 10, and -1 becomes 0,
// which turns the layers off.
void CTavlinVer2Ctrl::setLayerCount(LONG count) { m_layerCount = int(std::clamp<LONG>(count, 0, kMaxLayers)); }

void CTavlinVer2Ctrl::setDisplayMode(short colour) {
    // DrawMap compares this with the mode its buffer was drawn in, so the repaint redraws the
    // tiles when the value differs.
    m_displayMode = colour;
    Repaint();
}

void CTavlinVer2Ctrl::setFlashLayer(short layer, LONG view) {
    if (layer >= 0 && layer < kMaxLayers) m_layers[layer]->SetViewObject(view);
}

void CTavlinVer2Ctrl::setAnimationMode(short animation) {
    const int count = m_layerCount;
    // Reaches the layers counted at this moment; raising the count later does not pass the setting
    // on to the added ones.
    for (int i = 0; i < count; ++i) m_layers[i]->SetAnimation(animation != 0);
}

void CTavlinVer2Ctrl::SaveBMP(LONG x1, LONG y1, LONG x2, LONG y2, short zoom) {
    CTileExport::SaveBMP(*m_tiles, x1, y1, x2, y2, zoom);
}

std::string CTavlinVer2Ctrl::getVersion() { return VersionText(); }

// No host of the suite reads these answers; a failure answers -1 instead of the 0
// of success, and is logged.
short CTavlinVer2Ctrl::SaveGeoResult(BOOL ok, const char* what) {
    if (ok) return 0;
    CLog::LogFormat(0, "CTavlinVer2Ctrl::%s failed", what);
    return -1;
}

short CTavlinVer2Ctrl::SaveGeoInfo(LPCTSTR path) {
    return SaveGeoResult(m_geo && path && m_geo->SaveGeo(path), "SaveGeoInfo");
}

short CTavlinVer2Ctrl::LoadGeoInfo(LPCTSTR path) {
    const BOOL ok = m_geo && path && m_geo->LoadGeo(path);
    // Repaints whether or not the load succeeded, so the window shows whatever the tools now hold.
    Repaint();
    return SaveGeoResult(ok, "LoadGeoInfo");
}

short CTavlinVer2Ctrl::SaveMapAsBMP(LPCTSTR path) {
    return SaveGeoResult(m_geo && path && m_geo->SaveMapAsBMP(path), "SaveMapAsBMP");
}

void CTavlinVer2Ctrl::CleanGeo() {
    if (!m_geo) return;
    m_geo->Clean();
    Repaint();
}

void CTavlinVer2Ctrl::setToolFlag(short flags) {
    if (!m_geo) return;
    m_geo->SetToolFlag(flags);
    Repaint();
}

// ------------------------------------------------------------------ life cycle

int CTavlinVer2Ctrl::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (COleControl::OnCreate(lpCreateStruct) == -1) return -1;
    CTileManager::SetCacheFolder(m_settings.cacheFolder);
    // The connector and the callback below are set before Start, so the manager has both from its
    // first request.
    m_tiles->SetConnector(std::make_shared<CSocketTileConnector>());
    const HWND hwnd = m_hWnd;
    m_tiles->SetInvalidate([this, hwnd](int x, int y, int w, int h) {
        // Set before the rectangle is invalidated, so the paint that follows knows its map buffer
        // is out of date. The window handle is captured by value, so the callback does not read
        // m_hWnd.
        m_tilesChanged = true;
        // The manager names the rectangle in the window already (the map buffer's
        // view part begins at a quarter of its size).
        RECT rc{x, y, x + w, y + h};
        ::InvalidateRect(hwnd, &rc, FALSE);
    });
    m_tiles->Start();
    {
        std::lock_guard<std::mutex> lock(m_refreshMutex);
        // Cleared before the thread starts; a value left by an earlier StopThreads would make
        // RefreshThread leave its loop at once.
        m_stopping = false;
        m_started = true;
    }
    m_refresh = std::thread([this] { RefreshThread(); });
    return 0;
}

void CTavlinVer2Ctrl::StopThreads() {
    {
        std::lock_guard<std::mutex> lock(m_refreshMutex);
        // Lets OnDestroy and the destructor both call this: the second call finds m_started false
        // and returns. It also covers a control whose window was never created.
        if (!m_started) return;
        m_stopping = true;
        m_started = false;
    }
    m_refreshWake.notify_all();
    m_tiles->Stop();
    if (m_refresh.joinable()) {
        // The refresh thread may be inside a host's handler that sends to this
        // thread; serve such sends while waiting for it.
        std::atomic<bool> ended{false};
        // std::thread::join cannot be polled, so a helper thread does the joining and raises the
        // flag that the wait below watches. Joining directly here would deadlock when a host
        // handler on the refresh thread sends to this one.
        std::thread waiter([&] {
            m_refresh.join();
            ended = true;
        });
        WaitServingSends([&] { return ended.load(); }, INFINITE);
        waiter.join();
    }
}

void CTavlinVer2Ctrl::OnDestroy() {
    // Comes first, while the window handle still exists for the threads that invalidate it and for
    // sends still to be served.
    StopThreads();
    if (m_labelEdit && m_labelEdit->m_hWnd) m_labelEdit->DestroyWindow();
    COleControl::OnDestroy();
}

void CTavlinVer2Ctrl::RefreshThread() {
    std::unique_lock<std::mutex> lock(m_refreshMutex);
    while (!m_stopping) {
        // Waits out the interval unless a stop is signalled. Testing m_stopping under the mutex
        // means a stop requested just before the wait is not missed. The interval starts after the
        // previous refresh ends, so slow drawing lengthens the period beyond 80 ms.
        m_refreshWake.wait_for(lock, std::chrono::milliseconds(kRefreshMs), [this] { return m_stopping; });
        if (m_stopping) break;
        // Released during the refresh because host handlers run inside it; StopThreads needs this
        // mutex to set m_stopping.
        lock.unlock();
        RefreshLayers();
        lock.lock();
    }
}

void CTavlinVer2Ctrl::FireMemDCDraw(short id, CDC* dc, LONG x0, LONG y0, short zoom, short width, short height) {
    FireEvent(12, EVENT_PARAM(VTS_I2 VTS_DC VTS_I4 VTS_I4 VTS_I2 VTS_I2 VTS_I2), id, dc, x0, y0, zoom, width, height);
}

void CTavlinVer2Ctrl::RefreshLayers() {
    // After a resize the layers wait until OnPaint has made new buffers. Returning before Take
    // keeps the queued entries for a later tick.
    if (m_stale) return;
    CInvalidationList::Entries entries;
    const int taken = m_invalidations.Take(entries);
    const int count = m_layerCount;
    // With no layers the entries just taken are dropped, which keeps the list from filling up
    // while nothing uses it.
    if (count == 0) return;
    const ViewState v = Snapshot();
    const CMapLayer::DrawRequest draw = [this](short id, CDC* dc, LONG x0, LONG y0, short zoom, short w, short h) {
        FireMemDCDraw(id, dc, x0, y0, zoom, w, h);
    };
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        m_layers[i]->Resize(v.width, v.height);
        // The |= evaluates Refresh for every layer; a short-circuiting || would skip the remaining
        // layers after the first change.
        changed |= m_layers[i]->Refresh(short(i), taken > 0, v.x, v.y, v.zoom, m_leftDown, draw);
    }
    if (!changed || !m_hWnd) return;
    // A layer changed without a queued entry, so no rectangle is known and the whole window is
    // invalidated.
    if (taken == 0) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        return;
    }
    for (int i = 0; i < taken; ++i) {
        const CInvalidationList::Entry& e = entries[i];
        // A marker of -1 stands for the whole map, which makes the remaining rectangles pointless.
        if (e.marker == -1) {
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            return;
        }
        RECT rc{e.x, e.y, e.x + e.width, e.y + e.height};
        ::InvalidateRect(m_hWnd, &rc, TRUE);
    }
}

// ------------------------------------------------------------------ painting

BOOL CTavlinVer2Ctrl::OnEraseBkgnd(CDC*) { return FALSE; }

void CTavlinVer2Ctrl::CreateBuffers(int width, int height) {
    // Twice the view each way, so an 800 x 600 view gets a 1600 x 1200 map buffer. The surplus is
    // the margin that lets short pans reuse tiles already drawn.
    m_map = std::make_unique<CMemoryImage>(2 * width, 2 * height);
    m_viewBuffer = std::make_unique<CMemoryImage>(width, height);
    m_tint = std::make_unique<CMemoryImage>(width, height);
    m_tint->dc.FillSolidRect(0, 0, width, height, m_tintColour);
    // Labels of the scale bar and attribution keep the DC's mode; on the map they
    // are drawn without a box.
    m_viewBuffer->dc.SetBkMode(TRANSPARENT);
    // The new map buffer holds no tiles, so DrawMap must fill it and DrawFallback must not stretch
    // from it.
    m_mapFilled = false;
}

void CTavlinVer2Ctrl::DrawMap(CDC& view, int width, int height) {
    // X and Y are the view's top-left corner, and the buffer starts half a view further left and
    // up. With width 800 and X 5000 it covers 4600 to 6199, and the view begins at buffer column
    // 400.
    const LONG left = m_view.X() - width / 2, top = m_view.Y() - height / 2;
    const int level = m_view.getZoom();
    const BOOL ready = m_tiles->PrepareView(left, top, level, 2 * width, 2 * height, 256, 256);
    // Returning here leaves m_tilesChanged set, so an arrival reported meanwhile still forces a
    // redraw once the view is ready.
    if (!ready) {
        DrawFallback(view, width, height);
        return;
    }
    // The map buffer is drawn again only when what it holds no longer serves: another
    // level or display mode, a tile that arrived, or a view that left it. A pan that
    // stays within its margin of half a view copies the view from another place of it.
    const int mode = m_displayMode;
    // The flag is read and cleared before the tiles are drawn. A tile arriving during the drawing
    // sets it again and is picked up by the next paint.
    const bool tilesChanged = m_tilesChanged.exchange(false);
    // The limits keep the copied part inside the buffer. At width 800, a pan from 5000 to 5300
    // starts the copy at column 700 and ends it before 1500 of 1600; a pan to 5500 exceeds 400 and
    // redraws around the new position.
    const bool serves = m_mapFilled && !tilesChanged && mode == m_mapMode && level == m_mapLevel &&
                        std::labs(m_view.X() - m_mapX) <= width / 2 && std::labs(m_view.Y() - m_mapY) <= height / 2;
    if (!serves) {
        int pitch = 0;
        if (BYTE* bits = GetBitmapDirectBits(&m_map->bitmap, &pitch)) {
            CPixelBuffer pixels;
            pixels.Attach(bits, 2 * width, 2 * height, pitch);
            m_tiles->DrawTiles(pixels, left, top, level, 2 * width, 2 * height, 256, 256, mode);
        }
        m_mapLevel = level, m_mapX = m_view.X(), m_mapY = m_view.Y(), m_mapMode = mode;
        m_mapFilled = true;
    }
    // The view's part of the map buffer into the view, row by row on the bitmaps' own
    // pixels; through the DC when a bitmap gives none.
    const int fromX = int(width / 2 + m_view.X() - m_mapX), fromY = int(height / 2 + m_view.Y() - m_mapY);
    int mapPitch = 0, viewPitch = 0;
    BYTE* mapBits = GetBitmapDirectBits(&m_map->bitmap, &mapPitch);
    BYTE* viewBits = GetBitmapDirectBits(&m_viewBuffer->bitmap, &viewPitch);
    if (mapBits && viewBits) {
        CPixelBuffer from, to;
        from.Attach(mapBits, 2 * width, 2 * height, mapPitch);
        to.Attach(viewBits, width, height, viewPitch);
        // Negative offsets put the buffer's origin left of and above the view, so buffer pixel
        // (fromX, fromY) lands on (0, 0), as in the BitBlt below.
        to.Blit(from, -fromX, -fromY);
    } else {
        view.BitBlt(0, 0, width, height, &m_map->dc, fromX, fromY, SRCCOPY);
    }
}

void CTavlinVer2Ctrl::DrawFallback(CDC& view, int width, int height) {
    // The placeholder covers the whole view first, because the stretched old tiles may fill just
    // part of it.
    m_art->TilePlaceholder(view, width, height);
    if (!m_mapFilled) return;
    const LONG x = m_view.X(), y = m_view.Y();
    const int z = m_view.getZoom(), z1 = m_mapLevel;
    const LONG w = width, h = height;
    if (z1 < z) {
        // Coordinates halve with each level up. With the buffer drawn at level 3, the view at
        // level 4, width 800, m_mapX 4000 and x 1600, s is 2: the buffer lands at 2000 - 1600 -
        // 200 = 200 and is 800 wide.
        const LONG s = LONG(1) << (z - z1);
        view.StretchBlt(int(m_mapX / s - x - w / 2 / s), int(m_mapY / s - y - h / 2 / s), int(2 * w / s),
                        int(2 * h / s), &m_map->dc, 0, 0, int(2 * w), int(2 * h), SRCCOPY);
    } else {
        // The opposite case enlarges part of the buffer. From level 4 to level 3, with width 800,
        // m_mapX 2000 and x 4200, the source starts at 400 + 2100 - 2000 = 500 and its 400 columns
        // fill the 800 of the view. At equal levels s is 1 and this is a shifted copy.
        const LONG s = LONG(1) << (z1 - z);
        view.StretchBlt(0, 0, int(w), int(h), &m_map->dc, int(w / 2 + x / s - m_mapX), int(h / 2 + y / s - m_mapY),
                        int(w / s), int(h / s), SRCCOPY);
    }
}

void CTavlinVer2Ctrl::DrawLayers(CDC& view, int width, int height) {
    // The tint goes on before the layers, so it colours the tiles and leaves the overlays at full
    // strength. Alpha 0 would change nothing and is skipped.
    if (m_tintAlpha > 0) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, m_tintAlpha, 0};
        view.AlphaBlend(0, 0, width, height, &m_tint->dc, 0, 0, width, height, blend);
    }
    const int count = m_layerCount;
    for (int i = 0; i < count; ++i) m_layers[i]->Draw(view, m_view.X(), m_view.Y(), m_view.getZoom());
}

void CTavlinVer2Ctrl::DrawText(CDC& dc, int x, int y, const std::string& text, COLORREF colour, int height,
                               COLORREF background, int bkMode) {
    CFont font;
    font.CreateFont(height, 0, 0, 0, 400, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    CFont* old = dc.SelectObject(&font);
    dc.SetBkColor(background);
    // Any other value, such as the 0 passed by the scale bar and attribution, keeps the mode the
    // DC already has.
    if (bkMode == TRANSPARENT || bkMode == OPAQUE) dc.SetBkMode(bkMode);
    dc.SetTextColor(colour);
    dc.TextOut(x, y, text);
    // The font is a local object and must be out of the DC before it is destroyed at the end of
    // this function.
    dc.SelectObject(old);
}

void CTavlinVer2Ctrl::DrawScaleBar(CDC& dc, int x, int y) {
    const CScaleBar::Bars bars = CScaleBar::Compute(CScaleBar::Distance256(m_view));
    CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
    CPen* old = dc.SelectObject(&pen);
    // Both bars start at the same point and share the baseline y. The metric one has its end ticks
    // upwards and the imperial one downwards, so their lengths can differ without the ticks
    // colliding.
    const POINT metric[] = {{x, y - 12}, {x, y}, {x + bars.metricPixels, y}, {x + bars.metricPixels, y - 12}};
    dc.Polyline(metric, 4);
    const POINT imperial[] = {{x, y + 12}, {x, y}, {x + bars.imperialPixels, y}, {x + bars.imperialPixels, y + 12}};
    dc.Polyline(imperial, 4);
    dc.SelectObject(old);
    DrawText(dc, x + 2, y - 16, bars.metricLabel, RGB(0, 0, 0), 15, RGB(0, 0, 0), 0);
    DrawText(dc, x + 2, y, bars.imperialLabel, RGB(0, 0, 0), 15, RGB(0, 0, 0), 0);
}

void CTavlinVer2Ctrl::DrawAttribution(CDC& dc, int width, int height) {
    for (const CAttribution::Piece& p : CAttribution::LayOut(dc, m_settings.attribution, width)) {
        // The text is drawn twice: black first, then white one pixel to the left and down. The
        // black that remains along the edge keeps it readable on light and dark tiles.
        DrawText(dc, p.x, height - 18, p.text, RGB(0, 0, 0), 15, RGB(0, 0, 0), 0);
        DrawText(dc, p.x - 1, height - 17, p.text, RGB(255, 255, 255), 15, RGB(0, 0, 0), 0);
    }
}

bool CTavlinVer2Ctrl::InAttribution(int x, int y) const {
    // A fixed area measured from the bottom right corner, not from the laid-out text. In an 800 x
    // 600 window it spans x 627 to 780 and y 582 to 597, edges included.
    const int w = m_view.Width(), h = m_view.Height();
    return x >= w - 173 && x <= w - 20 && y >= h - 18 && y <= h - 3;
}

void CTavlinVer2Ctrl::OnPaint() {
    // Constructed before the size check, because it validates the update region; returning without
    // it would make Windows send WM_PAINT again and again.
    CPaintDC dc(this);
    const int width = m_view.Width(), height = m_view.Height();
    if (width <= 0 || height <= 0) return;
    // Buffers are made here and not in OnSize, so several resizes before a paint cost one rebuild.
    // Clearing m_stale also lets RefreshLayers resume.
    if (m_stale || !m_viewBuffer) {
        CreateBuffers(width, height);
        m_stale = false;
    }
    CDC& view = m_viewBuffer->dc;
    DrawMap(view, width, height);
    DrawLayers(view, width, height);
    // The host draws into the same buffer, above the layers and below the marks, texts and geo
    // drawings that follow.
    FireEvent(1, EVENT_PARAM(VTS_DC), &view);
    // The host and the geo labels may leave the DC opaque; the map's own texts are
    // drawn without a box.
    view.SetBkMode(TRANSPARENT);
    m_art->Draw(view, kTavlinFirstEdition ? CTavlinArt::kCentreMarkFirstEdition : CTavlinArt::kCentreMark,
                width / 2 - 8, height / 2 - 7);
    DrawAttribution(view, width, height);
    DrawScaleBar(view, 8, height - 18);
    if (m_geo) m_geo->Draw(view, width, height);
    // The window receives the finished picture in a single copy, so no half-drawn state shows.
    dc.BitBlt(0, 0, width, height, &view, 0, 0, SRCCOPY);
}

void CTavlinVer2Ctrl::OnSize(UINT nType, int cx, int cy) {
    COleControl::OnSize(nType, cx, cy);
    m_view.OnSize(cx, cy);
    Publish();
    m_stale = true;
    Repaint();
}

// ------------------------------------------------------------------ mouse

void CTavlinVer2Ctrl::OnLButtonDown(UINT nFlags, CPoint point) {
    m_leftDown = true;
    // A tool that takes the press ends the handling here: the host gets no event and no pan
    // begins.
    if (m_geo && m_geo->OnLButtonDown(nFlags, point.x, point.y)) return;
    FireEvent(3, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2), short(nFlags), short(point.x), short(point.y));
    if (InAttribution(point.x, point.y) && !m_panner.Dragging()) {
        if (!m_settings.providerUrl.empty()) process::OpenWithDesktop(m_settings.providerUrl);
        return;
    }
    m_panner.ButtonDown(point.x, point.y);
    // With the capture held, moves and the release still arrive when the pointer leaves the window
    // during a drag.
    SetCapture();
    ::SetCursor(LoadStandardCursor(IDC_SIZEALL));
}

void CTavlinVer2Ctrl::OnMouseMove(UINT nFlags, CPoint point) {
    // Taken from the message's own flags, which corrects the state if the button was released
    // where this window did not see it.
    m_leftDown = (nFlags & MK_LBUTTON) != 0;
    if (m_geo && m_geo->OnMouseMove(nFlags, point.x, point.y)) return;
    FireEvent(6, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2), short(nFlags), short(point.x), short(point.y));
    const CMapPanner::Pan pan = m_panner.MouseMove(point.x, point.y, (nFlags & MK_LBUTTON) != 0);
    if (pan.pan) {
        Move(short(pan.dx), short(pan.dy));
        ::SetCursor(LoadStandardCursor(IDC_SIZEALL));
    } else if (!m_panner.Dragging() && InAttribution(point.x, point.y)) {
        ::SetCursor(LoadStandardCursor(IDC_HAND));
    }
}

void CTavlinVer2Ctrl::OnLButtonUp(UINT nFlags, CPoint point) {
    m_leftDown = false;
    // Released before the tools are asked, because they may end the handling and the capture would
    // then stay held.
    if (GetCapture() == this) ReleaseCapture();
    if (m_geo && m_geo->OnLButtonUp(nFlags, point.x, point.y)) return;
    FireEvent(2, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2), short(nFlags), short(point.x), short(point.y));
    const CMapPanner::Pan pan = m_panner.ButtonUp(point.x, point.y);
    if (pan.pan) Move(short(pan.dx), short(pan.dy));
}

void CTavlinVer2Ctrl::OnLButtonDblClk(UINT nFlags, CPoint point) {
    if (kTavlinFirstEdition) return;
    if (m_geo && m_geo->OnLButtonDblClk(nFlags, point.x, point.y)) return;
    FireEvent(14, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2), short(nFlags), short(point.x), short(point.y));
}

void CTavlinVer2Ctrl::OnRButtonDown(UINT nFlags, CPoint point) {
    FireEvent(5, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2), short(nFlags), short(point.x), short(point.y));
}

void CTavlinVer2Ctrl::OnRButtonUp(UINT nFlags, CPoint point) {
    FireEvent(4, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2), short(nFlags), short(point.x), short(point.y));
}

BOOL CTavlinVer2Ctrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    FireEvent(7, EVENT_PARAM(VTS_I2 VTS_I2 VTS_I2 VTS_I2), short(nFlags), zDelta, short(pt.x), short(pt.y));
    POINT focus = pt;
    // The wheel message carries screen coordinates, which the event above passes on unchanged; the
    // view needs client coordinates for its focus point, which must be set before the step.
    ScreenToClient(&focus);
    m_view.SetFocus(focus.x, focus.y);
    m_view.StepZoom(zDelta > 0 ? 1 : 0);
    Publish();
    FireMapZoom();
    Repaint();
    return TRUE;
}

// ------------------------------------------------------------------ geo tool host

void CTavlinVer2Ctrl::RepaintRect(const RECT& rect) {
    if (m_hWnd) ::InvalidateRect(m_hWnd, &rect, FALSE);
}

POINT CTavlinVer2Ctrl::MousePosition() {
    POINT p{};
    ::GetCursorPos(&p);
    // Without a window the point stays in screen coordinates.
    if (m_hWnd) ScreenToClient(&p);
    return p;
}

SIZE CTavlinVer2Ctrl::ViewSize() { return SIZE{m_view.Width(), m_view.Height()}; }

void CTavlinVer2Ctrl::SetHandCursor() { ::SetCursor(LoadStandardCursor(IDC_HAND)); }

CGeoLabelEdit* CTavlinVer2Ctrl::LabelEdit() {
    // The edit window is made on first use, since it needs the control's window as parent. Callers
    // must expect null when there is no window or creation fails.
    if (!m_labelEdit && m_hWnd) {
        m_labelEdit = std::make_unique<CGeoLabelEdit>([this] {
            if (m_geo) m_geo->OnLabelEditKillFocus();
        });
        if (!m_labelEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(0, 0, 150, 20), this, 1)) {
            // Dropping the failed object lets the next call try again.
            m_labelEdit.reset();
            return nullptr;
        }
        // The window is created visible, so it is hidden until ShowLabelEdit places it. It then
        // receives any text set before it existed.
        m_labelEdit->ShowWindow(SW_HIDE);
        m_labelEdit->SetWindowText(m_labelText.c_str());
    }
    return m_labelEdit.get();
}

std::string CTavlinVer2Ctrl::LabelEditText() {
    if (m_labelEdit && m_labelEdit->m_hWnd) {
        // Copies the typed text into m_labelText, so later calls can still answer once the edit
        // window is gone.
        m_labelText = m_labelEdit->GetWindowText();
    }
    return m_labelText;
}

void CTavlinVer2Ctrl::SetLabelEditText(const std::string& text) {
    m_labelText = text;
    if (CGeoLabelEdit* edit = LabelEdit()) edit->SetWindowText(text.c_str());
}

void CTavlinVer2Ctrl::ShowLabelEdit(int x, int y, int width, int height) {
    CGeoLabelEdit* edit = LabelEdit();
    if (!edit) return;
    edit->MoveWindow(x, y, width, height, FALSE);
    if (!edit->IsWindowVisible()) edit->ShowWindow(SW_SHOW);
    edit->Invalidate(FALSE);
}

void CTavlinVer2Ctrl::HideLabelEdit() {
    if (m_labelEdit && m_labelEdit->m_hWnd && m_labelEdit->IsWindowVisible()) m_labelEdit->ShowWindow(SW_HIDE);
}

void CTavlinVer2Ctrl::FocusLabelEdit() {
    if (CGeoLabelEdit* edit = LabelEdit()) edit->SetFocus();
}

BOOL CTavlinVer2Ctrl::ChooseFile(BOOL open, const char* filter, std::string& path) {
    CFileDialog dialog(open, nullptr, nullptr, 0, filter, this);
    // On cancel the caller's path keeps its value.
    if (dialog.DoModal() != IDOK) return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

BOOL CTavlinVer2Ctrl::AskToClean(const char* question) {
    return MessageBox(question, nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

BOOL CTavlinVer2Ctrl::SaveWindowAsBMP(const std::string& path) {
    if (!m_hWnd) return FALSE;
    CRect rc;
    GetClientRect(&rc);
    const int w = rc.Width(), h = rc.Height();
    if (w <= 0 || h <= 0) return FALSE;
    // What the window shows, taken from its picture at 32 bits whatever the display.
    CClientDC window(this);
    CMemoryImage copy(w, h);
    copy.dc.BitBlt(0, 0, w, h, &window, 0, 0, SRCCOPY);
    const std::vector<BYTE> rows = copy.bitmap.GetBits(32, true);
    // Succeeds only if every byte of the rows is written, so a full disk is reported as a failure.
    return CTileExport::WriteBmp(path, w, h, [&](std::FILE* file) {
        return std::fwrite(rows.data(), 1, rows.size(), file) == rows.size();
    });
}

// The library's exports: the factories of the control and its page, and the
// registration, class and unload answers of a control library.
extern "C" __attribute__((visibility("default"))) COleControl* OrvekCreateControl(const char* pszClassId) {
    // The comparison ignores case, so either spelling of the hexadecimal digits matches. A null or
    // unknown id yields null; otherwise the caller receives a new object to own.
    if (pszClassId == nullptr || strcasecmp(pszClassId, CTavlinVer2Ctrl::ClassId()) != 0) return nullptr;
    return new CTavlinVer2Ctrl;
}

extern "C" __attribute__((visibility("default"))) COlePropertyPage* OrvekCreatePropertyPage(const char* pszClassId) {
    if (pszClassId == nullptr || strcasecmp(pszClassId, CTavlinVer2PropPage::ClassId()) != 0) return nullptr;
    return new CTavlinVer2PropPage;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllRegisterServer() {
    return CComponentRegistry::RegisterModule(reinterpret_cast<const void*>(&OrvekCreateControl),
                                              {CTavlinVer2Ctrl::ClassId(), CTavlinVer2PropPage::ClassId()});
}

extern "C" __attribute__((visibility("default"))) HRESULT DllUnregisterServer() {
    return CComponentRegistry::UnregisterModule({CTavlinVer2Ctrl::ClassId(), CTavlinVer2PropPage::ClassId()});
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow() {
    // Answers S_OK once no control and no property page is alive, since unloading sooner would
    // remove code they still run.
    return CTavlinVer2Ctrl::s_nLive == 0 && CTavlinVer2PropPage::s_nLive == 0 ? S_OK : S_FALSE;
}

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(const char* pszClassId, void** ppFactory) {
    return CComponentRegistry::GetClassObject(pszClassId, ppFactory, CTavlinVer2Ctrl::ClassId(),
                                              CTavlinVer2PropPage::ClassId(), &OrvekCreateControl,
                                              &OrvekCreatePropertyPage);
}
