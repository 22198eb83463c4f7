#pragma once
// The company's vehicles as the backup tool files them: by vehicle id, and the
// archive identifier of each plate (the plate with its province character replaced
// by the province's two-digit code).
#include "Vehicle.h"

#include <map>
#include <memory>
#include <string>

class CVehicleList {
public:
    virtual ~CVehicleList() = default;

    void FillProvinceCodes();
    void ClearProvinceCodes() { m_provinceCodes.clear(); }
    // Reads one "<Vehicle>" element and files it.
    void AddVehicle(const std::string& element);
    void FreeVehicles() { m_vehiclesById.clear(); }
    void ClearIds() { m_idsByPlate.clear(); }

    const std::map<std::string, std::unique_ptr<CVehicle>>& GetVehicles() const { return m_vehiclesById; }
    const std::map<std::string, std::string>& GetIdsByPlate() const { return m_idsByPlate; }
    // The archive identifier of a plate; empty when the plate is not listed.
    std::string LookupId(const std::string& plate) const;

    // Whether an identifier may become a file name and a URL part: letters and
    // digits, ASCII or GBK, nothing else (no separators, no dots).
    static bool IsSafeId(const std::string& id);

private:
    std::map<std::string, std::string> m_provinceCodes;
    std::map<std::string, std::unique_ptr<CVehicle>> m_vehiclesById;
    std::map<std::string, std::string> m_idsByPlate;
};
