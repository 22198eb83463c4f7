/*
 * Fills a vehicle from the service's XML by tag name, emptying the type list first so that the
 * same object can be read again.
 */
#include "Vehicle.h"

#include "ElementScanner.h"

void CVehicle::ReadXml(const std::string& text) {
    std::string value;
    GetTagValue(text, "vehicleLicense", value, 0);
    m_strVehicleLicense = XmlUnescape(value);
    GetTagValue(text, "vehicleID", value, 0);
    m_strVehicleId = XmlUnescape(value);
    m_vehicleTypes.clear();
    long pos = 0;
    while ((pos = GetTagValue(text, "vehicletype", value, pos)) >= 0) m_vehicleTypes.push_back(XmlUnescape(value));
}
