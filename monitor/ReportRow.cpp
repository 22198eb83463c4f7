/*
 * Appends report row numbers to a string through small stack buffers.
 */
#include "ReportRow.h"

#include "GbkText.h"

#include <charconv>
#include <cmath>

void AppendInt(std::string& out, int value) {
    // The longest int, "-2147483648", takes 11 characters.
    char digits[16];
    auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

void AppendOneDecimal(std::string& out, double value) {
    char digits[64];
    auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 1);
    // A value too long for 64 characters, such as 1e100, goes through StrFormat instead.
    if (r.ec == std::errc()) out.append(digits, r.ptr);
    else out += StrFormat("%.1f", value);
}

const char* OverSpeedMark(int speed, int limit) { return speed < limit ? "否" : "是"; }
