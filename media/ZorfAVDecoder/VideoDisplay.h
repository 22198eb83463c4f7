#pragma once
// A decoder's display: the first renderer when the window system takes YUY2, the
// second (software conversion) otherwise.
#include "DDrawRenderer.h"
#include "DDrawYuy2Renderer.h"

#include <memory>

class CVideoDisplay {
public:
    CVideoDisplay();
    void SetWindow(void* window) { m_window = window; }
    // Sets up the first renderer; when it cannot be, makes the second and returns
    // false (the caller then draws planar pictures).
    bool SetUp(int height, int width);
    void DrawPacked(const BYTE* yuy2);
    // planes, when given, keeps the planes valid (the window may draw them later).
    void DrawPlanar(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride, int width, int height,
                    std::shared_ptr<const void> planes = nullptr);
    void SetDisplayInfo(const DisplayLabel* label, int rendererKind, BOOL show, BOOL opaque, const void* font);
    void Release();

private:
    std::unique_ptr<CDDrawYuy2Renderer> m_pFirst;
    std::unique_ptr<CDDrawRenderer> m_pSecond;
    void* m_window = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
