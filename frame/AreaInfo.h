#pragma once
// An area of the geographic-information file with its polygons.
#include <string>
#include <vector>

class TiXmlElement;

struct CPolygonPoint {
    int OrderNum = 0;
    double Longitude = 0, Latitude = 0, LongitudeOffset = 0, LatitudeOffset = 0;
};

struct CAreaPolygon {
    std::string Id;
    std::string Name;
    int PolygonType = 0;
    int IconSN = 0;  // the "iconSN" property, 0 without one
    std::vector<CPolygonPoint> points;
};

class CAreaInfo {
public:
    virtual ~CAreaInfo() = default;
    static CAreaInfo Read(const TiXmlElement* element);

    std::string m_strId;
    std::string m_strAreaName;
    int m_nAreaType = 0;
    std::string m_strAreaCode;
    std::string m_strRemark;
    std::vector<CAreaPolygon> m_polygons;
};
