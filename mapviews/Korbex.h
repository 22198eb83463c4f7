/*
 * Lets callers drive the map control as an ordinary CWnd. The class declares no fields of its own,
 * so what the methods set or draw is held by the control, and Create has to succeed before the
 * others have anything to call. Results come back as a return value, through pointer arguments, or
 * both. Positions on the ground are passed longitude first, then latitude.
 */
#pragma once
// Orvek's handle on the vector-map control Korbex: a window that creates the control
// by its class id as its child and gives each member of _DKorbex a method with plain
// arguments (one dispatch call each). Texts are GBK; coordinates ddmm.mmmm.
#include <string>

#include "Wnd.h"

// Kept in the braced text form of a class id. Being inline, it is one object however many sources
// include this header.
inline constexpr const char* kKorbexClassId = "{5E8F799C-8704-4F60-9ADE-4617E32D3BAE}";

class CKorbex : public CWnd {
    // Creation by runtime class uses the default constructor, which takes no window arguments, so
    // an object made that way still needs Create.
    DECLARE_DYNCREATE(CKorbex)

public:
    CKorbex();
    ~CKorbex() override;
    // Creates the control (no saved state); FALSE when it cannot be made.
    BOOL Create(LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Overrides the CWnd virtual, so creation through a base pointer also arrives here. The
    // argument count picks the overload: five go to the one above, six or seven to this one.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID, void* pContext = nullptr) override;

    // Properties 1 to 4.
    std::string GetHostName();
    void SetHostName(LPCTSTR value);
    short GetPort();
    // A short ends at 32767; a port such as 40000 arrives as -25536, the same sixteen bits.
    void SetPort(short value);
    std::string GetURL();
    void SetURL(LPCTSTR value);
    std::string GetMapFile();
    void SetMapFile(LPCTSTR value);

    // Members 5 to 77 and AboutBox.
    BOOL IMapDrawMove(LONG sx, LONG sy, LONG ex, LONG ey);
    BOOL IMapDraw();
    BOOL IMapFixMove(LONG sx, LONG sy, LONG ex, LONG ey);
    void IMapWinResize(LONG drawWidth, LONG drawHeight);
    BOOL IMapZoomUp();
    BOOL IMapZoomDown();
    void ISearchGpsSign();
    BOOL ISaveSign2File(LPCTSTR signName, LPCTSTR signSource, short signLevel, short signType, LONG x, LONG y);
    void ICalcXYToNE(short x, short y, LONG* longitude, LONG* latitude);
    // ICalcNEToXY and ICalcNE2XY differ in types, not just spelling: this one takes LONG positions
    // and gives short pixels, the other takes doubles and gives LONG pixels. A double passed here
    // converts silently and loses its fraction, 11623.45 becoming 11623.
    void ICalcNEToXY(LONG longitude, LONG latitude, short* x, short* y);
    void ICalcXY2NE(LONG x, LONG y, double* longitude, double* latitude);
    BOOL IRemoveCar(LPCTSTR carId);
    // In ddmm.mmmm, 116 degrees 23.45 minutes is written 11623.45, and 39 degrees 54.5 minutes is
    // 3954.5. All four positions are doubles, so swapped arguments still compile.
    BOOL IMapDrawLine(double sLongitude, double sLatitude, double eLongitude, double eLatitude, short lineWidth, LONG lineColor);
    BOOL IRemoveLine();
    void IMapDrawPoint(double longitude, double latitude, short ptWidth, LONG ptColor);
    BOOL ICalcNE2XY(double longitude, double latitude, LONG* x, LONG* y);
    // Positions in ddmm.mmmm can't simply be subtracted: 1200.0 and 1159.0 differ by 41 as numbers
    // but lie one minute apart.
    LONG ICalcTwoPtDist(double sLongitude, double sLatitude, double eLongitude, double eLatitude);
    std::string IMapFindSign(double longitude, double latitude, short signType);
    std::string IMapFindPlace(double longitude, double latitude);
    BOOL IDrawSignPoint();
    BOOL ICancelDrawSign();
    BOOL InitKorbex();
    BOOL IChangeMap(double longitude, double latitude);
    BOOL IGetCurrRegion(std::string* province, std::string* city, std::string* county);
    // The text is the return value and the level comes through the pointer. As texts are GBK, the
    // string's length counts bytes, and cutting it at any byte may split a character.
    std::string IMapFindRoad(double longitude, double latitude, short* roadLevel);
    BOOL IGetRegionByNE(double longitude, double latitude, std::string* prov, std::string* city, std::string* county);
    BOOL IMapCalcRoute(double sLongitude, double sLatitude, double eLongitude, double eLatitude, std::string* arrRoadName, short* nameTotal);
    BOOL ICancelDrawRoute();
    BOOL IDrawBusCar(LPCTSTR busId, double longitude, double latitude, LPCTSTR iconName, short upOrDn, LPCTSTR lineName, short stationIdx, LONG distToNext);
    void IGetVersion(std::string* ctrlVersion, std::string* mapVersion);
    BOOL IGetAllBusLine(std::string* arrBusLine, short* lineTotal);
    void IShowBusLine();
    std::string IGetBusStaion(LPCTSTR lineName, short upOrDn, short stationIdx);
    void SignIconSize(short size);
    short GetAdmonishCount();
    void GetAdmonishNC(short count, short num, std::string* adName, std::string* adCode);
    BOOL IsAdmonishInter(double longitude, double latitude, LPCTSTR adCode);
    BOOL CreateSignOnlyPoint(LONG dx, LONG dy);
    BOOL ChangeSignOnlyPoint(LONG dx, LONG dy);
    BOOL DelSignOnlyPoint(LONG dx, LONG dy);
    BOOL ReleaseSysRm();
    BOOL DelOnlyRoad(LONG dx, LONG dy);
    BOOL DispRoadPoint();
    BOOL CreateOnlyRoad(LONG dx, LONG dy, short dictate);
    BOOL MoveSignOnlyPoint(LONG mx, LONG my, short dictate);
    BOOL NewAddAdmonishOne(LONG dx, LONG dy, short dictate);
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
    std::string IMapFindNearSignZY(double longitude, double latitude, LONG* longitudeZY, LONG* latitudeZY, short signType);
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
    // The four CalcRouteNav methods share one parameter list, so calling the wrong one still
    // compiles. roadPoint and pointTotal have the types MapNavi takes first; the total is a short,
    // so it can't count past 32767.
    BOOL CalcRouteNavF(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal);
    BOOL CalcRouteNavS(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal);
    BOOL CalcRouteNavT(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal);
    BOOL CalcRouteNavO(double sLng, double sLat, double eLng, double eLat, short caleDraw, short drawWith, short drawColor, LONG* roadDist, LONG* roadPoint, short* pointTotal, std::string* roadName, short* nameTotal);
    BOOL MapNavi(LONG* roadPoint, short pointTotal, LPCTSTR carId, LPCTSTR iconName);
    std::string IGetRoadNameCross(short isCross, LPCTSTR roadName, short signType);
    // Stands outside the numbered run: the 73 methods from IMapDrawMove to IGetRoadNameCross match
    // the numbers 5 to 77.
    void AboutBox();
};
