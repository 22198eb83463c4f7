#pragma once
// A picture in memory in one of the renderers' pixel formats. The renderers convert,
// scale and label pictures on surfaces; the window system only shows them.
#include "WinTypes.h"

#include <cstddef>
#include <vector>

class CVideoSurface {
public:
    // The renderers' format numbers; Yuy2 is the first renderer's picture.
    enum Format { None = 0, Uyvy = 1, Rgb32 = 2, Rgb24 = 3, Rgb565 = 4, Rgb555 = 5, Yuy2 = 6 };

    static int BytesPerPixel(int format);

    BOOL Create(int width, int height, int format);
    void Release();
    bool IsCreated() const { return m_nFormat != None && m_nWidth > 0; }

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Pitch() const { return m_nPitch; }
    int Format() const { return m_nFormat; }
    BYTE* Row(int y) { return m_bits.data() + static_cast<std::size_t>(y) * m_nPitch; }
    const BYTE* Row(int y) const { return m_bits.data() + static_cast<std::size_t>(y) * m_nPitch; }
    BYTE* Bits() { return m_bits.data(); }
    const BYTE* Bits() const { return m_bits.data(); }

    // Scales the whole of src onto the whole of this surface, nearest pixel (as a
    // colour-on-colour stretch deletes and repeats rows and columns). Both must have
    // the same format; FALSE otherwise.
    BOOL StretchFrom(const CVideoSurface& src);
    // Fills a rectangle of an Rgb32 surface with a COLORREF, clipped to the surface.
    void FillRect(int left, int top, int right, int bottom, COLORREF colour);

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPitch = 0;
    int m_nFormat = None;
    std::vector<BYTE> m_bits;
};
