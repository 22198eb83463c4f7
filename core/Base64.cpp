/*
 * Turns base64 text into bytes, and for CBase64 on into a double. Characters map to 6-bit values,
 * four of which collect in one 24-bit group before any byte is written.
 */
#include "Base64.h"

#include <cstdlib>
#include <cstring>

namespace {

int Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;
    return -1;
}

}  // namespace

BOOL Base64Decode(const std::string& text, BYTE* out, int* size) {
    if (!out || !size) return FALSE;
    const int capacity = *size;
    int written = 0, collected = 0, padding = 0;
    unsigned long bits = 0;
    for (unsigned char c : text) {
        int v = Value(c);
        if (v < 0) continue;
        if (c == '=') ++padding;
        bits = (bits << 6) | static_cast<unsigned long>(v);
        // A final group of fewer than four characters never gets past here, so its bits are
        // dropped.
        if (++collected < 4) continue;
        // For "TWE=" the values 19, 22, 4, 0 give one padding, so two bytes are written: "Ma".
        int count = 3 - padding;
        if (count < 1) count = 1;
        if (written + count > capacity) return FALSE;
        const BYTE group[3] = {static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 8), static_cast<BYTE>(bits)};
        std::memcpy(out + written, group, static_cast<std::size_t>(count));
        written += count;
        collected = 0;
        bits = 0;
    }
    *size = written;
    return TRUE;
}

BOOL CBase64::DecodeDouble(const std::string& text, double* value) const {
    if (!value || text.size() < 10) return FALSE;
    BYTE buffer[256] = {};
    // The zeroed buffer keeps at least one zero after the data, which atof needs to stop.
    int size = 255;  // the real room, leaving the terminating zero
    if (!Base64Decode(text, buffer, &size)) return FALSE;
    *value = std::atof(reinterpret_cast<const char*>(buffer));
    return TRUE;
}
