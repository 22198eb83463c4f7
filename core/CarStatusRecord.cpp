#include "CarStatusRecord.h"

#include <cstring>

template <std::size_t N>
bool CCarStatusRecord::ShortText<N>::Set(const std::string& text) {
    if (text.size() > N) return false;
    std::memcpy(bytes, text.data(), text.size());
    size = static_cast<std::uint8_t>(text.size());
    return true;
}

CCarStatusRecord::CCarStatusRecord(const CCarStatusRecord& other)
    : m_strText1(other.m_strText1),
      m_strText2(other.m_strText2),
      m_nSpeed(other.m_nSpeed),
      m_nDirection(other.m_nDirection),
      m_date(other.m_date),
      m_time(other.m_time),
      m_lngText(other.m_lngText),
      m_latText(other.m_latText),
      m_dataTime(other.m_dataTime),
      m_dLat(other.m_dLat),
      m_dLng(other.m_dLng),
      m_nTailByte(other.m_nTailByte),
      m_nStateByte(other.m_nStateByte),
      m_nStatus1(other.m_nStatus1),
      m_nStatus2(other.m_nStatus2),
      m_nStatus3(other.m_nStatus3),
      m_nStatus4(other.m_nStatus4),
      m_pWhole(other.m_pWhole ? std::make_unique<CCarStatusItem>(*other.m_pWhole) : nullptr) {}

CCarStatusRecord& CCarStatusRecord::operator=(const CCarStatusRecord& other) {
    if (this != &other) *this = CCarStatusRecord(other);
    return *this;
}

CCarStatusRecord::~CCarStatusRecord() = default;

namespace {

bool FitsByte(std::int16_t value) { return value >= 0 && value <= 255; }

}  // namespace

void CCarStatusRecord::Store(const CCarStatusItem& item) {
    m_strText1 = item.m_strText1;
    m_strText2 = item.m_strText2;
    m_nSpeed = item.m_nSpeed;
    m_nDirection = item.m_nDirection;
    m_dLat = item.m_dLat;
    m_dLng = item.m_dLng;
    const bool fits = m_date.Set(item.m_strDate) && m_time.Set(item.m_strTime) && m_lngText.Set(item.m_strLngText) &&
                      m_latText.Set(item.m_strLatText) && m_dataTime.Set(item.m_strDataTime) &&
                      item.m_dReserved1 == 0 && item.m_dReserved2 == 0 && FitsByte(item.m_nTailByte) &&
                      FitsByte(item.m_nStateByte) && FitsByte(item.m_nStatus1) && FitsByte(item.m_nStatus2) &&
                      FitsByte(item.m_nStatus3) && FitsByte(item.m_nStatus4);
    if (!fits) {
        m_pWhole = std::make_unique<CCarStatusItem>(item);
        return;
    }
    m_pWhole.reset();
    m_nTailByte = static_cast<std::uint8_t>(item.m_nTailByte);
    m_nStateByte = static_cast<std::uint8_t>(item.m_nStateByte);
    m_nStatus1 = static_cast<std::uint8_t>(item.m_nStatus1);
    m_nStatus2 = static_cast<std::uint8_t>(item.m_nStatus2);
    m_nStatus3 = static_cast<std::uint8_t>(item.m_nStatus3);
    m_nStatus4 = static_cast<std::uint8_t>(item.m_nStatus4);
}

CCarStatusItem CCarStatusRecord::Expand(const std::string& carId) const {
    CCarStatusItem item;
    if (m_pWhole) {
        item = *m_pWhole;
    } else {
        item.m_strDate = m_date.Get();
        item.m_strTime = m_time.Get();
        item.m_strLngText = m_lngText.Get();
        item.m_strLatText = m_latText.Get();
        item.m_dLat = m_dLat;
        item.m_dLng = m_dLng;
        item.m_nTailByte = m_nTailByte;
        item.m_nStateByte = m_nStateByte;
        item.m_strDataTime = m_dataTime.Get();
        item.m_nStatus1 = m_nStatus1;
        item.m_nStatus2 = m_nStatus2;
        item.m_nStatus3 = m_nStatus3;
        item.m_nStatus4 = m_nStatus4;
    }
    // The values read on their own are always the record's.
    item.m_strText1 = m_strText1;
    item.m_strText2 = m_strText2;
    item.m_nSpeed = m_nSpeed;
    item.m_nDirection = m_nDirection;
    item.m_strCarID = carId;
    return item;
}
