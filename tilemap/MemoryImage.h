#pragma once
// A memory DC with a 32-bit bitmap of its own selected into it: the control's
// buffers, the layers' images and the drawn pictures.
#include "DC.h"
#include "GdiObjects.h"

class CMemoryImage {
public:
    CMemoryImage(int width, int height);
    ~CMemoryImage();
    CMemoryImage(const CMemoryImage&) = delete;
    CMemoryImage& operator=(const CMemoryImage&) = delete;

    CDC dc;
    CBitmap bitmap;

private:
    CBitmap* m_old = nullptr;
};
