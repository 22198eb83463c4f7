// Set-up, the load of InitKorbex, and the view: levels, zooming, panning, centring and
// the transform between map units and pixels.
#include "KorbexEngine.h"

#include <climits>

#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

CRegionMap g_mapRegions;
bool g_bRegionsPending = true;
bool g_bLevelLock = false;
const char* const g_strCtrlVersion = "V9.0G(R)";

// With the pending flag set again, the next LoadMap reads the shared regions anew. Lists held by
// existing controls are not touched.
void ResetKorbexProcessState() {
    g_mapRegions.InitHashTable(17);
    g_bRegionsPending = true;
    g_bLevelLock = false;
    g_nNameMode = 0;
    g_nRouteNameMode = 0;
}

CKorbexEngine::CKorbexEngine() : m_mapBlockBounds(17), m_mapViewRegions(17) {}

CKorbexEngine::~CKorbexEngine() = default;

void CKorbexEngine::ShowMessage(const std::string& text) { CLog::LogString(1, "CKorbexEngine " + text); }
// No is the answer that changes nothing: DelOnlyRoad passes this hook on as its confirmation.
bool CKorbexEngine::AskYesNo(const std::string& question) {
    CLog::LogString(1, "CKorbexEngine no window to ask: " + question);
    return false;
}
bool CKorbexEngine::RunZoneDialog(CAlertZoneInput&) { return false; }

// Only builds the paths; LoadMap opens them later. The folder comes without a trailing backslash:
// "C:\App" gives "C:\App\Map\Map.bin".
void CKorbexEngine::SetMapFolder(const std::string& currentFolder) {
    std::string base = currentFolder;
    m_strMapFile = base + "\\Map\\Map.bin";
    m_strCpoPath = base + "\\Map\\Cpo.sys";
    m_strSignPath = base + "\\Map\\Sign.sys";
    m_strRoadPath = base + "\\Map\\Road.sys";
}

// The kind is compared as a character code: '0' clears both name modes, '1' and above sets them,
// and anything below '0' leaves them as they are. The modes are global, so the call affects every
// control of the process.
void CKorbexEngine::ApplyMapKind(int kind) {
    if (kind == '0') {
        g_nNameMode = g_nRouteNameMode = 0;
    } else if (kind >= '1') {
        g_nNameMode = g_nRouteNameMode = 1;
    }
}

// Answers TRUE with or without a map file. Needs the paths from SetMapFolder; a user file that
// cannot be opened leaves its list as it was.
BOOL CKorbexEngine::LoadMap() {
    m_bRebuild = 0;
    m_bDrawnReady = 0;
    m_nLevel = 6;
    m_nHalfWidth = 4000;
    m_nHalfHeight = 3000;
    m_bPreferFine = 0;
    bool opened = m_MapFile.Open(m_strMapFile);
    if (opened && !m_MapFile.LoadHeader()) {
        // A damaged data header: its tables cannot be placed, so nothing of the file
        // is used and the control goes on as it does without a map file.
        CLog::LogString(0, "CKorbexEngine::LoadMap " + m_strMapFile + " is damaged: going on without a map file");
        m_MapFile.Close();
        m_MapFile.m_vecBusLines.clear();
        m_MapFile.m_nBusOffset = 0;
        m_MapFile.m_nDataBase = 0;
        m_MapFile.m_strMapVersion = "G2.6";
        m_listAdminAreas.clear();
        m_mapBlockBounds.InitHashTable(17);
        opened = false;
    }
    if (opened) {
        ApplyMapKind(m_MapFile.ReadMapKind());
        // The regions are read once per process; later controls find the flag cleared and use the
        // same set.
        if (g_bRegionsPending) {
            m_MapFile.LoadRegions(g_mapRegions, 0);
            g_bRegionsPending = false;
        }
        // A reload replaces the control's own lists instead of adding to them.
        m_listAdminAreas.clear();
        m_MapFile.LoadAdminAreas(m_listAdminAreas);
        m_mapBlockBounds.InitHashTable(17);
        m_MapFile.LoadBlockBounds(m_mapBlockBounds);
    } else {
        g_nNameMode = g_nRouteNameMode = 0;
        if (g_bRegionsPending) {
            m_MapFile.LoadRegions(g_mapRegions, 255);
            g_bRegionsPending = false;
        }
        m_ptOrigin = {26107192, 20445305};
        // The top is the larger y, because map y grows upwards. With the halves 4000 and 3000 the
        // view runs from 26103192 to 26111192 across and from 20448305 down to 20442305.
        m_rcView = {26107192 - m_nHalfWidth, 20445305 + m_nHalfHeight, 26107192 + m_nHalfWidth,
                    20445305 - m_nHalfHeight};
    }
    auto readUser = [&](const std::string& path, auto&& read) {
        if (path.empty() || !m_MapFile.OpenUserRead(path)) return;
        read();
        m_MapFile.CloseUser();
    };
    readUser(m_strCpoPath, [&] {
        m_listAlertZones.clear();
        m_MapFile.ReadAlertZones(m_listAlertZones);
    });
    readUser(m_strSignPath, [&] {
        m_listUserSigns.clear();
        m_MapFile.ReadUserSigns(m_listUserSigns);
    });
    readUser(m_strRoadPath, [&] {
        m_listUserRoads.clear();
        m_MapFile.ReadUserRoads(m_listUserRoads);
    });
    m_bNotLoaded = false;
    return TRUE;
}

BOOL CKorbexEngine::ReloadAlertZones() {
    // The path is opened as built: upper-casing it would miss the file on a
    // case-sensitive file system.
    if (!m_MapFile.OpenUserRead(m_strCpoPath)) return FALSE;
    m_listAlertZones.clear();
    m_MapFile.ReadAlertZones(m_listAlertZones);
    m_MapFile.CloseUser();
    return TRUE;
}

// ---------------------------------------------------------------------------------
bool CKorbexEngine::ChooseLevel(int halfW, int halfH) {
    // Under the lock, zooming still changes the size of the view but keeps its level.
    if (g_bLevelLock) return false;
    static const long long kLevels[6][2] = {{12800000, 9800000}, {1330000, 940000}, {323000, 226000},
                                            {164000, 116000},    {89000, 62000},    {44400, 32100}};
    long long w = 2LL * halfW, h = 2LL * halfH;
    BYTE before = m_nLevel;
    // Rows run from the widest view down, and the first one exceeded in both width and height
    // wins. Halves of 100000 and 75000 make 200000 by 150000, which fails the first three rows and
    // passes the fourth: level 4. A view too small for the last row keeps the level it had.
    for (int i = 0; i < 6; ++i) {
        if (w > kLevels[i][0] && h > kLevels[i][1]) {
            m_nLevel = static_cast<BYTE>(i + 1);
            break;
        }
    }
    return m_nLevel != before;
}

BOOL CKorbexEngine::ZoomViewIn() {
    int w = m_nHalfWidth / 2, h = m_nHalfHeight / 2;
    // Tested before anything is stored, so a refused zoom leaves the view alone. A half of 20 may
    // still shrink to 10; a half of 19 would give 9 and is refused.
    if (w < 10 || h < 10) return FALSE;
    m_nHalfWidth = w;
    m_nHalfHeight = h;
    // The halves and the level must be set before RecenterAndName, which builds the rectangle from
    // the halves and looks up the region by the level.
    ChooseLevel(w, h);
    RecenterAndName(static_cast<int>((static_cast<long long>(m_rcView.left) + m_rcView.right) / 2),
                    static_cast<int>((static_cast<long long>(m_rcView.top) + m_rcView.bottom) / 2));
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexEngine::ZoomViewOut() {
    long long w = 2LL * m_nHalfWidth, h = 2LL * m_nHalfHeight;
    // Compared on 64 bits before narrowing to int. Either side over the limit refuses the zoom;
    // exactly 25600000 is still accepted.
    if (w > 25600000 || h > 25600000) return FALSE;
    m_nHalfWidth = static_cast<int>(w);
    m_nHalfHeight = static_cast<int>(h);
    ChooseLevel(m_nHalfWidth, m_nHalfHeight);
    RecenterAndName(static_cast<int>((static_cast<long long>(m_rcView.left) + m_rcView.right) / 2),
                    static_cast<int>((static_cast<long long>(m_rcView.top) + m_rcView.bottom) / 2));
    m_bRebuild = 1;
    SendRedraw();
    return TRUE;
}

BOOL CKorbexEngine::PanView(int sx, int sy, int ex, int ey) {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ScreenToMap(static_cast<short>(sx), static_cast<short>(sy), &x1, &y1);
    ScreenToMap(static_cast<short>(ex), static_cast<short>(ey), &x2, &y2);
    // Only the difference of the two points counts. Subtracting it makes the map follow the
    // pointer: at 10 map units a pixel, a drag of 50 pixels to the right gives dx 500 and moves
    // both side edges down by 500.
    int dx = x2 - x1, dy = y2 - y1;
    m_rcView.left -= dx;
    m_rcView.right -= dx;
    m_rcView.top -= dy;
    m_rcView.bottom -= dy;
    m_bRebuild = 1;
    ReloadViewRegions(m_mapViewRegions);
    SendRedraw();
    return TRUE;
}

bool CKorbexEngine::CenterViewOn(int x, int y) {
    // Set before the region lookup, so the view has moved even when the method answers false.
    m_rcView = {x - m_nHalfWidth, y + m_nHalfHeight, x + m_nHalfWidth, y - m_nHalfHeight};
    m_mapViewRegions.RemoveAll();
    std::unique_ptr<CMapRegion> region = RegionAt(x, y, m_nLevel, g_mapRegions);
    if (!region) return false;
    // Copied out first, because the region itself is given away in the next call.
    std::string key = region->key;
    CMapRegion& placed = *m_mapViewRegions.SetAt(key, std::move(region));
    CMapRegion start = placed;
    return CoverView(start, m_rcView) != FALSE;
}

bool CKorbexEngine::RecenterAndName(int x, int y) {
    if (!CenterViewOn(x, y)) return false;
    // Reached only when the centring worked, so a failure keeps the old names. Clearing them
    // before the lookup stops a part that is not found from showing the previous place.
    m_strProvince.clear();
    m_strCity.clear();
    m_strCounty.clear();
    m_strCountyKey.clear();
    LocateRegionNames(x, y, m_lstViewSigns, m_lstBlockBusLines, &m_strProvince, &m_strCity, &m_strCounty,
                      &m_strCountyKey);
    return true;
}

bool CKorbexEngine::PtInView(int x, int y) const {
    // Sorted first because top lies above bottom in map units and so holds the larger y. Points on
    // the edges count as inside.
    int minX = std::min(m_rcView.left, m_rcView.right), maxX = std::max(m_rcView.left, m_rcView.right);
    int minY = std::min(m_rcView.top, m_rcView.bottom), maxY = std::max(m_rcView.top, m_rcView.bottom);
    auto u = [](int v) { return static_cast<std::uint32_t>(v); };
    return u(x) >= u(minX) && u(x) <= u(maxX) && u(y) >= u(minY) && u(y) <= u(maxY);
}

BOOL CKorbexEngine::SetupTransform() {
    const ClientRect& d = m_rcDrawn;
    // Three corners in the same order in both arrays, top left, bottom left and bottom right, fix
    // the scale and shift on each axis, including the flip of y.
    DPoint screen[3] = {{double(d.left), double(d.top)}, {double(d.left), double(d.bottom)},
                        {double(d.right), double(d.bottom)}};
    DPoint map[3] = {{double(m_rcView.left), double(m_rcView.top)},
                     {double(m_rcView.left), double(m_rcView.bottom)},
                     {double(m_rcView.right), double(m_rcView.bottom)}};
    Affine toScreen{}, toMap{};
    // Both directions are solved into locals and stored together, so a failure of either one
    // leaves the old pair matching each other.
    if (!SolveAffine(screen, map, toScreen) || !SolveAffine(map, screen, toMap)) {
        CLog::LogString(0, "CKorbexEngine::SetupTransform empty drawing or viewed area, transform kept");
        return FALSE;
    }
    m_MapFile.m_dMapToScreen = toScreen;
    m_MapFile.m_dScreenToMap = toMap;
    return TRUE;
}

void CKorbexEngine::SetDrawArea(int width, int height) {
    m_rcClient = {0, 0, width, height};
    m_rcDrawn = m_rcClient;
    // With a zero width or height the rectangles take the new size while the previous transform
    // stays in force.
    SetupTransform();
}
