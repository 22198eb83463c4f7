#pragma once
// The core every vehicle record has. Texts are GBK; an empty text means the value
// has not arrived. In every coordinate pair the latitude comes first.
#include "CarInfoClassPath.h"
#include "CompactText.h"
#include "SharedText.h"
#include "WinTypes.h"

#include <cstdint>
#include <string>

class CCarInfoBase {
public:
    CCarInfoBase() = default;
    virtual ~CCarInfoBase() = default;

    // "YYYY-MM-DD " followed by the time text, when the date has exactly 8
    // characters; otherwise empty.
    std::string GetGpsDateTimeText() const;

    // The members are ordered by size, not as they are listed for the record: a
    // table holds one record per vehicle, and padding between small members adds up.
    std::string m_strCarID;  // the terminal's number, key of the vehicle table
    std::string m_strPlate;
    CCompactText m_strGpsDate;  // YYYYMMDD
    CCompactText m_strGpsTime;  // HH:MM:SS
    // Class path: the head is the deepest class, the tail the company.
    CCarClassPath m_listClass;
    double m_dLatDM = 0;  // dddmm.mmmm, the vector map's form
    double m_dLngDM = 0;
    std::int16_t m_nDirection = 0;
    std::int16_t m_nSpeed = 0;  // km/h
    BYTE m_byListByte1 = 0;
    BYTE m_byListByte2 = 0;
};
