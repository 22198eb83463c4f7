/*
 * Converts through to_chars and from_chars, which ignore the locale, and turns failures into a
 * zero instead of an error.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>

namespace numtext {

std::string Fixed(double value, int places) {
    // Room for the 309 integer digits of the largest double plus sign, point and decimals; text
    // that still does not fit gives "0".
    char buffer[400];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, places);
    if (r.ec != std::errc()) return "0";
    return std::string(buffer, r.ptr);
}

namespace {
std::string_view Lead(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    t.remove_prefix(i);
    // from_chars takes a minus sign but no plus.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    return t;
}
}  // namespace

int ToInt(std::string_view text) {
    text = Lead(text);
    long long v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    // 3000000000 becomes 2147483647 instead of wrapping.
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return int(v);
}

double ToDouble(std::string_view text) {
    text = Lead(text);
    double v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars also accepts "inf" and "nan", hence the finite test.
    if (r.ec != std::errc() || !std::isfinite(v)) return 0;
    return v;
}

}  // namespace numtext
