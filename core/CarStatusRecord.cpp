/*
 * Keeps a vehicle's status in one of two forms: the characters and bytes as read, or, when a value
 * does not fit those, a whole CCarStatusItem in m_pWhole. Store turns an item's texts back into
 * short values and accepts them only if formatting them gives the same texts again; the setters
 * file single values in whichever form is in use. While m_pWhole is set the short values are out
 * of date, until a Store that fits drops it. Expand builds the full item from either form.
 */
#include "CarStatusRecord.h"

#include "RecordFieldReader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <utility>

template <std::size_t N>
bool CCarStatusRecord::ShortText<N>::Set(const std::string& text) {
    // Checked before anything is written, so a refused text leaves the earlier one in place. Bytes
    // beyond the new size may keep old characters; Get goes by size alone.
    if (text.size() > N) return false;
    std::memcpy(bytes, text.data(), text.size());
    size = static_cast<std::uint8_t>(text.size());
    return true;
}

// Written out because a unique_ptr cannot be copied; the copy gets an item of its own. A member
// added to the class must be added here too, or copies lose it.
CCarStatusRecord::CCarStatusRecord(const CCarStatusRecord& other)
    : m_strText1(other.m_strText1),
      m_strText2(other.m_strText2),
      m_nSpeed(other.m_nSpeed),
      m_nDirection(other.m_nDirection),
      m_date(other.m_date),
      m_time(other.m_time),
      m_dataTime(other.m_dataTime),
      m_lat(other.m_lat),
      m_lng(other.m_lng),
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

// The item holds these values in 16 bits and the record in 8; -1 or 256 would come back changed,
// so such an item is kept whole.
bool FitsByte(std::int16_t value) { return value >= 0 && value <= 255; }

using Pieces = std::initializer_list<std::pair<std::size_t, std::size_t>>;
// Byte offsets and lengths of the digits in a made text. A GBK character such as 年 takes two
// bytes, so in 2024年05月17日 the year is at 0, the month at 6 and the day at 10.
constexpr Pieces kDatePieces = {{0, 4}, {6, 2}, {10, 2}};
constexpr Pieces kTimePieces = {{0, 2}, {3, 2}, {6, 2}};
constexpr Pieces kDataTimePieces = {{0, 4}, {6, 2}, {10, 2}, {15, 2}, {18, 2}, {21, 2}};

// The piece of the text at AT of at most N characters, up to a zero byte as "%s" takes
// it; empty past the end.
std::string_view Piece(const std::string& text, std::size_t at, std::size_t n) {
    // substr throws when the start is past the end; a start exactly at the end gives an empty
    // piece.
    if (at > text.size()) return {};
    const std::string_view piece = std::string_view(text).substr(at, n);
    return piece.substr(0, piece.find('\0'));
}

}  // namespace

// The separators are written even when digits are missing: 202405 gives 2024年05月日, and an empty
// date gives 年月日.
std::string CCarStatusRecord::DateText(const std::string& date) {
    std::string out;
    out.append(Piece(date, 0, 4)).append("年");
    if (date.size() > 4) out.append(Piece(date, 4, 2));
    out.append("月");
    if (date.size() > 6) out.append(Piece(date, 6, 2));
    return out.append("日");
}

std::string CCarStatusRecord::TimeText(const std::string& hhmmss) {
    // Zero bytes stay: the time is copied, not formatted.
    auto piece = [&](std::size_t at) { return at < hhmmss.size() ? std::string_view(hhmmss).substr(at, 2) : std::string_view(); };
    std::string out;
    out.reserve(8);
    return out.append(piece(0)).append(1, ':').append(piece(2)).append(1, ':').append(piece(4));
}

std::string CCarStatusRecord::DataTimeText(const std::string& dataTime) {
    std::string out;
    out.reserve(23);
    out.append(Piece(dataTime, 0, 4)).append("年").append(Piece(dataTime, 4, 2)).append("月");
    out.append(Piece(dataTime, 6, 2)).append("日 ").append(Piece(dataTime, 8, 2)).append(":");
    return out.append(Piece(dataTime, 10, 2)).append(":").append(Piece(dataTime, 12, 2));
}

namespace {

// The characters as read that TEXT was made of by FORMAT, into OUT; an empty text
// keeps none. False when the text is not of that making.
template <class Short>
bool Unmake(Short& out, const std::string& text, Pieces pieces, std::string (*format)(const std::string&)) {
    if (text.empty()) return out.Set(text);
    std::string read;
    for (const auto& [at, n] : pieces) {
        if (at + n > text.size()) return false;
        read.append(text, at, n);
    }
    // Formatting the digits again checks everything between and after them: 08-30-00 yields
    // 083000, but TimeText makes 08:30:00 of that, so the text is refused.
    return format(read) == text && out.Set(read);
}

}  // namespace

namespace {

// The bytes a coordinate was read from, found from the text and the degrees the reader
// made of them (an empty text and 0 for none); false when no bytes make both.
bool UnmakeCoordinate(std::uint8_t (&bytes)[4], bool& set, const std::string& text, double degrees) {
    set = !text.empty() || degrees != 0;
    if (!set) return true;
    int d = -1, m = -1, s = -1;
    if (std::sscanf(text.c_str(), "%d°%d′%d″", &d, &m, &s) != 3 || d < 0 || d > 255 || m < 0 || m > 255) return false;
    // Without the whole degrees and minutes, the fraction of a minute is left, in degrees. Only
    // the low seven bits of the minute byte count here, though the text may show up to 255.
    const double rest = std::fabs(degrees) - d - (m & 0x7F) / 60.0;
    // The last two bytes are taken as ten-thousandths of a minute, so a degree has 60 * 10000 =
    // 600000 of them: half a minute is 0.008333 degrees and gives 5000.
    const long nearest = std::lround(rest * 600000.0);
    // Rounding can put the estimate one off, so its neighbours are tried too and the decoder's
    // exact result decides. That comparison also covers the sign, which fabs dropped.
    for (long f = nearest - 1; f <= nearest + 1; ++f) {
        if (f < 0 || f > 0xFFFF) continue;
        const std::uint8_t tried[4] = {static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(m),
                                       static_cast<std::uint8_t>(f >> 8), static_cast<std::uint8_t>(f & 0xFF)};
        CRecordFieldReader::Coordinate c;
        if (CRecordFieldReader::DecodeCoordinate(tried, c) && c.text == text && c.degrees == degrees) {
            std::memcpy(bytes, tried, sizeof tried);
            return true;
        }
    }
    return false;
}

// The text and the degrees of a coordinate as read, into the item's fields.
void MakeCoordinate(const std::uint8_t* bytes, std::string& text, double& degrees) {
    CRecordFieldReader::Coordinate c;
    // Bytes the decoder refuses leave the text and the degrees as they were.
    if (!CRecordFieldReader::DecodeCoordinate(bytes, c)) return;
    text = c.text;
    degrees = c.degrees;
}

}  // namespace

void CCarStatusRecord::Store(const CCarStatusItem& item) {
    m_strText1 = item.m_strText1;
    m_strText2 = item.m_strText2;
    m_nSpeed = item.m_nSpeed;
    m_nDirection = item.m_nDirection;
    // The chain stops at the first value that does not fit, so some short values may be new and
    // others old. Expand does not read them then, because the item is kept whole.
    const bool fits = Unmake(m_date, item.m_strDate, kDatePieces, DateText) &&
                      Unmake(m_time, item.m_strTime, kTimePieces, TimeText) &&
                      Unmake(m_dataTime, item.m_strDataTime, kDataTimePieces, DataTimeText) &&
                      UnmakeCoordinate(m_lat.bytes, m_lat.set, item.m_strLatText, item.m_dLat) &&
                      UnmakeCoordinate(m_lng.bytes, m_lng.set, item.m_strLngText, item.m_dLng) &&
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

CCarStatusItem& CCarStatusRecord::Whole() {
    // Expand has to run while m_pWhole is still null, so that the new item starts with the short
    // values kept so far. Its ID stays empty, as Expand sets the caller's.
    if (!m_pWhole) m_pWhole = std::make_unique<CCarStatusItem>(Expand(std::string()));
    return *m_pWhole;
}

// An empty text read is kept whole: its made text is not empty.
void CCarStatusRecord::SetDate(const std::string& date) {
    if (m_pWhole || date.empty() || !m_date.Set(date)) Whole().m_strDate = DateText(date);
}

void CCarStatusRecord::SetTime(const std::string& hhmmss) {
    if (m_pWhole || hhmmss.empty() || !m_time.Set(hhmmss)) Whole().m_strTime = TimeText(hhmmss);
}

void CCarStatusRecord::SetDataTime(const std::string& dataTime) {
    if (m_pWhole || dataTime.empty() || !m_dataTime.Set(dataTime)) Whole().m_strDataTime = DataTimeText(dataTime);
}

void CCarStatusRecord::SetLat(const std::uint8_t* bytes) {
    if (bytes[0] == 0xFF || bytes[0] == 0xFC) return;
    // The whole form holds text and degrees, so the bytes are decoded now; the short form keeps
    // them undecoded until Expand.
    if (m_pWhole) return MakeCoordinate(bytes, m_pWhole->m_strLatText, m_pWhole->m_dLat);
    std::memcpy(m_lat.bytes, bytes, sizeof m_lat.bytes);
    m_lat.set = true;
}

void CCarStatusRecord::SetLng(const std::uint8_t* bytes) {
    if (bytes[0] == 0xFF || bytes[0] == 0xFC) return;
    if (m_pWhole) return MakeCoordinate(bytes, m_pWhole->m_strLngText, m_pWhole->m_dLng);
    std::memcpy(m_lng.bytes, bytes, sizeof m_lng.bytes);
    m_lng.set = true;
}

void CCarStatusRecord::SetTailByte(std::uint8_t value) {
    if (m_pWhole) m_pWhole->m_nTailByte = value;
    else m_nTailByte = value;
}

void CCarStatusRecord::SetStateAndStatus(std::uint8_t state, std::uint8_t s1, std::uint8_t s2, std::uint8_t s3,
                                         std::uint8_t s4) {
    // The item and the record name these values alike.
    auto set = [&](auto& to) {
        to.m_nStateByte = state;
        to.m_nStatus1 = s1;
        to.m_nStatus2 = s2;
        to.m_nStatus3 = s3;
        to.m_nStatus4 = s4;
    };
    if (m_pWhole) set(*m_pWhole);
    else set(*this);
}

CCarStatusItem CCarStatusRecord::Expand(const std::string& carId) const {
    CCarStatusItem item;
    if (m_pWhole) {
        // The ID, texts, speed and direction in this copy may be old; the lines after the branch
        // overwrite them.
        item = *m_pWhole;
    } else {
        // Size 0 means no date was kept, and the text stays empty; DateText would make 年月日 of it.
        if (m_date.size) item.m_strDate = DateText(m_date.Get());
        if (m_time.size) item.m_strTime = TimeText(m_time.Get());
        if (m_lat.set) MakeCoordinate(m_lat.bytes, item.m_strLatText, item.m_dLat);
        if (m_lng.set) MakeCoordinate(m_lng.bytes, item.m_strLngText, item.m_dLng);
        item.m_nTailByte = m_nTailByte;
        item.m_nStateByte = m_nStateByte;
        if (m_dataTime.size) item.m_strDataTime = DataTimeText(m_dataTime.Get());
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
