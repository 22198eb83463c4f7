/*
 * Builds one CAreaInfo value from an XML area element, going down from the area's own fields to
 * its polygons and from each polygon to its properties and points. Polygons and points stay in
 * document order: OrderNum is stored but not used for sorting.
 */
#include "AreaInfo.h"

#include "GisXml.h"

#include <tinyxml.h>

using namespace gisxml;

CAreaInfo CAreaInfo::Read(const TiXmlElement* element) {
    CAreaInfo area;
    area.m_strId = Text(element, "Id");
    area.m_strAreaName = Text(element, "AreaName");
    area.m_nAreaType = Int(element, "AreaType");
    area.m_strAreaCode = Text(element, "AreaCode");
    area.m_strRemark = Text(element, "Remark");
    for (const TiXmlElement* p = FirstItem(element, "PolygonList", "Polygon"); p; p = p->NextSiblingElement("Polygon")) {
        CAreaPolygon polygon;
        polygon.Id = Text(p, "Id");
        polygon.Name = Text(p, "Name");
        polygon.PolygonType = Int(p, "PolygonType");
        for (const TiXmlElement* prop = FirstItem(p, "PropList", "Prop"); prop; prop = prop->NextSiblingElement("Prop")) {
            // Properties with another name are skipped. The loop runs on after a match, so the
            // last of several iconSN entries wins.
            if (Text(prop, "Pname") == "iconSN") polygon.IconSN = Int(prop, "Pvalue");
        }
        for (const TiXmlElement* pt = FirstItem(p, "PointList", "Point"); pt; pt = pt->NextSiblingElement("Point"))
            polygon.points.push_back({Int(pt, "OrderNum"), Double(pt, "Longitude"), Double(pt, "Latitude"),
                                      Double(pt, "LongitudeOffset"), Double(pt, "LatitudeOffset")});
        area.m_polygons.push_back(std::move(polygon));
    }
    return area;
}
