/*
 * Keeps an overlay picture twice the view's width and height and paints it shifted, scaled and
 * blended over the map. Refresh has the host draw into the back image and copies it to the front
 * one together with the position and level it was drawn for; Draw works out from these where the
 * picture lies in the present view. Positions are the view's top-left corner in pixels of its
 * level, and each level up halves the scale. Where two locks are held the front lock is taken
 * last, and new code must keep that order.
 */
#include "MapLayer.h"

#include "BitmapBits.h"
#include "DC.h"
#include "GdiObjects.h"
#include "MemoryImage.h"
#include "PixelBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>


namespace {
// A bitmap's own pixels as a pixel buffer; FALSE when it gives none.
bool AttachBitmap(CPixelBuffer& pixels, CBitmap* bitmap) {
    int pitch = 0;
    BYTE* bits = bitmap ? GetBitmapDirectBits(bitmap, &pitch) : nullptr;
    if (!bits) return false;
    const CSize size = bitmap->GetSize();
    pixels.Attach(bits, int(size.cx), int(size.cy), pitch);
    return true;
}
}  // namespace

CMapLayer::CMapLayer() = default;
CMapLayer::~CMapLayer() = default;

std::atomic<int>& CMapLayer::AnimationCounter() {
    // Shared by every layer of every control; atomic, so the threads of several
    // controls may pace it at once.
    static std::atomic<int> counter{0};
    return counter;
}

void CMapLayer::SetProperty(COLORREF transparent, LONG percent) {
    m_transparent = transparent;
    // 50 percent gives 127; 100 gives 255, at which Draw skips the blend.
    m_alpha = AlphaOfPercent(percent);
}

void CMapLayer::Resize(int width, int height) {
    if (m_created && width == m_width && height == m_height) return;
    {
        CAutoLock lock(m_frontLock);
        m_front = std::make_unique<CMemoryImage>(2 * width, 2 * height);
        m_scratch = std::make_unique<CMemoryImage>(width, height);
        m_width = width;
        m_height = height;
    }
    {
        CAutoLock lock(m_backLock);
        m_back = std::make_unique<CMemoryImage>(2 * width, 2 * height);
    }
    m_created = true;
}

bool CMapLayer::Refresh(short id, bool force, LONG x, LONG y, int level, bool leftButtonDown,
                        const DrawRequest& draw) {
    std::atomic<int>& counter = AnimationCounter();
    int width, height;
    LONG lastX, lastY;
    int lastLevel;
    {
        CAutoLock lock(m_frontLock);
        width = m_width, height = m_height;
        lastX = m_lastX, lastY = m_lastY, lastLevel = m_lastLevel;
    }
    // In a view 1000 wide, a sideways shift below 200 pixels keeps the drawing, since the image
    // reaches 500 pixels past each edge.
    if (!force && std::labs(lastX - x) < width / 5 && std::labs(lastY - y) < height / 5 && level == lastLevel) {
        if (x == lastX && y == lastY) counter = 0;
        if (m_viewObject == 0) return false;
        // At exactly the last position the counter was just set to 0, so m_animation is answered
        // each tick. After a small shift ten calls get it, then the answer is false; layers share
        // the counter and so use up the ten together.
        return counter.fetch_add(1) < 10 ? m_animation.load() : false;
    }
    counter = 0;
    // The image starts half a view left of the view, given in level 0 pixels: x 1000, width 800
    // and level 2 give (1000 - 400) x 4 = 2400.
    const LONG x0 = LONG((x - width / 2) * (LONG(1) << level));
    const LONG y0 = LONG((y - height / 2) * (LONG(1) << level));
    if (m_viewObject != 0) {
        // Returns before the position is stored, so a moved view still counts as moved on the next
        // tick.
        if (leftButtonDown) return true;
        CAutoLock lock(m_viewObjectLock);
        draw(id, nullptr, x0, y0, short(level), short(2 * width), short(2 * height));
        CAutoLock front(m_frontLock);
        m_lastX = x, m_lastY = y, m_lastLevel = level;
        return true;
    }
    {
        CAutoLock lock(m_backLock);
        if (!m_back) return false;
        // What the host leaves undrawn keeps this colour, and Draw lets the map show through
        // there.
        m_back->dc.FillSolidRect(0, 0, 2 * width, 2 * height, m_transparent);
        draw(id, &m_back->dc, x0, y0, short(level), short(2 * width), short(2 * height));
        // Taken only after the host has drawn, so a paint need not wait for the host. Pixels and
        // position change under one lock because Draw combines them.
        CAutoLock front(m_frontLock);
        m_lastX = x, m_lastY = y, m_lastLevel = level;
        CPixelBuffer to, from;
        if (AttachBitmap(to, &m_front->bitmap) && AttachBitmap(from, &m_back->bitmap))
            to.Blit(from, 0, 0);
        else
            m_front->dc.BitBlt(0, 0, 2 * width, 2 * height, &m_back->dc, 0, 0, SRCCOPY);
    }
    return true;
}

void CMapLayer::Draw(CDC& view, LONG x, LONG y, int level) {
    // A view object would draw itself here through the platform's view-object call;
    // this platform has none, so such a layer only tells its host when to move it.
    if (m_viewObject != 0 || !m_created) return;
    CAutoLock lock(m_frontLock);
    if (!m_front) return;
    const int w = m_width, h = m_height;
    // Read once, so a SetProperty during the paint cannot mix old and new values.
    const BYTE alpha = m_alpha;
    const COLORREF transparent = m_transparent;
    CDC* target = &view;
    if (alpha < 255) {
        // The layer goes onto a copy of the view; where it is transparent, the blend mixes the
        // view with itself and changes nothing.
        m_scratch->dc.BitBlt(0, 0, w, h, &view, 0, 0, SRCCOPY);
        target = &m_scratch->dc;
    }
    // The picture was drawn at a finer level, so all of it is shrunk by s, which is 4 for two
    // levels.
    if (m_lastLevel < level) {
        const LONG s = LONG(1) << (level - m_lastLevel);
        target->TransparentBlt(int(m_lastX / s - x - w / 2 / s), int(m_lastY / s - y - h / 2 / s), int(2 * w / s),
                               int(2 * h / s), &m_front->dc, 0, 0, 2 * w, 2 * h, transparent);
    } else {
        const LONG s = LONG(1) << (m_lastLevel - level);
        // With w 800, a picture drawn at x 1000 one level coarser and the view now at 2200, s is
        // 2, sx is 400 - (2000 - 2200) / 2 = 500, and 400 source pixels fill 800.
        LONG sx = w / 2 - (m_lastX * s - x) / s, sy = h / 2 - (m_lastY * s - y) / s;
        LONG sw = w / s, sh = h / s;
        LONG dx = 0, dy = 0, dw = w, dh = h;
        // The view starts before the picture: the destination moves in by the missing part. dw
        // stays whole to keep the scale, and the excess falls outside the view.
        if (sx < 0) dx = -sx * s, sx = 0;
        if (sy < 0) dy = -sy * s, sy = 0;
        // Past the far edge both sizes shrink together; sw drops to 0 or below once the view has
        // left the picture, and the stretched copy is then skipped.
        if (sx + sw > 2 * w) sw = 2 * w - sx, dw = sw * s;
        if (sy + sh > 2 * h) sh = 2 * h - sy, dh = sh * s;
        // At the layer's own level the copy is one to one and runs on the pixels
        // themselves: the whole image at its place, cut by the view, is the same
        // as the source rectangle put at the destination.
        CPixelBuffer to, from;
        const bool direct = s == 1 && AttachBitmap(to, target->GetCurrentBitmap()) && AttachBitmap(from, &m_front->bitmap);
        if (direct)
            to.BlitLeavingOut(from, int(dx - sx), int(dy - sy), CPixelBuffer::FromColorRef(transparent));
        else if (sw > 0 && sh > 0)
            target->TransparentBlt(int(dx), int(dy), int(dw), int(dh), &m_front->dc, int(sx), int(sy), int(sw),
                                   int(sh), transparent);
    }
    if (alpha < 255) {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
        view.AlphaBlend(0, 0, w, h, &m_scratch->dc, 0, 0, w, h, blend);
    }
}

COLORREF CMapLayer::FrontPixel(int x, int y) {
    CAutoLock lock(m_frontLock);
    return m_front ? m_front->dc.GetPixel(x, y) : 0;
}
