/*
 * Forwards each map method to the embedded ActiveX control through InvokeHelper, with the dispatch
 * id, return type and parameter types spelled out by hand. Create has to succeed before the other
 * methods have a control to talk to. Ids 1 to 22 are fixed numbers; from InvalidateMapRect on they
 * come through IdOf from the table that the derived wrapper gave the constructor. The compiler
 * cannot check these descriptions against the arguments, so the VTS list, the VT code and the C++
 * types must be changed together.
 */
#include "PictureMapWnd.h"

#include "OleVariant.h"

IMPLEMENT_DYNAMIC(CPictureMapWnd, CWnd)

namespace {
// The VTS macros are character literals whose bytes are type codes, while InvokeHelper is given
// them as const BYTE*. The cast changes the pointer type only.
const BYTE* P(const char* vts) { return reinterpret_cast<const BYTE*>(vts); }
}  // namespace

// The control is chosen by the class id given to the constructor, which is why the first parameter
// has no name.
BOOL CPictureMapWnd::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                            UINT nID) {
    return CreateControl(m_classId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

short CPictureMapWnd::Init(LONG x, LONG y, short zoom) {
    short result = 0;
    // The arguments travel as a variable argument list, so their types are known only from the VTS
    // list: two VTS_I4 for x and y, then VTS_I2 for zoom, in exactly that order.
    InvokeHelper(1, DISPATCH_METHOD, VT_I2, &result, P(VTS_I4 VTS_I4 VTS_I2), x, y, zoom);
    return result;
}
void CPictureMapWnd::Move(short dx, short dy) { InvokeHelper(2, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2 VTS_I2), dx, dy); }
void CPictureMapWnd::ZoomIn() { InvokeHelper(3, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE)); }
void CPictureMapWnd::ZoomOut() { InvokeHelper(4, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE)); }

// Writes out one getter without parameters. The vt code has to match the C++ type, VT_R8 with
// double and VT_I4 with LONG, because the result is stored through an untyped pointer.
#define PICTUREMAP_GETTER(type, vt, name, id)                          \
    type CPictureMapWnd::name() {                                      \
        type result{};                                                 \
        InvokeHelper(id, DISPATCH_METHOD, vt, &result, P(VTS_NONE));   \
        return result;                                                 \
    }
PICTUREMAP_GETTER(double, VT_R8, getCenterLng, 5)
PICTUREMAP_GETTER(double, VT_R8, getCenterLat, 6)
PICTUREMAP_GETTER(LONG, VT_I4, getCenterX, 7)
PICTUREMAP_GETTER(LONG, VT_I4, getCenterY, 8)
#undef PICTUREMAP_GETTER

LONG CPictureMapWnd::getXbyLng(double lng) {
    LONG result = 0;
    InvokeHelper(9, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8), lng);
    return result;
}
LONG CPictureMapWnd::getYbyLat(double lat) {
    LONG result = 0;
    InvokeHelper(10, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8), lat);
    return result;
}
void CPictureMapWnd::InitMap(double lng, double lat, short zoom) {
    InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_R8 VTS_R8 VTS_I2), lng, lat, zoom);
}
double CPictureMapWnd::getLngbyX(LONG x) {
    double result = 0;
    InvokeHelper(12, DISPATCH_METHOD, VT_R8, &result, P(VTS_I4), x);
    return result;
}
double CPictureMapWnd::getLatbyY(LONG y) {
    double result = 0;
    InvokeHelper(13, DISPATCH_METHOD, VT_R8, &result, P(VTS_I4), y);
    return result;
}
void CPictureMapWnd::setCenter(double lng, double lat) {
    InvokeHelper(14, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_R8 VTS_R8), lng, lat);
}
void CPictureMapWnd::setZoom(short zoom) { InvokeHelper(15, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2), zoom); }
// View coordinates are 16 bits wide (short with VT_I2), while the map coordinates of getXbyLng are
// 32 bits wide (LONG with VT_I4). Mixing the two codes would store a result of the wrong size.
short CPictureMapWnd::getViewXbyLng(double lng) {
    short result = 0;
    InvokeHelper(16, DISPATCH_METHOD, VT_I2, &result, P(VTS_R8), lng);
    return result;
}
short CPictureMapWnd::getViewYbyLat(double lat) {
    short result = 0;
    InvokeHelper(17, DISPATCH_METHOD, VT_I2, &result, P(VTS_R8), lat);
    return result;
}
LONG CPictureMapWnd::getDistance(double lng1, double lat1, double lng2, double lat2) {
    LONG result = 0;
    InvokeHelper(18, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8), lng1, lat1, lng2, lat2);
    return result;
}
void CPictureMapWnd::setCacheDir(LPCTSTR path) { InvokeHelper(19, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_BSTR), path); }
double CPictureMapWnd::getLngbyViewX(short x) {
    double result = 0;
    InvokeHelper(20, DISPATCH_METHOD, VT_R8, &result, P(VTS_I2), x);
    return result;
}
double CPictureMapWnd::getLatbyViewY(short y) {
    double result = 0;
    InvokeHelper(21, DISPATCH_METHOD, VT_R8, &result, P(VTS_I2), y);
    return result;
}
void CPictureMapWnd::AddProxy(LPCTSTR host, short port) {
    InvokeHelper(22, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_BSTR VTS_I2), host, port);
}
// From here on the id is looked up by Member, so the order of that enum must match the order of
// each edition's id table.
void CPictureMapWnd::InvalidateMapRect(short x, short y, short width, short height) {
    InvokeHelper(IdOf(kInvalidateMapRect), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2 VTS_I2 VTS_I2 VTS_I2), x, y,
                 width, height);
}
void CPictureMapWnd::InvalidateMap() { InvokeHelper(IdOf(kInvalidateMap), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE)); }
void CPictureMapWnd::setLayerProperty(LONG layer, LONG colour, LONG percent) {
    InvokeHelper(IdOf(kSetLayerProperty), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4 VTS_I4), layer, colour,
                 percent);
}
void CPictureMapWnd::setTransPercent(LONG colour, LONG percent) {
    InvokeHelper(IdOf(kSetTransPercent), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4), colour, percent);
}
// For VT_BSTR the result pointer is the address of a std::string, so there is no BSTR to free
// here. The string stays empty if nothing is stored in it.
std::string CPictureMapWnd::getGisInfo(double lng, double lat, LONG id) {
    std::string result;
    InvokeHelper(IdOf(kGetGisInfo), DISPATCH_METHOD, VT_BSTR, &result, P(VTS_R8 VTS_R8 VTS_I4), lng, lat, id);
    return result;
}
void CPictureMapWnd::setLayerCount(LONG count) {
    InvokeHelper(IdOf(kSetLayerCount), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4), count);
}
void CPictureMapWnd::setDisplayMode(LONG colour) {
    InvokeHelper(IdOf(kSetDisplayMode), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4), colour);
}
void CPictureMapWnd::setFlashLayer(LONG layer, LONG view) {
    InvokeHelper(IdOf(kSetFlashLayer), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4), layer, view);
}
void CPictureMapWnd::setAnimationMode(LONG animation) {
    InvokeHelper(IdOf(kSetAnimationMode), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4), animation);
}
short CPictureMapWnd::getZoom() {
    short result = 0;
    InvokeHelper(IdOf(kGetZoom), DISPATCH_METHOD, VT_I2, &result, P(VTS_NONE));
    return result;
}
// The zoom is a LONG sent as VTS_I4 here, unlike setZoom and InitMap, which send a 16-bit VTS_I2.
void CPictureMapWnd::SaveBMP(LONG x1, LONG y1, LONG x2, LONG y2, LONG zoom) {
    InvokeHelper(IdOf(kSaveBMP), DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_I4), x1, y1, x2,
                 y2, zoom);
}
std::string CPictureMapWnd::getVersion() {
    std::string result;
    InvokeHelper(IdOf(kGetVersion), DISPATCH_METHOD, VT_BSTR, &result, P(VTS_NONE));
    return result;
}
