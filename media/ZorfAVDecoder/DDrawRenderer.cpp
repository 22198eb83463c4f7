#include "DDrawRenderer.h"

#include "ColorConversion.h"
#include "GbkText.h"
#include "VideoPresenter.h"

#include <cstring>

CDDrawRenderer::CDDrawRenderer() {
    // Builds the conversion tables now rather than on the first picture.
    PlaneByte black[2] = {16, 16}, grey = 128, out[4];
    I420ToRgb565(out, 4, black, &grey, &grey, 2, 1, 2, 1);
}

BOOL CDDrawRenderer::SetUp(void* window, int width, int height) {
    CAutoLock lock(m_mutex);
    Release();
    m_bSetUp = FALSE;
    if (!window || width <= 0 || height <= 0) return FALSE;
    m_window = window;
    m_nWidth = width;
    m_nHeight = height;
    CVideoPresenter* presenter = CVideoPresenter::Current();
    if (!presenter) return FALSE;
    int cw = 0, ch = 0;
    if (!presenter->GetClientSize(window, cw, ch) || cw <= 0 || ch <= 0) return FALSE;
    m_nWindowWidth = cw;
    m_nWindowHeight = ch;
    const int format = presenter->DisplayFormat();
    switch (format) {
        case CVideoSurface::Rgb32:
        case CVideoSurface::Rgb24:
        case CVideoSurface::Rgb565:
        case CVideoSurface::Rgb555: m_nFormat = format; break;
        default: m_nFormat = CVideoSurface::None; break;
    }
    if (m_nFormat == CVideoSurface::None || !m_windowSurface.Create(cw, ch, m_nFormat)) {
        Release();
        return FALSE;
    }
    m_bSetUp = TRUE;
    return TRUE;
}

void CDDrawRenderer::Draw(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride, int width,
                          int height) {
    CVideoPresenter* presenter = CVideoPresenter::Current();
    if (!presenter || !m_window || !y || !u || !v || !presenter->IsWindowVisible(m_window)) return;
    CAutoLock lock(m_mutex);
    if (!m_bSetUp || width != m_nWidth || height != m_nHeight || !m_windowSurface.IsCreated()) {
        if (!SetUp(m_window, width, height)) return;
    }
    int cw = 0, ch = 0;
    if (!presenter->GetClientSize(m_window, cw, ch) || cw != m_nWindowWidth || ch != m_nWindowHeight) {
        // The window changed size (or is gone): the next picture sets up again.
        m_bSetUp = FALSE;
        return;
    }
    // Straight onto the window's surface: a picture of the window's size is
    // converted in place, a scaled one only in the rows that are shown.
    m_windowSurface.ConvertScaledFrom(y, u, v, yStride, uvStride, width, height);
    if (m_bShowLabel && m_nFormat == CVideoSurface::Rgb32) {
        VideoTextStyle style;
        style.font = m_pFont;
        style.opaque = m_bOpaque;
        style.background = 0x474747;  // RGB(71, 71, 71)
        presenter->DrawText(m_windowSurface, 15, 10, StrFormat("%.16s 通道%2d", m_szName, m_nChannel + 1), style);
    }
    if (!presenter->Present(m_window, m_windowSurface)) Recover();
}

void CDDrawRenderer::Recover() {
    // Nothing of ours is lost with the window system's surfaces; a refused picture
    // means the window changed under us, so the next picture sets up again.
    m_bSetUp = FALSE;
}

void CDDrawRenderer::SetLabel(const DisplayLabel* label, BOOL show, BOOL opaque, const void* font) {
    CAutoLock lock(m_mutex);
    if (label) {
        std::memcpy(m_szName, label->name, sizeof m_szName);
        m_nChannel = label->channel;
    }
    m_bShowLabel = show;
    m_bOpaque = opaque;
    m_pFont = font;
}

void CDDrawRenderer::Release() {
    CAutoLock lock(m_mutex);
    m_windowSurface.Release();
    m_bSetUp = FALSE;
}
