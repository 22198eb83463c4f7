#pragma once
// The geographic information the map overlays draw, as the main frame holds it:
// areas by ID (polygons of points) and bus lines by ID (points, stations and the
// stations' positions). Every point keeps its raw position and its corrected
// (offset) position. Filled on the interface thread by whoever reads the user's
// geographic-information file; the overlays only read it.
#include <map>
#include <string>
#include <utility>
#include <vector>

struct GisPoint {
    double Longitude = 0, Latitude = 0;              // raw
    double LongitudeOffset = 0, LatitudeOffset = 0;  // corrected
};

struct GisPolygon {
    std::string Name;
    int PolygonType = 0;  // 1 polyline, 2 single point, other: polygon
    std::vector<GisPoint> points;
};

struct GisArea {
    std::string Id;
    std::string AreaName;
    std::vector<GisPolygon> polygons;
};

struct GisLinePoint : GisPoint {
    int UpDown = 0;  // 0 one direction, other values the other
};

struct GisLineStation {
    int UpDown = 0;
    std::string StationId;
    std::string StationName;
};

struct GisBusLine {
    std::string LineId;
    std::string LineName;
    std::vector<GisLinePoint> points;
    std::vector<GisLineStation> stations;
    std::map<std::string, GisPoint> stationPositions;  // StationId -> position
};

// A circle area of the main frame: radius in metres, centre in degrees.
struct GisCircleArea {
    int radius = 0;
    double lng = 0, lat = 0;
};

class CGisLayerData {
public:
    // The main frame's own areas: polygons (longitude, latitude pairs) and circles.
    std::vector<std::vector<std::pair<double, double>>> m_vecPolygonAreas;
    std::vector<GisCircleArea> m_vecCircleAreas;
    std::map<std::string, GisArea> m_mapAreaInfo;
    std::map<std::string, GisBusLine> m_mapBusLine;
    // Bus-line ID -> vehicle IDs of the line, in the server's order.
    std::multimap<std::string, std::string> m_mapLineCars;
};
