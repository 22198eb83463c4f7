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
    // Kept from one stamp to the next: a map view's first redraw records ten
    // thousand, and finding the runs was mostly allocating and searching.
    // A drawing that records a stamp of its own gets pixels of its own.
    thread_local std::vector<std::uint32_t> keptBlack, keptWhite;
    thread_local int recording = 0;
    std::vector<std::uint32_t> ownBlack, ownWhite;
    std::vector<std::uint32_t>& black = recording == 0 ? keptBlack : ownBlack;
    std::vector<std::uint32_t>& white = recording == 0 ? keptWhite : ownWhite;
    ++recording;
    const bool drawn = DrawOver(dc, picture, w, h, RGB(0, 0, 0), draw, black) &&
                       DrawOver(dc, picture, w, h, RGB(255, 255, 255), draw, white);
    --recording;
    dc.SelectObject(old);
    if (!drawn) return FALSE;
    // The colour's place in the palette, or -1 when the palette is full.
    std::vector<std::uint32_t> palette;
    std::uint32_t lastColour = 0;
    int lastIndex = -1;
    auto paletteIndex = [&](std::uint32_t colour) -> int {
        if (lastIndex >= 0 && colour == lastColour) return lastIndex;
        auto found = std::find(palette.begin(), palette.end(), colour);
        if (found == palette.end()) {
            if (palette.size() >= kMaxColours) return -1;
            found = palette.insert(palette.end(), colour);
        }
        lastColour = colour;
        lastIndex = static_cast<int>(found - palette.begin());
        return lastIndex;
    };
    auto addRun = [this](int x, int length, int y, int colour) {
        m_runs.push_back(Run{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(length), static_cast<std::uint8_t>(y),
                             static_cast<std::uint8_t>(colour)});
    };
    // A row's pixels that came out the same over both backgrounds, as runs of one colour.
    struct Segment {
        int x, length;
        std::uint32_t colour;
    };
    thread_local std::vector<Segment> segments;
    thread_local std::vector<std::pair<std::uint32_t, int>> counts;  // pixels of each colour, by first appearance
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* a = black.data() + static_cast<std::ptrdiff_t>(y) * w;
        const std::uint32_t* b = white.data() + static_cast<std::ptrdiff_t>(y) * w;
        segments.clear();
        counts.clear();
        for (int x = 0; x < w;) {
            if (a[x] != b[x]) {
                ++x;
                continue;
            }
            const std::uint32_t colour = a[x];
            int end = x + 1;
            while (end < w && end - x < 0xFFFF && a[end] == b[end] && a[end] == colour) ++end;
            segments.push_back(Segment{x, end - x, colour});
            auto c = std::find_if(counts.begin(), counts.end(), [&](const auto& p) { return p.first == colour; });
            if (c == counts.end()) counts.emplace_back(colour, end - x);
            else c->second += end - x;
            x = end;
        }
        // A row of a filled box with text in it: one run of the fill across the
        // box first, then only what differs from it (the frame, the glyphs), instead
        // of the fill cut into pieces between the glyphs.
        bool whole = false;
        std::uint32_t base = 0;
        if (!counts.empty()) {
            base = std::max_element(counts.begin(), counts.end(), [](const auto& l, const auto& r) { return l.second < r.second; })->first;
            std::size_t first = 0, last = segments.size() - 1;
            while (segments[first].colour != base) ++first;
            while (segments[last].colour != base) --last;
            const int from = segments[first].x, to = segments[last].x + segments[last].length;
            whole = to - from >= 8 && to - from <= 0xFFFF;
            // Every pixel between is the drawing's: the segments between meet.
            for (std::size_t i = first + 1; whole && i <= last; ++i)
                whole = segments[i].x == segments[i - 1].x + segments[i - 1].length;
            if (whole) {
                const int index = paletteIndex(base);
                if (index < 0) return Fail();
                addRun(from, to - from, y, index);
            }
        }
        for (const Segment& g : segments) {
            if (whole && g.colour == base) continue;
            const int index = paletteIndex(g.colour);
            if (index < 0) return Fail();
            addRun(g.x, g.length, y, index);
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
