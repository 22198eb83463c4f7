/*
 * Builds a record by appending bytes to one string. The writer's field methods return the writer
 * itself, so calls chain in wire order, and the wider numbers are split into calls of Byte. Frame
 * copies the record behind a header and leaves the writer as it was.
 */
#include "SimWire.h"

#include <cmath>

CSimWriter& CSimWriter::Z(const std::string& text) {
    m_bytes += text;
    m_bytes += '\0';
    return *this;
}

CSimWriter& CSimWriter::Fixed(const std::string& text) {
    m_bytes += text;
    return *this;
}

CSimWriter& CSimWriter::Byte(int value) {
    m_bytes += static_cast<char>(value & 0xFF);
    return *this;
}

CSimWriter& CSimWriter::Word(int value) { return Byte(value >> 8).Byte(value); }

CSimWriter& CSimWriter::Dword(unsigned value) {
    return Byte(static_cast<int>(value)).Byte(static_cast<int>(value >> 8)).Byte(static_cast<int>(value >> 16)).Byte(
        static_cast<int>(value >> 24));
}

// For -22.53 the degrees are 22 and the minutes 31.8, sent as 22, 31 with bit 7 set (0x9F), then
// 8000.
CSimWriter& CSimWriter::Coord(double degrees) {
    const bool negative = degrees < 0;
    double v = std::fabs(degrees);
    int whole = static_cast<int>(v);
    double minutes = (v - whole) * 60.0;
    int wholeMinutes = static_cast<int>(minutes);
    int fraction = static_cast<int>(std::lround((minutes - wholeMinutes) * 10000.0));
    // 59.99996 minutes would round to 10000 here; without a carry into the minutes, 9999 is the
    // nearest that fits.
    if (fraction > 9999) fraction = 9999;
    return Byte(whole).Byte(wholeMinutes | (negative ? 0x80 : 0)).Word(fraction);
}

CSimWriter& CSimWriter::NoCoord() { return Byte(0xFF).Byte(0).Byte(0).Byte(0); }

CSimWriter& CSimWriter::Raw(const std::string& bytes) {
    m_bytes += bytes;
    return *this;
}

std::string CSimWriter::Frame(BYTE command) const { return SimFrame(command, m_bytes); }

std::string SimFrame(BYTE command, const std::string& record) {
    // The length counts the command byte too, so an empty record gives 1.
    const std::size_t length = record.size() + 1;
    std::string f;
    f += static_cast<char>(0xAA);
    f += static_cast<char>(0xBC);
    f += static_cast<char>((length >> 8) & 0xFF);
    f += static_cast<char>(length & 0xFF);
    f += static_cast<char>(command);
    f += record;
    return f;
}
