/*
 * Joins a window to a map engine in one class: COleControl brings the window, dispatch and stored
 * properties, and CKorbexEngine brings the map data and calls back through the overridden hooks. A
 * redraw asked for by the engine goes through SendRedraw to WM_MAP_REDRAW, whose handler runs
 * RebuildMap. OnPaint then does no map drawing of its own: it copies the host picture, or fills
 * with the background colour while there is none. The dialogs sit behind one replaceable object,
 * and the engine's requests for input pass through it.
 */
#pragma once
// Korbex, the vector-map control (libKorbex.so, class {5E8F799C-8704-4F60-9ADE-
// 4617E32D3BAE}): the data core of CKorbexEngine in a window, driven by its hosts
// through the dispatch table `_DKorbex`. The map is painted into an off-screen image
// whenever the view changes; what the methods paint "into the host window" goes into
// a retained picture of the host's area that the control's own window shows, so an
// expose never loses it. Everything runs on the host's interface thread.
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "DC.h"
#include "GdiObjects.h"
#include "KorbexDialogs.h"
#include "KorbexEngine.h"
#include "MapCanvas.h"
#include "OleControl.h"
#include "SignPlacer.h"

// Carries no parameters. SendRedraw sends it and waits for the rebuild, while OnSize posts it so
// that the rebuild follows later.
constexpr UINT WM_MAP_REDRAW = WM_USER + 1;
// wParam points to a CLoadRegionRequest that the handler fills in, so it has to be sent, not
// posted, if the request lives on the caller's stack.
constexpr UINT WM_MAP_LOAD_REGION = WM_USER + 2;
// wParam points to a CMapSign, which the handler reads and copies. The answer is TRUE once the
// view was recentred and redrawn, and zero for a null pointer or a failed recentring.
constexpr UINT WM_MAP_SHOW_SIGN = WM_USER + 3;

// The request of WM_MAP_LOAD_REGION.
struct CLoadRegionRequest {
    // Both lists belong to the sender and must be set. The handler empties them before reading, so
    // earlier contents do not survive an accepted request.
    std::list<CMapSign>* signs = nullptr;
    std::list<CMapBusLine>* busLines = nullptr;
    // Handed to ReadSigns as the key of the region to read.
    std::string key;
};

// Process-wide settings of every Korbex control: interface language (0 Chinese,
// 1 English, 2 Japanese) and the label of the service-point category.
extern int g_nKorbexLanguage;
extern std::string g_strServicePointLabel;

// A route slot: points, width and colour index; drawn when both bytes are set.
struct CRouteSlot {
    std::list<CRoadVertex> points;
    // A new slot starts with zero in both bytes, so it is not drawn until a width and a colour
    // have been given. Colour index 0 therefore cannot stand for a drawable colour.
    BYTE width = 0;
    BYTE colour = 0;
};

class CKorbexCtrl : public COleControl, public CKorbexEngine {
public:
    // Hosts and containers find the control by this id and by the program id below, so both must
    // stay fixed once hosts use them.
    static constexpr const char* kClassId = "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}";
    // The property page (CKorbexPropPage) a container's property sheet shows.
    static constexpr const char* kPropPageClassId = "{F6E031AF-FFC6-4D5E-8AA7-AF19127F8F7B}";
    // The container gets a list with one entry, the page id above.
    std::vector<std::string> GetPropPageIDs() const override;
    static constexpr const char* kProgId = "KORBEX.KorbexCtrl.1";
    static constexpr DWORD kMiscStatus = 0x20191;

    CKorbexCtrl();
    ~CKorbexCtrl() override;
    // Controls of this library alive now, for its DllCanUnloadNow.
    static std::atomic<int> s_nLive;

    // One function both loads and saves, depending on the exchange object it is given.
    void DoPropExchange(CPropExchange* pPX) override;
    // The dialogs the members run (sign name, road attributes, alert zone, font,
    // the pick dialogs); tests put their own in.
    void SetDialogs(std::unique_ptr<CKorbexDialogs> dialogs);
    // The reference is good until SetDialogs puts another object in place, which destroys the old
    // one; do not keep it across that call.
    CKorbexDialogs& Dialogs() { return *m_pDialogs; }

    // Engine hooks.
    void SendRedraw() override;
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& question) override;
    bool RunZoneDialog(CAlertZoneInput& input) override;
    bool RunSignNameDialog(CSignNameInput& input) override;
    bool RunRoadDialog(CRoadInput& input) override;

    // _DKorbex ---------------------------------------------------------------------
    std::string GetHostName();
    void SetHostName(LPCTSTR value);
    short GetPort();
    void SetPort(short value);
    std::string GetURL();
    void SetURL(LPCTSTR value);
    std::string GetMapFile();
    void SetMapFile(LPCTSTR value);
    // From here on the signatures are also the dispatch interface: DispFunction is given just an
    // id and a member pointer, so the parameter types here decide how a host's arguments are
    // converted. Changing a type or the order changes the call for hosts as well.
    BOOL IMapDrawMove(LONG sx, LONG sy, LONG ex, LONG ey);
    BOOL IMapDraw();
    BOOL IMapFixMove(LONG sx, LONG sy, LONG ex, LONG ey);
    void IMapWinResize(LONG drawWidth, LONG drawHeight);
    BOOL IMapZoomUp();
    BOOL IMapZoomDown();
    void ISearchGpsSign();
    BOOL ISaveSign2File(LPCTSTR signName, LPCTSTR signSource, short signLevel, short signType, LONG x, LONG y);
    void ICalcXYToNE(short x, short y, LONG* longitude, LONG* latitude);
    void ICalcNEToXY(LONG longitude, LONG latitude, short* x, short* y);
    // Gives its results as doubles, whereas ICalcXYToNE takes short positions and gives LONG
    // values. The two are separate entries, 15 and 13, and cannot stand in for each other.
    void ICalcXY2NE(LONG x, LONG y, double* longitude, double* latitude);
    BOOL IRemoveCar(LPCTSTR carId);
    BOOL IMapDrawLine(double sLongitude, double sLatitude, double eLongitude, double eLatitude, short lineWidth,
                      LONG lineColor);
    BOOL IRemoveLine();
    // A C++ caller gets no result, but a host calling through id 19 receives TRUE.
    void IMapDrawPoint(double longitude, double latitude, short ptWidth, LONG ptColor);
    BOOL ICalcNE2XY(double longitude, double latitude, LONG* x, LONG* y);
    LONG ICalcTwoPtDist(double sLongitude, double sLatitude, double eLongitude, double eLatitude);
    std::string IMapFindSign(double longitude, double latitude, short signType);
    std::string IMapFindPlace(double longitude, double latitude);
    BOOL IDrawSignPoint();
    BOOL ICancelDrawSign();
    BOOL InitKorbex();
    BOOL IChangeMap(double longitude, double latitude);
    BOOL IGetCurrRegion(std::string* province, std::string* city, std::string* county);
    std::string IMapFindRoad(double longitude, double latitude, short* roadLevel);
    BOOL IGetRegionByNE(double longitude, double latitude, std::string* prov, std::string* city, std::string* county);
    BOOL IMapCalcRoute(double sLongitude, double sLatitude, double eLongitude, double eLatitude,
                       std::string* arrRoadName, short* nameTotal);
    BOOL ICancelDrawRoute();
    BOOL IDrawBusCar(LPCTSTR busId, double longitude, double latitude, LPCTSTR iconName, short upOrDn,
                     LPCTSTR lineName, short stationIdx, LONG distToNext);
    void IGetVersion(std::string* ctrlVersion, std::string* mapVersion);
    BOOL IGetAllBusLine(std::string* arrBusLine, short* lineTotal);
    void IShowBusLine();
    std::string IGetBusStaion(LPCTSTR lineName, short upOrDn, short stationIdx);
    void SignIconSize(short size);
    short GetAdmonishCountMember();
    void GetAdmonishNCMember(short count, short num, std::string* adName, std::string* adCode);
    BOOL IsAdmonishInterMember(double longitude, double latitude, LPCTSTR adCode);
    BOOL CreateSignOnlyPointMember(LONG dx, LONG dy);
    BOOL ChangeSignOnlyPointMember(LONG dx, LONG dy);
    BOOL DelSignOnlyPointMember(LONG dx, LONG dy);
    BOOL ReleaseSysRm();
    BOOL DelOnlyRoadMember(LONG dx, LONG dy);
    BOOL DispRoadPoint();
    BOOL CreateOnlyRoadMember(LONG dx, LONG dy, short dictate);
    BOOL MoveSignOnlyPointMember(LONG mx, LONG my, short dictate);
    BOOL NewAddAdmonishOneMember(LONG dx, LONG dy, short dictate);
    BOOL IMapScaling(LONG bx, LONG by, LONG fx, LONG fy, short dictate);
    std::string IGetSelectSign(double* longitude, double* latitude, short dictate);
    BOOL DispAdmonishNet();
    BOOL IMapDrawCar(LPCTSTR carId, double longitude, double latitude, LPCTSTR iconName, short icView);
    std::string GetLinkFile(LONG dx, LONG dy);
    BOOL IMapGetPcb(std::string* province, std::string* city, std::string* county, std::string* pcb);
    BOOL IMapNoDispRoad(LPCTSTR linkName);
    void SetLG(LPCTSTR language);
    void GetLG(std::string* language);
    BOOL SetServer(LPCTSTR serverName);
    std::string IMapFindNearSignZY(double longitude, double latitude, LONG* longitudeZY, LONG* latitudeZY,
                                   short signType);
    BOOL DispSignPoint(LONG longitudeZY, LONG latitudeZY, LPCTSTR signName, short signType);
    std::string GetLinkFileSup(LONG dx, LONG dy, LONG* fx, LONG* fy, LONG* ex, LONG* ey);
    BOOL ChangeMapLinkName(LPCTSTR fileName);
    BOOL SetMapLevel(short level);
    short GetMapLevel();
    BOOL SetMapFont();
    BOOL SetMapIcon(short rei, short with, short size);
    void ICalcXYToNEZY(short x, short y, LONG* longitudeZY, LONG* latitudeZY);
    std::string IGetRectSign(LONG x1, LONG y1, LONG x3, LONG y3, double* longitude, double* latitude, short set);
    BOOL IMapDrawPointZY(LONG longitudeZY, LONG latitudeZY, short ptWidth, LONG ptColor);
    // The four CalcRouteNav members share one parameter list, which is also that of RouteNav after
    // its slot and preset. A change to one list has to be repeated in the others to keep them
    // alike.
    BOOL CalcRouteNavF(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                       short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName,
                       short* nameTotal);
    BOOL CalcRouteNavS(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                       short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName,
                       short* nameTotal);
    BOOL CalcRouteNavT(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                       short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName,
                       short* nameTotal);
    BOOL CalcRouteNavO(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith,
                       short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName,
                       short* nameTotal);
    BOOL MapNavi(LONG* roadPoint, short pointTotal, LPCTSTR carId, LPCTSTR iconName);
    std::string IGetRoadNameCross(short isCross, LPCTSTR roadName, short signType);
    BOOL NaviCar(LPCTSTR carId, LONG longitudeZY, LONG latitudeZY, LPCTSTR iconName);
    BOOL SetRway(LPCTSTR serverSn, short reverse);
    BOOL GetRailwayRPHMember(double longitude, double latitude, double angle, LPCTSTR servetSn, short reverse,
                             std::string* roadName, std::string* platformName, std::string* hodometName);
    BOOL SetContantaPHA(short r, short g, short b, short pha);
    BOOL SetRoadColor(short tal, short* r, short* g, short* b);
    BOOL SetbgColor(short tal, short* r, short* g, short* b);
    BOOL SetOrigin(double gx, double gy, short type);
    BOOL CateDistAngle(LONG x, LONG y, double* dist, double* angle);
    void AboutBox();

    // Engine work of the window ---------------------------------------------------------
    LRESULT RebuildMap();
    void ProjectAll();
    bool RenderMap();
    // The picture the host sees: map image and overlays. Null before the first paint.
    CDC* HostPicture() { return m_bHostPicture ? &m_dcHost : nullptr; }
    // Read-only access to the control's own canvas; the reference lives no longer than the
    // control.
    const CMapCanvas& MapCanvas() const { return m_canvas; }
    COLORREF MapPixel(int x, int y);
    COLORREF HostPixel(int x, int y);
    // Icons of the sign categories (1 to 17) and the navigation car, drawn by us.
    CBitmap* SignIcon(int category, int size);
    // The big icon of the control's dialogs (32 x 32, drawn by us), kept with the
    // control.
    HICON DialogIcon();

    // Rendering pieces (public for the tests).
    void DrawAreas(const CRoadCell& cell);
    void DrawRoads(const std::list<CRoad>& roads, int pass, bool dots, CDC* dotDC = nullptr);
    int RoadWidth() const;
    // Being static, it gets the type and value as arguments and cannot read the state of a
    // control.
    static std::string EyeText(int type, int value);
    enum CalloutKind { CalloutRoad, CalloutGeneral, CalloutSign };
    RECT CalloutBox(CDC* pDC, int x, int y, const std::string& text, CalloutKind kind) const;
    CSize TextExtent(CDC* pDC, const std::string& text);
    // Takes the text size as an argument where CalloutBox takes a device context, so a box can be
    // computed without one.
    RECT CalloutBoxFor(int x, int y, const std::string& text, CalloutKind kind, CSize extent) const;
    void Callout(CDC* pDC, int x, int y, const std::string& text, CalloutKind kind);
    void DrawSignMark(CDC* pDC, const CMapSign& sign);
    bool DrawSign(CDC* pDC, const CMapSign& sign);
    bool DrawStationMark(CDC* pDC, const CRoadVertex& station);
    void DrawMarkedSign(CDC* pDC);
    void DrawSignLayer(CDC* pDC);
    void DrawShownBusLines(CDC* pDC);
    void DrawBusSchematic(CDC* pDC);
    bool DrawCarOrBus(const std::string& id, int x, int y, const std::string& iconName, const std::string& lineName,
                      int direction, int stationIndex, int distToNext);
    BOOL DrawCarIcon(const std::string& label, int sx, int sy, const std::string& iconFile);
    void RedrawCars();
    void DrawUserLine(CDC* pDC, int sx1, int sy1, int sx2, int sy2, int width, COLORREF colour);
    BOOL DragPreview(int sx, int sy, int ex, int ey);
    void RepaintHostArea();
    int SetBusSchematic(BOOL on);

    // Display state ----------------------------------------------------------------------
    COLORREF m_rgbBackground;
    // Valid indexes are 0 to 8. The constructor gives white to 0, red to 1, and the same yellow,
    // RGB(212, 212, 0), to 3, 6, 7 and 8.
    std::array<COLORREF, 9> m_rgbRoad;
    // Fourteen entries let a class number serve directly as the index: class 8 has RGB(107, 167,
    // 229), and class 13 is the last entry. Entry 0 lies outside the classes.
    std::array<COLORREF, 14> m_rgbArea;  // classes 1 to 13
    COLORREF m_rgbVeil;
    int m_nVeilAlpha = 160;
    std::unique_ptr<CFont> m_pMapFont;
    COLORREF m_rgbMapText = 0;
    int m_nSignMode = 0;
    int m_nSignRadius = 0;
    int m_nIconSize = 32;
    BOOL m_bBusSchematic = FALSE;
    BOOL m_bShowCategorySigns = FALSE;
    // Nineteen entries, so that type 18 is the last valid index and no offset is needed. Entry 0
    // belongs to no type and is left alone by ChooseSignCategories.
    std::array<bool, 19> m_bCategoryShown{};  // sign types 1 to 18
    BOOL m_bShowRoadPoints = FALSE;
    BOOL m_bShowZones = FALSE;
    std::string m_strNoDrawRoad;
    // The sign last handed over by WM_MAP_SHOW_SIGN, held as a copy. Its nameLength is kept at 40
    // whatever the source record said.
    CMapSign m_markedSign;
    // Slot numbers run from 0 to 4.
    std::array<CRouteSlot, 5> m_slots;
    // This starting value holds until InitKorbex replaces it with the engine's origin in user
    // mode.
    MapXY m_ptDistOrigin{26107192, 20445305};
    int m_nKeptHalfW = 0, m_nKeptHalfH = 0, m_nKeptCx = 0, m_nKeptCy = 0;
    // A BYTE, so counting on from 255 comes round to 0.
    BYTE m_nResizeCount = 0;
    bool m_bRendering = false;
    int m_nNaviPauseMs = 150;

    // Persistent properties.
    std::string m_strHostName = "map.example.com";
    short m_nPort = 8089;
    std::string m_strURL = "/down.jsp";

protected:
    int OnCreate(LPCREATESTRUCT lpCreateStruct);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    BOOL OnEraseBkgnd(CDC* pDC);
    // Both parameters are ignored; the result of RebuildMap becomes the result of the message.
    LRESULT OnMapRedraw(WPARAM wParam, LPARAM lParam);
    LRESULT OnMapLoadRegion(WPARAM wParam, LPARAM lParam);
    LRESULT OnMapShowSign(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void RegisterMembers();
    bool EnsureSurface(CDC& dc, CBitmap& bmp, int width, int height, CSize& size);
    void HostChanged();
    BOOL RouteNav(int slot, char preset, double sLng, double sLat, double eLng, double eLat, short caleDraw,
                  short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal,
                  std::string* roadName, short* nameTotal);
    void DrawRouteSlots(CDC* pDC);
    void DrawPolyline(CDC* pDC, const std::vector<POINT>& points, COLORREF colour, int width, bool circles);
    void DrawUserRoads(CDC* pDC);
    void LabelSegment(CDC* pDC, const CRoadSegment& segment, const std::string& name);
    void DrawRoadLabels(CDC* pDC, const std::list<CRoad>& roads);
    // Takes causes 0 to 7 and writes the first text of each; a new cause beyond that needs a
    // larger m_bLogged.
    void LogOnce(int cause, const std::string& text);
    CBitmap* CarIcon(const std::string& file);

    // Never null after construction, since SetDialogs ignores null. As the first of these private
    // members it is destroyed after the others, which is why the destructor closes the dialogs'
    // windows beforehand.
    std::unique_ptr<CKorbexDialogs> m_pDialogs;
    CMapCanvas m_canvas;
    CDC m_dcMap;
    CBitmap m_bmpMap;
    CSize m_sizeMap{0, 0};
    bool m_bMapImage = false;
    // OnPaint reads this context and m_sizeHost only while m_bHostPicture is set. The flag must
    // therefore not be raised before the context, its bitmap and the size fit together.
    CDC m_dcHost;
    CBitmap m_bmpHost;
    CSize m_sizeHost{0, 0};
    bool m_bHostPicture = false;
    CSignPlacer m_placer;
    std::array<bool, 8> m_bLogged{};
    // The map owns the bitmaps, and SignIcon hands out plain pointers. Adding entries does not
    // move a bitmap, but erasing one leaves earlier pointers dangling.
    std::map<long long, std::unique_ptr<CBitmap>> m_signIcons;
    // Null until there is an icon; the destructor releases it with DestroyIcon.
    HICON m_hDialogIcon = nullptr;
    std::map<std::string, std::unique_ptr<CBitmap>> m_carIcons;
    // Sizes measured in one font are wrong for another, so the entries must not be used after the
    // map's font changes.
    std::unordered_map<std::string, CSize> m_textExtents;  // of the map's font
    CPen m_penCallout, m_penSignFrame;
    CBrush m_brushCallout, m_brushSignFrame;
};
