#pragma once
// The attribution at the lower right of the map, piece by piece: the copyright signs
// (the code page's 0xA9 before each name in the setting) and the texts between
// them, each placed after the one before as the font measures it, the last ending
// 20 pixels from the right edge.
#include "DC.h"

#include <string>
#include <vector>

class CAttribution {
public:
    struct Piece {
        int x;
        int width;
        std::string text;
    };
    static std::vector<Piece> LayOut(CDC& dc, const std::string& raw, int width);
};
