#pragma once
// The demo city's geographic data as the platform's web services give it: the
// user's geographic-information document (bus lines along its streets, their
// stations, a few districts and the classification), the Global Eye channel file
// of the first vehicles, and the drawn areas as JSON.
#include <string>
#include <vector>

struct SimVehicle;

class CSimGisData {
public:
    static std::string GeoInfoXml();
    static std::string GlobalEyeXml(const std::vector<SimVehicle>& vehicles);
    static std::string AreaJson();
    // Whether an area request carries the signature of its code and time stamp.
    static bool AreaRequestSigned(const std::string& code, const std::string& timestamp, const std::string& signature);
};
