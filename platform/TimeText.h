#pragma once
// Times as the suite writes them: "%Y%m%d%H%M%S" and "%Y-%m-%d %H:%M:%S", local time.
#include <ctime>
#include <string>

constexpr const char* kTimeCompact = "%Y%m%d%H%M%S";
constexpr const char* kTimeReadable = "%Y-%m-%d %H:%M:%S";

// The local time of t in the strftime format; empty when t cannot be represented.
std::string FormatLocalTime(std::time_t t, const char* format);
std::string FormatNow(const char* format);
// Reads one of the two formats above back (local time); -1 when the text is not one.
std::time_t ParseLocalTime(const std::string& text);
