/*
 * Joins a label and its value with a colon, unescaped.
 */
#include "TxtStatistics.h"

std::string CTxtStatistics::HeaderText(const char* label, const std::string& value) const {
    return std::string(label) + ":" + value;
}
