#pragma once
// What a position record delivers only on a history-track link; part of CCarInfo.
#include "WinTypes.h"

#include <string>

struct CCarInfoHistory {
    std::string m_strHistText1;
    std::string m_strHistText2;
    BYTE m_byHistByte = 0;
};
