// CLabelTextCache: text masks made once, drawn into an overlay's rows.
#include "LabelTextCache.h"

#include "BitmapBits.h"
#include "DC.h"
#include "GdiObjects.h"

#include <algorithm>

namespace {
// Room round the text's cells for glyphs that reach past them.
constexpr int kPad = 4;
}  // namespace

CLabelTextCache::CLabelTextCache(std::size_t maxTexts) : m_max(std::max<std::size_t>(1, maxTexts)) {}

// Masks are kept for one font at a time, told apart by its pointer. The reference holds only until
// a later call clears the map, so Draw uses it at once.
const CLabelTextCache::Mask& CLabelTextCache::Find(CFont* font, const std::string& text) {
    if (font != m_font) {
        m_masks.clear();
        m_font = font;
    }
    auto found = m_masks.find(text);
    if (found != m_masks.end()) return found->second;
    // Texts that change every redraw (a tip) must not fill memory: start afresh.
    if (m_masks.size() >= m_max) m_masks.clear();
    Mask& mask = m_masks[text];
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr)) return mask;
    CFont* oldFont = font ? dc.SelectObject(font) : nullptr;
    RECT size{0, 0, 0, 0};
    dc.DrawText(text, &size, DT_CALCRECT | DT_NOCLIP);
    // Padding goes on both sides: a text of 50 by 14 gets a mask of 58 by 22.
    mask.w = size.right + 2 * kPad;
    mask.h = size.bottom + 2 * kPad;
    CBitmap picture;
    if (picture.CreateCompatibleBitmap(&dc, mask.w, mask.h)) {
        CBitmap* oldPicture = dc.SelectObject(&picture);
        // White on black makes a pixel's brightness tell how far the glyph covers it.
        dc.FillSolidRect(0, 0, mask.w, mask.h, RGB(0, 0, 0));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 255));
        RECT at{kPad, kPad, kPad + size.right, kPad + size.bottom};
        dc.DrawText(text, &at, DT_NOCLIP);
        int pitch = 0;
        const BYTE* bits = GetBitmapDirectBits(&picture, &pitch);
        // Zeroed first, so the mask is readable even when no bits are returned.
        mask.on.assign(static_cast<std::size_t>(mask.w) * static_cast<std::size_t>(mask.h), 0);
        for (int y = 0; bits && y < mask.h; ++y) {
            const BYTE* row = bits + static_cast<std::ptrdiff_t>(y) * pitch;
            for (int x = 0; x < mask.w; ++x) {
                // One colour byte is enough for grey text; smoothed edges turn on at 128 and off
                // below.
                const bool on = row[4 * x + 1] >= 128;
                mask.on[static_cast<std::size_t>(y * mask.w + x)] = on ? 1 : 0;
                // Row in the high half, column in the low: x 5, y 3 gives 196613. Draw unpacks it
                // the same way.
                if (on) mask.set.push_back(static_cast<std::uint32_t>(y) << 16 | static_cast<std::uint32_t>(x));
            }
        }
        // GDI does not delete a bitmap still selected into a DC, so the old one goes back before
        // picture is destroyed.
        dc.SelectObject(oldPicture);
    } else {
        mask.w = mask.h = 0;
    }
    if (oldFont) dc.SelectObject(oldFont);
    return mask;
}

// Passes are painted in order, later ones over earlier ones. Empty text counts as success if there
// is a target.
BOOL CLabelTextCache::Draw(CBitmap* target, CFont* font, const std::string& text, int x, int y, const Pass* passes,
                           int count) {
    if (target == nullptr || text.empty()) return target != nullptr;
    const Mask& mask = Find(font, text);
    BITMAP bm{};
    if (!target->GetBitmap(&bm)) return FALSE;
    int pitch = 0;
    BYTE* bits = GetBitmapDirectBits(target, &pitch);
    if (bits == nullptr) return FALSE;
    for (int p = 0; p < count; ++p) {
        const COLORREF c = passes[p].colour;
        // COLORREF keeps red in the low byte, the rows keep blue there: RGB(255, 128, 0) becomes
        // 0xFFFF8000.
        const std::uint32_t pixel = 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
                                    (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
        const int ox = x - kPad + passes[p].dx, oy = y - kPad + passes[p].dy;
        // Clips in mask coordinates: with oy -3 the first row drawn is 3.
        const int y0 = std::max(0, -oy), y1 = std::min(mask.h, bm.bmHeight - oy);
        const int x0 = std::max(0, -ox), x1 = std::min(mask.w, bm.bmWidth - ox);
        // A mask wholly inside the target needs no clipping, so only its set pixels are visited.
        // The stride is in 32-bit pixels, hence the pitch test.
        if (x0 == 0 && y0 == 0 && x1 == mask.w && y1 == mask.h && pitch % 4 == 0) {
            auto* origin = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(oy) * pitch) + ox;
            const std::ptrdiff_t stride = pitch / 4;
            for (const std::uint32_t at : mask.set) origin[static_cast<std::ptrdiff_t>(at >> 16) * stride + (at & 0xFFFF)] = pixel;
            continue;
        }
        for (int my = y0; my < y1; ++my) {
            // With a negative ox this starts left of the row, but mx begins at -ox, so the first
            // write lands in column 0.
            auto* row = reinterpret_cast<std::uint32_t*>(bits + static_cast<std::ptrdiff_t>(my + oy) * pitch) + ox;
            const std::uint8_t* on = mask.on.data() + static_cast<std::ptrdiff_t>(my) * mask.w;
            for (int mx = x0; mx < x1; ++mx) {
                if (on[mx]) row[mx] = pixel;
            }
        }
    }
    return TRUE;
}
