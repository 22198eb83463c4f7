/*
 * Holds a picture in one of several pixel formats, either in memory of its own (Create) or over a
 * caller's buffer (Attach), and fills it from I420 planes scaled to its size. Row access goes
 * through m_pBits and m_nPitch, so the drawing code is the same for both kinds. Scaling takes the
 * nearest source column and row without blending, and reuses a column map and a row buffer between
 * pictures.
 */
#include "VideoSurface.h"

#include "ColorConversion.h"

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

CVideoSurface::CVideoSurface(const CVideoSurface& other) { *this = other; }

CVideoSurface& CVideoSurface::operator=(const CVideoSurface& other) {
    if (this == &other) return *this;
    // A copy owns its pixels, also of a surface over someone else's memory.
    if (!other.IsCreated() || !Create(other.m_nWidth, other.m_nHeight, other.m_nFormat)) {
        Release();
        return *this;
    }
    m_bOpaque = other.m_bOpaque;
    // Rows are copied one by one because the pitches may differ: an attached surface keeps its
    // caller's pitch, while the copy has the one Create works out.
    const std::size_t rowBytes = static_cast<std::size_t>(m_nWidth) * BytesPerPixel(m_nFormat);
    for (int y = 0; y < m_nHeight; ++y) std::memcpy(Row(y), other.Row(y), rowBytes);
    return *this;
}

BOOL CVideoSurface::Create(int width, int height, int format) {
    Release();
    const int bpp = BytesPerPixel(format);
    if (width <= 0 || height <= 0 || bpp == 0 || width > 16384 || height > 16384) return FALSE;
    m_nWidth = width;
    m_nHeight = height;
    m_nFormat = format;
    // Rows are rounded up to a multiple of 4 bytes: 5 pixels of Rgb24 take 15 bytes, and (15 + 3)
    // & ~3 gives a pitch of 16.
    m_nPitch = (width * bpp + 3) & ~3;
    m_bits.assign(static_cast<size_t>(m_nPitch) * height, 0);
    m_pBits = m_bits.data();
    return TRUE;
}

// The caller keeps ownership of bits, which must stay valid until Release or the next Create or
// Attach. Bad arguments leave the surface released rather than with its earlier picture.
BOOL CVideoSurface::Attach(BYTE* bits, int width, int height, int pitch, int format, bool opaque, void* loan) {
    const int bpp = BytesPerPixel(format);
    if (!bits || width <= 0 || height <= 0 || bpp == 0 || pitch < width * bpp) {
        Release();
        return FALSE;
    }
    m_bits.clear();
    m_nWidth = width;
    m_nHeight = height;
    m_nFormat = format;
    m_nPitch = pitch;
    m_bOpaque = opaque && format == Rgb32;
    m_pBits = bits;
    m_pLoan = loan;
    return TRUE;
}

void CVideoSurface::Release() {
    m_nWidth = m_nHeight = m_nPitch = 0;
    m_nFormat = None;
    m_bOpaque = false;
    m_pBits = nullptr;
    m_pLoan = nullptr;
    m_bits.clear();
    m_nColumnsFrom = 0;
}

namespace {

using ConvertFn = void (*)(PlaneByte*, int, const PlaneByte*, const PlaneByte*, const PlaneByte*, int, int, int, int,
                           bool);

// YUY2 and UYVY have no converter; the null result makes ConvertScaledFrom return FALSE for them.
ConvertFn ConverterFor(int format, bool opaque) {
    switch (format) {
        case CVideoSurface::Rgb32: return opaque ? &I420ToRgb32Opaque : &I420ToRgb32;
        case CVideoSurface::Rgb24: return &I420ToRgb24;
        case CVideoSurface::Rgb565: return &I420ToRgb565;
        case CVideoSurface::Rgb555: return &I420ToRgb555;
        default: return nullptr;
    }
}

// One row's pixels picked by column; fixed-size copies, so no call per pixel.
template <int kBytes>
void PickColumns(BYTE* out, const BYTE* in, const int* columns, int count) {
    for (int x = 0; x < count; ++x) std::memcpy(out + x * kBytes, in + columns[x] * kBytes, kBytes);
}

void PickColumns(int bytes, BYTE* out, const BYTE* in, const int* columns, int count) {
    switch (bytes) {
        case 4: PickColumns<4>(out, in, columns, count); break;
        case 3: PickColumns<3>(out, in, columns, count); break;
        default: PickColumns<2>(out, in, columns, count); break;
    }
}

}  // namespace

BOOL CVideoSurface::ConvertScaledFrom(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride,
                                      int width, int height) {
    const ConvertFn convert = ConverterFor(m_nFormat, m_bOpaque);
    if (!convert || !IsCreated() || !y || !u || !v || width <= 0 || height <= 0) return FALSE;
    const int bpp = BytesPerPixel(m_nFormat);
    const bool sameWidth = width == m_nWidth;
    if (!sameWidth) {
        // The map depends on both widths, so it is rebuilt when either the source width or the
        // surface's width has changed.
        if (m_nColumnsFrom != width || m_columns.size() != static_cast<std::size_t>(m_nWidth)) {
            m_columns.resize(m_nWidth);
            // For 4 source columns on a surface 8 wide the map is 0 0 1 1 2 2 3 3. The result
            // stays below the source width, and the product is taken in 64 bits so that it can't
            // overflow.
            for (int x = 0; x < m_nWidth; ++x)
                m_columns[x] = static_cast<int>(static_cast<long long>(x) * width / m_nWidth);
            m_nColumnsFrom = width;
        }
        // Room for two converted source rows, the most one pass of the loop below produces.
        m_rows.resize(static_cast<std::size_t>(width) * bpp * 2);
    }
    const int rowPitch = width * bpp;
    auto sourceRow = [&](int r) { return static_cast<int>(static_cast<long long>(r) * height / m_nHeight); };
    const std::size_t rowBytes = static_cast<std::size_t>(m_nWidth) * bpp;
    int last = -1;
    for (int r = 0; r < m_nHeight; ++r) {
        const int s = sourceRow(r);
        // When enlarging, neighbouring rows can show the same source row; the row above already
        // holds it, converted and scaled. last starts at -1, so row 0 never gets here.
        if (s == last) {
            std::memcpy(Row(r), Row(r - 1), rowBytes);
            continue;
        }
        last = s;
        // Two source rows that share a chroma row and are both shown go through the
        // conversion together, as the whole picture's conversion takes them.
        const bool pair = s % 2 == 0 && s + 1 < height && r + 1 < m_nHeight && sourceRow(r + 1) == s + 1;
        // At equal heights rows go in twos (0 and 1, 2 and 3). At half height the source rows are
        // 0, 2, 4, no two of which share a chroma row, so each is converted alone.
        const int rows = pair ? 2 : 1;
        const BYTE* ys = y + static_cast<std::ptrdiff_t>(s) * yStride;
        const BYTE* us = u + static_cast<std::ptrdiff_t>(s / 2) * uvStride;
        const BYTE* vs = v + static_cast<std::ptrdiff_t>(s / 2) * uvStride;
        if (sameWidth) {
            convert(Row(r), m_nPitch, ys, us, vs, yStride, uvStride, width, rows, false);
        } else {
            convert(m_rows.data(), rowPitch, ys, us, vs, yStride, uvStride, width, rows, false);
            for (int k = 0; k < rows; ++k)
                PickColumns(bpp, Row(r + k), m_rows.data() + static_cast<std::size_t>(k) * rowPitch, m_columns.data(),
                            m_nWidth);
        }
        if (pair) {
            // The pair has filled row r + 1 too, and last must name the source row shown there.
            // With 5 source rows on 8, rows 4 and 5 are a pair showing 2 and 3; row 6 shows 3
            // again and is copied from row 5.
            ++r;
            last = s + 1;
        }
    }
    return TRUE;
}

void CVideoSurface::FillRect(int left, int top, int right, int bottom, COLORREF colour) {
    if (m_nFormat != Rgb32) return;
    // The rectangle is clipped to the surface, right and bottom being exclusive; one that lies
    // wholly outside leaves the loops nothing to do.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_nWidth);
    bottom = std::min(bottom, m_nHeight);
    // A COLORREF has red in its lowest byte, while the pixel is stored blue first: 0x0000FF, pure
    // red, becomes the bytes 00 00 FF. The fourth byte is FF on an opaque surface, else 0.
    const BYTE pixel[4] = {static_cast<BYTE>(colour >> 16), static_cast<BYTE>(colour >> 8), static_cast<BYTE>(colour),
                           static_cast<BYTE>(m_bOpaque ? 0xFF : 0)};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) std::memcpy(Row(y) + x * 4, pixel, 4);
}
