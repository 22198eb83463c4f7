#pragma once
// The user's geographic-information file read whole: bus lines, stations and
// areas by ID, their names, and the document kept for the classification tree.
// It is built on a worker and handed to the interface thread finished, so nothing
// reads it while it is filled.
#include "AreaInfo.h"
#include "BusLine.h"
#include "BusStation.h"
#include "WinTypes.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CGisLayerData;
class TiXmlDocument;
class TiXmlElement;

class CGisInfoData : public std::enable_shared_from_this<CGisInfoData> {
public:
    CGisInfoData();
    ~CGisInfoData();

    // Loads the file (GBK path) or the text; FALSE when it is not a document.
    BOOL Load(const std::string& path);
    BOOL Parse(const std::string& xml);
    // The "LineClass" elements of "LineClassList" under the root, in order.
    std::vector<const TiXmlElement*> ClassElements() const;
    // The name of a data item by class type: "1" areas, "2" lines, "3" stations.
    std::string NameOf(const std::string& classType, const std::string& key) const;
    // What the map views draw, from the lines and areas.
    void FillLayers(CGisLayerData& layers) const;

    std::map<std::string, CBusLine> m_mapBusLine;
    std::map<std::string, CBusStation> m_mapBusStation;
    std::map<std::string, CAreaInfo> m_mapArea;
    std::map<std::string, std::string> m_mapLineName;
    std::map<std::string, std::string> m_mapLineCodeName;
    std::map<std::string, std::string> m_mapStationName;
    std::map<std::string, std::string> m_mapAreaName;
    std::unique_ptr<TiXmlDocument> m_docGisInfo;
    BOOL m_bGisInfoLoaded = FALSE;

private:
    void ReadDocument();
};
