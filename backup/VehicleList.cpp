/*
 * Files vehicles by id and derives from each plate the identifier that names its archive. The
 * province table must be filled before AddVehicle is called, since the conversion happens there
 * and is not repeated later. LookupId then answers from the plate map, which holds only
 * identifiers that passed IsSafeId.
 */
#include "VehicleList.h"

#include "GbkText.h"
#include "Log.h"

void CVehicleList::FillProvinceCodes() {
    // AddVehicle looks up the first two bytes of a plate, so a key can match only if these
    // literals are stored in a two-byte encoding such as GBK.
    static const char* const table[][2] = {
        {"京", "11"}, {"津", "12"}, {"冀", "13"}, {"晋", "14"}, {"蒙", "15"}, {"辽", "21"}, {"吉", "22"},
        {"黑", "23"}, {"沪", "31"}, {"苏", "32"}, {"浙", "33"}, {"皖", "34"}, {"闽", "35"}, {"赣", "36"},
        {"鲁", "37"}, {"豫", "41"}, {"鄂", "42"}, {"湘", "43"}, {"粤", "44"}, {"桂", "45"}, {"琼", "46"},
        {"渝", "50"}, {"川", "51"}, {"贵", "52"}, {"云", "53"}, {"藏", "54"}, {"陕", "61"}, {"甘", "62"},
        {"青", "63"}, {"宁", "64"}, {"新", "65"},
    };
    for (const auto& row : table) m_provinceCodes[row[0]] = row[1];
}

bool CVehicleList::IsSafeId(const std::string& id) {
    if (id.empty()) return false;
    for (std::size_t i = 0; i < id.size();) {
        const unsigned char c = static_cast<unsigned char>(id[i]);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            ++i;
        } else if (gbk::CharLength(id, i) == 2) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

void CVehicleList::AddVehicle(const std::string& element) {
    auto vehicle = std::make_unique<CVehicle>();
    vehicle->ReadXml(element);
    const std::string& plate = vehicle->m_strVehicleLicense;
    // Only a plate starting with a high lead byte can hold a province character. 京A-12345 becomes
    // 11A12345: the character gives way to its code and the dash is dropped. With an unknown
    // province, the id that ReadXml left is kept.
    if (plate.size() > 1 && static_cast<unsigned char>(plate[0]) > 0xA0) {
        auto it = m_provinceCodes.find(plate.substr(0, 2));
        if (it != m_provinceCodes.end() && !it->second.empty()) {
            std::string id;
            // Character by character, so a trail byte is never taken for '-'.
            for (std::size_t i = 0; i < plate.size();) {
                const std::size_t n = gbk::CharLength(plate, i);
                const std::string ch = plate.substr(i, n);
                if (ch == it->first) id += it->second;
                else if (ch != "-") id += ch;
                i += n;
            }
            vehicle->m_strVehicleId = id;
        }
    }
    const std::string id = vehicle->m_strVehicleId;
    if (IsSafeId(id)) {
        m_idsByPlate[plate] = id;
    } else {
        // It would become a folder, a file name and a URL part: the vehicle stays
        // listed, but gets no archive.
        m_idsByPlate.erase(plate);
        CLog::LogString(0, "CVehicleList::AddVehicle unusable archive id for " + plate);
    }
    // A later vehicle with the same id replaces and frees the earlier one.
    m_vehiclesById[id] = std::move(vehicle);
}

std::string CVehicleList::LookupId(const std::string& plate) const {
    auto it = m_idsByPlate.find(plate);
    return it == m_idsByPlate.end() ? std::string() : it->second;
}
