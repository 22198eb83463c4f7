/*
 * Converts a variant in place between automation types. The source is first read into one double,
 * parsed if it is text, and numeric targets are written from that. The type tag changes last, so a
 * refused conversion leaves the variant intact.
 */
#include "OleVariant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

// Text to a number as automation read it: decimal, blanks around allowed, nothing else.
bool ParseNumber(const std::string& text, double& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno but never clears it, so an old ERANGE would reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE) return false;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') return false;
    out = v;
    return true;
}

}  // namespace

HRESULT CVariant::ChangeType(VARTYPE to) {
    if (vt == to) return S_OK;
    double number = 0;
    if (vt == VT_I2 || vt == VT_I4 || vt == VT_BOOL) {
        number = lVal;
    } else if (vt == VT_R8) {
        number = dblVal;
    } else if (vt == VT_BSTR && (to == VT_I2 || to == VT_I4 || to == VT_R8 || to == VT_BOOL)) {
        if (!ParseNumber(strVal, number)) return DISP_E_TYPEMISMATCH;
    } else if (vt == VT_PTR && to == VT_DC) {
        // Both types keep their address in ptrVal, so only the tag changes.
        vt = VT_DC;
        return S_OK;
    } else {
        return DISP_E_TYPEMISMATCH;
    }
    switch (to) {
    case VT_I2:
    case VT_I4: {
        // NaN would pass both range comparisons below and reach the cast.
        if (!std::isfinite(number)) return DISP_E_OVERFLOW;
        // Half-way values go to the even neighbour, as automation rounded.
        const double rounded = std::nearbyint(number);
        const double lo = to == VT_I2 ? std::numeric_limits<short>::min() : std::numeric_limits<LONG>::min();
        const double hi = to == VT_I2 ? std::numeric_limits<short>::max() : std::numeric_limits<LONG>::max();
        // Checked after rounding: for VT_I2, 32767.4 becomes 32767 and fits, 32767.5 becomes 32768
        // and is refused.
        if (rounded < lo || rounded > hi) return DISP_E_OVERFLOW;
        lVal = static_cast<LONG>(rounded);
        break;
    }
    case VT_R8:
        dblVal = number;
        break;
    case VT_BOOL:
        // No rounding here, so 0.4 is true.
        lVal = number != 0 ? 1 : 0;
        break;
    case VT_BSTR: {
        char buf[64];
        // vt still names the source type here.
        if (vt == VT_R8)
            std::snprintf(buf, sizeof buf, "%.15g", dblVal);
        else
            std::snprintf(buf, sizeof buf, "%d", static_cast<int>(lVal));
        strVal = buf;
        break;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    vt = to;
    return S_OK;
}
