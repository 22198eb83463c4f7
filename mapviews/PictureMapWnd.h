#pragma once
// What both picture-map wrappers share: one method per member of the controls'
// common interface, called by dispatch id through InvokeHelper. The ids differ by
// edition from InvalidateMapRect on; each wrapper hands its table over.
#include "Wnd.h"

#include <string>

class CDC;

class CPictureMapWnd : public CWnd {
    DECLARE_DYNAMIC(CPictureMapWnd)

public:
    // Positions in the id table of the members whose ids differ by edition.
    enum Member {
        kInvalidateMapRect, kInvalidateMap, kSetLayerProperty, kSetTransPercent, kGetGisInfo, kSetLayerCount,
        kSetDisplayMode, kSetFlashLayer, kSetAnimationMode, kGetZoom, kSaveBMP, kGetVersion, kMemberCount
    };
    // The event id of OnMemDCDraw in both editions, and its parameter types: the
    // layer, the DC the host draws into (lent for the event), the zoom-0 map pixel of
    // its top-left corner, the zoom level and its size.
    static constexpr DISPID kOnMemDCDraw = 12;

    // Creates the control by class id as this window's child (class name ignored).
    virtual BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID);

    short Init(LONG x, LONG y, short zoom);
    void Move(short dx, short dy);
    void ZoomIn();
    void ZoomOut();
    double getCenterLng();
    double getCenterLat();
    LONG getCenterX();
    LONG getCenterY();
    LONG getXbyLng(double lng);
    LONG getYbyLat(double lat);
    void InitMap(double lng, double lat, short zoom);
    double getLngbyX(LONG x);
    double getLatbyY(LONG y);
    void setCenter(double lng, double lat);
    void setZoom(short zoom);
    short getViewXbyLng(double lng);
    short getViewYbyLat(double lat);
    LONG getDistance(double lng1, double lat1, double lng2, double lat2);
    void setCacheDir(LPCTSTR path);
    double getLngbyViewX(short x);
    double getLatbyViewY(short y);
    void AddProxy(LPCTSTR host, short port);
    void InvalidateMapRect(short x, short y, short width, short height);
    void InvalidateMap();
    void setLayerProperty(LONG layer, LONG colour, LONG percent);
    void setTransPercent(LONG colour, LONG percent);
    std::string getGisInfo(double lng, double lat, LONG id);
    void setLayerCount(LONG count);
    void setDisplayMode(LONG colour);
    void setFlashLayer(LONG layer, LONG view);
    void setAnimationMode(LONG animation);
    short getZoom();
    void SaveBMP(LONG x1, LONG y1, LONG x2, LONG y2, LONG zoom);
    std::string getVersion();

protected:
    CPictureMapWnd(const char* classId, const DISPID* ids) : m_classId(classId), m_ids(ids) {}
    DISPID IdOf(Member m) const { return m_ids[m]; }

private:
    const char* m_classId;
    const DISPID* m_ids;
};
