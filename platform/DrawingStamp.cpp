// CDrawingStamp: a drawing kept as the runs of pixels it sets.
#include "DrawingStamp.h"

#include "BitmapBits.h"
#include "DC.h"
#include "GdiObjects.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int kMaxRows = 256;

// A run in one colour: a label's box is mostly runs of dozens of pixels, its text
// of one to three, so the long ones go four pixels a store.
inline void FillRun(std::uint32_t* at, int n, std::uint32_t colour) {
    if (n >= 8) {
        using Four = std::uint32_t __attribute__((vector_size(16)));
        const Four four = {colour, colour, colour, colour};
        for (; n >= 4; n -= 4, at += 4) std::memcpy(at, &four, sizeof four);
    }
    for (; n > 0; --n) *at++ = colour;
}
constexpr std::size_t kMaxColours = 256;

// The drawing over one background, its pixels copied out row by row.
bool DrawOver(CDC& dc, CBitmap& picture, int w, int h, COLORREF background,
              const std::function<void(CDC&)>& draw, std::vector<std::uint32_t>& out) {
    dc.FillSolidRect(0, 0, w, h, background);
    const int saved = dc.SaveDC();
    draw(dc);
    dc.RestoreDC(saved);
    int pitch = 0;
    const BYTE* bits = GetBitmapDirectBits(&picture, &pitch);
    if (bits == nullptr) return false;
    out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(out.data() + static_cast<std::ptrdiff_t>(y) * w, bits + static_cast<std::ptrdiff_t>(y) * pitch,
                    static_cast<std::size_t>(w) * sizeof(std::uint32_t));
    return true;
}
}  // namespace

void CDrawingStamp::Prefetch() const {
    const char* at = reinterpret_cast<const char*>(m_runs.data());
    const std::size_t bytes = m_runs.size() * sizeof(Run);
    for (std::size_t i = 0; i < bytes; i += 64) __builtin_prefetch(at + i);
}

BOOL CDrawingStamp::Fail() {
    m_runs.clear();
    m_more.clear();
    m_w = m_h = 0;
    return FALSE;
}

BOOL CDrawingStamp::Record(int w, int h, const std::function<void(CDC&)>& draw) {
    m_runs.clear();
    m_more.clear();
    m_w = m_h = 0;
    if (w <= 0 || h <= 0 || h > kMaxRows || w > 0xFFFF) return FALSE;
    CDC dc;
    CBitmap picture;
    if (!dc.CreateCompatibleDC(nullptr) || !picture.CreateCompatibleBitmap(&dc, w, h)) return FALSE;
    CBitmap* old = dc.SelectObject(&picture);
    std::vector<std::uint32_t> black, white;
    const bool drawn = DrawOver(dc, picture, w, h, RGB(0, 0, 0), draw, black) &&
                       DrawOver(dc, picture, w, h, RGB(255, 255, 255), draw, white);
    dc.SelectObject(old);
    if (!drawn) return FALSE;
    // The colour's place in the palette, or -1 when the palette is full.
    std::vector<std::uint32_t> palette;
    auto paletteIndex = [&palette](std::uint32_t colour) -> int {
        auto found = std::find(palette.begin(), palette.end(), colour);
        if (found == palette.end()) {
            if (palette.size() >= kMaxColours) return -1;
            found = palette.insert(palette.end(), colour);
        }
        return static_cast<int>(found - palette.begin());
    };
    auto addRun = [this](int x, int length, int y, int colour) {
        m_runs.push_back(Run{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(length), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(colour)});
    };
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* a = black.data() + static_cast<std::ptrdiff_t>(y) * w;
        const std::uint32_t* b = white.data() + static_cast<std::ptrdiff_t>(y) * w;
        // A row of a filled box with text in it: one run of the fill across the
        // box first, then only what differs from it (the frame, the glyphs), instead
        // of the fill cut into pieces between the glyphs.
        std::uint32_t base = 0;
        int baseFrom = 0, baseTo = 0;
        {
            std::vector<std::pair<std::uint32_t, int>> counts;
            for (int x = 0; x < w; ++x) {
                if (a[x] != b[x]) continue;
                auto c = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == a[x]; });
                if (c == counts.end()) counts.emplace_back(a[x], 1);
                else ++c->second;
            }
            if (!counts.empty()) {
                base = std::max_element(counts.begin(), counts.end(), [](const auto& l, const auto& r) { return l.second < r.second; })->first;
                int first = 0, last = w - 1;
                while (!(a[first] == b[first] && a[first] == base)) ++first;
                while (!(a[last] == b[last] && a[last] == base)) --last;
                bool whole = last - first + 1 >= 8 && last - first + 1 <= 0xFFFF;
                for (int x = first; whole && x <= last; ++x) whole = a[x] == b[x];
                if (whole) {
                    const int index = paletteIndex(base);
                    if (index < 0) return Fail();
                    addRun(first, last - first + 1, y, index);
                    baseFrom = first;
                    baseTo = last + 1;
                }
            }
        }
        for (int x = 0; x < w;) {
            const bool underBase = x >= baseFrom && x < baseTo && a[x] == base;
            if (a[x] != b[x] || underBase) {
                ++x;
                continue;
            }
            const std::uint32_t colour = a[x];
            int end = x + 1;
            while (end < w && end - x < 0xFFFF && a[end] == b[end] && a[end] == colour) ++end;
            const int index = paletteIndex(colour);
            if (index < 0) return Fail();
            addRun(x, end - x, y, index);
            x = end;
        }
    }
    m_runs.shrink_to_fit();
    if (palette.size() <= kFewColours) std::copy(palette.begin(), palette.end(), m_few);
    else m_more = std::move(palette);
    m_w = w;
    m_h = h;
    return TRUE;
}

void CDrawingStamp::Put(BYTE* bits, int pitch, const RECT& clip, int x, int y) const {
    if (bits == nullptr || m_runs.empty()) return;
    const std::uint32_t* colours = Colours();
    if (x >= clip.left && y >= clip.top && x + m_w <= clip.right && y + m_h <= clip.bottom) {
        // Wholly inside, the common case: no clipping per run.
        BYTE* const origin = bits + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * 4;
        auto* row = reinterpret_cast<std::uint32_t*>(origin);
        int rowY = 0;
        for (const Run& r : m_runs) {
            if (r.y != rowY) {
                rowY = r.y;
                row = reinterpret_cast<std::uint32_t*>(origin + static_cast<std::ptrdiff_t>(rowY) * pitch);
            }
            // Most runs of a leader or a glyph are one pixel.
            if (r.length == 1) row[r.x] = colours[r.colour];
            else FillRun(row + r.x, r.length, colours[r.colour]);
        }
        return;
    }
    for (const Run& r : m_runs) {
        const int row = y + r.y;
        if (row < clip.top || row >= clip.bottom) continue;
        const int from = std::max<int>(clip.left, x + r.x), to = std::min<int>(clip.right, x + r.x + r.length);
        if (from >= to) continue;
        auto* at = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(row) * pitch) + from;
        FillRun(at, to - from, colours[r.colour]);
    }
}
