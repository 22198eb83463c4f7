#pragma once
// A plain 32-bit picture (blue, green, red, 0 per pixel, top row first) that the
// engine draws tiles, export strips and the hit canvas into. The window layer's
// drawing context wraps the same layout when it arrives.
#include "WinTypes.h"

#include <cstdint>
#include <vector>

class CPixelBuffer {
public:
    CPixelBuffer() = default;
    CPixelBuffer(int width, int height, std::uint32_t fill = 0) { Create(width, height, fill); }
    CPixelBuffer(const CPixelBuffer& other) { *this = other; }
    CPixelBuffer& operator=(const CPixelBuffer& other);
    CPixelBuffer(CPixelBuffer&&) = default;
    CPixelBuffer& operator=(CPixelBuffer&&) = default;

    // FALSE (and an empty buffer) for a negative or oversized size.
    BOOL Create(int width, int height, std::uint32_t fill = 0);
    // Draws into pixels the caller owns (a bitmap's own, rows `pitch` bytes apart)
    // instead of its own; they must outlive the drawing.
    void Attach(BYTE* pixels, int width, int height, int pitch);
    void Fill(std::uint32_t value);
    // Fills the rectangle [x1, x2) x [y1, y2), clipped.
    void FillRect(int x1, int y1, int x2, int y2, std::uint32_t value);
    // A filled disc about (cx, cy) of the given radius, clipped.
    void FillDisc(int cx, int cy, int radius, std::uint32_t value);
    // Copies a bottom-up 8-bit BMP image (as the GIF decoder writes it) with its own
    // palette to (x, y), clipped.
    void DrawBitmap8(const BYTE* bmp, int x, int y);
    // The same through a palette already in the buffer's pixel format (ConvertPalette),
    // so a tile drawn again and again converts its palette once.
    void DrawBitmap8(const BYTE* bmp, const std::uint32_t* palette, int x, int y);
    static void ConvertPalette(const BYTE* bmp, std::uint32_t* palette);
    // Width and height of such an image (0 when it has none).
    static int Bitmap8Width(const BYTE* bmp);
    static int Bitmap8Height(const BYTE* bmp);
    // Fills [x1, x2) x [y1, y2), clipped, with the pattern repeated so that one of its
    // copies has its top-left corner at (originX, originY).
    void FillPattern(const CPixelBuffer& pattern, int originX, int originY, int x1, int y1, int x2, int y2);
    // Copies another buffer to (x, y), clipped.
    void Blit(const CPixelBuffer& source, int x, int y);
    // The same, leaving out the source pixels of the key colour (a value of this
    // buffer's format); the fourth byte of the pixels written is kept.
    void BlitLeavingOut(const CPixelBuffer& source, int x, int y, std::uint32_t key);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::uint32_t Pixel(int x, int y) const;
    std::uint32_t* Row(int y) { return m_data + std::size_t(y) * m_stride; }
    const std::uint32_t* Row(int y) const { return m_data + std::size_t(y) * m_stride; }

    // A colour as the buffer stores it, from a COLORREF (0x00BBGGRR).
    static std::uint32_t FromColorRef(COLORREF c) {
        return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }

private:
    int m_width = 0;
    int m_height = 0;
    std::size_t m_stride = 0;  // pixels from one row to the next
    std::uint32_t* m_data = nullptr;
    std::vector<std::uint32_t> m_pixels;
};
