#pragma once
// Texts drawn again and again into one overlay (the plates beside ten thousand
// vehicles, redrawn every ten seconds): each text is laid out and rasterised once,
// as the mask of the pixels its font sets, and afterwards drawn by setting those
// pixels of the overlay's own rows in a colour. For a font drawn without
// antialiasing (the overlay's) this gives the pixels that drawing the text gives.
#include "WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class CBitmap;
class CFont;

class CLabelTextCache {
public:
    explicit CLabelTextCache(std::size_t maxTexts = 16384);

    // One drawing of the text: moved by (dx, dy), in a colour.
    struct Pass {
        int dx, dy;
        COLORREF colour;
    };
    // Draws the text with its top-left at (x, y), as DrawText does into a rectangle
    // starting there (left and top aligned, lines at "\r\n", no clipping), once for
    // each pass, into the bitmap's pixels (clipped to the bitmap). FALSE when the
    // bitmap has no pixels of its own to write.
    BOOL Draw(CBitmap* target, CFont* font, const std::string& text, int x, int y, const Pass* passes, int count);
    std::size_t Size() const { return m_masks.size(); }

private:
    struct Mask {
        int w = 0, h = 0;
        std::vector<std::uint8_t> on;  // w * h, 1 where the text sets the pixel
        // The same pixels as (y << 16) | x, for a text drawn whole (the common case:
        // a few hundred pixels instead of the whole box).
        std::vector<std::uint32_t> set;
    };
    const Mask& Find(CFont* font, const std::string& text);

    std::unordered_map<std::string, Mask> m_masks;
    CFont* m_font = nullptr;
    std::size_t m_max;
};
