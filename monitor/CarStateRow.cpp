/*
 * Turns one vehicle record into the texts and colours of a grid row, and decides whether that
 * record belongs in the list at all. Build fills either the rental or the main column layout,
 * using the small formatters for doors, drivers, contract times and distance. Passes tests the
 * same record against the filter, so texts compared there must stay equal to those Build shows.
 * Nothing is kept between calls: everything comes from the record, the context and the arguments.
 */
#include "CarStateRow.h"

#include "CarInfo.h"
#include "GbkText.h"
#include "VehicleStateTable.h"

#include <cmath>
#include <numbers>

namespace {

// An RGB colour leaves the top byte zero, so the default value can't collide with a real
// background.
CarStateCell Cell(std::string text, COLORREF back = 0xFF000000) {
    return CarStateCell {std::move(text), back, true};
}

}  // namespace

// Flat-earth distance in centimetres, rounded up: k is metres per degree, and the cosine of the
// mean latitude shrinks the longitude difference. One degree of latitude gives about 111319 m,
// which Build shows as 111.
long long CCarStateRow::GetDistance(double lat1, double lng1, double lat2, double lng2) {
    const double k = std::numbers::pi * 35434.091611111115;
    const double x = (lng2 - lng1) * k * std::cos(((lat1 + lat2) / 2) * std::numbers::pi / 180);
    const double y = (lat2 - lat1) * k;
    return static_cast<long long>(std::ceil(100 * std::sqrt(x * x + y * y)));
}

void CCarStateRow::SplitDriverInfo(const CCarDriverList& entries, std::string& names, std::string& phones,
                                   std::string& cards) {
    names.clear();
    phones.clear();
    cards.clear();
    bool first = true;
    for (std::string_view entry : entries) {
        const std::size_t bar = entry.find('|');
        // An entry with no bar or an empty name is dropped whole, so its phone and card vanish
        // too.
        if (bar == std::string::npos || bar == 0) continue;
        const std::size_t last = entry.rfind('|');
        const std::string_view name = entry.substr(0, bar);
        // The position record files name|phone|card; the business record files only
        // name|phone, whose second text is the phone, not a card number.
        const std::string_view phone = last > bar ? entry.substr(bar + 1, last - bar - 1) : entry.substr(bar + 1);
        const std::string_view card = last > bar ? entry.substr(last + 1) : std::string_view();
        if (!first) {
            names += '|';
            phones += '|';
            // A separator goes in only once a card is present, so cards can't be matched to names
            // by position: "A|1" then "B|2|X" gives names "A|B" but cards "X".
            if (!cards.empty()) cards += '|';
        }
        names += name;
        phones += phone;
        cards += card;
        first = false;
    }
}

// "20240305143000" becomes "2024-03-05 14:30:00"; text of another length, empty included, comes
// back unchanged.
std::string CCarStateRow::ContractTimeText(const std::string& t) {
    if (t.size() != 14) return t;
    // Written as the GPS time beside it is, so that one list holds one date style.
    return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" + t.substr(10, 2) +
           ":" + t.substr(12, 2);
}

CarStateCell CCarStateRow::DoorCell(int door1, int door3) {
    if (door1 == 0 && door3 == 0) return Cell("", kDoorClosed);
    // Flags that are neither both 0 nor 1 on either door, such as 2 and 0, leave the cell at its
    // defaults.
    if (door1 != 1 && door3 != 1) return {};
    std::string text;
    if (door1 == 1) text = "门1开";
    if (door3 == 1) text += text.find("门1开") != std::string::npos ? "/门3开" : "门3开";
    return Cell(text, kDoorOpen);
}

// States count from 1, so state 1 reads entry 0; 0 and values above 5 give an empty text.
const char* CCarStateRow::RentStateText(int state) {
    static const char* const kTexts[] = {"待租", "合同", "公务", "事故", "修理"};
    return state >= 1 && state <= 5 ? kTexts[state - 1] : "";
}

std::vector<CarStateCell> CCarStateRow::Build(const CCarInfo& car, int row, const Context& ctx,
                                              const std::string* address, const std::string* crossroad) {
    // Cells not assigned below keep their defaults, such as the door cell when ctx.doorColumn is
    // off.
    std::vector<CarStateCell> cells(ctx.rent ? kRentColumns : kMainColumns);
    cells[0] = Cell(StrFormat("%d", row));
    cells[1] = Cell(car.m_strCompanyName + ":" + car.m_strBranch);
    cells[2] = Cell(car.m_strPlate);
    cells[3] = Cell(car.m_strStateText, ctx.states ? ctx.states->GetStateColor(car.m_strStateText) : 0xFF000000);
    if (ctx.rent) {
        cells[4] = Cell(RentStateText(car.m_byRentState));
        cells[5] = Cell(StrFormat("%d ", car.m_nSpeed));
        cells[6] = Cell(car.GetGpsDateTimeText());
        // COLORREF holds blue, green, red from the high byte down: this is yellow, the next one
        // blue.
        if (car.m_bStopAlarm) cells[7] = Cell("怠", 0x0000FFFF);
        if (car.m_bLawUseAlarm) cells[8] = Cell("非", 0x00FF0000);
        const CCarInfoRent& rent = car.Rent();
        cells[9] = Cell(rent.m_strCustomer);
        cells[10] = Cell(rent.m_strRentDriver);
        cells[11] = Cell(rent.m_strRentDriverPhone);
        cells[12] = Cell(rent.m_strContractNo);
        cells[13] = Cell(ContractTimeText(rent.m_strContractStart));
        cells[14] = Cell(ContractTimeText(rent.m_strContractEnd));
        return cells;
    }
    const std::string video = ctx.videoText ? ctx.videoText(car.m_strDeviceID) : std::string("未安装");
    cells[4] = Cell(video, ctx.videoColor ? ctx.videoColor(car.m_strDeviceID) : 0x00808080);
    if (ctx.doorColumn) cells[5] = DoorCell(car.m_nDoor1, car.m_nDoor3);
    cells[6] = Cell(StrFormat("%d ", car.m_nSpeed));
    cells[7] = Cell(car.GetGpsDateTimeText());
    if (car.m_dLatDM > 0.0001 && car.m_dLngDM > 0.0001) {
        const long long cm = GetDistance(car.m_dRawLat, car.m_dRawLng, ctx.refLat, ctx.refLng);
        // Whole kilometres, cut off rather than rounded: 199999 cm shows as 1.
        cells[10] = Cell(StrFormat("%lld", cm / 100000));
    } else {
        cells[10] = Cell("0");
    }
    std::string names, phones, cards;
    SplitDriverInfo(car.m_arrDriverInfo, names, phones, cards);
    cells[11] = Cell(names);
    cells[12] = Cell(phones);
    cells[13] = Cell(cards);
    cells[14] = Cell(car.m_strSupplier);
    // A looked-up address or crossroad, when passed, replaces the record's own; each is chosen
    // separately.
    cells[15] = Cell(address ? *address : car.Address().m_strPosition);
    cells[16] = Cell(crossroad ? *crossroad : car.Address().m_strCrossing);
    return cells;
}

bool CCarStateRow::Passes(const CCarInfo& car, const Filter& f, const Context& ctx,
                          const std::function<bool(const std::string&)>& hasGlobalEye) {
    if (car.m_strPlate.empty()) return false;
    if (!f.company.empty() && f.company != car.m_strCompanyName) return false;
    if (!f.cls.empty() && f.cls != car.m_strBranch) return false;
    // The search runs inside the filter text, so a filter naming several states matches each of
    // them. An empty state text is found at position 0 and passes.
    if (!f.state.empty() && f.state.find(car.m_strStateText.substr(0, 4)) == std::string::npos) return false;
    if (!f.video.empty()) {
        const std::string video = ctx.videoText ? ctx.videoText(car.m_strDeviceID) : std::string("未安装");
        if (f.video != video) return false;
    }
    if (!f.globalEye.empty()) {
        // Without a callback, a vehicle counts as not having the feature.
        const bool has = hasGlobalEye && hasGlobalEye(car.m_strCarID);
        if (f.globalEye == "有全球眼功能" && !has) return false;
        if (f.globalEye == "无全球眼功能" && has) return false;
    }
    // A flag other than 0 or 1 passes both door filters.
    if (f.door == "开门" && car.m_nDoor1 == 0 && car.m_nDoor3 == 0) return false;
    if (f.door == "关门" && (car.m_nDoor1 == 1 || car.m_nDoor3 == 1)) return false;
    if (f.rentIndex > 0 && f.rentIndex != car.m_byRentState) return false;
    return true;
}
