#pragma once
// The address texts of a vehicle's position, which the map views look up for the
// vehicles they show (and record 'H' may bring); part of CCarInfo. Most vehicles of a
// fleet never have them.
#include <string>

struct CCarInfoAddress {
    std::string m_strPosition;  // "位置"
    std::string m_strRoadName;  // "路名"
    std::string m_strCrossing;  // "路口"
};
