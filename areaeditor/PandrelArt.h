#pragma once
// Pandrel's pictures, drawn by code under their resource numbers: the tool bar's
// strip of 32 x 32 images (bitmap 359, one image per button of tool bar 128) and the
// start-up picture (bitmap 426), and the tool bar resource 128 itself.
#include "WinTypes.h"

#include <vector>

class CBitmap;

class CPandrelArt {
public:
    // FALSE for a number Pandrel has no picture of.
    static BOOL MakeBitmap(UINT id, CBitmap& bitmap);
    // The tool bar resource's bytes (version, image size, button ids, 0 a
    // separator); empty for a number Pandrel has no tool bar of.
    static std::vector<BYTE> ToolBarResource(UINT id);
    // The tool bar's button ids in order, 0 for a separator.
    static const std::vector<UINT>& ToolBarButtons();
};
