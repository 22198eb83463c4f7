/*
 * Builds one CBusStation value from an XML station element, with its related lines in document
 * order.
 */
#include "BusStation.h"

#include "GisXml.h"

#include <tinyxml.h>

using namespace gisxml;

CBusStation CBusStation::Read(const TiXmlElement* element) {
    CBusStation s;
    s.m_strStationId = Text(element, "StationId");
    s.m_strStationName = Text(element, "StationName");
    s.m_dLongitude = Double(element, "Longitude");
    s.m_dLatitude = Double(element, "Latitude");
    s.m_strStationCode = Text(element, "StationCode");
    s.m_nStationType = Int(element, "StationType");
    s.m_strDescription = Text(element, "Description");
    // VersionId is read as a number here, whereas CBusLine keeps its version ID as text, so
    // matching the two needs a conversion.
    for (const TiXmlElement* r = FirstItem(element, "RelLineList", "RelLine"); r; r = r->NextSiblingElement("RelLine"))
        s.m_relLines.push_back({Text(r, "LineId"), Text(r, "LineName"), Int(r, "VersionId"), Text(r, "Version")});
    return s;
}
