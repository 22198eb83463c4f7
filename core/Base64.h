#pragma once
// The base64 decoding the coordinate-conversion service's numbers need.
#include "WinTypes.h"

#include <string>

// Standard alphabet; '=' is padding; every other byte (blanks, line breaks, bytes of
// 0x80 and above) is skipped. Each group gives 3 bytes less the '=' seen so far
// (at least one). FALSE when the output would pass *size (the capacity); on
// success *size holds the bytes written.
BOOL Base64Decode(const std::string& text, BYTE* out, int* size);

class CBase64 {
public:
    // A text of at least 10 characters decoded to a decimal number text; FALSE (and
    // the value unchanged) when shorter, or when it does not decode into 255 bytes.
    BOOL DecodeDouble(const std::string& text, double* value) const;
};
