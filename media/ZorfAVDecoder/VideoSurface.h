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

    CVideoSurface() = default;
    CVideoSurface(const CVideoSurface& other);
    CVideoSurface& operator=(const CVideoSurface& other);

    BOOL Create(int width, int height, int format);
    // A surface over memory someone else owns (a window system's picture buffer,
    // named by loan for its owner), pitch bytes a row, until Release or the next
    // Create or Attach. With opaque the fourth byte of an Rgb32 pixel is written
    // 255 instead of 0.
    BOOL Attach(BYTE* bits, int width, int height, int pitch, int format, bool opaque, void* loan = nullptr);
    void* Loan() const { return m_pLoan; }
    void Release();
    bool IsCreated() const { return m_nFormat != None && m_nWidth > 0; }
    bool IsOpaque() const { return m_bOpaque; }

    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Pitch() const { return m_nPitch; }
    int Format() const { return m_nFormat; }
    BYTE* Row(int y) { return m_pBits + static_cast<std::size_t>(y) * m_nPitch; }
    const BYTE* Row(int y) const { return m_pBits + static_cast<std::size_t>(y) * m_nPitch; }
    BYTE* Bits() { return m_pBits; }
    const BYTE* Bits() const { return m_pBits; }

    // Converts an I420 picture (planes as ColorConversion.h takes them) onto the
    // whole of this RGB surface, scaled by nearest pixel as a colour-on-colour
    // stretch deletes and repeats rows and columns. Only the rows that are shown
    // are converted, each once; a row is converted straight into place when the
    // widths agree. The pixels are those of converting the whole picture and then
    // stretching it. FALSE for a surface that is not RGB.
    BOOL ConvertScaledFrom(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride, int width,
                           int height);
    // Fills a rectangle of an Rgb32 surface with a COLORREF, clipped to the surface.
    void FillRect(int left, int top, int right, int bottom, COLORREF colour);

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nPitch = 0;
    int m_nFormat = None;
    bool m_bOpaque = false;
    BYTE* m_pBits = nullptr;  // m_bits, or the memory attached
    void* m_pLoan = nullptr;
    std::vector<BYTE> m_bits;
    std::vector<BYTE> m_rows;    // two converted rows of the source width
    std::vector<int> m_columns;  // the source column of each column, for m_nColumnsFrom
    int m_nColumnsFrom = 0;
};
