/*
 * Builds three text documents about the demo city as plain strings: an XML document of bus lines,
 * stations, areas and a classification tree, an XML list of camera channels, and a JSON list of
 * drawn shapes. Small helpers each return one XML fragment, and the public functions join them.
 * Street positions and names come from CDemoCity, so lines follow its grid. LineXml also collects
 * the stations it places, and GeoInfoXml turns them into the station list and the station class,
 * so the lines have to be built first. Nothing is stored between calls. A separate check compares
 * a request's signature with a digest.
 */
#include "SimGisData.h"

#include "DemoCity.h"
#include "Md5.h"
#include "SimFleet.h"

#include <cstdio>

namespace {

// Gives a coordinate with six decimals, for example 121.4737 as "121.473700". The buffer has ample
// room for degrees, and snprintf would cut a longer text rather than overrun it.
std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", v);
    return text;
}

// Neither name nor text is escaped, so callers pass text that is already valid inside XML.
std::string El(const std::string& name, const std::string& text) { return "<" + name + ">" + text + "</" + name + ">"; }

// A station as LineXml found it, kept so that GeoInfoXml can list it again outside its line.
struct Stop {
    std::string id, name;
    double lng, lat;
};

// A line along a street: a point every block, a station every fourth point.
std::string LineXml(const std::string& id, const std::string& name, bool eastWest, int street, int from, int to,
                    std::vector<Stop>& stops) {
    // The order counter starts at zero whatever street the line starts from, so point numbers and
    // station spacing do not depend on from. Stations are appended to stops, which lets several
    // lines share one vector.
    std::string points, stations;
    int order = 0;
    for (int k = from; k <= to; ++k, ++order) {
        const double lng = eastWest ? CDemoCity::NorthSouthLng(k) : CDemoCity::NorthSouthLng(street);
        const double lat = eastWest ? CDemoCity::EastWestLat(street) : CDemoCity::EastWestLat(k);
        // With from 16 and to 40 there are 25 points, numbered 0 to 24, and stations fall on 0, 4
        // and so on up to 24. That makes seven stations, with one at each end of the line.
        const bool station = order % 4 == 0;
        // Point 8 of line L1 becomes station "L1S3". Other points get an empty StationId and
        // StationType 0.
        const std::string sid = station ? id + "S" + std::to_string(order / 4 + 1) : "";
        points += "<LineData>" + El("Id", id + "P" + std::to_string(order)) + El("UpDown", "0") +
                  El("OrderNum", std::to_string(order)) + El("Longitude", Num(lng)) + El("Latitude", Num(lat)) +
                  El("LongitudeOffset", Num(lng)) + El("LatitudeOffset", Num(lat)) + El("DataProp", "0") +
                  El("StationType", station ? "1" : "0") + El("StationId", sid) + "</LineData>";
        if (!station) continue;
        // A station takes the name of the street that crosses the line there, so an east-west line
        // uses the north-south names.
        const std::string sname = (eastWest ? CDemoCity::NorthSouthName(k) : CDemoCity::EastWestName(k)) + "站";
        stops.push_back({sid, sname, lng, lat});
        // The entry's own Id is the station id plus "L", while StationId holds the plain id that
        // links it to the station list. Station numbers start at 1, point numbers at 0.
        stations += "<LineStation>" + El("Id", sid + "L") + El("UpDown", "0") + El("StationId", sid) +
                    El("StationName", sname) + El("OrderNum", std::to_string(order / 4 + 1)) + "</LineStation>";
    }
    return "<BusLine>" + El("LineId", id) + El("LineCode", id) + El("LineName", name) + El("LineType", "1") +
           "<BusLineVerList><BusLineVer>" + El("VersionId", id + "V1") + El("VersionCode", "1") +
           El("VersionStatus", "1") + "<LineDataList>" + points + "</LineDataList><LineStationList>" + stations +
           "</LineStationList><LineAreaList/></BusLineVer></BusLineVerList></BusLine>";
}

std::string AreaXml(const std::string& id, const std::string& name, double lng0, double lat0, double lng1, double lat1) {
    // The first corner is repeated at the end to close the ring, which is why a rectangle has five
    // points.
    const double corners[5][2] = {{lng0, lat0}, {lng1, lat0}, {lng1, lat1}, {lng0, lat1}, {lng0, lat0}};
    std::string points;
    for (int i = 0; i < 5; ++i)
        points += "<Point>" + El("OrderNum", std::to_string(i)) + El("Longitude", Num(corners[i][0])) +
                  El("Latitude", Num(corners[i][1])) + El("LongitudeOffset", Num(corners[i][0])) +
                  El("LatitudeOffset", Num(corners[i][1])) + "</Point>";
    // The area id also serves as its code, and the polygon gets the same id with a "G" added so
    // that the two stay distinct.
    return "<Area>" + El("Id", id) + El("AreaName", name) + El("AreaType", "1") + El("AreaCode", id) +
           El("Remark", "") + "<PolygonList><Polygon>" + El("Id", id + "G") + El("Name", name) +
           El("PolygonType", "3") + "<PropList><Prop>" + El("Pname", "iconSN") + El("Pvalue", "1") +
           "</Prop></PropList><PointList>" + points + "</PointList></Polygon></PolygonList></Area>";
}

// An empty key vector still gives a DataList element, just without entries.
std::string DataList(const std::vector<std::string>& keys) {
    std::string list = "<DataList>";
    for (const std::string& k : keys) list += "<Data>" + El("FKId", k) + "</Data>";
    return list + "</DataList>";
}

// A leaf of the tree: it holds keys and carries IsBranch 1, whereas BranchXml writes 0 for a node
// that holds other classes.
std::string ClassXml(const std::string& name, const std::string& type, const std::vector<std::string>& keys) {
    return "<LineClass>" + El("IsBranch", "1") + El("ClassType", type) + El("ClassName", name) + DataList(keys) +
           "</LineClass>";
}

std::string BranchXml(const std::string& name, const std::string& children) {
    return "<LineClass>" + El("IsBranch", "0") + El("ClassName", name) + children + "</LineClass>";
}

}  // namespace

std::string CSimGisData::GeoInfoXml() {
    std::vector<Stop> stops;
    // Both calls fill stops, which the loop below reads.
    const std::string lines = LineXml("L1", "1路", true, 20, 16, 40, stops) + LineXml("L2", "2路", false, 30, 12, 36, stops);
    std::string stations;
    std::vector<std::string> stationKeys;
    for (const Stop& s : stops) {
        // The line id is recovered as the first two characters of the station id, "L1" from
        // "L1S3". This holds only while line ids are two characters long.
        stations += "<Station>" + El("StationId", s.id) + El("StationName", s.name) + El("Longitude", Num(s.lng)) +
                    El("Latitude", Num(s.lat)) + El("StationCode", s.id) + El("StationType", "1") +
                    El("Description", "") + "<RelLineList><RelLine>" + El("LineId", s.id.substr(0, 2)) +
                    "</RelLine></RelLineList></Station>";
        stationKeys.push_back(s.id);
    }
    // The areas are given in degrees from the city's minimum corner, so they move along if its
    // bounds change.
    const double w = CDemoCity::kMinLng, s = CDemoCity::kMinLat;
    const std::string areas = AreaXml("A1", "人民广场", w + 0.15, s + 0.11, w + 0.17, s + 0.125) +
                              AreaXml("A2", "静安寺", w + 0.12, s + 0.12, w + 0.135, s + 0.135) +
                              AreaXml("A3", "外滩", w + 0.185, s + 0.12, w + 0.195, s + 0.14);
    // The keys have to match the ids used above: A1 to A3 for areas, L1 and L2 for lines. A
    // changed id must be changed in both places.
    const std::string classes =
        BranchXml("上海行政区域", ClassXml("静安区", "1", {"A2"}) + ClassXml("黄浦区", "1", {"A1", "A3"})) +
        BranchXml("公交线路", ClassXml("市区", "2", {"L1", "L2"})) + ClassXml("站点", "3", stationKeys);
    return "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<GeoInfo><BusLineList>" + lines + "</BusLineList><StationList>" +
           stations + "</StationList><AreaList>" + areas + "</AreaList><LineClassList>" + classes +
           "</LineClassList></GeoInfo>\n";
}

std::string CSimGisData::GlobalEyeXml(const std::vector<SimVehicle>& vehicles) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<GlobalEye>";
    // Every second vehicle of the fleet carries four cameras, on an account of its
    // own.
    for (size_t i = 0; i < vehicles.size(); i += 2) {
        // Accounts are numbered by fleet position plus one, so vehicles 0, 2 and 4 get eye1, eye3
        // and eye5. Channel ids add "-1" to "-4" to the vehicle id.
        xml += "<Vehicle>" + El("VehicleID", vehicles[i].id) + El("UserName", "eye" + std::to_string(i + 1)) +
               El("PassWord", "demo");
        for (int c = 1; c <= 4; ++c)
            xml += "<Channel>" + El("DeviceID", vehicles[i].id + "-" + std::to_string(c)) + "</Channel>";
        xml += "</Vehicle>";
    }
    return xml + "</GlobalEye>\n";
}

std::string CSimGisData::AreaJson() {
    const double w = CDemoCity::kMinLng, s = CDemoCity::kMinLat;
    auto point = [](double lng, double lat) {
        return "{\"longitude\":" + Num(lng) + ",\"latitude\":" + Num(lat) + "}";
    };
    // The first shape is a triangle whose fourth point repeats the first. The second is a single
    // point with a radius, written out by hand because the point helper has no radius.
    return "{\"result\":0,\"data\":{\"infoData\":[{\"name\":\"depot\",\"geometrys\":[{\"geometryType\":4,\"points\":[" +
           point(w + 0.10, s + 0.10) + "," + point(w + 0.11, s + 0.10) + "," + point(w + 0.11, s + 0.11) + "," +
           point(w + 0.10, s + 0.10) + "]},{\"geometryType\":5,\"points\":[{\"longitude\":" + Num(w + 0.16) +
           ",\"latitude\":" + Num(s + 0.13) + ",\"radius\":400}]}]}]}}";
}

// The digest covers the code followed directly by the time stamp, with no separator. Only the
// length of the time stamp is checked, not its characters, and the signature must match the digest
// text exactly, including letter case.
bool CSimGisData::AreaRequestSigned(const std::string& code, const std::string& timestamp, const std::string& signature) {
    return timestamp.size() == 14 && CMd5().HexDigest(code + timestamp) == signature;
}
