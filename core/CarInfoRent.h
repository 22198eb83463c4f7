#pragma once
// The rental contract of a vehicle (record 'R'); part of CCarInfo.
#include "WinTypes.h"

#include <string>

struct CCarInfoRent {
    std::string m_strContractNo;
    std::string m_strContractStart;
    std::string m_strContractEnd;
    std::string m_strRentDriver;
    std::string m_strRentDriverPhone;
    std::string m_strCustomer;
    BYTE m_byBizByte = 0;
};
