#pragma once
// The status snapshot of one vehicle from records 'H' and 'I'.
#include <cstdint>
#include <string>

class CCarStatusItem {
public:
    std::string m_strDate;
    std::string m_strTime;
    std::string m_strCarID;
    std::string m_strLngText;  // "%d°%d′%d″"
    std::string m_strLatText;
    double m_dLat = 0;  // decimal degrees
    double m_dLng = 0;
    double m_dReserved1 = 0;  // always 0
    double m_dReserved2 = 0;
    std::int16_t m_nSpeed = 0;
    std::int16_t m_nTailByte = 0;
    std::int16_t m_nDirection = 0;
    std::int16_t m_nStateByte = 0;
    std::string m_strDataTime;
    std::int16_t m_nStatus1 = 0;
    std::int16_t m_nStatus2 = 0;
    std::int16_t m_nStatus3 = 0;
    std::int16_t m_nStatus4 = 0;
    std::string m_strText1;
    std::string m_strText2;
};
