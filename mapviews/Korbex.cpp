/*
 * Wraps an ActiveX map control so that callers use typed C++ methods. Create makes the control;
 * after that each method forwards its arguments to InvokeHelper or SetProperty with a dispatch id,
 * and the wrapper keeps no state of its own between calls. The VTS string must list the arguments
 * in order and type, since the compiler cannot check variable arguments against it. Results are
 * set to FALSE, 0 or empty before the call, and that is what the caller gets if the control leaves
 * them untouched.
 */
#include "Korbex.h"

#include "OleVariant.h"

IMPLEMENT_DYNCREATE(CKorbex, CWnd)

namespace {
// Only recasts the VTS literal to the byte pointer InvokeHelper takes; nothing is copied.
const BYTE* P(const char* vts) { return reinterpret_cast<const BYTE*>(vts); }
}  // namespace

CKorbex::CKorbex() = default;
CKorbex::~CKorbex() = default;

// The class id is fixed, so the caller gives only window settings. This must succeed before any
// other method is used, as they all need a live control.
BOOL CKorbex::Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CreateControl(kKorbexClassId, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

// Accepts the argument list of the general window creation call and drops the class name and the
// context pointer. Five arguments select the overload above, so this does not call itself.
BOOL CKorbex::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                     void*) {
    return Create(lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

// Reads property 1, the same id that SetHostName writes; the kind of call, not the id, tells
// reading from writing.
std::string CKorbex::GetHostName() {
    std::string result;
    InvokeHelper(1, DISPATCH_PROPERTYGET, VT_BSTR, &result, P(VTS_NONE));
    return result;
}
// A null becomes an empty text, because building a std::string from a null pointer is undefined.
void CKorbex::SetHostName(LPCTSTR value) { SetProperty(1, VT_BSTR, std::string(value ? value : "")); }
// The port travels as a signed 16-bit value, so ports above 32767 look negative: 40000 comes back
// as -25536. Cast to an unsigned short before showing or comparing it.
short CKorbex::GetPort() {
    short result = 0;
    InvokeHelper(2, DISPATCH_PROPERTYGET, VT_I2, &result, P(VTS_NONE));
    return result;
}
void CKorbex::SetPort(short value) { SetProperty(2, VT_I2, value); }
std::string CKorbex::GetURL() {
    std::string result;
    InvokeHelper(3, DISPATCH_PROPERTYGET, VT_BSTR, &result, P(VTS_NONE));
    return result;
}
void CKorbex::SetURL(LPCTSTR value) { SetProperty(3, VT_BSTR, std::string(value ? value : "")); }
std::string CKorbex::GetMapFile() {
    std::string result;
    InvokeHelper(4, DISPATCH_PROPERTYGET, VT_BSTR, &result, P(VTS_NONE));
    return result;
}
void CKorbex::SetMapFile(LPCTSTR value) { SetProperty(4, VT_BSTR, std::string(value ? value : "")); }

// The result is asked for as VT_I4 because BOOL is a 32-bit integer; the other BOOL methods here
// do the same.
BOOL CKorbex::IMapDrawMove(LONG sx, LONG sy, LONG ex, LONG ey) {
    BOOL result{FALSE};
    InvokeHelper(5, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I4 VTS_I4), sx, sy, ex, ey);
    return result;
}

BOOL CKorbex::IMapDraw() {
    BOOL result{FALSE};
    InvokeHelper(6, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

// Takes the same four arguments as IMapDrawMove; only the id, 7 instead of 5, selects the other
// action.
BOOL CKorbex::IMapFixMove(LONG sx, LONG sy, LONG ex, LONG ey) {
    BOOL result{FALSE};
    InvokeHelper(7, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I4 VTS_I4), sx, sy, ex, ey);
    return result;
}

// VT_EMPTY goes with a null result pointer: the control returns nothing, so the caller cannot
// learn from this call whether the resize took effect.
void CKorbex::IMapWinResize(LONG drawWidth, LONG drawHeight) {
    InvokeHelper(8, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4), drawWidth, drawHeight);
}

BOOL CKorbex::IMapZoomUp() {
    BOOL result{FALSE};
    InvokeHelper(9, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

BOOL CKorbex::IMapZoomDown() {
    BOOL result{FALSE};
    InvokeHelper(10, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

void CKorbex::ISearchGpsSign() {
    InvokeHelper(11, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE));
}

// The two texts are passed on as they are; unlike in the property setters, a null is not replaced
// by an empty text here.
BOOL CKorbex::ISaveSign2File(LPCTSTR signName, LPCTSTR signSource, short signLevel, short signType, LONG x, LONG y) {
    BOOL result{FALSE};
    InvokeHelper(12, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR VTS_BSTR VTS_I2 VTS_I2 VTS_I4 VTS_I4), signName, signSource, signLevel, signType, x, y);
    return result;
}

// Screen coordinates are 16-bit here and the position comes back in whole numbers. ICalcXY2NE
// takes 32-bit coordinates and gives doubles, so the two are not interchangeable in spite of their
// names.
void CKorbex::ICalcXYToNE(short x, short y, LONG* longitude, LONG* latitude) {
    InvokeHelper(13, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2 VTS_I2 VTS_PTR VTS_PTR), x, y, longitude, latitude);
}

// The reverse of ICalcXYToNE, with the same types turned round: whole-number position in, 16-bit
// coordinates out.
void CKorbex::ICalcNEToXY(LONG longitude, LONG latitude, short* x, short* y) {
    InvokeHelper(14, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4 VTS_PTR VTS_PTR), longitude, latitude, x, y);
}

void CKorbex::ICalcXY2NE(LONG x, LONG y, double* longitude, double* latitude) {
    InvokeHelper(15, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I4 VTS_I4 VTS_PTR VTS_PTR), x, y, longitude, latitude);
}

// The vehicle is named by the same kind of text id that IMapDrawCar takes.
BOOL CKorbex::IRemoveCar(LPCTSTR carId) {
    BOOL result{FALSE};
    InvokeHelper(16, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR), carId);
    return result;
}

BOOL CKorbex::IMapDrawLine(double sLongitude, double sLatitude, double eLongitude, double eLatitude, short lineWidth, LONG lineColor) {
    BOOL result{FALSE};
    InvokeHelper(17, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_I2 VTS_I4), sLongitude, sLatitude, eLongitude, eLatitude, lineWidth, lineColor);
    return result;
}

BOOL CKorbex::IRemoveLine() {
    BOOL result{FALSE};
    InvokeHelper(18, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

// The counterpart of ICalcXY2NE for double positions, but this one also returns a BOOL. Check it
// before using x and y: the wrapper does not set them itself.
BOOL CKorbex::ICalcNE2XY(double longitude, double latitude, LONG* x, LONG* y) {
    BOOL result{FALSE};
    InvokeHelper(20, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_PTR VTS_PTR), longitude, latitude, x, y);
    return result;
}

// A result of 0 can mean equal points or a call that left the result untouched; the two cannot be
// told apart here.
LONG CKorbex::ICalcTwoPtDist(double sLongitude, double sLatitude, double eLongitude, double eLatitude) {
    LONG result{0};
    InvokeHelper(21, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8), sLongitude, sLatitude, eLongitude, eLatitude);
    return result;
}

// An empty text is also what comes back when the control supplies nothing, so callers should treat
// it as no match.
std::string CKorbex::IMapFindSign(double longitude, double latitude, short signType) {
    std::string result;
    InvokeHelper(22, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_R8 VTS_R8 VTS_I2), longitude, latitude, signType);
    return result;
}

std::string CKorbex::IMapFindPlace(double longitude, double latitude) {
    std::string result;
    InvokeHelper(23, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_R8 VTS_R8), longitude, latitude);
    return result;
}

BOOL CKorbex::IDrawSignPoint() {
    BOOL result{FALSE};
    InvokeHelper(24, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

BOOL CKorbex::ICancelDrawSign() {
    BOOL result{FALSE};
    InvokeHelper(25, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

// Create does not call this, and the wrapper does not remember whether it has been called.
BOOL CKorbex::InitKorbex() {
    BOOL result{FALSE};
    InvokeHelper(26, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

BOOL CKorbex::IChangeMap(double longitude, double latitude) {
    BOOL result{FALSE};
    InvokeHelper(27, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8), longitude, latitude);
    return result;
}

// The names come back through the three pointers, and the BOOL is separate from them. The order,
// province, city, county, must be kept: all three have one type, so a swap compiles without
// complaint.
BOOL CKorbex::IGetCurrRegion(std::string* province, std::string* city, std::string* county) {
    BOOL result{FALSE};
    InvokeHelper(28, DISPATCH_METHOD, VT_I4, &result, P(VTS_PTR VTS_PTR VTS_PTR), province, city, county);
    return result;
}

// Gives two results: the text as return value and the level through roadLevel, which must point to
// a 16-bit short.
std::string CKorbex::IMapFindRoad(double longitude, double latitude, short* roadLevel) {
    std::string result;
    InvokeHelper(29, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_R8 VTS_R8 VTS_PTR), longitude, latitude, roadLevel);
    return result;
}

// Fills the same three names as IGetCurrRegion, but for a position the caller gives.
BOOL CKorbex::IGetRegionByNE(double longitude, double latitude, std::string* prov, std::string* city, std::string* county) {
    BOOL result{FALSE};
    InvokeHelper(30, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_PTR VTS_PTR VTS_PTR), longitude, latitude, prov, city, county);
    return result;
}

// Four doubles go in by value. The road names and their number go as pointers, through which the
// control can write.
BOOL CKorbex::IMapCalcRoute(double sLongitude, double sLatitude, double eLongitude, double eLatitude, std::string* arrRoadName, short* nameTotal) {
    BOOL result{FALSE};
    InvokeHelper(31, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_PTR VTS_PTR), sLongitude, sLatitude, eLongitude, eLatitude, arrRoadName, nameTotal);
    return result;
}

BOOL CKorbex::ICancelDrawRoute() {
    BOOL result{FALSE};
    InvokeHelper(32, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

// Eight arguments of mixed types: text, two doubles, text, short, text, short, long. A change in
// the parameter list has to be made in the VTS string and in the argument list together.
BOOL CKorbex::IDrawBusCar(LPCTSTR busId, double longitude, double latitude, LPCTSTR iconName, short upOrDn, LPCTSTR lineName, short stationIdx, LONG distToNext) {
    BOOL result{FALSE};
    InvokeHelper(33, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR VTS_R8 VTS_R8 VTS_BSTR VTS_I2 VTS_BSTR VTS_I2 VTS_I4), busId, longitude, latitude, iconName, upOrDn, lineName, stationIdx, distToNext);
    return result;
}

void CKorbex::IGetVersion(std::string* ctrlVersion, std::string* mapVersion) {
    InvokeHelper(34, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_PTR VTS_PTR), ctrlVersion, mapVersion);
}

BOOL CKorbex::IGetAllBusLine(std::string* arrBusLine, short* lineTotal) {
    BOOL result{FALSE};
    InvokeHelper(35, DISPATCH_METHOD, VT_I4, &result, P(VTS_PTR VTS_PTR), arrBusLine, lineTotal);
    return result;
}

void CKorbex::IShowBusLine() {
    InvokeHelper(36, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE));
}

// Line name, direction and station index are passed on without a range check.
std::string CKorbex::IGetBusStaion(LPCTSTR lineName, short upOrDn, short stationIdx) {
    std::string result;
    InvokeHelper(37, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_BSTR VTS_I2 VTS_I2), lineName, upOrDn, stationIdx);
    return result;
}

void CKorbex::SignIconSize(short size) {
    InvokeHelper(38, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2), size);
}

// The result is 16-bit, so it is asked for as VT_I2; VT_I4 would not fit the short it is stored
// in.
short CKorbex::GetAdmonishCount() {
    short result{0};
    InvokeHelper(39, DISPATCH_METHOD, VT_I2, &result, P(VTS_NONE));
    return result;
}

// count comes before num, and both are shorts, so exchanging them compiles but asks the control
// for something else.
void CKorbex::GetAdmonishNC(short count, short num, std::string* adName, std::string* adCode) {
    InvokeHelper(40, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2 VTS_I2 VTS_PTR VTS_PTR), count, num, adName, adCode);
}

BOOL CKorbex::IsAdmonishInter(double longitude, double latitude, LPCTSTR adCode) {
    BOOL result{FALSE};
    InvokeHelper(41, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_BSTR), longitude, latitude, adCode);
    return result;
}

// Creating, changing and deleting such a point share one signature and differ only in ids 42, 43
// and 44.
BOOL CKorbex::CreateSignOnlyPoint(LONG dx, LONG dy) {
    BOOL result{FALSE};
    InvokeHelper(42, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4), dx, dy);
    return result;
}

BOOL CKorbex::ChangeSignOnlyPoint(LONG dx, LONG dy) {
    BOOL result{FALSE};
    InvokeHelper(43, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4), dx, dy);
    return result;
}

BOOL CKorbex::DelSignOnlyPoint(LONG dx, LONG dy) {
    BOOL result{FALSE};
    InvokeHelper(44, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4), dx, dy);
    return result;
}

BOOL CKorbex::ReleaseSysRm() {
    BOOL result{FALSE};
    InvokeHelper(45, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

BOOL CKorbex::DelOnlyRoad(LONG dx, LONG dy) {
    BOOL result{FALSE};
    InvokeHelper(46, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4), dx, dy);
    return result;
}

BOOL CKorbex::DispRoadPoint() {
    BOOL result{FALSE};
    InvokeHelper(47, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

// dictate is handed on unread, here and in the other methods that have it; its meaning lies wholly
// with the control.
BOOL CKorbex::CreateOnlyRoad(LONG dx, LONG dy, short dictate) {
    BOOL result{FALSE};
    InvokeHelper(48, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I2), dx, dy, dictate);
    return result;
}

BOOL CKorbex::MoveSignOnlyPoint(LONG mx, LONG my, short dictate) {
    BOOL result{FALSE};
    InvokeHelper(49, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I2), mx, my, dictate);
    return result;
}

BOOL CKorbex::NewAddAdmonishOne(LONG dx, LONG dy, short dictate) {
    BOOL result{FALSE};
    InvokeHelper(50, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I2), dx, dy, dictate);
    return result;
}

// Four longs and a short, in that order; the first two pairs have one type, so nothing but the
// order tells them apart.
BOOL CKorbex::IMapScaling(LONG bx, LONG by, LONG fx, LONG fy, short dictate) {
    BOOL result{FALSE};
    InvokeHelper(51, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_I2), bx, by, fx, fy, dictate);
    return result;
}

// Here the pointers come first and the plain value last, which the VTS string repeats. The
// position is written as doubles, while the text is the return value.
std::string CKorbex::IGetSelectSign(double* longitude, double* latitude, short dictate) {
    std::string result;
    InvokeHelper(52, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_PTR VTS_PTR VTS_I2), longitude, latitude, dictate);
    return result;
}

BOOL CKorbex::DispAdmonishNet() {
    BOOL result{FALSE};
    InvokeHelper(53, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

// The position is passed as doubles and not converted here, so it must already be in the form the
// control expects.
BOOL CKorbex::IMapDrawCar(LPCTSTR carId, double longitude, double latitude, LPCTSTR iconName, short icView) {
    BOOL result{FALSE};
    InvokeHelper(54, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR VTS_R8 VTS_R8 VTS_BSTR VTS_I2), carId, longitude, latitude, iconName, icView);
    return result;
}

std::string CKorbex::GetLinkFile(LONG dx, LONG dy) {
    std::string result;
    InvokeHelper(55, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_I4 VTS_I4), dx, dy);
    return result;
}

// Like IGetCurrRegion it takes no position, but fills a fourth text, pcb, as well.
BOOL CKorbex::IMapGetPcb(std::string* province, std::string* city, std::string* county, std::string* pcb) {
    BOOL result{FALSE};
    InvokeHelper(56, DISPATCH_METHOD, VT_I4, &result, P(VTS_PTR VTS_PTR VTS_PTR VTS_PTR), province, city, county, pcb);
    return result;
}

BOOL CKorbex::IMapNoDispRoad(LPCTSTR linkName) {
    BOOL result{FALSE};
    InvokeHelper(57, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR), linkName);
    return result;
}

void CKorbex::SetLG(LPCTSTR language) {
    InvokeHelper(58, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_BSTR), language);
}

// The text comes back through the pointer and not as the return value, unlike the text properties
// above.
void CKorbex::GetLG(std::string* language) {
    InvokeHelper(59, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_PTR), language);
}

BOOL CKorbex::SetServer(LPCTSTR serverName) {
    BOOL result{FALSE};
    InvokeHelper(60, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR), serverName);
    return result;
}

// The position goes in as doubles but comes back in two LONGs, the type DispSignPoint takes for
// its position.
std::string CKorbex::IMapFindNearSignZY(double longitude, double latitude, LONG* longitudeZY, LONG* latitudeZY, short signType) {
    std::string result;
    InvokeHelper(61, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_R8 VTS_R8 VTS_PTR VTS_PTR VTS_I2), longitude, latitude, longitudeZY, latitudeZY, signType);
    return result;
}

BOOL CKorbex::DispSignPoint(LONG longitudeZY, LONG latitudeZY, LPCTSTR signName, short signType) {
    BOOL result{FALSE};
    InvokeHelper(62, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_BSTR VTS_I2), longitudeZY, latitudeZY, signName, signType);
    return result;
}

// Takes the same two inputs as GetLinkFile and adds four LONG outputs; all four pointers are
// passed on unchecked.
std::string CKorbex::GetLinkFileSup(LONG dx, LONG dy, LONG* fx, LONG* fy, LONG* ex, LONG* ey) {
    std::string result;
    InvokeHelper(63, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_I4 VTS_I4 VTS_PTR VTS_PTR VTS_PTR VTS_PTR), dx, dy, fx, fy, ex, ey);
    return result;
}

BOOL CKorbex::ChangeMapLinkName(LPCTSTR fileName) {
    BOOL result{FALSE};
    InvokeHelper(64, DISPATCH_METHOD, VT_I4, &result, P(VTS_BSTR), fileName);
    return result;
}

// The level is set and read by two separate methods, ids 65 and 66, not by one property. The BOOL
// tells whether the control reported success, and GetMapLevel reads the level back.
BOOL CKorbex::SetMapLevel(short level) {
    BOOL result{FALSE};
    InvokeHelper(65, DISPATCH_METHOD, VT_I4, &result, P(VTS_I2), level);
    return result;
}

short CKorbex::GetMapLevel() {
    short result{0};
    InvokeHelper(66, DISPATCH_METHOD, VT_I2, &result, P(VTS_NONE));
    return result;
}

BOOL CKorbex::SetMapFont() {
    BOOL result{FALSE};
    InvokeHelper(67, DISPATCH_METHOD, VT_I4, &result, P(VTS_NONE));
    return result;
}

BOOL CKorbex::SetMapIcon(short rei, short with, short size) {
    BOOL result{FALSE};
    InvokeHelper(68, DISPATCH_METHOD, VT_I4, &result, P(VTS_I2 VTS_I2 VTS_I2), rei, with, size);
    return result;
}

// Has the same argument types as ICalcXYToNE, id 13, so only the id decides which form the two
// LONGs come back in.
void CKorbex::ICalcXYToNEZY(short x, short y, LONG* longitudeZY, LONG* latitudeZY) {
    InvokeHelper(69, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_I2 VTS_I2 VTS_PTR VTS_PTR), x, y, longitudeZY, latitudeZY);
}

// Two corner points go in as four LONGs. The text is the return value and the position comes back
// through two double pointers.
std::string CKorbex::IGetRectSign(LONG x1, LONG y1, LONG x3, LONG y3, double* longitude, double* latitude, short set) {
    std::string result;
    InvokeHelper(70, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_I4 VTS_I4 VTS_I4 VTS_I4 VTS_PTR VTS_PTR VTS_I2), x1, y1, x3, y3, longitude, latitude, set);
    return result;
}

// Takes the position as LONGs and reports a BOOL; IMapDrawPoint takes doubles and reports nothing.
BOOL CKorbex::IMapDrawPointZY(LONG longitudeZY, LONG latitudeZY, short ptWidth, LONG ptColor) {
    BOOL result{FALSE};
    InvokeHelper(71, DISPATCH_METHOD, VT_I4, &result, P(VTS_I4 VTS_I4 VTS_I2 VTS_I4), longitudeZY, latitudeZY, ptWidth, ptColor);
    return result;
}

// Twelve arguments: four doubles, three shorts, then five pointers. pointTotal and nameTotal are
// pointers to 16-bit shorts while roadDist and roadPoint point to LONGs, and VTS_PTR hides that
// difference, so each must stay in its own place.
BOOL CKorbex::CalcRouteNavF(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal) {
    BOOL result{FALSE};
    InvokeHelper(72, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_I2 VTS_I2 VTS_I2 VTS_PTR VTS_PTR VTS_PTR VTS_PTR VTS_PTR), sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal, roadName, nameTotal);
    return result;
}

// Same signature as CalcRouteNavF; id 73 alone makes it a different call.
BOOL CKorbex::CalcRouteNavS(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal) {
    BOOL result{FALSE};
    InvokeHelper(73, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_I2 VTS_I2 VTS_I2 VTS_PTR VTS_PTR VTS_PTR VTS_PTR VTS_PTR), sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal, roadName, nameTotal);
    return result;
}

// Id 74, with the argument order of the two methods above; a change to the shared list has to be
// made in all four.
BOOL CKorbex::CalcRouteNavT(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal) {
    BOOL result{FALSE};
    InvokeHelper(74, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_I2 VTS_I2 VTS_I2 VTS_PTR VTS_PTR VTS_PTR VTS_PTR VTS_PTR), sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal, roadName, nameTotal);
    return result;
}

// The last of the four, id 75.
BOOL CKorbex::CalcRouteNavO(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal) {
    BOOL result{FALSE};
    InvokeHelper(75, DISPATCH_METHOD, VT_I4, &result, P(VTS_R8 VTS_R8 VTS_R8 VTS_R8 VTS_I2 VTS_I2 VTS_I2 VTS_PTR VTS_PTR VTS_PTR VTS_PTR VTS_PTR), sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal, roadName, nameTotal);
    return result;
}

// roadPoint has the type that the CalcRouteNav methods fill, but here pointTotal goes by value, so
// the caller passes the number itself and not its address.
BOOL CKorbex::MapNavi(LONG* roadPoint, short pointTotal, LPCTSTR carId, LPCTSTR iconName) {
    BOOL result{FALSE};
    InvokeHelper(76, DISPATCH_METHOD, VT_I4, &result, P(VTS_PTR VTS_I2 VTS_BSTR VTS_BSTR), roadPoint, pointTotal, carId, iconName);
    return result;
}

// The road name sits between two shorts, so the VTS string reads short, text, short.
std::string CKorbex::IGetRoadNameCross(short isCross, LPCTSTR roadName, short signType) {
    std::string result;
    InvokeHelper(77, DISPATCH_METHOD, VT_BSTR, &result, P(VTS_I2 VTS_BSTR VTS_I2), isCross, roadName, signType);
    return result;
}

// -552 is the standard dispatch id for a control's about box, which is why it lies outside the
// control's own numbering.
void CKorbex::AboutBox() {
    InvokeHelper(-552, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_NONE));
}

// Id 19, which falls between IRemoveLine and ICalcNE2XY in the numbering. Nothing is returned, so
// a point that was not drawn goes unnoticed by the caller.
void CKorbex::IMapDrawPoint(double longitude, double latitude, short ptWidth, LONG ptColor) {
    InvokeHelper(19, DISPATCH_METHOD, VT_EMPTY, nullptr, P(VTS_R8 VTS_R8 VTS_I2 VTS_I4), longitude, latitude, ptWidth,
                 ptColor);
}
