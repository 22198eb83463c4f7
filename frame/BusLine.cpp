/*
 * Builds one CBusLine value from an XML line element: the line's own fields first, then a search
 * through its versions for the one whose data is kept. Points, stops and areas are separate lists
 * in document order, linked by IDs only; a stop finds its coordinates through the station position
 * map, which is filled while the points are read.
 */
#include "BusLine.h"

#include "GisXml.h"

#include <tinyxml.h>

using namespace gisxml;

CBusLine CBusLine::Read(const TiXmlElement* element) {
    CBusLine line;
    line.m_strLineId = Text(element, "LineId");
    line.m_strLineCode = Text(element, "LineCode");
    line.m_strLineName = Text(element, "LineName");
    line.m_nLineType = Int(element, "LineType");
    for (const TiXmlElement* ver = FirstItem(element, "BusLineVerList", "BusLineVer"); ver;
         ver = ver->NextSiblingElement("BusLineVer")) {
        // These three fields are written before the status test, so each version passed over is
        // overwritten by the next.
        line.m_strVersionId = Text(ver, "VersionId");
        line.m_strVersionCode = Text(ver, "VersionCode");
        line.m_nVersionStatus = Int(ver, "VersionStatus");
        if (line.m_nVersionStatus != 1) continue;
        for (const TiXmlElement* d = FirstItem(ver, "LineDataList", "LineData"); d; d = d->NextSiblingElement("LineData")) {
            CLinePoint p;
            p.Id = Text(d, "Id");
            p.UpDown = Int(d, "UpDown");
            p.OrderNum = Int(d, "OrderNum");
            p.Longitude = Double(d, "Longitude");
            p.Latitude = Double(d, "Latitude");
            p.LongitudeOffset = Double(d, "LongitudeOffset");
            p.LatitudeOffset = Double(d, "LatitudeOffset");
            p.DataProp = Int(d, "DataProp");
            p.StationType = Int(d, "StationType");
            p.StationId = Text(d, "StationId");
            // The entry must be made before p is moved into the list below, which may leave its
            // StationId empty. A station ID that occurs at several points keeps the position of
            // the last one.
            if (p.StationType == 1)
                line.m_mapStationPos[p.StationId] = {p.Longitude, p.Latitude, p.LongitudeOffset, p.LatitudeOffset};
            line.m_points.push_back(std::move(p));
        }
        for (const TiXmlElement* s = FirstItem(ver, "LineStationList", "LineStation"); s;
             s = s->NextSiblingElement("LineStation")) {
            CLineStation st;
            st.Id = Text(s, "Id");
            st.UpDown = Int(s, "UpDown");
            st.StationId = Text(s, "StationId");
            st.StationName = Text(s, "StationName");
            st.OrderNum = Int(s, "OrderNum");
            st.SoundCode = Int(s, "SoundCode");
            st.StationSign = Int(s, "StationSign");
            st.StationAlias = Text(s, "StationAlias");
            st.LagTimeLimit = Int(s, "LagTimeLimit");
            line.m_stations.push_back(std::move(st));
        }
        for (const TiXmlElement* a = FirstItem(ver, "LineAreaList", "LineArea"); a; a = a->NextSiblingElement("LineArea"))
            line.m_areas.push_back({Text(a, "AreaId"), Int(a, "OrderNum"), Int(a, "AreaType")});
        // Ends the search, so a later version of status 1 can neither replace the version fields
        // nor append its data to these lists.
        break;
    }
    return line;
}
