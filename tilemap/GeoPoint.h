#pragma once
// One vertex of a drawn line, area or measurement, or one mark: its zoom-0 map
// position, its longitude and latitude, its running distance (measurements) and
// its label.
#include "WinTypes.h"

#include <string>

class CGeoPoint {
public:
    LONG X = 0;
    LONG Y = 0;
    double longitude = 0;
    double latitude = 0;
    LONG distance = 0;
    std::string label;
};
