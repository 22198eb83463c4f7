#pragma once
// Number fields of report rows, appended without going through printf.
#include <string>

// "%d"
void AppendInt(std::string& out, int value);
// "%.1f"
void AppendOneDecimal(std::string& out, double value);
// "否" below the limit, else "是".
const char* OverSpeedMark(int speed, int limit);
