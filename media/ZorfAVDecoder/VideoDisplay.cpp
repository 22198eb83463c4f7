/*
 * Chooses between two renderers for one window. SetUp tries the YUY2 renderer and reports by its
 * result whether the caller has to send packed or planar pictures from then on. The window must be
 * set before SetUp, which passes it on.
 */
#include "VideoDisplay.h"

CVideoDisplay::CVideoDisplay() : m_pFirst(std::make_unique<CDDrawYuy2Renderer>()) {}

bool CVideoDisplay::SetUp(int height, int width) {
    m_nWidth = width;
    m_nHeight = height;
    if (m_pFirst->SetUp(m_window, width, height) == CDDrawYuy2Renderer::kModeFourcc) return true;
    // SetDisplayInfo may have made the second renderer already; it is kept then, because it holds
    // the label that was set before the fall-back.
    if (!m_pSecond) m_pSecond = std::make_unique<CDDrawRenderer>();
    m_pSecond->SetUp(m_window, width, height);
    return false;
}

void CVideoDisplay::DrawPacked(const BYTE* yuy2) { m_pFirst->Draw(yuy2); }

void CVideoDisplay::DrawPlanar(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride, int width,
                               int height, std::shared_ptr<const void> planes) {
    if (m_pSecond) m_pSecond->Draw(y, u, v, yStride, uvStride, width, height, std::move(planes));
}

void CVideoDisplay::SetDisplayInfo(const DisplayLabel* label, int, BOOL show, BOOL opaque, const void* font) {
    // The label goes to the renderer in use; both keep it, so a later fall-back
    // shows it too.
    m_pFirst->SetLabel(label, show, opaque, font);
    if (!m_pSecond) m_pSecond = std::make_unique<CDDrawRenderer>();
    m_pSecond->SetLabel(label, show, opaque, font);
}

void CVideoDisplay::Release() {
    m_pFirst->Release();
    if (m_pSecond) m_pSecond->Release();
}
