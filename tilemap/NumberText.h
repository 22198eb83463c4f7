#pragma once
// Numbers in files and requests are written and read in the C locale whatever
// the process locale is (the window layer sets the user's).
#include <string>
#include <string_view>

namespace numtext {
// "%.Nf": a fixed number of decimals.
std::string Fixed(double value, int places);
inline std::string Fixed6(double value) { return Fixed(value, 6); }
// Lenient reads: leading blanks and digits as far as they go; no number gives 0.
int ToInt(std::string_view text);
double ToDouble(std::string_view text);
}  // namespace numtext
