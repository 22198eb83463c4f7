#pragma once
// The control's pictures, drawn by code once per control: the nine tool buttons
// and four tool cursors of the geo tools (32 x 32), the mark pin (32 x 32), the
// delete icon and the centre mark (16 x 16), and the 256 x 256 placeholder shown
// where no tile is loaded. They are kept under the control's own resource numbers.
#include "GdiTypes.h"
#include "WinTypes.h"

#include <map>
#include <memory>

class CDC;

class CTavlinArt {
public:
    enum : UINT {
        kPlaceholder = 201,
        kCentreMark = 203,
        kCentreMarkFirstEdition = 207,
        kToolMove = 209,
        kToolMeasure = 212,
        kToolClean = 214,
        kToolLoad = 215,
        kToolArea = 216,
        kToolSave = 217,
        kToolMark = 219,
        kToolLine = 220,
        kToolSnapshot = 221,
        kPin = 222,
        kDelete = 231,
        kCursorLine = 232,
        kCursorArea = 233,
        kCursorMeasure = 234,
    };
    static constexpr COLORREF kKey = RGB(255, 0, 255);  // left out when drawn

    CTavlinArt();
    ~CTavlinArt();
    CTavlinArt(const CTavlinArt&) = delete;
    CTavlinArt& operator=(const CTavlinArt&) = delete;

    // Draws the picture with its top-left corner at (x, y); FALSE for an unknown id.
    BOOL Draw(CDC& dc, UINT id, int x, int y);
    // Covers (0, 0, width, height) with the placeholder repeated from (0, 0).
    void TilePlaceholder(CDC& dc, int width, int height);
    static int SizeOf(UINT id);

private:
    struct Picture;
    Picture* Get(UINT id);
    std::map<UINT, std::unique_ptr<Picture>> m_pictures;
};
