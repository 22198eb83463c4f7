#pragma once
// How the link keeps a vehicle's status snapshot (`CCarStatusItem`) for the whole
// fleet: the same values, with the short texts of the snapshot held in place instead
// of in strings of their own (the dates, times and coordinates as the record's bytes,
// made into their texts and degrees when read), the company text shared with every
// vehicle that names it, and without the vehicle ID, which is the key it is filed
// under. The full item is made when one is asked for.
#include "CarStatusItem.h"
#include "CompactText.h"
#include "SharedText.h"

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
    // Single values of a status record as read, each made into the item's text as the
    // record's parser makes it: the date (8 characters, "%s年%s月%s日" of its pieces),
    // the time (6 digits, "hh:mm:ss") and the data time (14 characters,
    // "%s年%s月%s日 %s:%s:%s").
    void SetDate(const std::string& date);
    void SetTime(const std::string& hhmmss);
    void SetDataTime(const std::string& dataTime);
    // The four bytes of a latitude or longitude as read; a mark of no position keeps
    // what the record had.
    void SetLat(const std::uint8_t* bytes);
    void SetLng(const std::uint8_t* bytes);
    void SetTailByte(std::uint8_t value);
    void SetStateAndStatus(std::uint8_t state, std::uint8_t s1, std::uint8_t s2, std::uint8_t s3, std::uint8_t s4);

    // The texts the record's parser makes of the values as read.
    static std::string DateText(const std::string& date);
    static std::string TimeText(const std::string& hhmmss);
    static std::string DataTimeText(const std::string& dataTime);
    // The full item, with the vehicle ID it is filed under.
    CCarStatusItem Expand(const std::string& carId) const;
    // The full item without its vehicle ID.
    operator CCarStatusItem() const { return Expand(std::string()); }

    // Read often on their own (lists, filters).
    CSharedText m_strText1;
    CCompactText m_strText2;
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

    // The item's whole form, the record's values kept apart from then on.
    CCarStatusItem& Whole();

    // Digits as read, empty for an empty text.
    ShortText<8> m_date;
    ShortText<6> m_time;
    ShortText<14> m_dataTime;
    // A coordinate as read, when there was one.
    struct Coordinate {
        std::uint8_t bytes[4] {};
        bool set = false;
    };
    Coordinate m_lat;
    Coordinate m_lng;
    std::uint8_t m_nTailByte = 0, m_nStateByte = 0;
    std::uint8_t m_nStatus1 = 0, m_nStatus2 = 0, m_nStatus3 = 0, m_nStatus4 = 0;
    // An item whose values do not fit the short forms (no record of the server
    // makes one) is kept whole.
    std::unique_ptr<CCarStatusItem> m_pWhole;
};
