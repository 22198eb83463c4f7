// The element scanner and the element readers of areas, shapes, rules and vehicles.
#include "Area.h"
#include "ElementScanner.h"
#include "PolygonShape.h"
#include "Vehicle.h"
#include "VehicleRule.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Gives the same text to every reader in turn and drops the results: a run fails only by crashing
// or by a sanitizer's report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string element, value;
    // Each result is where the next search starts; a negative one ends the loop.
    for (long pos = 0; (pos = FindElement(text, "polygon", element, pos)) >= 0;) StripOuterTags(element);
    GetTagValue(text, "count", value, 0);
    XmlUnescape(text);
    ReadInt(text);
    ReadDouble(text);

    CArea area;
    area.ReadXml(text);
    // Marked by hand, as nothing has edited the area, before it is written out again.
    area.m_bModified = true;
    area.WriteXml();
    CPolygonShape shape;
    shape.ReadXml(text);
    shape.m_bModified = true;
    shape.WriteXml();
    CVehicleRule rule;
    rule.ReadXml(text);
    rule.SetModified();
    rule.WriteXml();
    CVehicle vehicle;
    vehicle.ReadXml(text);
    return 0;
}
