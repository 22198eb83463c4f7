#pragma once
// A station of the geographic-information file with the lines that stop there.
#include <string>
#include <vector>

class TiXmlElement;

struct CRelLine {
    std::string LineId;
    std::string LineName;
    int VersionId = 0;
    std::string Version;
};

class CBusStation {
public:
    virtual ~CBusStation() = default;
    static CBusStation Read(const TiXmlElement* element);

    std::string m_strStationId;
    std::string m_strStationName;
    double m_dLongitude = 0, m_dLatitude = 0;
    std::string m_strStationCode;
    int m_nStationType = 0;
    std::string m_strDescription;
    std::vector<CRelLine> m_relLines;
};
