#pragma once
// The picture the map image is painted into before it reaches a drawing context:
// 32-bit pixels 0x00RRGGBB (blue, green, red, 0 in memory), top row first, the
// layout a 32-bit bitmap takes. Areas and roads are many thousands of short runs
// per view; writing them here costs a store per pixel instead of a call per run.
// Lines follow the drawing context's rules: the end point is not drawn.
#include <cstdint>
#include <vector>

#include "WinTypes.h"

class CMapCanvas {
public:
    // FALSE (and an empty canvas) for a negative or oversized size.
    BOOL Create(int width, int height);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::uint32_t* Data() const { return m_pixels.data(); }
    std::size_t Bytes() const { return m_pixels.size() * 4; }
    std::uint32_t Pixel(int x, int y) const;  // 0xFFFFFFFF outside
    // A canvas colour from a COLORREF (0x00BBGGRR) and back.
    static std::uint32_t FromColorRef(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
    static COLORREF ToColorRef(std::uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

    void Fill(COLORREF colour);
    void SetPixel(int x, int y, COLORREF colour);
    // A one-pixel line from (x1, y1) to (x2, y2), the end excluded.
    void Line(int x1, int y1, int x2, int y2, COLORREF colour);
    // A line with a square pen of the width: walking the line pixel by pixel from its
    // left end, the top and left edges of a width x width square from (x - h, y - h)
    // and its bottom and right edges from (x + h, y + h), h = width / 2. Width 0
    // draws nothing.
    void ThickLine(int x1, int y1, int x2, int y2, int width, COLORREF colour);
    // One line and `extra` parallel ones: a vertical line repeats one pixel to its
    // right; a line at least as steep as 45 degrees shifts in x, any other in y, by
    // -1, +1, -2, +2 and so on.
    void ThinLine(int x1, int y1, int x2, int y2, int extra, COLORREF colour);
    // A filled circle of the radius about (cx, cy).
    void FillDisc(int cx, int cy, int radius, COLORREF colour);
    // Blends a constant colour over the whole canvas: alpha 0 keeps it, 255 covers it.
    void Veil(COLORREF colour, int alpha);
    // The canvas's picture from 32-bit rows (as a bitmap gives them).
    BOOL Load(const std::vector<BYTE>& bits, int width, int height);

private:
    void HRun(int x1, int x2, int y, std::uint32_t c);  // [x1, x2] inclusive
    void VRun(int x, int y1, int y2, std::uint32_t c);  // [y1, y2] inclusive
    int m_width = 0;
    int m_height = 0;
    std::vector<std::uint32_t> m_pixels;
};
