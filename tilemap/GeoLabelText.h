#pragma once
// Labels in ".geo" lines. Fields are separated by commas and lines end with CR LF,
// so a label's own commas, CR and LF are written as "\c", "\r", "\n" and a
// backslash as "\\"; the scans step over double-byte characters, whose second
// byte may be a backslash.
#include <string>
#include <string_view>
#include <vector>

namespace geolabel {
std::string Escape(std::string_view label);
std::string Unescape(std::string_view field);
// Splits at every comma, CR and LF that is not escaped; empty fields are kept.
std::vector<std::string> SplitFields(std::string_view line);
}  // namespace geolabel
