#pragma once
// The user's rights as the server granted them in its login reply: flags that
// enable commands, menu items and pop-up entries, and start the rights' side
// effects (reminder timer, downloads).
#include "WinTypes.h"

#include <string>
#include <vector>

struct UserRights {
    BYTE DeviceInfo = 0;
    BYTE MSG_PRIV_SEND = 0;
    BYTE PhoneInfo = 0;
    BYTE SpeedCurveMode = 0;  // 0 none, 1 NoBar only, 2 MoreBar only, 3 both
    BYTE VEHICLE_CAMERA = 0;
    BYTE VIEW_NEWS = 0;
    BYTE VIEW_MAP = 0;
    BYTE VIEW_MAP_AREA = 0;
    BYTE SendMessage = 0;
    BYTE SendDestAddress = 0;
    BYTE QueryGuradStatus = 0;
    BYTE LockCar = 0;
    BYTE UnlockCar = 0;
    BYTE CutCarGas = 0;
    BYTE TRACK_DIRECT_ICO = 0;
    BYTE AREA_RULE = 0;
    BYTE EXP_GPS_STD_TRACK = 0;
    BYTE VIDEO_3G = 0;
    BYTE DOWNLOAD_3G = 0;
    BYTE COST_CALL = 0;
    BYTE GLOBAL_EYE = 0;
    BYTE CORP_ASK = 0;
    BYTE AUTO_REMIND = 0;
    int nCostCallShowSeconds = 0;
    int nCostCallIntervalSeconds = 0;

    void Clear() { *this = UserRights {}; }
    // Rebuilds the flags from the right names, each compared whole; "COST_CALL" by
    // its first nine characters, with "<x>time#interval" after them.
    void Parse(const std::vector<std::string>& rights);
    // The reminder's times as a timer's milliseconds: at most the longest period a
    // timer keeps (2147483 s, some 24 days), so that a large count cannot wrap to
    // a short one.
    static UINT TimerMs(int seconds);
};
