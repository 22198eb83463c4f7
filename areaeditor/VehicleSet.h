#pragma once
// The company's vehicles by vehicle ID.
#include "Vehicle.h"
#include "WinTypes.h"

#include <map>
#include <memory>
#include <string>

class CVehicleSet {
public:
    using VehicleMap = std::map<std::string, std::unique_ptr<CVehicle>>;

    // A vehicle read from the element, filed under its ID (replacing one of the same ID).
    void AddFromXml(const std::string& text);
    void RemoveAll() { m_vehicles.clear(); }
    BOOL HasVehicles() const { return !m_vehicles.empty(); }
    const VehicleMap& GetVehicles() const { return m_vehicles; }
    const CVehicle* Find(const std::string& vehicleId) const;

private:
    VehicleMap m_vehicles;
};
