#pragma once
// One line of a separated record list ("map\mapicon.txt"): two numbers, an icon
// type and the name after the last ",".
#include <cstdint>
#include <string>

struct MapIconEntry {
    double dX = 0;  // first coordinate (longitude)
    double dY = 0;  // second coordinate (latitude)
    std::int32_t nType = 0;  // index into the application's icon table
    std::string strName;
};
