/*
 * Draw shows a picture only after SetUp has succeeded, and Release shuts it off again by clearing
 * the mode and state. Each picture is copied into the YUY2 surface, which is presented as it is
 * or, with the label on, converted into the RGB32 surface for the text. SetLabel shares only the
 * label fields with Draw, under m_labelLock.
 */
#include "DDrawYuy2Renderer.h"

#include "ColorConversion.h"
#include "GbkText.h"
#include "VideoPresenter.h"

#include <cstring>

int CDDrawYuy2Renderer::SetUp(void* window, int width, int height) {
    // Clears the state first, so a set-up that fails below leaves Draw doing nothing.
    Release();
    CVideoPresenter* presenter = CVideoPresenter::Current();
    int cw = 0, ch = 0;
    if (!window || !presenter || !presenter->GetClientSize(window, cw, ch) || !presenter->CanShowYuy2(window))
        return 0;
    m_mode = kModeFourcc;
    if (!m_yuy2.Create(width, height, CVideoSurface::Yuy2) || !m_label.Create(width, height, CVideoSurface::Rgb32)) {
        Release();
        return 0;
    }
    m_window = window;
    m_nWidth = width;
    m_nHeight = height;
    m_state = kStateReady;
    return kModeFourcc;
}

void CDDrawYuy2Renderer::Draw(const BYTE* yuy2) {
    if (!m_window || m_state != kStateReady || m_mode != kModeFourcc || !yuy2) return;
    if (!m_yuy2.IsCreated() && !SetUp(m_window, m_nWidth, m_nHeight)) return;
    CVideoPresenter* presenter = CVideoPresenter::Current();
    if (!presenter) return;
    // Copied row by row because the surface has its own pitch; at width 704 the source rows start
    // 1408 bytes apart.
    for (int r = 0; r < m_nHeight; ++r)
        std::memcpy(m_yuy2.Row(r), yuy2 + static_cast<size_t>(r) * m_nWidth * 2, static_cast<size_t>(m_nWidth) * 2);

    BOOL show;
    VideoTextStyle style;
    std::string text;
    {
        // Copies the settings out, so SetLabel never waits for the drawing and presenting below.
        CAutoLock lock(m_labelLock);
        show = m_bShowLabel;
        style.font = m_pFont;
        style.opaque = m_bOpaque;
        style.background = 0x474747;  // RGB(71, 71, 71)
        // The precision stops at 16 characters because m_szName may fill its array without a
        // terminator; channel 0 is shown as 1.
        text = StrFormat("%.16s 通道%d", m_szName, m_nChannel + 1);
    }
    if (show) {
        Yuy2ToRgb32(m_label.Bits(), m_label.Pitch(), m_yuy2.Bits(), m_yuy2.Pitch(), m_nWidth, m_nHeight);
        presenter->DrawText(m_label, 15, 10, text, style);
        presenter->Present(m_window, m_label);
        return;
    }
    presenter->Present(m_window, m_yuy2);
}

void CDDrawYuy2Renderer::SetLabel(const DisplayLabel* label, BOOL show, BOOL opaque, const void* font) {
    CAutoLock lock(m_labelLock);
    // A null label keeps the earlier name and channel, while the flags and font still change.
    if (label) {
        std::memcpy(m_szName, label->name, sizeof m_szName);
        m_nChannel = label->channel;
    }
    m_bShowLabel = show;
    m_bOpaque = opaque;
    m_pFont = font;
}

void CDDrawYuy2Renderer::Release() {
    m_yuy2.Release();
    m_label.Release();
    m_mode = 0;
    m_state = 0;
}
