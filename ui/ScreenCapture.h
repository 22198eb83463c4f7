#pragma once
// Writes a rectangle of a drawing context to a BMP file (the stills of the photo
// and video windows).
#include "DC.h"

#include <cstdint>
#include <memory>
#include <vector>

class CScreenCapture {
public:
    CScreenCapture() = default;
    virtual ~CScreenCapture() = default;

    // FALSE for an empty rectangle or a file that cannot be written.
    BOOL SaveRectToBmp(CDC* pDC, const RECT& rect, LPCTSTR lpszPath);
    // A new bitmap holding a 1:1 copy of the rectangle; null when empty.
    std::unique_ptr<CBitmap> CopyRectToBitmap(CDC* pDC, const RECT& rect);
    BOOL SaveBitmapToFile(CBitmap* pBitmap, LPCTSTR lpszPath);

    // The bytes of the BMP file for a picture at the display's depth: the 14-byte
    // file header, the 40-byte info header and the rows, bottom-up.
    static std::vector<std::uint8_t> BuildBmp(CBitmap* pBitmap, int nBitCount);
    // The depth the files take for a display of planes x bits per pixel.
    static int FileDepth(int nDisplayBits);
};
