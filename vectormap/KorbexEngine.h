#pragma once
// The data core of the Korbex control: the map file, the loaded regions and road
// cells, the view and its transform, the searches that name a place, the route
// search, the alert zones and the sign export. The control window derives from it
// and supplies the few things that need a window (redrawing, message boxes, the zone
// dialog); without a window these are logged or answered with the safe default.
// Everything runs on the thread that owns the control.
#include <array>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "MapCoords.h"
#include "MapFile.h"
#include "MapRecords.h"
#include "RouteSearch.h"

// Regions of the whole map, shared by every control of the process and loaded by the
// first one (g_bRegionsPending until then).
extern CRegionMap g_mapRegions;
extern bool g_bRegionsPending;
// Process-wide level lock (SetMapLevel).
extern bool g_bLevelLock;
// Resets the process-wide state (tests start each case from a fresh process state).
void ResetKorbexProcessState();

extern const char* const g_strCtrlVersion;  // "V9.0G(R)"

// The outcome of a route search.
struct CRouteResult {
    int dist = 0;
    std::vector<int> coords;         // ZY pairs, x then y
    std::vector<std::string> names;  // each road name once
};

// Fields of the sign-name dialog: the prompt, the name, the category index (-1 none).
struct CSignNameInput {
    std::string prompt;
    std::string name;
    int category = -1;
};

// Fields of the road-attribute dialog as the road builder presets and reads them;
// the list fields are indexes of their lists.
struct CRoadInput {
    std::string letter = "r";
    long number = 255;
    std::string name;
    int speedLimit = 100;
    int nameLevel = -1, roadLevel = -1, direction = -1, laneType = -1, roadType = -1, roadHeight = -1;
};

// The user road being built: idle when `active` is clear (prefix 255, number -1,
// attributes -1).
struct CRoadBuilder {
    bool active = false;
    BYTE letter = 255;
    long number = -1;
    std::string name;
    int direction = -1, height = -1, roadType = -1, roadClass = -1, speedLimit = -1, laneType = -1, nameLevel = -1;
    std::list<CMapPoint> points;  // newest first
    void Reset() { *this = CRoadBuilder(); }
};

// Zone dialog fields of the alert-zone builder.
struct CAlertZoneInput {
    std::string name;
    std::string code;
    WORD colour = 0;
};

class CKorbexEngine {
public:
    CKorbexEngine();
    virtual ~CKorbexEngine();
    CKorbexEngine(const CKorbexEngine&) = delete;
    CKorbexEngine& operator=(const CKorbexEngine&) = delete;

    // Hooks for the control window. Defaults: nothing to redraw, messages logged,
    // questions answered No, the zone dialog cancelled.
    virtual void SendRedraw() {}
    virtual void ShowMessage(const std::string& text);
    virtual bool AskYesNo(const std::string& question);
    virtual bool RunZoneDialog(CAlertZoneInput& input);
    // The sign-name and road-attribute dialogs: FALSE for Cancel. Without a window
    // both are cancelled.
    virtual bool RunSignNameDialog(CSignNameInput& input);
    virtual bool RunRoadDialog(CRoadInput& input);

    // Set-up ----------------------------------------------------------------------
    // The paths the control takes when its window is created: <folder>\Map\Map.bin
    // and the three user files beside it.
    void SetMapFolder(const std::string& currentFolder);
    // The load of InitKorbex in user mode.
    BOOL LoadMap();
    void ApplyMapKind(int kind);
    BOOL ReloadAlertZones();

    // View (coordinates and levels) -----------------------------------------------
    bool ChooseLevel(int halfW, int halfH);
    BOOL ZoomViewIn();
    BOOL ZoomViewOut();
    BOOL PanView(int sx, int sy, int ex, int ey);
    bool CenterViewOn(int x, int y);
    bool RecenterAndName(int x, int y);
    bool PtInView(int x, int y) const;
    // Builds both transforms for m_rcDrawn and the view; FALSE keeps the old ones
    // when either area has no width or height.
    BOOL SetupTransform();
    void SetDrawArea(int width, int height);
    void MapToScreen(int x, int y, short* sx, short* sy) const { m_MapFile.MapToScreen(x, y, sx, sy); }
    void ScreenToMap(short sx, short sy, int* x, int* y) const { m_MapFile.ScreenToMap(sx, sy, x, y); }

    // Region coverage -----------------------------------------------------------------
    std::unique_ptr<CMapRegion> RegionAt(int x, int y, int level, const CRegionMap& regionMap);
    BOOL CoverView(const CMapRegion& region, const ViewRect& view);
    bool ReloadViewRegions(CRegionMap& set);
    static const CMapRegion* FirstRegion(const CRegionMap& set);
    void LoadRoadCells();
    bool LoadRegionRoadCell(const CMapRegion& region, CRoadCell& cell);
    std::string RegionNameAt(int x, int y, const CRegionMap& set, int* minX, int* maxY, int* maxX, int* minY) const;
    bool RegionCenterByKey(const std::string& key, const CRegionMap& set, int* x, int* y) const;

    // Searches ----------------------------------------------------------------------
    bool FindNearestSign(const std::list<CMapSign>& list, int x, int y, int radius, int category, std::string* text,
                         std::string* regionKey, int* sx, int* sy) const;
    bool LookupAdminNames(const std::string& countyKey, std::string* province, std::string* city,
                          std::string* county) const;
    bool LocateRegionNames(int x, int y, std::list<CMapSign>& signList, std::list<CMapBusLine>& busLines,
                           std::string* province, std::string* city, std::string* county, std::string* countyKey);
    bool GetRegionNames(int x, int y, std::string* province, std::string* city, std::string* county,
                        std::string* countyKey);
    // "" when no sign qualifies; found is set when a sign was found (its position in
    // sx, sy), searched when a sign list could be searched at all.
    std::string FindSignNear(int x, int y, int category, int* sx, int* sy, bool* searched = nullptr);
    bool FindNearestRoad(const std::list<std::unique_ptr<CRoadCell>>& cells, int x, int y, int radius,
                         std::string* name, int* roadClass) const;
    bool FindNearestRoad(const CRoadCell& cell, int x, int y, int radius, std::string* name, int* roadClass) const;
    std::string FindRoadNear(int x, int y, int* roadClass);
    static int RoadOffset(int x, int y, const CRoadSegment& segment);
    BOOL SaveSignToDuk(const std::string& name, const std::string& source, int level, int type, int x, int y);
    static std::string DirectionText(double bearing, int metres);

    // Route search ------------------------------------------------------------------
    bool CalcRoute(int sx, int sy, int ex, int ey, std::list<CRoadVertex>& slot, CRouteResult* result);
    static const CCrossing* NearestCrossing(int x, int y, const std::vector<CCrossing>& crossings);
    static bool SameCrossing(const CCrossing& a, const CCrossing& b);
    int LinkCost(const CCrossing& from, CCrossing& to) const;
    int SearchPath(const CCrossing& start, const CCrossing& end, CRouteCell& cell, std::vector<const CCrossing*>& path);
    bool BuildRouteGeometry(const std::vector<const CCrossing*>& path, std::list<CRoadVertex>& points);
    static void EmitRoute(std::list<CRoadVertex>& points, std::list<CRoadVertex>& slot, CRouteResult* result);
    // Presets of CalcRouteNavF, S, T and O: 'F', 'S', 'T', 'O'.
    void SetRouteWeights(char preset);
    void ResetRouteWeights();

    // Alert zones ----------------------------------------------------------------------
    static bool PtInAlertZone(int px, int py, const CAlertZone& zone);
    short GetAdmonishCount() const;
    void GetAdmonishNC(short count, short num, std::string* name, std::string* code) const;
    BOOL IsAdmonishInter(double longitude, double latitude, const std::string& code) const;
    BOOL IsAdmonishInterMap(int x, int y, const std::string& code) const;
    // Steps of the zone builder at a screen point.
    BOOL NewAddAdmonishOne(int dx, int dy, int dictate);

    // Vehicles and user lines ------------------------------------------------------------
    // The identifier up to its first "(".
    static std::string CutCarId(const std::string& id);
    BOOL PutCar(const std::string& id, const std::string& iconName, int x, int y, short sx, short sy);
    BOOL PutBusCar(const std::string& id, const std::string& iconName, int x, int y, short sx, short sy,
                   const std::string& lineName, int direction, int stationIndex, int distToNext);
    // Removes every vehicle whose cut identifier equals the cut id; the number removed.
    int RemoveCars(const std::string& id);
    void AddUserLine(int x1, int y1, int x2, int y2, int width, COLORREF colour);

    // User signs and roads -------------------------------------------------------------
    // Digits, '@', Latin letters and the bytes of double-byte characters.
    static bool IsAcceptableName(const std::string& name);
    BOOL CreateSignOnlyPoint(int dx, int dy);
    BOOL ChangeSignOnlyPoint(int dx, int dy);
    BOOL DelSignOnlyPoint(int dx, int dy);
    BOOL MoveSignOnlyPoint(int mx, int my, int dictate);
    BOOL CreateOnlyRoad(int dx, int dy, int dictate);
    BOOL DelOnlyRoad(int dx, int dy);
    // The first number from 1000 no user road carries; above 1200 when all are used.
    long FreeRoadNumber() const;
    BOOL ReloadUserSigns();
    BOOL ReloadUserRoads();

    // Sign export -----------------------------------------------------------------------
    BOOL GetRailwayRPH(int reverse);
    void ExportCountySigns();
    void SortDegreeFiles();
    void MergeDegreeFiles();
    static std::string DegreeFileName(const std::string& folder, unsigned a, unsigned b);

    // Members ------------------------------------------------------------------------
    CMapFile m_MapFile;
    CKeyMap<CBlockBounds> m_mapBlockBounds;
    std::list<CAdminArea> m_listAdminAreas;
    std::list<CAlertZone> m_listAlertZones;
    std::list<CMapSign> m_listUserSigns;
    std::list<CRoad> m_listUserRoads;
    std::string m_strMapFile;
    std::string m_strCpoPath, m_strSignPath, m_strRoadPath;
    bool m_bNotLoaded = true;

    BYTE m_nLevel = 6;
    int m_nHalfWidth = 4000;
    int m_nHalfHeight = 3000;
    ViewRect m_rcView;
    ClientRect m_rcClient;
    ClientRect m_rcDrawn;
    BYTE m_bRebuild = 0;
    BYTE m_bDrawnReady = 0;
    MapXY m_ptOrigin{26107192, 20445305};

    CRegionMap m_mapViewRegions;
    std::list<std::unique_ptr<CRoadCell>> m_lstRoadCells;
    BYTE m_bPreferFine = 0;
    BYTE m_bFineChosen = 0;

    std::unique_ptr<CRoadCell> m_pLookupCell;  // road cell of the last lookup outside the view

    std::list<CMapSign> m_lstViewSigns;
    std::list<CMapBusLine> m_lstBlockBusLines;
    std::string m_strProvince, m_strCity, m_strCounty, m_strCountyKey;

    std::array<int, 7> m_nClassWeight{20, 1, 1, 1, 1, 1, 1};
    std::list<CRoadVertex> m_lstRoutePoints;  // geometry of the last path found
    int m_nLastPathCost = -1;                 // its cost in the search's own units
    int m_nLastExpansions = 0;                // nodes the last search closed
    double m_dLastGeometryMs = 0;             // time spent reading its road geometry
    int m_bWeightsOn = 0;
    CRouteSearch m_routeSearch;
    // Routing cells read lately, with their crossing graphs: the cells of one level
    // after another are read for every route, and reading the largest alone takes
    // longer than the search. Each is handed out as a fresh read would give it.
    struct CachedRouteCell {
        std::string key;
        DWORD openCount = 0;
        int nameMode = 0;
        std::unique_ptr<CRouteCell> cell;
        std::vector<std::uint32_t> keysSet;  // link key texts the last search put on it
    };
    std::list<CachedRouteCell> m_lstRouteCells;  // most recently used first
    CachedRouteCell* RouteCellFor(const std::string& routeKey);

    // Zone builder.
    bool m_bZoneBuilding = false;
    CAlertZoneInput m_zoneInput;
    std::list<CMapPoint> m_lstZoneVertices;  // newest first

    std::list<CMapCar> m_lstCars;    // newest first
    std::list<CMapLine> m_lstLines;  // newest first

    int m_nSignCategory = 0;                 // remembered by CreateSignOnlyPoint
    CMapSign* m_pPickedSign = nullptr;       // MoveSignOnlyPoint's pick
    CRoadBuilder m_road;

    int m_nSignLabelMode = 10;
    std::string m_strExportFolder = "D:\\wap\\";
};
