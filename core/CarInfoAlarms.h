#pragma once
// The times and kinds of a vehicle's idle, illegal-use, anti-theft and time-and-area
// alarms (records 'S', 'T', 'U', 'V'); part of CCarInfo. The flags that the position
// record clears stay in the record itself.
#include "WinTypes.h"

#include <string>

struct CCarInfoAlarms {
    std::string m_strStopTime1;
    std::string m_strStopTime2;
    std::string m_strLawUseTime1;
    std::string m_strLawUseTime2;
    std::string m_strAreaTime1;
    std::string m_strAreaTime2;
    std::string m_strGuardTime;
    std::string m_strGuardText;
    BYTE m_byLawUseType = 0;
    BYTE m_byAreaAlarmType = 0;
    BYTE m_byGuardCode = 0;
};
