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
    // The surface of our own is made only where the window lends no picture buffer.
    if (m_nFormat == CVideoSurface::None) {
        Release();
        return FALSE;
    }
    m_bSetUp = TRUE;
    return TRUE;
}

void CDDrawRenderer::Draw(const BYTE* y, const BYTE* u, const BYTE* v, int yStride, int uvStride, int width,
                          int height, std::shared_ptr<const void> planes) {
    CVideoPresenter* presenter = CVideoPresenter::Current();
    if (!presenter || !m_window || !y || !u || !v || !presenter->IsWindowVisible(m_window)) return;
    CAutoLock lock(m_mutex);
    if (!m_bSetUp || width != m_nWidth || height != m_nHeight) {
        if (!SetUp(m_window, width, height)) return;
    }
    int cw = 0, ch = 0;
    if (!presenter->GetClientSize(m_window, cw, ch) || cw != m_nWindowWidth || ch != m_nWindowHeight) {
        // The window changed size (or is gone): the next picture sets up again.
        m_bSetUp = FALSE;
        return;
    }
    // A picture of the window's size goes to the window system as its planes: it
    // converts them on its own thread when it shows them, straight into the pixels
    // on their way to the screen, so the converted picture is written once and
    // copied nowhere. The planes are the decoder's, kept by reference. A scaled
    // picture is converted here: on the window system's thread it was no cheaper,
    // and several windows' conversions would lengthen that thread's turns.
    if (planes && m_nFormat == CVideoSurface::Rgb32 && width == m_nWindowWidth && height == m_nWindowHeight) {
        auto draw = [planes, y, u, v, yStride, uvStride, width, height, presenter,
                     label = m_label](CVideoSurface& surface) {
            surface.ConvertScaledFrom(y, u, v, yStride, uvStride, width, height);
            DrawLabel(presenter, surface, label);
        };
        if (presenter->PresentDrawn(m_window, width, height, std::move(draw))) return;
    }
    // Straight into the buffer the window shows the picture from, where it lends
    // one (else onto a surface of our own that it copies): a picture of the
    // window's size is converted in place, a scaled one only in the rows shown.
    const bool borrowed = m_nFormat == CVideoSurface::Rgb32 &&
                          presenter->BorrowPicture(m_window, m_nWindowWidth, m_nWindowHeight, m_borrowed);
    if (!borrowed && (!m_windowSurface.IsCreated() || m_windowSurface.Width() != m_nWindowWidth ||
                      m_windowSurface.Height() != m_nWindowHeight || m_windowSurface.Format() != m_nFormat) &&
        !m_windowSurface.Create(m_nWindowWidth, m_nWindowHeight, m_nFormat))
        return;
    CVideoSurface& surface = borrowed ? m_borrowed : m_windowSurface;
    surface.ConvertScaledFrom(y, u, v, yStride, uvStride, width, height);
    DrawLabel(presenter, surface, m_label);
    if (!(borrowed ? presenter->PresentBorrowed(m_window, surface) : presenter->Present(m_window, surface))) Recover();
}

void CDDrawRenderer::DrawLabel(CVideoPresenter* presenter, CVideoSurface& surface, const Label& label) {
    if (!label.show || surface.Format() != CVideoSurface::Rgb32) return;
    VideoTextStyle style;
    style.font = label.font;
    style.opaque = label.opaque;
    style.background = 0x474747;  // RGB(71, 71, 71)
    presenter->DrawText(surface, 15, 10, StrFormat("%.16s 通道%2d", label.name, label.channel + 1), style);
}

void CDDrawRenderer::Recover() {
    // Nothing of ours is lost with the window system's surfaces; a refused picture
    // means the window changed under us, so the next picture sets up again.
    m_bSetUp = FALSE;
}

void CDDrawRenderer::SetLabel(const DisplayLabel* label, BOOL show, BOOL opaque, const void* font) {
    CAutoLock lock(m_mutex);
    if (label) {
        std::memcpy(m_label.name, label->name, sizeof m_label.name);
        m_label.channel = label->channel;
    }
    m_label.show = show;
    m_label.opaque = opaque;
    m_label.font = font;
}

void CDDrawRenderer::Release() {
    CAutoLock lock(m_mutex);
    m_windowSurface.Release();
    m_bSetUp = FALSE;
}
