/*
 * Reads vehicles from XML into a map keyed by vehicle ID and looks them up there, with nullptr for
 * an unknown ID.
 */
#include "VehicleSet.h"

void CVehicleSet::AddFromXml(const std::string& text) {
    auto vehicle = std::make_unique<CVehicle>();
    vehicle->ReadXml(text);
    std::string id = vehicle->m_strVehicleId;
    m_vehicles[id] = std::move(vehicle);
}

const CVehicle* CVehicleSet::Find(const std::string& vehicleId) const {
    auto it = m_vehicles.find(vehicleId);
    return it == m_vehicles.end() ? nullptr : it->second.get();
}
