#pragma once
// SaveBMP: a rectangle of cached tiles of one level written into one 32-bit
// bottom-up BMP file in the cache folder, in strips of 4 rows. Nothing is
// downloaded; where a tile is missing from the cache the picture stays black.
#include "TileManager.h"

#include <cstdio>
#include <functional>

#include <string>

class CTileExport {
public:
    // The largest side accepted: the file size 4wh + 54 must fit in 32 bits.
    static constexpr LONG kMaxSide = 32767;
    // The file written, or empty when nothing was written.
    static std::string SaveBMP(CTileManager& tiles, LONG x1, LONG y1, LONG x2, LONG y2, int zoom);
    static std::string FileName(LONG x1, LONG y1, int zoom);
    // A 32-bit bottom-up BMP of w x h at the path: the two headers, then the 4wh
    // bytes of pixels that writeRows puts into the file. Written to a uniquely named
    // file beside it, renamed over it only when all went well. FALSE on failure.
    static BOOL WriteBmp(const std::string& gbkPath, LONG w, LONG h, const std::function<bool(std::FILE*)>& writeRows);
};
