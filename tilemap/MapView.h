#pragma once
// The view of the control: a window of the map at one of 16 zoom levels, its
// origin in pixels of that level, its bounds per level and the zoom steps. The
// control owns one and asks it for every coordinate conversion of its interface;
// repainting after a change is the control's business.
#include "MapProjection.h"
#include "WinTypes.h"

class CMapView {
public:
    static constexpr int kLowestZoom = 0;
    static constexpr int kHighestZoom = 15;
    // The origin a new control starts with at level 0.
    static constexpr LONG kStartX = 28098973;
    static constexpr LONG kStartY = 13710336;

    struct Bounds {
        LONG minX, maxX, minY, maxY;
    };
    static Bounds BoundsOf(int zoom);

    const CMapProjection& Projection() const { return m_projection; }

    LONG X() const { return m_x; }
    LONG Y() const { return m_y; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Conversions of the interface.
    LONG getXbyLng(double lng) const { return m_projection.getXbyLng(lng); }
    double getLngbyX(LONG x) const { return m_projection.getLngbyX(x); }
    LONG getYbyLat(double lat) const { return m_projection.getYbyLat(lat); }
    double getLatbyY(LONG y) const { return m_projection.getLatbyY(y); }
    LONG getCenterX() const;
    LONG getCenterY() const;
    double getCenterLng() const { return getLngbyX(getCenterX()); }
    double getCenterLat() const { return getLatbyY(getCenterY()); }
    short getViewXbyLng(double lng) const;
    short getViewYbyLat(double lat) const;
    double getLngbyViewX(short x) const;
    double getLatbyViewY(short y) const;
    short getZoom() const { return short(m_zoom); }
    static LONG getDistance(double lng1, double lat1, double lng2, double lat2) {
        return CMapProjection::getDistance(lng1, lat1, lng2, lat2);
    }

    // Setters. A level outside 0..15 is refused (FALSE, nothing changes), so the
    // bounds table is never read outside its 16 entries.
    BOOL Init(LONG x, LONG y, int zoom);
    BOOL InitMap(double lng, double lat, int zoom);
    void setCenter(double lng, double lat);
    BOOL setZoom(int zoom);
    // A pan by view pixels.
    void Move(int dx, int dy);
    // The size handler: the centre stays where it was.
    void OnSize(int width, int height);

    void SetFocus(int fx, int fy) { m_fx = fx; m_fy = fy; }
    // Towards detail (1) or away from it (0) about the focus point; FALSE when the
    // level is already at its end and nothing changed.
    BOOL StepZoom(int towardsDetail);
    BOOL ZoomIn();
    BOOL ZoomOut();
    void ClampView();

private:
    CMapProjection m_projection;
    LONG m_x = kStartX;
    LONG m_y = kStartY;
    int m_zoom = 0;
    int m_width = 0;
    int m_height = 0;
    int m_fx = 0;
    int m_fy = 0;
};
