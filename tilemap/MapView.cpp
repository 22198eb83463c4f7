/*
 * Keeps the visible window over the map as its top left corner in pixels of the current zoom. The
 * projection works in zoom-0 pixels, so a right shift by the zoom leads into view pixels and a
 * left shift back; a higher zoom number is a coarser map. Methods that change the corner, size or
 * zoom finish with ClampView.
 */
#include "MapView.h"

#include "Log.h"

namespace {
// Pixel arithmetic of the original is 32-bit with arithmetic shifts; shifting a
// negative value left is done on the unsigned form to stay defined.
LONG ShiftLeft(LONG v, int n) { return LONG(std::uint32_t(v) << n); }
}  // namespace

// Up to zoom 11 the limits are a part of the world that doubles with each finer step: x runs from
// 11520 to 14591 at zoom 11 and from 23040 to 29183 at zoom 10. Above that the whole world is
// allowed, 0 to 8191 at zoom 12.
CMapView::Bounds CMapView::BoundsOf(int zoom) {
    if (zoom < 0) zoom = 0;
    if (zoom > kHighestZoom) zoom = kHighestZoom;
    if (zoom <= 11) {
        const LONG s = LONG(1) << (11 - zoom);
        return {11520 * s, 14592 * s - 1, 5120 * s, 8192 * s - 1};
    }
    const LONG all = 1024 * (LONG(1) << (15 - zoom)) - 1;
    return {0, all, 0, all};
}

LONG CMapView::getCenterX() const { return ShiftLeft(m_x + m_width / 2, m_zoom); }
LONG CMapView::getCenterY() const { return ShiftLeft(m_y + m_height / 2, m_zoom); }

short CMapView::getViewXbyLng(double lng) const { return short((getXbyLng(lng) >> m_zoom) - m_x); }
short CMapView::getViewYbyLat(double lat) const { return short((getYbyLat(lat) >> m_zoom) - m_y); }
double CMapView::getLngbyViewX(short x) const { return getLngbyX(ShiftLeft(x + m_x, m_zoom)); }
double CMapView::getLatbyViewY(short y) const { return getLatbyY(ShiftLeft(y + m_y, m_zoom)); }

BOOL CMapView::Init(LONG x, LONG y, int zoom) {
    if (zoom < kLowestZoom || zoom > kHighestZoom) {
        CLog::LogFormat(0, "CMapView::Init zoom %d out of range", zoom);
        return FALSE;
    }
    m_x = x;
    m_y = y;
    m_zoom = zoom;
    ClampView();
    return TRUE;
}

BOOL CMapView::InitMap(double lng, double lat, int zoom) {
    if (zoom < kLowestZoom || zoom > kHighestZoom) {
        CLog::LogFormat(0, "CMapView::InitMap zoom %d out of range", zoom);
        return FALSE;
    }
    return Init((getXbyLng(lng) >> zoom) - m_width / 2, (getYbyLat(lat) >> zoom) - m_height / 2, zoom);
}

void CMapView::setCenter(double lng, double lat) {
    m_x = (getXbyLng(lng) >> m_zoom) - m_width / 2;
    m_y = (getYbyLat(lat) >> m_zoom) - m_height / 2;
    ClampView();
}

BOOL CMapView::setZoom(int zoom) {
    if (zoom < kLowestZoom || zoom > kHighestZoom) {
        CLog::LogFormat(0, "CMapView::setZoom zoom %d out of range", zoom);
        return FALSE;
    }
    // Taken before m_zoom changes, since the centre is computed with the old zoom.
    const LONG cx = getCenterX(), cy = getCenterY();
    m_zoom = zoom;
    m_x = (cx >> zoom) - m_width / 2;
    m_y = (cy >> zoom) - m_height / 2;
    ClampView();
    return TRUE;
}

void CMapView::Move(int dx, int dy) {
    m_x += dx;
    m_y += dy;
    ClampView();
}

void CMapView::OnSize(int width, int height) {
    // Needs the old size: shrinking from 800 to 600 moves the corner by 100, which keeps the
    // centre.
    m_x += (m_width - width) / 2;
    m_y += (m_height - height) / 2;
    m_width = width;
    m_height = height;
    ClampView();
}

// Keeps the map point under the focus in place. With corner 1000 and focus 200, point 1200 becomes
// 2400 and the corner 2200; stepping back gives 1100 - 100 = 1000.
BOOL CMapView::StepZoom(int towardsDetail) {
    if (towardsDetail == 1) {
        if (m_zoom - 1 < kLowestZoom) return FALSE;
        --m_zoom;
        m_x = 2 * m_x + m_fx;
        m_y = 2 * m_y + m_fy;
    } else {
        if (m_zoom + 1 > kHighestZoom) return FALSE;
        ++m_zoom;
        m_x = m_x / 2 - m_fx / 2;
        m_y = m_y / 2 - m_fy / 2;
    }
    ClampView();
    return TRUE;
}

BOOL CMapView::ZoomIn() {
    SetFocus(m_width / 2, m_height / 2);
    return StepZoom(1);
}

BOOL CMapView::ZoomOut() {
    SetFocus(m_width / 2, m_height / 2);
    return StepZoom(0);
}

// The upper limit is applied last and wins when the view is larger than the bounds: 1200 pixels
// over 0 to 1023 put the corner at -177.
void CMapView::ClampView() {
    const Bounds b = BoundsOf(m_zoom);
    if (m_x < b.minX) m_x = b.minX;
    if (m_x + m_width > b.maxX) m_x = b.maxX - m_width;
    if (m_y < b.minY) m_y = b.minY;
    if (m_y + m_height > b.maxY) m_y = b.maxY - m_height;
}
