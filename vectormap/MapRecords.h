#pragma once
// The records of Korbex's map data. They are plain data read from "Map.bin" and the
// user files; the reader, the view, the searches and the route search share them.
// Positions are 1/100 arc-second (x longitude, y latitude); screen positions are the
// 16-bit projection of the current view.
#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "KeyMap.h"
#include "WinTypes.h"

constexpr int kMapKeyLength = 8;

// Records delete through their base (virtual destructor); that alone would leave them
// without move operations, and every container growth would deep-copy them.
#define KORBEX_RECORD(X)                  \
    X() = default;                        \
    X(const X&) = default;                \
    X(X&&) noexcept = default;            \
    X& operator=(const X&) = default;     \
    X& operator=(X&&) noexcept = default;

struct MapXY {
    int x = 0;
    int y = 0;
    bool operator==(const MapXY&) const = default;
};

class CMapPoint {
public:
    virtual ~CMapPoint() = default;
    KORBEX_RECORD(CMapPoint)
    int x = 0;
    int y = 0;
    short sx = 0;
    short sy = 0;
};

class CSubRegion {
public:
    virtual ~CSubRegion() = default;
    KORBEX_RECORD(CSubRegion)
    std::string name;
    std::string key;
    WORD value1 = 0;
    WORD value2 = 0;
    std::array<MapXY, 3> corners{};
};

// A key kept in its 8 bytes (zero-padded): regions hold 32 neighbour keys each, and
// all regions of the map stay in memory for the whole run.
struct CMapKey {
    std::array<char, kMapKeyLength> bytes{};
    CMapKey() = default;
    CMapKey(const std::string& text) {  // NOLINT: keys convert from text freely
        for (std::size_t i = 0; i < bytes.size() && i < text.size(); ++i) bytes[i] = text[i];
    }
    bool Empty() const { return bytes[0] == 0; }
    std::string Text() const {
        std::size_t n = 0;
        while (n < bytes.size() && bytes[n]) ++n;
        return std::string(bytes.data(), n);
    }
    bool operator==(const std::string& text) const { return Text() == text; }
};

struct CNeighbourGroup {
    std::array<CMapKey, 8> keys;
    WORD value1 = 0;
    WORD value2 = 0;
};

class CMapRegion {
public:
    virtual ~CMapRegion() = default;
    std::string key;
    std::string name;
    WORD valueA = 0;
    WORD valueB = 0;
    BYTE groupSize = 8;
    std::array<CNeighbourGroup, 4> groups;  // north, south, west, east
    std::array<WORD, 4> box{};
    std::string routeKey;
    std::array<MapXY, 3> corners{};  // north-west, south-west, south-east
    std::vector<CMapPoint> boundary;
    std::list<CMapPoint> spare;
    std::list<CSubRegion> subRegions;

    // Copy of every field; the spare list of a copy starts empty.
    CMapRegion() = default;
    CMapRegion(const CMapRegion& other);
    CMapRegion& operator=(const CMapRegion& other);
    CMapRegion(CMapRegion&&) noexcept = default;
    CMapRegion& operator=(CMapRegion&&) noexcept = default;
};

class CIndexEntry {
public:
    virtual ~CIndexEntry() = default;
    KORBEX_RECORD(CIndexEntry)
    std::string key;
    DWORD offset = 0;
    DWORD size = 0;
};

class CBlockBounds : public CIndexEntry {
public:
    MapXY centre;
    MapXY corner1;
    MapXY corner2;
};

class CAdminArea {
public:
    virtual ~CAdminArea() = default;
    KORBEX_RECORD(CAdminArea)
    std::string key;
    std::string name;
    std::string countyKey;
    BYTE kind = 0;  // 2 province, 3 city, 4 county
};

class CMapSign : public CMapPoint {
public:
    std::string regionKey;
    std::string name;
    std::string text1;
    std::array<std::string, 5> texts;
    BYTE nameLength = 30;
    BYTE link1Letter = 0;
    WORD link1Number = 0;
    BYTE link2Letter = 0;
    WORD link2Number = 0;
    WORD valueC = 0;
    DWORD valueD = 0;
    BYTE category = 0;
    BYTE flag1 = 255;
    BYTE flag2 = 255;
    // Keyword match results of the fuzzy sign search.
    int piecesFound = 0;
    int firstPiece = -1;
};

class CRoadVertex : public CMapPoint {
public:
    BYTE attr1 = 0;
    BYTE stationAttr = 0;
    BYTE attr2 = 0;
    WORD value = 0;
    BYTE roadLetter = 0;
    WORD roadNumber = 0;
    WORD stationValue = 0;
    std::string regionKey;
    std::string roadName;
};

class CRoadSegment {
public:
    virtual ~CRoadSegment() = default;
    KORBEX_RECORD(CRoadSegment)
    BYTE attr1 = 0;
    BYTE attr2 = 0;
    std::string name;
    BYTE direction = 'D';
    BYTE roadLevel = 0;  // low half of the class byte
    BYTE nameLevel = 0;  // high half
    BYTE laneType = 0;
    BYTE roadHeight = 0;
    std::array<BYTE, 4> tail{};
    WORD vertexCount = 0;
    std::vector<CRoadVertex> vertices;
    BYTE ClassByte() const { return static_cast<BYTE>((roadLevel & 0x0F) | (nameLevel << 4)); }
};

class CRoad {
public:
    virtual ~CRoad() = default;
    KORBEX_RECORD(CRoad)
    BYTE letter = 0;
    WORD number = 0;
    BYTE segmentCount = 0;
    BYTE roadType = 0;
    BYTE deleted = 0;
    std::list<CRoadSegment> segments;
};

class CAreaPolyline {
public:
    virtual ~CAreaPolyline() = default;
    KORBEX_RECORD(CAreaPolyline)
    WORD areaClass = 0;
    std::vector<CMapPoint> points;
};

class CRoadCell {
public:
    virtual ~CRoadCell() = default;
    KORBEX_RECORD(CRoadCell)
    std::list<CRoad> roads;
    std::list<CAreaPolyline> areas;
    std::string key;
};

class CMapBusLine : public CRoadVertex {
public:
    std::string lineName;
    std::string description;
    std::string code;
    DWORD stationOffset = 0;
    WORD stationCount = 0;
    std::vector<CRoadVertex> stations;
};

class CBusStation : public CMapPoint {
public:
    std::string name;
    BYTE stopFlag = 0;
    BYTE attrB = 0;
    int diagramIndex = -1;  // arch point of the stop in the line diagram, set by its paint
};

class CBusLine {
public:
    virtual ~CBusLine() = default;
    KORBEX_RECORD(CBusLine)
    WORD numberA = 0;
    WORD numberB = 0;
    std::string name;
    BYTE upAttr = 0;
    WORD upValue = 0;
    std::vector<CBusStation> upStops;
    std::vector<CBusStation> upPoints;
    BYTE downAttr = 0;
    WORD downValue = 0;
    std::vector<CBusStation> downStops;
    std::vector<CBusStation> downPoints;
    std::vector<MapXY> upDiagram, downDiagram;  // 1000 arch points each, screen pixels
    int shown = 0;
};

struct CLinkSlot {
    BYTE letter = 'x';
    WORD number = 255;
    std::array<BYTE, 4> attrs{};  // attrs[2] road class, attrs[3] direction ('D' two-way)
    DWORD cost = 0;
    MapXY target;
    bool IsEmpty() const { return (letter == 'x' || letter == 'X') && number == 255; }
    bool SameKey(const CLinkSlot& o) const { return letter == o.letter && number == o.number; }
};

class CCrossing : public CMapPoint {
public:
    std::string key;
    std::array<CLinkSlot, 4> slots;
    std::array<WORD, 4> linkValues{};
    std::string linkKey;
};

class CRouteNode {
public:
    virtual ~CRouteNode() = default;
    KORBEX_RECORD(CRouteNode)
    std::string key;
    std::array<MapXY, 3> points{};
};

class CRouteGraph;

class CRouteCell {
public:
    virtual ~CRouteCell() = default;
    KORBEX_RECORD(CRouteCell)
    std::string name;
    std::array<MapXY, 3> corners{};
    std::array<std::vector<std::string>, 4> neighbours;
    std::vector<CRouteNode> nodes;
    // Letter index tables: 1-based position of the first crossing whose first slot has
    // the letter, 0 for none. The file keeps 16 bits; cells of more than 65535
    // crossings get their index from the sorted crossings instead.
    std::vector<CCrossing> crossingsA;
    std::array<DWORD, 52> indexA{};
    std::vector<CCrossing> crossingsB;
    std::array<DWORD, 52> indexB{};
    // The crossing graph of vector A, made by the first route search of the cell.
    std::shared_ptr<CRouteGraph> graph;
};

class CRouteSearchNode {
public:
    virtual ~CRouteSearchNode() = default;
    KORBEX_RECORD(CRouteSearchNode)
    const CCrossing* crossing = nullptr;
    int g = 0x7FFFFFFF;
    int h = 0x7FFFFFFF;
    BYTE state = 2;  // 2 unvisited, 1 open, 0 closed
    BYTE spare = 0;
    int parent = -1;  // node index
};

class CAlertZone {
public:
    virtual ~CAlertZone() = default;
    KORBEX_RECORD(CAlertZone)
    std::string name;
    std::string code;
    WORD colour = 0;
    DWORD pointCount = 0;
    std::vector<CMapPoint> points;
    BYTE deleted = 0;
};

class CMapCar : public CMapPoint {
public:
    std::string carId;
    std::string iconName;
    BYTE direction = 0;
    std::string lineName;
    WORD stationIndex = 0;
    WORD distanceToNext = 0;
};

class CMapLine {
public:
    virtual ~CMapLine() = default;
    KORBEX_RECORD(CMapLine)
    CMapPoint start;
    CMapPoint end;
    COLORREF colour = 0x00FF0000;  // RGB(0, 0, 255)
    int width = 1;
};

using CRegionMap = CKeyMap<CMapRegion>;

// Text of a key or a zero-padded field: the bytes up to the first zero.
std::string FieldText(const char* bytes, std::size_t width);
// The key of the same place in another table: first character moved by delta
// (-16, +16, +6 or +22), the other seven kept.
std::string ShiftKeyLetter(const std::string& key, int delta);
// "%c%d" of a road link.
std::string LinkKeyText(BYTE letter, WORD number);

// Container operations shared by the reader, the engine and the editing members.
std::unique_ptr<CMapRegion> NewRegion();
std::unique_ptr<CRoadCell> NewRoadCell();
void PutRegion(std::unique_ptr<CMapRegion> region, CRegionMap& map);
BOOL CopyRegionByKey(const CRegionMap& map, const std::string& key, CMapRegion* target);
void InsertCell(std::unique_ptr<CRoadCell> cell, std::list<std::unique_ptr<CRoadCell>>& list, BOOL atBack);
void EditPointStack(const CMapPoint& point, std::list<CMapPoint>& list, BOOL drop);
void AddUserSign(int category, const std::string& name, const CMapPoint& point, std::list<CMapSign>& list);
BOOL DeleteUserSignNear(int x, int y, std::list<CMapSign>& list);
BOOL TakeItemByKey(std::list<std::unique_ptr<CRoadCell>>& from, std::list<std::unique_ptr<CRoadCell>>& to,
                   const std::string& key);
void MoveAllItems(std::list<std::unique_ptr<CRoadCell>>& from, std::list<std::unique_ptr<CRoadCell>>& to);
void MoveMapEntries(CRegionMap& from, CRegionMap& to);
