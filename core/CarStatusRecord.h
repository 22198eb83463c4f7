#pragma once
// How the link keeps a vehicle's status snapshot (`CCarStatusItem`) for the whole
// fleet: the same values, with the short texts of the snapshot (dates, times,
// degree texts) held in place instead of in strings of their own, and without the
// vehicle ID, which is the key it is filed under. About half the memory of the
// full item per vehicle. The full item is made when one is asked for.
#include "CarStatusItem.h"

#include <cstdint>
#include <memory>
#include <string>

class CCarStatusRecord {
public:
    CCarStatusRecord() = default;
    explicit CCarStatusRecord(const CCarStatusItem& item) { Store(item); }
    CCarStatusRecord(const CCarStatusRecord& other);
    CCarStatusRecord& operator=(const CCarStatusRecord& other);
    CCarStatusRecord(CCarStatusRecord&&) noexcept = default;
    CCarStatusRecord& operator=(CCarStatusRecord&&) noexcept = default;
    ~CCarStatusRecord();

    // Keeps every value of the item but its vehicle ID.
    void Store(const CCarStatusItem& item);
    // The full item, with the vehicle ID it is filed under.
    CCarStatusItem Expand(const std::string& carId) const;
    // The full item without its vehicle ID.
    operator CCarStatusItem() const { return Expand(std::string()); }

    // Read often on their own (lists, filters).
    std::string m_strText1;
    std::string m_strText2;
    std::int16_t m_nSpeed = 0;
    std::int16_t m_nDirection = 0;

private:
    // A text of at most N bytes held in place.
    template <std::size_t N>
    struct ShortText {
        char bytes[N] {};
        std::uint8_t size = 0;
        bool Set(const std::string& text);
        std::string Get() const { return std::string(bytes, size); }
    };

    ShortText<15> m_date;      // "%s年%s月%s日" of 8 characters
    ShortText<8> m_time;       // "hh:mm:ss"
    ShortText<15> m_lngText;   // "%d°%d′%d″"
    ShortText<15> m_latText;
    ShortText<23> m_dataTime;  // "%s年%s月%s日 %s:%s:%s" of 14 characters
    double m_dLat = 0;
    double m_dLng = 0;
    std::uint8_t m_nTailByte = 0, m_nStateByte = 0;
    std::uint8_t m_nStatus1 = 0, m_nStatus2 = 0, m_nStatus3 = 0, m_nStatus4 = 0;
    // An item whose values do not fit the short forms (no record of the server
    // makes one) is kept whole.
    std::unique_ptr<CCarStatusItem> m_pWhole;
};
