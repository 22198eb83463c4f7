/*
 * Hands finished pictures to a window through the window layer's picture functions and draws text
 * onto surfaces in memory. A picture takes one of three paths: Present passes on the caller's
 * surface, BorrowPicture and PresentBorrowed lend the window's own memory and then show it, and
 * PresentDrawn wraps a drawing function that gets a surface over that memory. A successful
 * BorrowPicture must be followed by PresentBorrowed with the same surface, which carries the loan
 * between them. The window comes in with each call, so the state kept here is the font cache,
 * guarded by m_fontLock.
 */
#include "WindowVideoPresenter.h"

#include "DC.h"
#include "GdiObjects.h"
#include "VideoSurface.h"
#include "WindowPicture.h"

#include <algorithm>
#include <cstring>
#include <vector>

CWindowVideoPresenter::CWindowVideoPresenter() = default;
CWindowVideoPresenter::~CWindowVideoPresenter() = default;

// On failure width and height keep the caller's values, because the results go through locals
// first.
bool CWindowVideoPresenter::GetClientSize(void* window, int& width, int& height) {
    int w = 0, h = 0;
    BOOL visible = FALSE;
    if (!GetWindowPictureArea(static_cast<HWND>(window), &w, &h, &visible)) return false;
    width = w;
    height = h;
    return true;
}

bool CWindowVideoPresenter::IsWindowVisible(void* window) {
    int w = 0, h = 0;
    BOOL visible = FALSE;
    return GetWindowPictureArea(static_cast<HWND>(window), &w, &h, &visible) && visible;
}

bool CWindowVideoPresenter::CanShowYuy2(void*) { return false; }

int CWindowVideoPresenter::DisplayFormat() { return CVideoSurface::Rgb32; }

// The bit count also tells the two 16-bit layouts apart: 15 stands for Rgb555 and 16 for Rgb565,
// though both take two bytes a pixel. Yuy2, Uyvy and an empty surface are refused.
bool CWindowVideoPresenter::Present(void* window, const CVideoSurface& picture) {
    int bitCount;
    switch (picture.Format()) {
        case CVideoSurface::Rgb32: bitCount = 32; break;
        case CVideoSurface::Rgb24: bitCount = 24; break;
        case CVideoSurface::Rgb565: bitCount = 16; break;
        case CVideoSurface::Rgb555: bitCount = 15; break;
        default: return false;
    }
    return ShowWindowPicture(static_cast<HWND>(window), picture.Bits(), picture.Width(), picture.Height(),
                             picture.Pitch(), bitCount) != FALSE;
}

bool CWindowVideoPresenter::BorrowPicture(void* window, int width, int height, CVideoSurface& surface) {
    void* bits = nullptr;
    void* loan = nullptr;
    int pitch = 0;
    if (!BorrowWindowPicture(static_cast<HWND>(window), width, height, &bits, &pitch, &loan)) return false;
    // The layer shows 32-bit RGB with the fourth byte opaque, as it is written here.
    if (!surface.Attach(static_cast<BYTE*>(bits), width, height, pitch, CVideoSurface::Rgb32, true, loan)) {
        // No surface holds the loan at this point, so it has to be given back here or nobody could
        // return it.
        ReturnWindowPicture(loan);
        return false;
    }
    return true;
}

bool CWindowVideoPresenter::PresentBorrowed(void* window, CVideoSurface& surface) {
    // The loan is read before Release, which ends the surface's use of the borrowed memory; after
    // that the picture can be shown without the surface still pointing into it.
    void* loan = surface.Loan();
    surface.Release();
    return loan != nullptr && ShowBorrowedWindowPicture(static_cast<HWND>(window), loan) != FALSE;
}

bool CWindowVideoPresenter::PresentDrawn(void* window, int width, int height,
                                         std::function<void(CVideoSurface&)> draw) {
    // The drawing function is moved into the closure, so it does not depend on this call's stack.
    // The surface takes the size and pitch the layer passes in, not the size asked for.
    auto drawInto = [draw = std::move(draw)](void* bits, int pitch, int w, int h) {
        // The layer's pixels are 32-bit RGB with the fourth byte opaque.
        CVideoSurface surface;
        if (surface.Attach(static_cast<BYTE*>(bits), w, h, pitch, CVideoSurface::Rgb32, true)) draw(surface);
    };
    return ShowDrawnWindowPicture(static_cast<HWND>(window), width, height, std::move(drawInto)) != FALSE;
}

// Picks the caller's own font first, then the stock font for an empty face, then a cached font for
// the face and height. The cache keeps ownership, so callers must not delete the result.
const void* CWindowVideoPresenter::FontFor(const VideoTextStyle& style) {
    if (style.font) return style.font;
    if (style.face.empty()) return GetStockObject(DEFAULT_GUI_FONT);
    CAutoLock lock(m_fontLock);
    // The lock covers lookup and creation, so two threads cannot make the same font twice. A
    // failed creation leaves an empty entry, which gives the stock font now and is tried again on
    // the next call.
    auto& font = m_fonts[{style.face, style.height}];
    if (!font) {
        // A positive height is the character cell, as the faces were always asked for
        // (the still's "楷体" 16), swiss family.
        font = std::make_unique<CFont>();
        if (!font->CreateFont(style.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, style.face.c_str()))
            font.reset();
    }
    return font ? static_cast<const void*>(font->m_hObject) : GetStockObject(DEFAULT_GUI_FONT);
}

// Copies the covered box into a bitmap, lets the device context draw over it and copies it back.
// Every false return comes before the copy back, so the surface is then unchanged.
bool CWindowVideoPresenter::DrawText(CVideoSurface& surface, int x, int y, const std::string& text,
                                     const VideoTextStyle& style) {
    if (surface.Format() != CVideoSurface::Rgb32 || text.empty() || !IsWindowSystemRunning()) return false;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(static_cast<HGDIOBJ>(const_cast<void*>(FontFor(style))));

    // Only the text's own box goes through the drawing layer: the surface is a
    // whole picture, the text a strip of it.
    const CSize extent = dc.GetTextExtent(text);
    // Clips the box to maxWidth and to the surface. With x = -10, a text 100 wide, maxWidth 60 and
    // a surface 40 wide, right goes 90, 50, 40, left is 0 and the box is 40 wide.
    int right = x + extent.cx;
    if (style.maxWidth > 0) right = std::min(right, x + style.maxWidth);
    right = std::min(right, surface.Width());
    const int bottom = std::min(y + static_cast<int>(extent.cy), surface.Height());
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int bw = right - left, bh = bottom - top;
    if (bw <= 0 || bh <= 0) return false;

    // The box starts out with the picture's own pixels, so transparent text keeps the picture
    // behind its letters.
    std::vector<BYTE> box(static_cast<std::size_t>(bw) * bh * 4);
    for (int r = 0; r < bh; ++r)
        std::memcpy(box.data() + static_cast<std::size_t>(r) * bw * 4, surface.Row(top + r) + left * 4,
                    static_cast<std::size_t>(bw) * 4);
    CBitmap bitmap;
    if (!bitmap.CreateBitmap(bw, bh, 1, 32, box.data())) return false;
    CBitmap* old = dc.SelectObject(&bitmap);
    dc.SetTextColor(style.colour);
    dc.SetBkColor(style.background);
    dc.SetBkMode(style.opaque ? OPAQUE : TRANSPARENT);
    // The origin is relative to the box: for x = -10 it is -10, which cuts the first ten columns
    // of the text instead of shifting it.
    const BOOL drawn = dc.TextOut(x - left, y - top, text);
    // The bitmap must leave the device context before its bits are read, and before it is
    // destroyed, which happens ahead of the context.
    dc.SelectObject(old);
    if (!drawn) return false;
    const std::vector<BYTE> bits = bitmap.GetBits(32, false);
    if (bits.size() < box.size()) return false;
    for (int r = 0; r < bh; ++r) {
        BYTE* row = surface.Row(top + r) + left * 4;
        std::memcpy(row, bits.data() + static_cast<std::size_t>(r) * bw * 4, static_cast<std::size_t>(bw) * 4);
        // An opaque surface promises 255 in the fourth byte, so it is set again whatever the
        // drawing left there.
        if (surface.IsOpaque())
            for (int x = 0; x < bw; ++x) row[x * 4 + 3] = 0xFF;
    }
    return true;
}

void CWindowVideoPresenter::InstallForProcess() {
    // Never destroyed: its fonts belong to the window layer of the loading program,
    // whose own statics may be gone by the time this library's would run at exit.
    static CWindowVideoPresenter* const presenter = new CWindowVideoPresenter;
    InstallIfNone(presenter);
}
