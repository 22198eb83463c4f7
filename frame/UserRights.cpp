/*
 * Turns the right names of a login into flags and reminder seconds into timer milliseconds. Parse
 * starts from a cleared state, so nothing of an earlier login survives. Each name is tried as a
 * speed curve name, then as a COST_CALL entry, then against the table; a name that fits none is
 * ignored.
 */
#include "UserRights.h"

#include <algorithm>
#include <cstdlib>

void UserRights::Parse(const std::vector<std::string>& rights) {
    Clear();
    bool noBar = false, moreBar = false;
    struct Flag {
        const char* name;
        BYTE UserRights::*member;
    };
    // Pairs a name with the member it sets, through a pointer to member. A right that is a plain
    // flag needs only its field and a line here.
    static const Flag kFlags[] = {
        {"DeviceInfo", &UserRights::DeviceInfo},
        {"MSG_PRIV_SEND", &UserRights::MSG_PRIV_SEND},
        {"PhoneInfo", &UserRights::PhoneInfo},
        {"VEHICLE_CAMERA", &UserRights::VEHICLE_CAMERA},
        {"VIEW_NEWS", &UserRights::VIEW_NEWS},
        {"VIEW_MAP", &UserRights::VIEW_MAP},
        {"VIEW_MAP_AREA", &UserRights::VIEW_MAP_AREA},
        {"SendMessage", &UserRights::SendMessage},
        {"SendDestAddress", &UserRights::SendDestAddress},
        {"QueryGuradStatus", &UserRights::QueryGuradStatus},
        {"LockCar", &UserRights::LockCar},
        {"UnlockCar", &UserRights::UnlockCar},
        {"CutCarGas", &UserRights::CutCarGas},
        {"TRACK_DIRECT_ICO", &UserRights::TRACK_DIRECT_ICO},
        {"AREA_RULE", &UserRights::AREA_RULE},
        {"EXP_GPS_STD_TRACK", &UserRights::EXP_GPS_STD_TRACK},
        {"VIDEO_3G", &UserRights::VIDEO_3G},
        {"DOWNLOAD_3G", &UserRights::DOWNLOAD_3G},
        {"GLOBAL_EYE", &UserRights::GLOBAL_EYE},
        {"CORP_ASK", &UserRights::CORP_ASK},
        {"AUTO_REMIND", &UserRights::AUTO_REMIND},
    };
    for (const std::string& right : rights) {
        if (right == "SpeedCurve_NoBar") {
            noBar = true;
            continue;
        }
        if (right == "SpeedCurve_MoreBar") {
            moreBar = true;
            continue;
        }
        if (right.compare(0, 9, "COST_CALL") == 0) {
            COST_CALL = 1;
            // The tenth character separates; "time#interval" follows.
            std::string rest = right.size() > 10 ? right.substr(10) : std::string();
            std::size_t hash = rest.find('#');
            // With "COST_CALL:30#600" the rest is "30#600", which gives 30 and 600. Without a '#',
            // or with nothing before it, both times stay 0 although the flag is set.
            if (hash != std::string::npos && hash > 0) {
                nCostCallShowSeconds = std::atoi(rest.substr(0, hash).c_str());
                nCostCallIntervalSeconds = std::atoi(rest.substr(hash + 1).c_str());
            }
            continue;
        }
        for (const Flag& f : kFlags) {
            if (right == f.name) {
                this->*(f.member) = 1;
                break;
            }
        }
    }
    // Decided after the loop because the two names may come in either order; both together give 3.
    SpeedCurveMode = noBar && moreBar ? 3 : noBar ? 1 : moreBar ? 2 : 0;
}

UINT UserRights::TimerMs(int seconds) {
    // The product stays within a signed 32-bit number: 5 gives 5000, -1 gives 0, and 3000000 is
    // cut to 2147483000.
    constexpr int kLongest = 0x7FFFFFFF / 1000;
    return static_cast<UINT>(std::clamp(seconds, 0, kLongest)) * 1000;
}
