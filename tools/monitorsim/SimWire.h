#pragma once
// Bytes as the monitoring server puts them on the wire: frames AA BC + big-endian
// length + command + record; zero-terminated texts; 16-bit numbers high byte first;
// 32-bit numbers low byte first; coordinates of four bytes (degrees, minutes with
// bit 7 as the sign, ten-thousandths of a minute high byte first).
#include "WinTypes.h"

#include <string>
#include <vector>

class CSimWriter {
public:
    CSimWriter& Z(const std::string& text);
    CSimWriter& Fixed(const std::string& text);
    CSimWriter& Byte(int value);
    CSimWriter& Word(int value);
    CSimWriter& Dword(unsigned value);
    CSimWriter& Coord(double degrees);
    CSimWriter& NoCoord();
    CSimWriter& Position(double lat, double lng) { return Coord(lat).Coord(lng); }
    CSimWriter& Raw(const std::string& bytes);

    // The record as one server frame.
    std::string Frame(BYTE command) const;
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// A frame with no record behind the command byte, or with the given payload.
std::string SimFrame(BYTE command, const std::string& record = std::string());
