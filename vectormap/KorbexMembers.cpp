// The members of _DKorbex that move and size the view, convert positions, set the
// display, search, route and edit: thin steps over the data core.
#include <algorithm>
#include <cstring>

#include "GbkText.h"
#include "KorbexCtrl.h"
#include "Log.h"

namespace {

// The caller's array capacity travels in the count argument: on entry it is the
// number of elements the array holds, on return the number written. Nothing is
// written past it; what did not fit is logged.
template <class T, class Out>
short CopyOut(const std::vector<T>& from, Out* to, short* count, const char* what) {
    // A null or negative count means no room. With room for 3 and 5 values to copy, 3 are written,
    // the log says 3 of 5, and the count comes back as 3.
    const int capacity = count ? std::max<int>(*count, 0) : 0;
    // A null array gives n = 0 whatever count says, so the count then returns as 0.
    const int n = std::min<int>(static_cast<int>(from.size()), to ? capacity : 0);
    for (int i = 0; i < n; ++i) to[i] = static_cast<Out>(from[i]);
    if (static_cast<int>(from.size()) > n)
        CLog::LogFormat(1, "Korbex: %s: %d of %d values fit the caller's array", what, n,
                        static_cast<int>(from.size()));
    if (count) *count = static_cast<short>(n);
    return static_cast<short>(n);
}

// Keeps the low 8 bits, so a negative value that passes the callers' checks against 255 still
// gives a colour byte: -1 becomes 255.
int LowByte(short v) { return v & 0xFF; }

}  // namespace

// View ----------------------------------------------------------------------------------
void CKorbexCtrl::IMapWinResize(LONG drawWidth, LONG drawHeight) {
    // The old size is kept because the growth test below needs it after m_rcClient has been
    // replaced.
    const ClientRect old = m_rcClient;
    const BYTE count = m_nResizeCount++;
    m_rcClient = {0, 0, static_cast<int>(drawWidth), static_cast<int>(drawHeight)};
    // At counter values 0 and 255 only the client size is taken over; the view rectangle stays as
    // it is.
    if (count != 0 && count != 255) {
        int x = 0, y = 0;
        ScreenToMap(static_cast<short>(drawWidth), static_cast<short>(drawHeight), &x, &y);
        // Left and top stay where they are and only the far corner moves, so a larger window shows
        // more map instead of a stretched one.
        m_rcView.right = x;
        m_rcView.bottom = y;
        // New regions can come into view only when a side has grown, so shrinking skips the
        // reload.
        if (drawWidth > old.right || drawHeight > old.bottom) ReloadViewRegions(m_mapViewRegions);
    }
    m_bRebuild = 1;
    SendRedraw();
}

BOOL CKorbexCtrl::IMapZoomUp() { return ZoomViewIn(); }
BOOL CKorbexCtrl::IMapZoomDown() { return ZoomViewOut(); }
BOOL CKorbexCtrl::IMapFixMove(LONG sx, LONG sy, LONG ex, LONG ey) { return PanView(sx, sy, ex, ey); }

BOOL CKorbexCtrl::IChangeMap(double longitude, double latitude) {
    const int x = DdmmToMapUnits(longitude), y = DdmmToMapUnits(latitude);
    // A position already in view counts as success without moving or redrawing anything.
    if (PtInView(x, y)) return TRUE;
    if (!RecenterAndName(x, y)) return FALSE;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Zooms around the middle of a screen rectangle whose corners may come in any order; its size has
// no influence on the scale. Dictate 0 doubles the half sizes, 1 halves them, and 2 halves them
// while asking for the fine level. Other values are refused before anything changes.
BOOL CKorbexCtrl::IMapScaling(LONG bx, LONG by, LONG fx, LONG fy, short dictate) {
    if (dictate < 0 || dictate > 2) return FALSE;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ScreenToMap(static_cast<short>(bx), static_cast<short>(by), &x1, &y1);
    ScreenToMap(static_cast<short>(fx), static_cast<short>(fy), &x2, &y2);
    // Worked out in 64 bits, because the difference of two int coordinates may not fit an int.
    const long long dx = std::llabs(static_cast<long long>(x2) - x1), dy = std::llabs(static_cast<long long>(y2) - y1);
    // Adding half the distance to the smaller value avoids overflow of the sum: 100 and 301 give
    // 200.
    const int cx = static_cast<int>(std::min(x1, x2) + dx / 2), cy = static_cast<int>(std::min(y1, y2) + dy / 2);
    long long w = 0, h = 0;
    if (dictate == 0) {
        m_bPreferFine = 0;
        // Leaving the fine level starts from a fixed size, so this zoom out ends at 2000 x 1496
        // whatever the fine view measured.
        if (m_bFineChosen) {
            m_bFineChosen = 0;
            m_nHalfWidth = 1000;
            m_nHalfHeight = 748;
        }
        w = 2LL * m_nHalfWidth;
        h = 2LL * m_nHalfHeight;
        // Exactly 25600000 is still accepted. On refusal the view stays unchanged, but
        // m_bPreferFine has already been cleared.
        if (w > 25600000 || h > 25600000) return FALSE;
    } else {
        if (dictate == 2) m_bPreferFine = 1;
        w = m_nHalfWidth / 2;
        h = m_nHalfHeight / 2;
        // Halving is integer division, so a half size of 20 gives 10 and passes, while 19 gives 9
        // and is refused.
        if (w < 10 || h < 10) return FALSE;
    }
    m_nHalfWidth = static_cast<int>(w);
    m_nHalfHeight = static_cast<int>(h);
    // The members must hold the new half sizes before the level is chosen and the view is moved.
    ChooseLevel(m_nHalfWidth, m_nHalfHeight);
    RecenterAndName(cx, cy);
    // Dictate 2 looks at m_bFineChosen after the level choice. If the fine level was taken, the
    // view gets its fixed size of 500 x 374; if not, the halving is undone, apart from a unit lost
    // on odd values (1001 becomes 500, then 1000).
    if (dictate == 2) {
        if (m_bFineChosen) {
            m_nHalfWidth = 500;
            m_nHalfHeight = 374;
        } else {
            m_nHalfWidth = static_cast<int>(2 * w);
            m_nHalfHeight = static_cast<int>(2 * h);
        }
        // The half sizes changed after the first recentring, so the view has to be set up again
        // around the same middle.
        RecenterAndName(cx, cy);
    }
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// 999 locks the level and keeps the present half sizes and centre. Any other value unlocks and
// goes back to the kept view; the number itself is not used as a level. The 999 call therefore has
// to come first. The lock is a global, while the kept view belongs to this control.
BOOL CKorbexCtrl::SetMapLevel(short level) {
    if (level == 999) {
        g_bLevelLock = true;
        m_nKeptHalfW = m_nHalfWidth;
        m_nKeptHalfH = m_nHalfHeight;
        // Summed in 64 bits so that two large edges cannot overflow before the division.
        m_nKeptCx = static_cast<int>((static_cast<long long>(m_rcView.left) + m_rcView.right) / 2);
        m_nKeptCy = static_cast<int>((static_cast<long long>(m_rcView.top) + m_rcView.bottom) / 2);
        return TRUE;
    }
    g_bLevelLock = false;
    m_nHalfWidth = m_nKeptHalfW;
    m_nHalfHeight = m_nKeptHalfH;
    RecenterAndName(m_nKeptCx, m_nKeptCy);
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

short CKorbexCtrl::GetMapLevel() { return m_nLevel; }

// Coordinates ------------------------------------------------------------------------------
void CKorbexCtrl::ICalcXYToNE(short x, short y, LONG* longitude, LONG* latitude) {
    // The results are plain map units, unlike those of ICalcXY2NE, which converts them with
    // MapUnitsToDdmm. A null result pointer is skipped.
    int mx = 0, my = 0;
    ScreenToMap(x, y, &mx, &my);
    if (longitude) *longitude = mx;
    if (latitude) *latitude = my;
}

// Expects map units, as ICalcXYToNE returns them; ICalcNE2XY is the counterpart for values that
// need DdmmToMapUnits.
void CKorbexCtrl::ICalcNEToXY(LONG longitude, LONG latitude, short* x, short* y) {
    short sx = 0, sy = 0;
    MapToScreen(longitude, latitude, &sx, &sy);
    if (x) *x = sx;
    if (y) *y = sy;
}

void CKorbexCtrl::ICalcXY2NE(LONG x, LONG y, double* longitude, double* latitude) {
    int mx = 0, my = 0;
    // Pixel positions are narrowed to short, so they must lie within -32768 to 32767.
    ScreenToMap(static_cast<short>(x), static_cast<short>(y), &mx, &my);
    if (longitude) *longitude = MapUnitsToDdmm(mx);
    if (latitude) *latitude = MapUnitsToDdmm(my);
}

BOOL CKorbexCtrl::ICalcNE2XY(double longitude, double latitude, LONG* x, LONG* y) {
    short sx = 0, sy = 0;
    MapToScreen(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), &sx, &sy);
    if (x) *x = sx;
    if (y) *y = sy;
    return TRUE;
}

// Same path as ICalcXYToNE, with the map position passed through ScrambleZY before it is handed
// out.
void CKorbexCtrl::ICalcXYToNEZY(short x, short y, LONG* longitudeZY, LONG* latitudeZY) {
    int mx = 0, my = 0, zx = 0, zy = 0;
    ScreenToMap(x, y, &mx, &my);
    ScrambleZY(mx, my, &zx, &zy, true);
    if (longitudeZY) *longitudeZY = zx;
    if (latitudeZY) *latitudeZY = zy;
}

LONG CKorbexCtrl::ICalcTwoPtDist(double sLongitude, double sLatitude, double eLongitude, double eLatitude) {
    // The cast drops the fraction, so 99.9 is returned as 99.
    return static_cast<LONG>(DistanceMeters(DdmmToMapUnits(sLongitude), DdmmToMapUnits(sLatitude),
                                            DdmmToMapUnits(eLongitude), DdmmToMapUnits(eLatitude)));
}

// Takes the map position under screen pixel (0, 0) as the origin that CateDistAngle measures from;
// the arguments play no part. The origin is a map position, so it does not move when the view is
// panned later.
BOOL CKorbexCtrl::SetOrigin(double, double, short) {
    int x = 0, y = 0;
    ScreenToMap(0, 0, &x, &y);
    m_ptDistOrigin = {x, y};
    ShowMessage(std::to_string(x) + "," + std::to_string(y));
    return TRUE;
}

BOOL CKorbexCtrl::CateDistAngle(LONG x, LONG y, double* dist, double* angle) {
    int mx = 0, my = 0;
    ScreenToMap(static_cast<short>(x), static_cast<short>(y), &mx, &my);
    // The bearing starts with the caller's value, so the caller gets that value back if
    // DistanceAndBearing does not set one.
    double bearing = angle ? *angle : 0;
    const double d = DistanceAndBearing(m_ptDistOrigin.x, m_ptDistOrigin.y, mx, my, &bearing);
    if (dist) *dist = d;
    if (angle) *angle = bearing;
    return TRUE;
}

std::string CKorbexCtrl::GetLinkFile(LONG dx, LONG dy) {
    int x = 0, y = 0;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &x, &y);
    return RegionNameAt(x, y, m_mapViewRegions, nullptr, nullptr, nullptr, nullptr);
}

// On success the corners come back as (min x, max y) and (max x, min y). Outside the loaded view
// regions the name is empty and the caller's four values are not touched.
std::string CKorbexCtrl::GetLinkFileSup(LONG dx, LONG dy, LONG* fx, LONG* fy, LONG* ex, LONG* ey) {
    int x = 0, y = 0;
    ScreenToMap(static_cast<short>(dx), static_cast<short>(dy), &x, &y);
    int minX = 0, maxY = 0, maxX = 0, minY = 0;
    std::string name = RegionNameAt(x, y, m_mapViewRegions, &minX, &maxY, &maxX, &minY);
    if (!name.empty()) {
        if (fx) *fx = minX;
        if (fy) *fy = maxY;
        if (ex) *ex = maxX;
        if (ey) *ey = minY;
    }
    return name;
}

BOOL CKorbexCtrl::ChangeMapLinkName(LPCTSTR fileName) {
    // Eight characters are needed; a shorter text is refused instead of read past.
    if (!fileName || std::strlen(fileName) < 8) return FALSE;
    std::string key(fileName, 8);
    // The first character is moved up by 16 before the lookup, so a name starting with 'A' is
    // searched as 'Q'. IMapNoDispRoad applies the same shift.
    key[0] = static_cast<char>(key[0] + 16);
    int x = 0, y = 0;
    if (!RegionCenterByKey(key, g_mapRegions, &x, &y)) return FALSE;
    // The view is centred 60 units to the right of the region's centre and 60 below it. If this or
    // the lookup fails, no redraw is requested.
    if (!RecenterAndName(x + 60, y - 60)) return FALSE;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Display settings -----------------------------------------------------------------------
void CKorbexCtrl::SignIconSize(short size) {
    // Also resets mode and radius, so the call matches SetMapIcon(0, 0, size), except that a size
    // of 0 is stored here and ignored there.
    m_nSignMode = 0;
    m_nSignRadius = 0;
    m_nIconSize = size;
    m_bRebuild = 1;
    SendRedraw();
}

BOOL CKorbexCtrl::SetMapIcon(short rei, short with, short size) {
    if (rei < 0 || rei > 2) return FALSE;
    m_nSignMode = rei;
    m_nSignRadius = with;
    // The size counts only in mode 0, and 0 keeps the current one; in modes 1 and 2 the argument
    // has no effect.
    if (rei == 0 && size != 0) m_nIconSize = size;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Sets up to nine road colours, indexes 0 to 8. A null array changes nothing and still answers
// TRUE. No redraw is requested, so the caller has to trigger one to see the new colours.
BOOL CKorbexCtrl::SetRoadColor(short tal, short* r, short* g, short* b) {
    if (!r || !g || !b) return TRUE;
    for (int i = 0; i < tal && i <= 8; ++i) {
        // One component above 255 skips this colour only; the remaining ones are still applied.
        if (r[i] > 255 || g[i] > 255 || b[i] > 255) continue;
        m_rgbRoad[i] = RGB(LowByte(r[i]), LowByte(g[i]), LowByte(b[i]));
    }
    return TRUE;
}

// Takes up to 14 colours: index 0 is the background, and 1 to 13 go to the same index of
// m_rgbArea, whose element 0 is not set here. As in SetRoadColor, no redraw is requested.
BOOL CKorbexCtrl::SetbgColor(short tal, short* r, short* g, short* b) {
    if (!r || !g || !b) return TRUE;
    for (int i = 0; i < tal && i <= 13; ++i) {
        if (r[i] > 255 || g[i] > 255 || b[i] > 255) continue;
        const COLORREF c = RGB(LowByte(r[i]), LowByte(g[i]), LowByte(b[i]));
        if (i == 0)
            m_rgbBackground = c;
        else
            m_rgbArea[i] = c;
    }
    return TRUE;
}

BOOL CKorbexCtrl::SetContantaPHA(short r, short g, short b, short pha) {
    // One value above 255 refuses the whole call and leaves both colour and alpha as they were.
    // Negative values pass and are reduced to their low byte.
    if (r >= 256 || g >= 256 || b >= 256 || pha >= 256) return FALSE;
    m_rgbVeil = RGB(LowByte(r), LowByte(g), LowByte(b));
    m_nVeilAlpha = LowByte(pha);
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexCtrl::SetMapFont() {
    // The chooser always opens on 12-point 楷体_GB2312, whatever was chosen before.
    LOGFONT lf{};
    const std::string face = "楷体_GB2312";
    // copy adds no terminating zero; the zeroed structure provides it.
    face.copy(lf.lfFaceName, face.size());
    CClientDC screen(this);
    // A negative height asks for character height rather than cell height. 12 points at 96 dots
    // per inch give -16.
    lf.lfHeight = -MulDiv(12, screen.GetDeviceCaps(LOGPIXELSY), 72);
    lf.lfWeight = FW_NORMAL;
    COLORREF colour = m_rgbMapText;
    if (m_pDialogs->ChooseFont(this, lf, colour)) {
        auto font = std::make_unique<CFont>();
        // Font and colour are replaced together, and only once the new font exists. After a
        // cancelled dialog or a failed creation the old pair stays in use.
        if (font->CreateFontIndirect(&lf)) {
            m_pMapFont = std::move(font);
            m_rgbMapText = colour;
            // The stored text extents belong to the old font and must not be used with the new
            // one.
            m_textExtents.clear();
        }
    }
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Toggles the display and returns the new state, so FALSE means switched off, not failed.
// DispAdmonishNet works the same way.
BOOL CKorbexCtrl::DispRoadPoint() {
    m_bShowRoadPoints = !m_bShowRoadPoints;
    m_bRebuild = 1;
    SendRedraw();
    return m_bShowRoadPoints;
}

BOOL CKorbexCtrl::DispAdmonishNet() {
    m_bShowZones = !m_bShowZones;
    m_bRebuild = 1;
    SendRedraw();
    return m_bShowZones;
}

BOOL CKorbexCtrl::IMapNoDispRoad(LPCTSTR linkName) {
    // Nine bytes are kept; a shorter text is refused instead of read past.
    if (!linkName || std::strlen(linkName) < 9) return FALSE;
    // Only the first nine bytes count; the rest of a longer text is ignored. One name is held at a
    // time, so a new call replaces the previous one.
    m_strNoDrawRoad.assign(linkName, 9);
    m_strNoDrawRoad[0] = static_cast<char>(m_strNoDrawRoad[0] + 16);
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

// Empties the loaded map data, the user's signs, roads and zones, the cars and the lines, and
// closes the modeless dialogs. The view position and the display settings stay, and no redraw is
// requested.
BOOL CKorbexCtrl::ReleaseSysRm() {
    m_mapViewRegions.RemoveAll();
    m_lstRoadCells.clear();
    m_pLookupCell.reset();
    m_lstViewSigns.clear();
    m_lstBlockBusLines.clear();
    m_mapBlockBounds.InitHashTable(17);
    m_listAdminAreas.clear();
    m_listUserSigns.clear();
    // Cleared together with the sign lists so that it cannot keep pointing at a sign that has just
    // been removed.
    m_pPickedSign = nullptr;
    m_listUserRoads.clear();
    m_listAlertZones.clear();
    m_lstCars.clear();
    m_lstLines.clear();
    // Slot 0 belongs to IMapCalcRoute. The routes in slots 1 to 4 keep their points here;
    // ICancelDrawRoute clears all slots.
    m_slots[0].points.clear();
    m_pDialogs->CloseModeless();
    return TRUE;
}

// Process-wide settings ---------------------------------------------------------------------
void CKorbexCtrl::SetLG(LPCTSTR language) {
    // A null or unknown name leaves the language as it is. The setting is a global, so it applies
    // to all controls in the process.
    const std::string s = language ? language : "";
    if (s == "中文")
        g_nKorbexLanguage = 0;
    else if (s == "英文")
        g_nKorbexLanguage = 1;
    else if (s == "日文")
        g_nKorbexLanguage = 2;
}

void CKorbexCtrl::GetLG(std::string* language) {
    static const char* const names[] = {"中文", "英文", "日文"};
    // The clamp keeps the index inside the three names even if the global holds another number.
    if (language) *language = names[std::clamp(g_nKorbexLanguage, 0, 2)];
}

BOOL CKorbexCtrl::SetServer(LPCTSTR serverName) {
    // Null or empty text clears the label, and the call then returns FALSE although the change was
    // made.
    g_strServicePointLabel = serverName ? serverName : "";
    return g_strServicePointLabel.empty() ? FALSE : TRUE;
}

void CKorbexCtrl::IGetVersion(std::string* ctrlVersion, std::string* mapVersion) {
    if (ctrlVersion) *ctrlVersion = g_strCtrlVersion;
    if (mapVersion) *mapVersion = m_MapFile.m_strMapVersion;
}

BOOL CKorbexCtrl::SetRway(LPCTSTR, short) { return TRUE; }

// Passes only the command code on; the positions and the text are ignored, and the three result
// strings are not written.
BOOL CKorbexCtrl::GetRailwayRPHMember(double, double, double, LPCTSTR, short reverse, std::string*, std::string*,
                                      std::string*) {
    return GetRailwayRPH(reverse);
}

// Searches ----------------------------------------------------------------------------------
std::string CKorbexCtrl::IMapFindSign(double longitude, double latitude, short signType) {
    // FindSignNear also reports the sign's position, which this call drops; IMapFindNearSignZY is
    // the variant that returns it.
    int sx = 0, sy = 0;
    return FindSignNear(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), signType, &sx, &sy);
}

std::string CKorbexCtrl::IMapFindNearSignZY(double longitude, double latitude, LONG* longitudeZY, LONG* latitudeZY,
                                            short signType) {
    int sx = 0, sy = 0;
    bool searched = false;
    std::string text = FindSignNear(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), signType, &sx, &sy, &searched);
    // If no search took place, the caller's two values stay untouched. After a search without a
    // hit they are set to 0, so the two cases can be told apart.
    if (!searched) return text;
    int zx = 0, zy = 0;
    if (!text.empty()) ScrambleZY(sx, sy, &zx, &zy, true);
    if (longitudeZY) *longitudeZY = zx;
    if (latitudeZY) *latitudeZY = zy;
    return text;
}

std::string CKorbexCtrl::IMapFindPlace(double, double) {
    ShowMessage("尚没有实现!");
    return "";
}

std::string CKorbexCtrl::IMapFindRoad(double longitude, double latitude, short* roadLevel) {
    int level = 3;
    std::string name = FindRoadNear(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), &level);
    // Level 3 is reported when no road is found, whatever FindRoadNear left in level.
    if (roadLevel) *roadLevel = static_cast<short>(name.empty() ? 3 : level);
    return name;
}

BOOL CKorbexCtrl::IGetRegionByNE(double longitude, double latitude, std::string* prov, std::string* city,
                                 std::string* county) {
    std::string p, c, k, key;
    // The names are collected in local strings first, so a failed lookup leaves the caller's
    // strings unchanged.
    if (!GetRegionNames(DdmmToMapUnits(longitude), DdmmToMapUnits(latitude), &p, &c, &k, &key)) return FALSE;
    if (prov) *prov = p;
    if (city) *city = c;
    if (county) *county = k;
    return TRUE;
}

// Returns the names stored in the control without a new lookup, so they are as recent as the last
// call that set them. IGetRegionByNE looks up a given position instead.
BOOL CKorbexCtrl::IGetCurrRegion(std::string* province, std::string* city, std::string* county) {
    if (province) *province = m_strProvince;
    if (city) *city = m_strCity;
    if (county) *county = m_strCounty;
    return TRUE;
}

BOOL CKorbexCtrl::IMapGetPcb(std::string* province, std::string* city, std::string* county, std::string* pcb) {
    IGetCurrRegion(province, city, county);
    if (pcb) *pcb = m_strCountyKey;
    return TRUE;
}

BOOL CKorbexCtrl::ISaveSign2File(LPCTSTR signName, LPCTSTR signSource, short signLevel, short signType, LONG x,
                                 LONG y) {
    int mx = 0, my = 0;
    // The sign is stored with its map position, so the pixel is converted with the view as it
    // stands at the time of the call.
    ScreenToMap(static_cast<short>(x), static_cast<short>(y), &mx, &my);
    return SaveSignToDuk(signName ? signName : "", signSource ? signSource : "", signLevel, signType, mx, my);
}

// Routes ----------------------------------------------------------------------------------
BOOL CKorbexCtrl::IMapCalcRoute(double sLongitude, double sLatitude, double eLongitude, double eLatitude,
                                std::string* arrRoadName, short* nameTotal) {
    // Slot 0 is used by this call alone; the CalcRouteNav calls use slots 1 to 4, so their routes
    // survive it.
    CRouteSlot& slot = m_slots[0];
    slot.points.clear();
    slot.width = 4;
    slot.colour = 6;
    CRouteResult result;
    const bool ok = CalcRoute(DdmmToMapUnits(sLongitude), DdmmToMapUnits(sLatitude), DdmmToMapUnits(eLongitude),
                              DdmmToMapUnits(eLatitude), slot.points, &result);
    // nameTotal must hold the array's capacity on entry, because CopyOut reads it before
    // overwriting it. On failure it becomes 0.
    if (ok)
        CopyOut(result.names, arrRoadName, nameTotal, "IMapCalcRoute road names");
    else if (nameTotal)
        *nameTotal = 0;
    // Gives the route points their screen positions for the present view. The loop also runs after
    // a failure, over whatever points CalcRoute left in the slot.
    for (auto& p : slot.points) MapToScreen(p.x, p.y, &p.sx, &p.sy);
    return ok ? TRUE : FALSE;
}

// Common body of the four CalcRouteNav calls. slotIndex is used unchecked and must be a valid
// index of m_slots; the callers pass 1 to 4. The result goes two ways: into the slot for the
// control itself and into the caller's arrays.
BOOL CKorbexCtrl::RouteNav(int slotIndex, char preset, double sLng, double sLat, double eLng, double eLat,
                           short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint,
                           short* pointTotal, std::string* roadName, short* nameTotal) {
    CRouteSlot& slot = m_slots[slotIndex];
    slot.points.clear();
    if (caleDraw == 1) {
        // Widths outside 1 to 8 become 4 and colours outside 1 to 7 become 6, the same values that
        // IMapCalcRoute uses.
        slot.width = static_cast<BYTE>(drawWith >= 1 && drawWith <= 8 ? drawWith : 4);
        slot.colour = static_cast<BYTE>(drawColor >= 1 && drawColor <= 7 ? drawColor : 6);
    } else {
        // With any caleDraw other than 1 the slot gets width and colour 0, but the route is still
        // calculated and returned.
        slot.width = slot.colour = 0;
    }
    // The preset has to be in place before CalcRoute runs. IMapCalcRoute makes no such call.
    SetRouteWeights(preset);
    CRouteResult result;
    const bool ok = CalcRoute(DdmmToMapUnits(sLng), DdmmToMapUnits(sLat), DdmmToMapUnits(eLng), DdmmToMapUnits(eLat),
                              slot.points, &result);
    if (ok) {
        if (roadDist) *roadDist = result.dist;
        // pointTotal counts array elements, going in as capacity and coming out as the number
        // written; it has to be set again before each call.
        CopyOut(result.coords, roadPoint, pointTotal, "route points");
        CopyOut(result.names, roadName, nameTotal, "route road names");
    } else {
        // After a failure both totals are 0, but roadDist keeps the caller's value, so the return
        // value must be checked first.
        if (pointTotal) *pointTotal = 0;
        if (nameTotal) *nameTotal = 0;
    }
    for (auto& p : slot.points) MapToScreen(p.x, p.y, &p.sx, &p.sy);
    return ok ? TRUE : FALSE;
}

// The four variants differ only in slot and preset letter. As each has its own slot, one route of
// each kind can be held at the same time, and a repeated call replaces only its own.
BOOL CKorbexCtrl::CalcRouteNavF(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                                short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal,
                                std::string* roadName, short* nameTotal) {
    return RouteNav(1, 'F', sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal,
                    roadName, nameTotal);
}
BOOL CKorbexCtrl::CalcRouteNavS(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                                short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal,
                                std::string* roadName, short* nameTotal) {
    return RouteNav(2, 'S', sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal,
                    roadName, nameTotal);
}
BOOL CKorbexCtrl::CalcRouteNavT(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                                short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal,
                                std::string* roadName, short* nameTotal) {
    return RouteNav(3, 'T', sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal,
                    roadName, nameTotal);
}
BOOL CKorbexCtrl::CalcRouteNavO(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                                short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal,
                                std::string* roadName, short* nameTotal) {
    return RouteNav(4, 'O', sLng, sLat, eLng, eLat, caleDraw, drawWith, drawColor, roadDist, roadPoint, pointTotal,
                    roadName, nameTotal);
}

BOOL CKorbexCtrl::ICancelDrawRoute() {
    // Removes the points but leaves width and colour, which the next calculation sets anyway. No
    // redraw is requested.
    for (auto& slot : m_slots) slot.points.clear();
    return TRUE;
}

// Bus lines -------------------------------------------------------------------------------
BOOL CKorbexCtrl::IGetAllBusLine(std::string* arrBusLine, short* lineTotal) {
    std::vector<std::string> names;
    for (const auto& line : m_MapFile.m_vecBusLines) names.push_back(line->name);
    CopyOut(names, arrBusLine, lineTotal, "IGetAllBusLine names");
    // TRUE says that bus lines are loaded, not that they all fitted; lineTotal tells how many
    // names were written.
    return names.empty() ? FALSE : TRUE;
}

// Returns the name of the stop with the given number on the way up (0) or down (1). Another
// direction, an unknown line or an unknown number gives an empty string.
std::string CKorbexCtrl::IGetBusStaion(LPCTSTR lineName, short upOrDn, short stationIdx) {
    const std::string name = lineName ? lineName : "";
    std::string found;
    if (upOrDn != 0 && upOrDn != 1) return found;
    for (const auto& line : m_MapFile.m_vecBusLines) {
        if (line->name != name) continue;
        for (const auto& p : upOrDn == 0 ? line->upPoints : line->downPoints)
            if (p.stopFlag && p.attrB == static_cast<BYTE>(stationIdx)) {
                found = p.name;
                // Leaves only the loop over the points. If several lines share the name, the
                // search goes on and the last match is returned.
                break;
            }
    }
    return found;
}

// Pick dialogs -----------------------------------------------------------------------------
void CKorbexCtrl::ISearchGpsSign() { m_pDialogs->ShowFindSign(*this); }

BOOL CKorbexCtrl::IDrawSignPoint() {
    // If the dialog is cancelled, the display stays as it was and nothing is redrawn.
    if (!m_pDialogs->ChooseSignCategories(*this)) return FALSE;
    m_bShowCategorySigns = TRUE;
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

std::string CKorbexCtrl::IGetSelectSign(double* longitude, double* latitude, short dictate) {
    if (dictate != 0 && dictate != 1) return "";
    CMapSign picked;
    // A picked sign without a name is treated like a cancelled dialog, so an empty result means
    // that the two coordinates were not written.
    if (!m_pDialogs->PickSign(*this, dictate, picked) || picked.name.empty()) return "";
    if (longitude) *longitude = MapUnitsToDdmm(picked.x);
    if (latitude) *latitude = MapUnitsToDdmm(picked.y);
    return picked.name;
}

// Offers the signs of a rectangle for choice. The corners go on in the order given, without being
// sorted or converted here, and the last argument is not used.
std::string CKorbexCtrl::IGetRectSign(LONG x1, LONG y1, LONG x3, LONG y3, double* longitude, double* latitude, short) {
    CMapSign chosen;
    if (!m_pDialogs->PickFromList(*this, 0, ViewRect{x1, y1, x3, y3}, "", 0, chosen) || chosen.name.empty())
        return "";
    if (longitude) *longitude = MapUnitsToDdmm(chosen.x);
    if (latitude) *latitude = MapUnitsToDdmm(chosen.y);
    return chosen.name;
}

// Uses the same list dialog as IGetRectSign, but in mode 1, with the road name in upper case and
// an empty rectangle. The first argument is not used, and the chosen position is not reported.
std::string CKorbexCtrl::IGetRoadNameCross(short, LPCTSTR roadName, short signType) {
    CMapSign chosen;
    if (!m_pDialogs->PickFromList(*this, 1, ViewRect{}, gbk::ToUpper(roadName ? roadName : ""), signType, chosen))
        return "";
    return chosen.name;
}

// Zones and user files ------------------------------------------------------------------------
short CKorbexCtrl::GetAdmonishCountMember() { return GetAdmonishCount(); }
void CKorbexCtrl::GetAdmonishNCMember(short count, short num, std::string* adName, std::string* adCode) {
    GetAdmonishNC(count, num, adName, adCode);
}
// A null code is passed on as an empty string, because the called method takes text rather than a
// pointer that may be null.
BOOL CKorbexCtrl::IsAdmonishInterMember(double longitude, double latitude, LPCTSTR adCode) {
    return IsAdmonishInter(longitude, latitude, adCode ? adCode : "");
}
// From here on the calls hand their arguments over unchanged and return the answer as it is;
// checks and redraws are left to the methods they call.
BOOL CKorbexCtrl::NewAddAdmonishOneMember(LONG dx, LONG dy, short dictate) { return NewAddAdmonishOne(dx, dy, dictate); }
BOOL CKorbexCtrl::CreateSignOnlyPointMember(LONG dx, LONG dy) { return CreateSignOnlyPoint(dx, dy); }
BOOL CKorbexCtrl::ChangeSignOnlyPointMember(LONG dx, LONG dy) { return ChangeSignOnlyPoint(dx, dy); }
BOOL CKorbexCtrl::DelSignOnlyPointMember(LONG dx, LONG dy) { return DelSignOnlyPoint(dx, dy); }
BOOL CKorbexCtrl::DelOnlyRoadMember(LONG dx, LONG dy) { return DelOnlyRoad(dx, dy); }
BOOL CKorbexCtrl::CreateOnlyRoadMember(LONG dx, LONG dy, short dictate) { return CreateOnlyRoad(dx, dy, dictate); }
BOOL CKorbexCtrl::MoveSignOnlyPointMember(LONG mx, LONG my, short dictate) { return MoveSignOnlyPoint(mx, my, dictate); }
