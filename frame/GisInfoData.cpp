/*
 * Turns the XML text of the geographic-information file into maps keyed by ID, and copies the
 * lines and areas from them into the layer data of the map views. Load reads the bytes and passes
 * them to Parse, which builds the document and, only when it is usable, has ReadDocument fill the
 * maps. The document stays owned here because ClassElements hands out pointers into it, while
 * NameOf and FillLayers work from the maps alone.
 */
#include "GisInfoData.h"

#include "GisLayerData.h"
#include "GisXml.h"
#include "Paths.h"
#include "XmlInput.h"

#include <tinyxml.h>

#include <fstream>
#include <sstream>

// Constructor and destructor are defined here because the header only forward-declares
// TiXmlDocument, and unique_ptr needs the complete type to delete it.
CGisInfoData::CGisInfoData() = default;
CGisInfoData::~CGisInfoData() = default;

BOOL CGisInfoData::Load(const std::string& path) {
    // Binary mode gives Parse the file's bytes unchanged, without line-end translation.
    std::ifstream in(paths::ToFsPath(path), std::ios::binary);
    if (!in) {
        m_bGisInfoLoaded = FALSE;
        return FALSE;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Parse(text.str());
}

BOOL CGisInfoData::Parse(const std::string& xml) {
    m_docGisInfo = std::make_unique<TiXmlDocument>();
    CXmlInput::ParseLegacy(*m_docGisInfo, xml);
    CXmlInput::ToSystemCodePage(*m_docGisInfo, xml);
    // A text that parses without error but has no root element counts as not loaded too, so
    // ReadDocument can rely on a root.
    m_bGisInfoLoaded = !m_docGisInfo->Error() && m_docGisInfo->RootElement() != nullptr;
    if (m_bGisInfoLoaded) ReadDocument();
    return m_bGisInfoLoaded;
}

void CGisInfoData::ReadDocument() {
    const TiXmlElement* root = m_docGisInfo->RootElement();
    for (const TiXmlElement* e = gisxml::FirstItem(root, "BusLineList", "BusLine"); e; e = e->NextSiblingElement("BusLine")) {
        CBusLine line = CBusLine::Read(e);
        // The names are copied before the line is moved into its map, since the move may leave its
        // strings empty. Of two lines with the same ID the later one stays.
        m_mapLineName[line.m_strLineId] = line.m_strLineName;
        m_mapLineCodeName[line.m_strLineCode] = line.m_strLineName;
        const std::string id = line.m_strLineId;
        m_mapBusLine[id] = std::move(line);
    }
    for (const TiXmlElement* e = gisxml::FirstItem(root, "StationList", "Station"); e; e = e->NextSiblingElement("Station")) {
        CBusStation station = CBusStation::Read(e);
        m_mapStationName[station.m_strStationId] = station.m_strStationName;
        const std::string id = station.m_strStationId;
        m_mapBusStation[id] = std::move(station);
    }
    for (const TiXmlElement* e = gisxml::FirstItem(root, "AreaList", "Area"); e; e = e->NextSiblingElement("Area")) {
        CAreaInfo area = CAreaInfo::Read(e);
        m_mapAreaName[area.m_strId] = area.m_strAreaName;
        const std::string id = area.m_strId;
        m_mapArea[id] = std::move(area);
    }
}

// The pointers belong to m_docGisInfo: they dangle once another Parse replaces the document or
// this object is destroyed.
std::vector<const TiXmlElement*> CGisInfoData::ClassElements() const {
    std::vector<const TiXmlElement*> list;
    if (!m_bGisInfoLoaded || !m_docGisInfo) return list;
    for (const TiXmlElement* e = gisxml::FirstItem(m_docGisInfo->RootElement(), "LineClassList", "LineClass"); e;
         e = e->NextSiblingElement("LineClass"))
        list.push_back(e);
    return list;
}

std::string CGisInfoData::NameOf(const std::string& classType, const std::string& key) const {
    const std::map<std::string, std::string>* names = classType == "1"   ? &m_mapAreaName
                                                      : classType == "2" ? &m_mapLineName
                                                      : classType == "3" ? &m_mapStationName
                                                                         : nullptr;
    // An unknown class type gives an empty name, just as an unknown key does below.
    if (!names) return "";
    auto it = names->find(key);
    return it == names->end() ? "" : it->second;
}

void CGisInfoData::FillLayers(CGisLayerData& layers) const {
    // Emptied first because the loops below append polygons, points and stations to the entries: a
    // second call would otherwise double them.
    layers.m_mapAreaInfo.clear();
    layers.m_mapBusLine.clear();
    for (const auto& [id, area] : m_mapArea) {
        GisArea& out = layers.m_mapAreaInfo[id];
        out.Id = area.m_strId;
        out.AreaName = area.m_strAreaName;
        for (const CAreaPolygon& p : area.m_polygons) {
            GisPolygon polygon;
            polygon.Name = p.Name;
            polygon.PolygonType = p.PolygonType;
            for (const CPolygonPoint& pt : p.points)
                polygon.points.push_back({pt.Longitude, pt.Latitude, pt.LongitudeOffset, pt.LatitudeOffset});
            out.polygons.push_back(std::move(polygon));
        }
    }
    for (const auto& [id, line] : m_mapBusLine) {
        GisBusLine& out = layers.m_mapBusLine[id];
        out.LineId = line.m_strLineId;
        out.LineName = line.m_strLineName;
        for (const CLinePoint& p : line.m_points) {
            GisLinePoint point;
            point.Longitude = p.Longitude;
            point.Latitude = p.Latitude;
            point.LongitudeOffset = p.LongitudeOffset;
            point.LatitudeOffset = p.LatitudeOffset;
            point.UpDown = p.UpDown;
            out.points.push_back(point);
        }
        for (const CLineStation& s : line.m_stations) out.stations.push_back({s.UpDown, s.StationId, s.StationName});
        for (const auto& [sid, pos] : line.m_mapStationPos) out.stationPositions[sid] = {pos[0], pos[1], pos[2], pos[3]};
    }
}
