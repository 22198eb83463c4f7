#pragma once
// The still's card: the picture on a grey frame with the capture's details printed
// in four rows below it.
#include "WinTypes.h"
#include "ZorfAVDecoder.h"

#include <string>
#include <vector>

class CVideoSurface;

class CCaptureCard {
public:
    // Card size for a picture of width x height.
    static int CardWidth(int width) { return (width + 10 + 3) & ~3; }
    static int CardHeight(int height) { return height + 60; }

    // bgr: width x height pixels, top row first, B G R. rgb receives the card, top
    // row first, R G B. FALSE for an empty picture.
    static BOOL Build(const BYTE* bgr, int width, int height, const CaptureInfo& info, std::vector<BYTE>& rgb,
                      int& cardWidth, int& cardHeight);
    // The four rows' texts, left and right (GBK), as printed.
    static std::vector<std::string> RowTexts(const CaptureInfo& info);
};
