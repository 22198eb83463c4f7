/*
 * Turns a YYYYMMDD date and its time text into one dashed text.
 */
#include "CarInfoBase.h"

std::string CCarInfoBase::GetGpsDateTimeText() const {
    if (m_strGpsDate.size() != 8) return {};
    return m_strGpsDate.substr(0, 4) + "-" + m_strGpsDate.substr(4, 2) + "-" + m_strGpsDate.substr(6, 2) + " " +
           m_strGpsTime;
}
