#pragma once
// A bus line of the geographic-information file: its first version of status 1
// (or its last version, without data) with the points, stops and areas of it, and
// the positions of its stations taken from the points that are stations.
#include <array>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;

struct CLinePoint {
    std::string Id;
    int UpDown = 0;
    int OrderNum = 0;
    double Longitude = 0, Latitude = 0, LongitudeOffset = 0, LatitudeOffset = 0;
    int DataProp = 0;
    int StationType = 0;
    std::string StationId;
};

struct CLineStation {
    std::string Id;
    int UpDown = 0;
    std::string StationId;
    std::string StationName;
    int OrderNum = 0;
    int SoundCode = 0;
    int StationSign = 0;
    std::string StationAlias;
    int LagTimeLimit = 0;
};

struct CLineArea {
    std::string AreaId;
    int OrderNum = 0;
    int AreaType = 0;
};

class CBusLine {
public:
    virtual ~CBusLine() = default;
    // Reads a "BusLine" element; missing elements read as empty or 0.
    static CBusLine Read(const TiXmlElement* element);

    std::string m_strLineId;
    std::string m_strLineCode;
    std::string m_strLineName;
    int m_nLineType = 0;
    std::string m_strVersionId;
    std::string m_strVersionCode;
    int m_nVersionStatus = 0;
    std::vector<CLinePoint> m_points;
    std::vector<CLineStation> m_stations;
    std::vector<CLineArea> m_areas;
    // Station ID -> longitude, latitude, longitude offset, latitude offset.
    std::map<std::string, std::array<double, 4>> m_mapStationPos;
};
