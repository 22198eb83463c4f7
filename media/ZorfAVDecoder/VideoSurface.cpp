#include "VideoSurface.h"

#include <algorithm>
#include <cstring>

int CVideoSurface::BytesPerPixel(int format) {
    switch (format) {
        case Rgb32: return 4;
        case Rgb24: return 3;
        case Uyvy:
        case Yuy2:
        case Rgb565:
        case Rgb555: return 2;
        default: return 0;
    }
}

BOOL CVideoSurface::Create(int width, int height, int format) {
    Release();
    const int bpp = BytesPerPixel(format);
    if (width <= 0 || height <= 0 || bpp == 0 || width > 16384 || height > 16384) return FALSE;
    m_nWidth = width;
    m_nHeight = height;
    m_nFormat = format;
    m_nPitch = (width * bpp + 3) & ~3;
    m_bits.assign(static_cast<size_t>(m_nPitch) * height, 0);
    return TRUE;
}

void CVideoSurface::Release() {
    m_nWidth = m_nHeight = m_nPitch = 0;
    m_nFormat = None;
    m_bits.clear();
}

BOOL CVideoSurface::StretchFrom(const CVideoSurface& src) {
    if (!IsCreated() || !src.IsCreated() || src.m_nFormat != m_nFormat) return FALSE;
    const int bpp = BytesPerPixel(m_nFormat);
    // Packed YUV keeps its pixel pairs whole: it is scaled in units of two pixels.
    const int unit = (m_nFormat == Yuy2 || m_nFormat == Uyvy) ? 2 : 1;
    const int dstUnits = m_nWidth / unit, srcUnits = src.m_nWidth / unit;
    const int unitBytes = bpp * unit;
    std::vector<int> columns(dstUnits);
    for (int x = 0; x < dstUnits; ++x) columns[x] = static_cast<int>(static_cast<long long>(x) * srcUnits / dstUnits);
    for (int y = 0; y < m_nHeight; ++y) {
        const int sy = static_cast<int>(static_cast<long long>(y) * src.m_nHeight / m_nHeight);
        const BYTE* in = src.Row(sy);
        BYTE* out = Row(y);
        if (dstUnits == srcUnits) {
            std::memcpy(out, in, static_cast<size_t>(dstUnits) * unitBytes);
            continue;
        }
        for (int x = 0; x < dstUnits; ++x) std::memcpy(out + x * unitBytes, in + columns[x] * unitBytes, unitBytes);
    }
    return TRUE;
}

void CVideoSurface::FillRect(int left, int top, int right, int bottom, COLORREF colour) {
    if (m_nFormat != Rgb32) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_nWidth);
    bottom = std::min(bottom, m_nHeight);
    const BYTE pixel[4] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour), 0};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) std::memcpy(Row(y) + x * 4, pixel, 4);
}
