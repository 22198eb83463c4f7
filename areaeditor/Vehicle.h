#pragma once
// One vehicle of the company, as the service lists it; read only.
#include <string>
#include <vector>

class CVehicle {
public:
    void ReadXml(const std::string& text);

    std::string m_strVehicleLicense;  // the plate
    std::string m_strVehicleId;
    std::vector<std::string> m_vehicleTypes;  // the group path, in document order
};
