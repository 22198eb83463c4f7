#pragma once
// A heading in degrees (0 north, clockwise) as the direction text the lists and
// map views show: "正北方向", "北偏东30度" and so on.
#include <string>

std::string HeadingToDirectionText(int heading);
