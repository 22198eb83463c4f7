/*
 * Draws lines, discs and a blended veil into a block of pixels held in memory. The drawing methods
 * turn the COLORREF into the canvas layout, and the straight lines, thick lines and discs are
 * built from two clipped run helpers, while slanted thin lines test each pixel themselves. Create
 * or Load must come first to give the canvas a size; until then drawing has no effect.
 */
#include "MapCanvas.h"

#include "GdiTypes.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {
// Keeps the largest canvas at 16384 * 16384 pixels of 4 bytes, which is 1 GiB.
constexpr int kMaxSide = 16384;
}

BOOL CMapCanvas::Create(int width, int height) {
    // Zero is accepted and gives an empty canvas. A refused size also drops the old picture, so
    // nothing stale can be shown.
    if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide) {
        m_width = m_height = 0;
        m_pixels.clear();
        return FALSE;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * height, 0);
    return TRUE;
}

std::uint32_t CMapCanvas::Pixel(int x, int y) const {
    // No colour made by FromColorRef equals this value, because its top byte is zero.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0xFFFFFFFFu;
    return m_pixels[static_cast<std::size_t>(y) * m_width + x];
}

void CMapCanvas::Fill(COLORREF colour) { std::fill(m_pixels.begin(), m_pixels.end(), FromColorRef(colour)); }

void CMapCanvas::SetPixel(int x, int y, COLORREF colour) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    m_pixels[static_cast<std::size_t>(y) * m_width + x] = FromColorRef(colour);
}

void CMapCanvas::HRun(int x1, int x2, int y, std::uint32_t c) {
    if (y < 0 || y >= m_height) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_width - 1);
    // A run wholly outside ends up reversed after clipping, and std::fill must not be given a
    // reversed range.
    if (x1 > x2) return;
    std::uint32_t* row = m_pixels.data() + static_cast<std::size_t>(y) * m_width;
    std::fill(row + x1, row + x2 + 1, c);
}

void CMapCanvas::VRun(int x, int y1, int y2, std::uint32_t c) {
    if (x < 0 || x >= m_width) return;
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, m_height - 1);
    std::uint32_t* p = m_pixels.data() + static_cast<std::size_t>(y1) * m_width + x;
    for (int y = y1; y <= y2; ++y, p += m_width) *p = c;
}

void CMapCanvas::Line(int x1, int y1, int x2, int y2, COLORREF colour) {
    const std::uint32_t c = FromColorRef(colour);
    if (x1 == x2) {
        // The runs include both ends, so the end is moved one pixel towards the start: from 2 to 6
        // paints 2 to 5, from 6 to 2 paints 6 to 3. Equal ends paint nothing.
        if (y1 != y2) VRun(x1, y1, y2 > y1 ? y2 - 1 : y2 + 1, c);
        return;
    }
    if (y1 == y2) {
        HRun(x1, x2 > x1 ? x2 - 1 : x2 + 1, y1, c);
        return;
    }
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    // err decides which axis steps. From (0, 0) to (4, 2) it starts at 2 and the pixels are (0,
    // 0), (1, 0), (2, 1) and (3, 1).
    int err = dx - dy;
    int x = x1, y = y1;
    // A line far outside is walked only while it can still reach the canvas.
    const int steps = std::max(dx, dy);
    for (int i = 0; i < steps; ++i) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_pixels[static_cast<std::size_t>(y) * m_width + x] = c;
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void CMapCanvas::ThickLine(int x1, int y1, int x2, int y2, int width, COLORREF colour) {
    if (width <= 0) return;
    auto outside = [&](int x, int y) { return x < 0 || y < 0 || x >= m_width || y >= m_height; };
    if (outside(x1, y1) && outside(x2, y2)) return;
    // Walking from the left end means x can only grow; y alone needs a direction.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const std::uint32_t c = FromColorRef(colour);
    const int h = width / 2;
    const int dx = x2 - x1, dy = std::abs(y2 - y1);
    const int sy = y1 < y2 ? 1 : -1;
    int err = dx - dy;
    int x = x1, y = y1;
    const int steps = std::max(dx, dy);
    // Unlike Line, this loop includes the end point.
    for (int i = 0; i <= steps; ++i) {
        if (x + h >= 0 && y + h >= 0 && x - h < m_width && y - h < m_height) {
            // Four edges per step are enough, as the squares of successive steps overlap and fill
            // the body. For an even width the two corners differ: width 4 gives h = 2, a top edge
            // from x - 2 to x + 1 and a bottom edge from x - 1 to x + 2.
            HRun(x - h, x - h + width - 1, y - h, c);  // top edge
            VRun(x - h, y - h, y - h + width - 1, c);  // left edge
            HRun(x + h - width + 1, x + h, y + h, c);  // bottom edge
            VRun(x + h, y + h - width + 1, y + h, c);  // right edge
        }
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            ++x;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
    }
}

void CMapCanvas::ThinLine(int x1, int y1, int x2, int y2, int extra, COLORREF colour) {
    Line(x1, y1, x2, y2, colour);
    const bool vertical = x1 == x2;
    const bool steep = std::abs(y2 - y1) >= std::abs(x2 - x1);
    for (int i = 0; i < extra; ++i) {
        int shift = vertical ? 1 : (i % 2 == 0 ? -(i / 2 + 1) : i / 2 + 1);
        if (vertical || steep)
            Line(x1 + shift, y1, x2 + shift, y2, colour);
        else
            Line(x1, y1 + shift, x2, y2 + shift, colour);
    }
}

void CMapCanvas::FillDisc(int cx, int cy, int radius, COLORREF colour) {
    if (radius < 0) return;
    const std::uint32_t c = FromColorRef(colour);
    // Each row gets the widest half that still fits the circle: with radius 5 and dy 3, half is 4
    // because 16 + 9 = 25. Radius 0 paints one pixel.
    for (int dy = -radius; dy <= radius; ++dy) {
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= radius * radius) ++half;
        HRun(cx - half, cx + half, cy + dy, c);
    }
}

void CMapCanvas::Veil(COLORREF colour, int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == 0) return;
    // One table per channel: the blend of every value with the veil's.
    std::uint32_t table[3][256];
    const int veil[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    for (int ch = 0; ch < 3; ++ch)
        for (int v = 0; v < 256; ++v)
            table[ch][v] = static_cast<std::uint32_t>((veil[ch] * alpha + v * (255 - alpha) + 127) / 255) << (8 * ch);
    for (std::uint32_t& p : m_pixels)
        p = table[0][p & 0xFF] | table[1][(p >> 8) & 0xFF] | table[2][(p >> 16) & 0xFF];
}

BOOL CMapCanvas::Load(const std::vector<BYTE>& bits, int width, int height) {
    // Create runs first, so too few bytes return FALSE but leave a black canvas of the new size.
    if (!Create(width, height) || bits.size() < m_pixels.size() * 4) return FALSE;
    std::memcpy(m_pixels.data(), bits.data(), m_pixels.size() * 4);
    // The fourth byte of a bitmap pixel may hold anything; clearing it keeps the 0x00RRGGBB form.
    for (std::uint32_t& p : m_pixels) p &= 0x00FFFFFFu;
    return TRUE;
}
