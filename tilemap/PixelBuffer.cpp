/*
 * Draws into 32-bit pixels that the buffer either owns (Create) or borrows (Attach). Both set the
 * same data pointer, size and stride, and the drawing methods reach pixels through Row, so they
 * work alike on either kind. Row checks nothing; each drawing method first clips its rectangle or
 * rows to the buffer. Palette images are converted to the buffer's format on the way in, while
 * Blit and FillPattern copy pixels unchanged.
 */
#include "PixelBuffer.h"

#include "Log.h"

#include <algorithm>
#include <cstring>

namespace {
// A buffer of at most 2^28 pixels (1 GB): anything larger is a caller's mistake.
constexpr std::int64_t kMaxPixels = std::int64_t(1) << 28;

// Assembled byte by byte, so the field may lie at an unaligned offset and the host's byte order
// does not matter.
std::int32_t Get32(const BYTE* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}
}  // namespace

BOOL CPixelBuffer::Create(int width, int height, std::uint32_t fill) {
    // The product is taken in 64 bits; 65536 x 65536 would overflow an int and could slip past the
    // limit.
    if (width < 0 || height < 0 || std::int64_t(width) * height > kMaxPixels) {
        CLog::LogFormat(0, "CPixelBuffer::Create bad size %d x %d", width, height);
        m_width = m_height = 0;
        m_stride = 0;
        m_pixels.clear();
        m_data = nullptr;
        return FALSE;
    }
    m_width = width;
    m_height = height;
    m_stride = std::size_t(width);
    // Resets every pixel, also when the size is unchanged. This is the buffer's own storage, so a
    // buffer that was attached lets go of the foreign pixels here.
    m_pixels.assign(std::size_t(width) * height, fill);
    m_data = m_pixels.data();
    return TRUE;
}

void CPixelBuffer::Attach(BYTE* pixels, int width, int height, int pitch) {
    m_pixels.clear();
    m_pixels.shrink_to_fit();
    // An unusable description leaves an empty buffer, on which the clipped drawing methods do
    // nothing.
    const bool usable = pixels != nullptr && width > 0 && height > 0 && pitch >= width * 4;
    m_data = usable ? reinterpret_cast<std::uint32_t*>(pixels) : nullptr;
    m_width = usable ? width : 0;
    m_height = usable ? height : 0;
    // The stride counts pixels, not bytes: a pitch of 416 gives 104, even if the picture is only
    // 100 wide.
    m_stride = usable ? std::size_t(pitch) / 4 : 0;
}

CPixelBuffer& CPixelBuffer::operator=(const CPixelBuffer& other) {
    if (this == &other) return *this;
    // A copy always owns its pixels.
    Create(other.m_width, other.m_height);
    // Copied row by row because an attached source can have gaps between its rows, while the copy
    // has none.
    for (int y = 0; y < m_height; ++y) std::memcpy(Row(y), other.Row(y), std::size_t(m_width) * 4);
    return *this;
}

void CPixelBuffer::Fill(std::uint32_t value) { FillRect(0, 0, m_width, m_height, value); }

void CPixelBuffer::FillRect(int x1, int y1, int x2, int y2, std::uint32_t value) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width);
    y2 = std::min(y2, m_height);
    // For x2 below x1 the max makes the range empty; std::fill must not be given an end before its
    // start.
    for (int y = y1; y < y2; ++y) std::fill(Row(y) + x1, Row(y) + std::max(x1, x2), value);
}

void CPixelBuffer::FillDisc(int cx, int cy, int radius, std::uint32_t value) {
    for (int dy = -radius; dy <= radius; ++dy) {
        const int y = cy + dy;
        if (y < 0 || y >= m_height) continue;
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = cx + dx;
            // Adding the radius to its square is close to (radius + 0.5) squared and rounds the
            // outline. With radius 2 the limit is 6: offset (2, 1) gives 5 and is filled, (2, 2)
            // gives 8 and is not.
            if (x >= 0 && x < m_width && dx * dx + dy * dy <= radius * radius + radius) Row(y)[x] = value;
        }
    }
}

// A negative stored size also counts as none, in line with DrawBitmap8, which draws nothing for
// it.
int CPixelBuffer::Bitmap8Width(const BYTE* bmp) { return std::max(Get32(bmp + 18), 0); }
int CPixelBuffer::Bitmap8Height(const BYTE* bmp) { return std::max(Get32(bmp + 22), 0); }

// The 256 four-byte entries follow 54 bytes of headers. The fourth byte of an entry is dropped, so
// the fourth byte of each converted colour is 0.
void CPixelBuffer::ConvertPalette(const BYTE* bmp, std::uint32_t* palette) {
    for (int i = 0; i < 256; ++i) {
        const BYTE* e = bmp + 54 + 4 * i;
        palette[i] = std::uint32_t(e[0]) | std::uint32_t(e[1]) << 8 | std::uint32_t(e[2]) << 16;
    }
}

void CPixelBuffer::DrawBitmap8(const BYTE* bmp, int x, int y) {
    std::uint32_t palette[256];
    ConvertPalette(bmp, palette);
    DrawBitmap8(bmp, palette, x, y);
}

namespace {
// One row through the palette. The pointers are declared unaliased and the loop is
// unrolled so the compiler keeps the palette look-ups back to back.
void MapRow(const BYTE* __restrict src, std::uint32_t* __restrict dst, const std::uint32_t* __restrict palette,
            int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const std::uint32_t a = palette[src[i]], b = palette[src[i + 1]], c = palette[src[i + 2]],
                            d = palette[src[i + 3]], e = palette[src[i + 4]], f = palette[src[i + 5]],
                            g = palette[src[i + 6]], h = palette[src[i + 7]];
        dst[i] = a;
        dst[i + 1] = b;
        dst[i + 2] = c;
        dst[i + 3] = d;
        dst[i + 4] = e;
        dst[i + 5] = f;
        dst[i + 6] = g;
        dst[i + 7] = h;
    }
    // The remainder after the blocks of eight: of 20 pixels, the last 4.
    for (; i < n; ++i) dst[i] = palette[src[i]];
}
}  // namespace

// No length is passed, so the caller must supply the complete image: headers, palette and all
// padded rows.
void CPixelBuffer::DrawBitmap8(const BYTE* bmp, const std::uint32_t* palette, int x, int y) {
    const int w = Get32(bmp + 18);
    const int h = Get32(bmp + 22);
    if (w <= 0 || h <= 0) return;
    // Stored rows are padded to a multiple of 4 bytes: a width of 10 takes 12.
    const int stride = (w + 3) & ~3;
    const int x1 = std::max(x, 0), x2 = std::min(x + w, m_width);
    if (x1 >= x2) return;
    // Only the rows inside the buffer.
    const int r1 = std::max(0, -y), r2 = std::min(h, m_height - y);
    for (int r = r1; r < r2; ++r) {
        // Pixels start at 54 + 256 * 4 = 1078, bottom row first, so picture row 0 is the last one
        // stored. The column shift x1 - x below skips what was clipped at the left.
        const BYTE* src = bmp + 1078 + std::size_t(h - 1 - r) * stride;
        MapRow(src + (x1 - x), Row(y + r) + x1, palette, x2 - x1);
    }
}

void CPixelBuffer::FillPattern(const CPixelBuffer& pattern, int originX, int originY, int x1, int y1, int x2,
                               int y2) {
    const int pw = pattern.m_width, ph = pattern.m_height;
    if (pw <= 0 || ph <= 0) return;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, m_width);
    y2 = std::min(y2, m_height);
    if (x1 >= x2) return;
    // The % operator keeps the sign of a negative value; the second step brings it into 0..m-1, so
    // wrap(-3, 8) is 5.
    const auto wrap = [](int v, int m) { return ((v % m) + m) % m; };
    for (int y = y1; y < y2; ++y) {
        const std::uint32_t* src = pattern.Row(wrap(y - originY, ph));
        std::uint32_t* dst = Row(y);
        int x = x1;
        int px = wrap(x - originX, pw);
        while (x < x2) {
            // The first run may start inside the pattern, later ones at its left edge. With width
            // 8, originX 3 and x = 0, px is 5: three pixels are copied, and whole repeats begin at
            // x = 3.
            const int n = std::min(pw - px, x2 - x);
            std::memcpy(dst + x, src + px, std::size_t(n) * 4);
            x += n;
            px = 0;
        }
    }
}

void CPixelBuffer::Blit(const CPixelBuffer& source, int x, int y) {
    const int x1 = std::max(x, 0), x2 = std::min(x + source.m_width, m_width);
    if (x1 >= x2) return;
    for (int r = 0; r < source.m_height; ++r) {
        const int ty = y + r;
        if (ty < 0 || ty >= m_height) continue;
        // memcpy needs separate memory, so the source must not share pixels with this buffer.
        std::memcpy(Row(ty) + x1, source.Row(r) + (x1 - x), std::size_t(x2 - x1) * 4);
    }
}

void CPixelBuffer::BlitLeavingOut(const CPixelBuffer& source, int x, int y, std::uint32_t key) {
    const int x1 = std::max(x, 0), x2 = std::min(x + source.m_width, m_width);
    if (x1 >= x2) return;
    // The fourth byte takes no part in the comparison, neither the key's nor the source pixel's.
    key &= 0xFFFFFF;
    const int r1 = std::max(0, -y), r2 = std::min(source.m_height, m_height - y);
    for (int r = r1; r < r2; ++r) {
        // Both rows are declared unaliased, so a buffer must not be drawn onto itself.
        const std::uint32_t* __restrict in = source.Row(r) + (x1 - x);
        std::uint32_t* __restrict out = Row(y + r) + x1;
        // Branch-free, so the compiler can take several pixels at once.
        for (int i = 0, n = x2 - x1; i < n; ++i) {
            const std::uint32_t p = in[i] & 0xFFFFFF, o = out[i];
            out[i] = p != key ? (o & 0xFF000000) | p : o;
        }
    }
}

std::uint32_t CPixelBuffer::Pixel(int x, int y) const {
    // Outside the buffer the answer is 0, the same as for a stored 0.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
    return Row(y)[x];
}
