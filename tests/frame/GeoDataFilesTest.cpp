// The geographic data the frame reads: the geographic-information document (bus
// lines, stations, areas, the classification), the drawn-areas request and its
// JSON reply, and the Global Eye file download, against fixtures and the
// simulator's web services.
#include "AreaData.h"
#include "DesCipher.h"
#include "GisInfoData.h"
#include "GisLayerData.h"
#include "MonitorSim.h"
#include "Paths.h"
#include "SimGisData.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>

namespace {

// Each entry leaves something out or repeats something. L1 has versions of status 0, 1 and 1, L2
// has none of status 1, and L3 has no version list. Station S1 occurs at two points of L1, area A2
// is listed twice, and polygon G2 has neither properties nor points. The root's name is arbitrary,
// so the parser must not depend on it.
const char* const kGeoXml = R"(<?xml version="1.0" encoding="GBK"?>
<AnyRoot>
 <BusLineList>
  <BusLine><LineId>L1</LineId><LineCode>C1</LineCode><LineName>1路</LineName><LineType>2</LineType>
   <BusLineVerList>
    <BusLineVer><VersionId>V0</VersionId><VersionCode>c0</VersionCode><VersionStatus>0</VersionStatus>
     <LineDataList><LineData><Id>x</Id></LineData></LineDataList></BusLineVer>
    <BusLineVer><VersionId>V1</VersionId><VersionCode>c1</VersionCode><VersionStatus>1</VersionStatus>
     <LineDataList>
      <LineData><Id>p1</Id><Longitude>121.1</Longitude><Latitude>31.1</Latitude><StationType>1</StationType><StationId>S1</StationId></LineData>
      <LineData><Id>p2</Id><Longitude>121.2</Longitude><Latitude>31.2</Latitude><LongitudeOffset>121.25</LongitudeOffset></LineData>
      <LineData><Id>p3</Id><Longitude>121.3</Longitude><Latitude>31.3</Latitude><StationType>1</StationType><StationId>S1</StationId></LineData>
     </LineDataList>
     <LineStationList><LineStation><StationId>S1</StationId><StationName>起点</StationName><OrderNum>1</OrderNum></LineStation></LineStationList>
    </BusLineVer>
    <BusLineVer><VersionId>V2</VersionId><VersionCode>c2</VersionCode><VersionStatus>1</VersionStatus></BusLineVer>
   </BusLineVerList>
  </BusLine>
  <BusLine><LineId>L2</LineId><LineCode>C2</LineCode><LineName>2路</LineName>
   <BusLineVerList>
    <BusLineVer><VersionId>W0</VersionId><VersionStatus>0</VersionStatus><LineDataList><LineData/></LineDataList></BusLineVer>
    <BusLineVer><VersionId>W1</VersionId><VersionCode>w1</VersionCode><VersionStatus>0</VersionStatus></BusLineVer>
   </BusLineVerList>
  </BusLine>
  <BusLine><LineId>L3</LineId></BusLine>
 </BusLineList>
 <StationList>
  <Station><StationId>S1</StationId><StationName>起点</StationName><Longitude>121.1</Longitude>
   <RelLineList><RelLine><LineId>L1</LineId><VersionId>3</VersionId></RelLine></RelLineList></Station>
  <Station><StationId>S2</StationId></Station>
 </StationList>
 <AreaList>
  <Area><Id>A1</Id><AreaName>静安区</AreaName><AreaType>1</AreaType>
   <PolygonList><Polygon><Id>G1</Id><PolygonType>3</PolygonType>
    <PropList><Prop><Pname>color</Pname><Pvalue>3</Pvalue></Prop><Prop><Pname>iconSN</Pname><Pvalue>7</Pvalue></Prop></PropList>
    <PointList><Point><OrderNum>1</OrderNum><Longitude>121.4</Longitude><Latitude>31.2</Latitude><LongitudeOffset>121.41</LongitudeOffset><LatitudeOffset>31.21</LatitudeOffset></Point></PointList>
   </Polygon><Polygon><Id>G2</Id></Polygon></PolygonList></Area>
  <Area><Id>A2</Id><AreaName>旧名</AreaName></Area>
  <Area><Id>A2</Id><AreaName>新名</AreaName></Area>
 </AreaList>
 <LineClassList><LineClass><IsBranch>1</IsBranch><ClassType>2</ClassType><ClassName>线路</ClassName></LineClass></LineClassList>
</AnyRoot>)";

TEST(GisInfoData, ReadsLinesStationsAreasAndClassesWhateverIsMissing) {
    CGisInfoData data;
    ASSERT_TRUE(data.Parse(kGeoXml));
    const CBusLine& l1 = data.m_mapBusLine.at("L1");
    // The first version of status 1 is read; the later one is not.
    EXPECT_EQ(l1.m_strVersionId, "V1");
    EXPECT_EQ(l1.m_strVersionCode, "c1");
    ASSERT_EQ(l1.m_points.size(), 3u);
    // p2 carries a longitude offset and no latitude offset, so the two are read independently of
    // each other.
    EXPECT_DOUBLE_EQ(l1.m_points[1].LongitudeOffset, 121.25);
    EXPECT_DOUBLE_EQ(l1.m_points[1].LatitudeOffset, 0);  // no text: 0
    EXPECT_EQ(l1.m_stations.size(), 1u);
    // Two station points with one ID: the later position wins.
    EXPECT_DOUBLE_EQ(l1.m_mapStationPos.at("S1")[0], 121.3);
    // No version of status 1: the last version, without data.
    const CBusLine& l2 = data.m_mapBusLine.at("L2");
    EXPECT_EQ(l2.m_strVersionId, "W1");
    EXPECT_EQ(l2.m_nVersionStatus, 0);
    EXPECT_TRUE(l2.m_points.empty());
    EXPECT_EQ(data.m_mapBusLine.at("L3").m_strVersionId, "");  // no version list at all
    EXPECT_EQ(data.m_mapLineCodeName.at("C1"), "1路");
    // The version in a station's related line is compared as a number, unlike the line's own
    // m_strVersionId, which is text.
    EXPECT_EQ(data.m_mapBusStation.at("S1").m_relLines.at(0).VersionId, 3);
    EXPECT_TRUE(data.m_mapBusStation.at("S2").m_relLines.empty());
    const CAreaInfo& a1 = data.m_mapArea.at("A1");
    ASSERT_EQ(a1.m_polygons.size(), 2u);
    // The icon is found by the property's name, not its place: color comes first with 3, iconSN
    // second with 7. G2 has no property list and gets 0.
    EXPECT_EQ(a1.m_polygons[0].IconSN, 7);
    EXPECT_EQ(a1.m_polygons[1].IconSN, 0);
    EXPECT_TRUE(a1.m_polygons[1].points.empty());
    EXPECT_EQ(data.m_mapAreaName.at("A2"), "新名");  // a later entry replaces an earlier one
    // Names by class type, and the classes for the tree.
    const std::tuple<const char*, const char*, const char*> names[] = {
        {"1", "A1", "静安区"}, {"2", "L1", "1路"}, {"3", "S1", "起点"}, {"2", "A1", ""}, {"4", "L1", ""}};
    // The class type picks the table that the key is looked up in: 1 areas, 2 lines, 3 stations.
    // A1 under type 2 is an area's key among the lines and gives an empty name, as does the
    // unknown type 4; neither is an error.
    for (const auto& [type, key, name] : names) EXPECT_EQ(data.NameOf(type, key), name) << type << key;
    ASSERT_EQ(data.ClassElements().size(), 1u);
    // What the map views draw.
    CGisLayerData layers;
    // The layer maps keep the same IDs as keys, and the offsets, points and stations must survive
    // the copy.
    data.FillLayers(layers);
    EXPECT_DOUBLE_EQ(layers.m_mapAreaInfo.at("A1").polygons[0].points[0].LongitudeOffset, 121.41);
    EXPECT_EQ(layers.m_mapBusLine.at("L1").points.size(), 3u);
    EXPECT_EQ(layers.m_mapBusLine.at("L1").stations.at(0).StationName, "起点");
}

// Names of a geographic file in UTF-8 are read as GBK, as those of a GB2312 one.
TEST(GisInfoData, NamesOfAUtf8FileAreReadInTheSystemsCodePage) {
    // The cast is needed where u8 literals are made of char8_t, as in C++20. The plain literals of
    // this test have to be compiled as GBK, or the two texts would not differ in their bytes.
    const char* utf8 = reinterpret_cast<const char*>(
        u8"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><AreaList><Area><Id>A1</Id><AreaName>静安区倉</AreaName></Area>"
        u8"</AreaList></R>");
    // The character 倉 is in GBK but not in GB2312, so this text fails if a file labelled GB2312 is
    // held to that smaller set.
    const std::string gbk = "<?xml version=\"1.0\" encoding=\"GB2312\"?><R><AreaList><Area><Id>A1</Id><AreaName>静安区倉</AreaName>"
                            "</Area></AreaList></R>";
    for (const std::string& text : {std::string(utf8), gbk}) {
        CGisInfoData data;
        ASSERT_TRUE(data.Parse(text));
        EXPECT_EQ(data.m_mapAreaName.at("A1"), "静安区倉");
    }
}

TEST(GisInfoData, ABrokenOrMissingFileLoadsNothing) {
    std::string deep = "<GisInfo><BusLineList>";
    for (int i = 0; i < 100000; ++i) deep += "<BusLine>";  // deeper than a stack holds, read on a worker
    // Covers an empty text, a text without markup, mismatched tags and the very deep nesting.
    // Parse must return false for each and leave the maps empty, not filled with what was read
    // before the error.
    for (const std::string& text : {std::string(), std::string("not xml"), std::string("<a><b></a>"), deep}) {
        CGisInfoData data;
        EXPECT_FALSE(data.Parse(text)) << text.substr(0, 40);
        EXPECT_TRUE(data.m_mapBusLine.empty());
        EXPECT_TRUE(data.ClassElements().empty());
    }
    CGisInfoData data;
    // The same object is parsed into next, so a failed Load must leave it usable.
    EXPECT_FALSE(data.Load("/no/such/file"));
    // The simulator's document reads whole.
    ASSERT_TRUE(data.Parse(CSimGisData::GeoInfoXml()));
    EXPECT_EQ(data.m_mapBusLine.size(), 2u);
    EXPECT_EQ(data.m_mapArea.size(), 3u);
    EXPECT_EQ(data.ClassElements().size(), 3u);
    EXPECT_FALSE(data.m_mapStationName.empty());
}

TEST(AreaData, TimestampSignatureAndRequest) {
    const struct {
        int y, mo, d, h, mi, s;
        const char* text;
    } stamps[] = {{2026, 1, 2, 3, 4, 5, "20260102030405"}, {2026, 12, 31, 23, 59, 59, "20261231235959"},
                  {2009, 9, 9, 0, 0, 0, "20090909000000"}};
    for (const auto& c : stamps) {
        // std::tm counts years from 1900 and months from 0, so January 2026 is stored as 126 and
        // 0. Timestamp has to undo both and pad each part: 20260102030405.
        std::tm t {};
        t.tm_year = c.y - 1900;
        t.tm_mon = c.mo - 1;
        t.tm_mday = c.d;
        t.tm_hour = c.h;
        t.tm_min = c.mi;
        t.tm_sec = c.s;
        EXPECT_EQ(CAreaData::Timestamp(t), c.text);
    }
    // MD5 of code + time stamp, as Python's hashlib gives it.
    EXPECT_EQ(CAreaData::Signature("310000", "20260102030405"), "68FAAD277DAD055B2268C2902A546A39");
    // User name and password are percent-encoded: left raw, the & and = in "p&w=x" would split the
    // query into further parameters. The base address already ends in its question mark, and the
    // signature is the one checked above.
    EXPECT_EQ(CAreaData::RequestUrl("http://h/area?", "310000", "1", "20260102030405", "ad min", "p&w=x"),
              "http://h/area?code=310000&version=1&timestamp=20260102030405&signature=68FAAD277DAD055B2268C2902A546A39"
              "&action=geoInfo&userName=ad%20min&password=p%26w%3Dx");
    // Header lines are separated by CR LF, with none after the last.
    EXPECT_EQ(CAreaData::RequestHeaders("ABC"), "ClientType:windows\r\nClientVersion:V8.38\r\nToken:ABC");
}

TEST(AreaData, RepliesGiveOutlinesAndCirclesAndShortOrBrokenOnesFail) {
    // The padding keeps even the smallest wrapped reply above the length below which a body is
    // refused, so those cases test the geometry and not the length check.
    auto reply = [](const std::string& geometrys) {
        return "{\"data\":{\"infoData\":[{\"geometrys\":[" + geometrys + "]}]},\"pad\":\"" + std::string(40, 'x') + "\"}";
    };
    const std::string p3 = "{\"longitude\":121.1,\"latitude\":31.1},{\"longitude\":121.2,\"latitude\":31.2},"
                           "{\"longitude\":121.3,\"latitude\":31.3}";
    struct Case {
        std::string body;
        bool ok;
        size_t shapes, circles;
    };
    // One outline of 100,000 points; it must come back as a single shape. The comma is put before
    // every point but the first, as JSON allows no trailing one.
    std::string huge = "{\"geometryType\":3,\"points\":[";
    for (int i = 0; i < 100000; ++i) huge += std::string(i ? "," : "") + "{\"longitude\":1,\"latitude\":2}";
    huge += "]}";
    // Types 3 and 4 give one outline per geometry, while type 5 gives one circle per point, even
    // for a point that has just a longitude. Type 6, a missing type, a type written as a string
    // and a geometry without points add nothing, yet the reply still counts as good. Failure is
    // kept for bodies that are too short or are not readable JSON.
    const Case cases[] = {
        {reply("{\"geometryType\":4,\"points\":[" + p3 + "]}"), true, 1, 0},
        {reply("{\"geometryType\":5,\"points\":[{\"longitude\":1,\"latitude\":2,\"radius\":300},{\"longitude\":3}]}"), true, 0, 2},
        {reply("{\"geometryType\":6,\"points\":[" + p3 + "]}"), true, 0, 0},
        {reply("{\"points\":[" + p3 + "]},{\"geometryType\":\"4\"},{\"geometryType\":3}"), true, 0, 0},
        // Numbers beyond an int: no type, and a radius held at the largest.
        {reply("{\"geometryType\":1e20,\"points\":[" + p3 + "]},{\"geometryType\":-3000000000,\"points\":[]}"), true, 0, 0},
        {reply("{\"geometryType\":5,\"points\":[{\"longitude\":1,\"latitude\":2,\"radius\":1e20}]}"), true, 0, 1},
        {reply(huge), true, 1, 0},
        {"{\"data\":{\"other\":1},\"pad\":\"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}", true, 0, 0},
        {std::string(50, ' '), false, 0, 0},
        {"{\"data\":{\"infoData\":[]},\"p\":\"" + std::string(19, 'x') + "\"}", false, 0, 0},  // exactly 50 bytes
        {"<html>not json at all, but long enough to be read as a reply</html>", false, 0, 0},
        // Nested past what the JSON reader takes: it gives up by throwing, on a worker.
        {std::string(1000, '['), false, 0, 0},
        {"{\"data\":{\"infoData\":" + std::string(2000, '[') + std::string(2000, ']') + "}}", false, 0, 0},
    };
    for (const Case& c : cases) {
        CAreaData data;
        EXPECT_EQ(data.ParseReply(c.body), c.ok) << c.body.substr(0, 80);
        EXPECT_EQ(data.m_listAreaShapes.size(), c.shapes) << c.body.substr(0, 80);
        EXPECT_EQ(data.m_listAreaCircles.size(), c.circles) << c.body.substr(0, 80);
    }
    // Guards the boundary case: at another length it would no longer show that exactly 50 bytes
    // are refused. The cases are picked by position here and below, so a new one inserted before
    // them shifts these indexes.
    EXPECT_EQ(cases[9].body.size(), 50u);
    CAreaData data;
    ASSERT_TRUE(data.ParseReply(cases[0].body));
    EXPECT_DOUBLE_EQ(data.m_listAreaShapes[0][2].longitude, 121.3);
    ASSERT_TRUE(data.ParseReply(cases[1].body));
    EXPECT_EQ(data.m_listAreaCircles[0].radius, 300);
    ASSERT_TRUE(data.ParseReply(cases[5].body));
    // A radius of 1e20 does not fit an int, and converting it directly would be undefined
    // behaviour in C++, so the expected value is the clamped one. back() takes the newest circle,
    // whether or not the object still holds those of the reply before.
    EXPECT_EQ(data.m_listAreaCircles.back().radius, INT_MAX);
}

TEST(AreaData, DownloadsFromTheWebServicesAndFailsCleanly) {
    SimConfig config;
    config.fleetSize = 4;
    config.key = CDesCipher::GetLinkKey();
    CMonitorSim sim(config);
    ASSERT_TRUE(sim.Start());
    // The port is asked of the running simulator instead of being fixed here.
    const std::string base = "http://127.0.0.1:" + std::to_string(sim.GetHttpPort());
    CAreaData areas;
    EXPECT_TRUE(areas.Download(base + "/area?", "310000", "1", "admin", "admin", "0123456789ABCDEF0123456789ABCDEF"));
    // The simulator's area reply holds one outline and one circle, so both kinds are seen to pass
    // through the whole path from request to parsed lists.
    EXPECT_EQ(areas.m_listAreaShapes.size(), 1u);
    EXPECT_EQ(areas.m_listAreaCircles.size(), 1u);
    CAreaData refused;
    EXPECT_FALSE(refused.Download(base + "/nothing?", "310000", "1", "admin", "admin", ""));  // 404
    EXPECT_FALSE(refused.Download(base + "/area?", "", "1", "admin", "admin", ""));           // no code

    TempFolder dir;
    const std::string path = dir.Path() + "/GlobalEye.xml";
    ASSERT_TRUE(CAreaData::DownloadGlobalEye(base + "/GlobalEye.xml", path));
    TiXmlDocument doc;
    // Loading the file as XML and finding a Vehicle element shows that the document itself was
    // saved, not an error page.
    ASSERT_TRUE(doc.LoadFile(path.c_str()));
    EXPECT_NE(doc.RootElement()->FirstChildElement("Vehicle"), nullptr);
    const auto perms = std::filesystem::status(path).permissions();
    // The saved file must not be readable by other users of the machine.
    EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);
    // A failure leaves the earlier file as it was and nothing beside it.
    std::ofstream(path, std::ios::trunc) << "old";
    // Three ways to fail: a page the server does not have, a scheme other than HTTP, and an empty
    // address.
    for (const std::string& url : {base + "/missing.xml", std::string("ftp://127.0.0.1/GlobalEye.xml"), std::string()}) {
        EXPECT_FALSE(CAreaData::DownloadGlobalEye(url, path)) << url;
        std::ifstream in(path);
        std::string text;
        in >> text;
        EXPECT_EQ(text, "old");
    }
    // Counts the folder's entries: GlobalEye.xml alone may remain, so a partial download left
    // under another name would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
    sim.Stop();
}

}  // namespace
