#pragma once
// The last timetable record of a vehicle (0x60); part of CCarInfo.
#include "WinTypes.h"

#include <cstdint>
#include <string>

struct CCarInfoTimetable {
    std::string m_strTimetableText1;
    std::string m_strTimetableText2;
    std::string m_strTimetableText3;
    std::string m_strTimetableText4;
    std::int32_t m_nTimetableValue = 0;
    BYTE m_byTimetableKind = 0;  // 1 on time, 2 late
};
