#include "PixelBuffer.h"

#include "Log.h"

#include <algorithm>
#include <cstring>

namespace {
// A buffer of at most 2^28 pixels (1 GB): anything larger is a caller's mistake.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

std::int32_t Get32(const BYTE* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}
}  // namespace

BOOL CPixelBuffer::Create(int width, int height, std::uint32_t fill) {
    if (width < 0 || height < 0 || std::int64_t(width) * height > kMaxPixels) {
        CLog::LogFormat(0, "CPixelBuffer::Create bad size %d x %d", width, height);
        m_width = m_height = 0;
        m_pixels.clear();
        return FALSE;
    }
    m_width = width;
    m_height = height;
    m_pixels.assign(std::size_t(width) * height, fill);
    return TRUE;
}

void CPixelBuffer::Fill(std::uint32_t value) { std::fill(m_pixels.begin(), m_pixels.end(), value); }

void CPixelBuffer::FillRect(int x1, int y1, int x2, int y2, std::uint32_t value) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width);
    y2 = std::min(y2, m_height);
    for (int y = y1; y < y2; ++y) std::fill(Row(y) + x1, Row(y) + std::max(x1, x2), value);
}

void CPixelBuffer::FillDisc(int cx, int cy, int radius, std::uint32_t value) {
    for (int dy = -radius; dy <= radius; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= m_height) continue;
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = cx + dx;
            if (x >= 0 && x < m_width && dx * dx + dy * dy <= radius * radius + radius) Row(y)[x] = value;
        }
    }
}

void CPixelBuffer::DrawBitmap8(const BYTE* bmp, int x, int y) {
    const int w = Get32(bmp + 18);
    const int h = Get32(bmp + 22);
    if (w <= 0 || h <= 0) return;
    const int stride = (w + 3) & ~3;
    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        const BYTE* e = bmp + 54 + 4 * i;
        palette[i] = std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
    }
    const int x1 = std::max(x, 0), x2 = std::min(x + w, m_width);
    if (x1 >= x2) return;
    for (int r = 0; r < h; ++r) {
        const int ty = y + r;
        if (ty < 0 || ty >= m_height) continue;
        const BYTE* src = bmp + 1078 + std::size_t(h - 1 - r) * stride;
        std::uint32_t* dst = Row(ty);
        for (int tx = x1; tx < x2; ++tx) dst[tx] = palette[src[tx - x]];
    }
}

void CPixelBuffer::Blit(const CPixelBuffer& source, int x, int y) {
    const int x1 = std::max(x, 0), x2 = std::min(x + source.m_width, m_width);
    if (x1 >= x2) return;
    for (int r = 0; r < source.m_height; ++r) {
        const int ty = y + r;
        if (ty < 0 || ty >= m_height) continue;
        std::memcpy(Row(ty) + x1, source.Row(r) + (x1 - x), std::size_t(x2 - x1) * 4);
    }
}

std::uint32_t CPixelBuffer::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return Row(y)[x];
}
