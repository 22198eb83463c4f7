/*
 * Selects the bitmap into the DC, and reselects the former one before either is destroyed.
 */
#include "MemoryImage.h"

CMemoryImage::CMemoryImage(int width, int height) {
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(width, height, 1, 32, nullptr);
    m_old = dc.SelectObject(&bitmap);
}

CMemoryImage::~CMemoryImage() { dc.SelectObject(m_old); }
