#pragma once
// The texts and colours of one row of the vehicle state list, and the filter that
// decides which vehicles are listed: what the view shows, without a window, so the
// rules can be checked on their own.
#include "CarInfoDriverList.h"
#include "WinTypes.h"

#include <functional>
#include <string>
#include <vector>

class CCarInfo;
class CVehicleStateTable;

struct CarStateCell {
    std::string text;
    COLORREF back = 0xFF000000;  // the grid's default
    bool written = false;        // a cell left as it was
};

class CCarStateRow {
public:
    static constexpr int kMainColumns = 17;
    static constexpr int kRentColumns = 15;
    static constexpr double kDefaultRefLat = 31.2304173;
    static constexpr double kDefaultRefLng = 121.473684;
    static constexpr COLORREF kDoorClosed = 0x0000FF00;
    static constexpr COLORREF kDoorOpen = 0x000000FF;

    // What a row needs from around it.
    struct Context {
        bool rent = false;
        bool doorColumn = false;  // [AlarmBeep] AlarmBeepDoorState is 1
        double refLat = kDefaultRefLat;
        double refLng = kDefaultRefLng;
        const CVehicleStateTable* states = nullptr;
        std::function<std::string(const std::string&)> videoText;
        std::function<COLORREF(const std::string&)> videoColor;
    };

    // The list's filters; empty means none.
    struct Filter {
        std::string company, cls, state, video, globalEye, door;
        int rentIndex = -1;
    };

    // The cells of row `row` for the vehicle; the address and crossroad given replace
    // the record's own when not null (the list's address worker found them).
    static std::vector<CarStateCell> Build(const CCarInfo& car, int row, const Context& ctx,
                                           const std::string* address = nullptr,
                                           const std::string* crossroad = nullptr);
    static bool Passes(const CCarInfo& car, const Filter& filter, const Context& ctx,
                       const std::function<bool(const std::string&)>& hasGlobalEye);

    // Centimetres between two points in decimal degrees, rounded up.
    static long long GetDistance(double lat1, double lng1, double lat2, double lng2);
    // Names, phones and card numbers of "name|phone|card" (or "name|phone") entries, joined by "|".
    static void SplitDriverInfo(const CCarDriverList& entries, std::string& names, std::string& phones,
                                std::string& cards);
    // "YYYYMMDDHHMMSS" as "YYYY-MM-DD HH:MM:SS", as the GPS time is shown; any other text as it is.
    static std::string ContractTimeText(const std::string& text);
    static CarStateCell DoorCell(int door1, int door3);
    static const char* RentStateText(int state);
};
