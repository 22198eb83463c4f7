/*
 * Feeds units to the H.264 decoder and hands each finished picture to the display. DecodeUnit and
 * EndPicture both lead to ShowPicture, which sets the display up when needed and then takes the
 * packed or the planar path, as m_nFallback says. Create has to succeed first: without a decoder
 * and a display these calls return without doing anything.
 */
#include "VideoDecoder.h"

#include "Log.h"

BOOL CVideoDecoder::Create(void* window) {
    auto decoder = std::make_unique<CH264Decoder>();
    if (!decoder->Create()) {
        CLog::LogString(0, "CVideoDecoder::Create the H.264 decoder was not made");
        return FALSE;
    }
    // The member is replaced only once the new decoder is made, so a failed Create leaves an
    // earlier decoder and display in place.
    m_pDecoder = std::move(decoder);
    if (!m_pDisplay) m_pDisplay = std::make_unique<CVideoDisplay>();
    m_pDisplay->SetWindow(window);
    m_window = window;
    // The window may be another one now, so the next picture sets the display up again even when
    // its size is unchanged.
    m_nSetUp = 0;
    m_nFallback = 0;
    return TRUE;
}

void CVideoDecoder::SetUpDisplay() {
    m_nWidth = m_pDecoder->PictureWidth();
    m_nHeight = m_pDecoder->PictureHeight();
    m_nFallback = m_pDisplay->SetUp(m_nHeight, m_nWidth) ? 0 : 1;
    m_nSetUp = 1;
}

void CVideoDecoder::DecodeUnit(const BYTE* unit, int length, CH264Decoder::Next next) {
    if (!m_pDisplay || !m_pDecoder) return;
    if (m_pDecoder->DecodeAU(unit, length, next)) ShowPicture();
}

void CVideoDecoder::EndPicture() {
    if (m_pDisplay && m_pDecoder && m_pDecoder->EndPicture()) ShowPicture();
}

void CVideoDecoder::ShowPicture() {
    // The first picture with a size fixes the renderer; a stream that changes its
    // picture size sets the renderer up again for the new size.
    if (!m_nSetUp || m_pDecoder->PictureWidth() != m_nWidth || m_pDecoder->PictureHeight() != m_nHeight)
        SetUpDisplay();
    if (m_nFallback) {
        const BYTE *y, *u, *v;
        int yStride = 0, uvStride = 0;
        std::shared_ptr<const void> planes;
        // The planes' shared owner moves on to the display with the pointers, so they can outlive
        // this call.
        if (m_pDecoder->KeepPlanar(y, u, v, yStride, uvStride, &planes))
            m_pDisplay->DrawPlanar(y, u, v, yStride, uvStride, m_nWidth, m_nHeight, std::move(planes));
        return;
    }
    if (m_pDecoder->ToPacked())
        m_pDecoder->WithPacked([this](const BYTE* yuy2, int, int) { m_pDisplay->DrawPacked(yuy2); });
}

BOOL CVideoDecoder::GetPicture(const std::function<void(const BYTE*, int, int)>& fn) {
    if (!m_pDecoder || !m_nSetUp) return FALSE;
    // The second renderer keeps only planes; the packed form is made when asked for.
    if (m_nFallback && !m_pDecoder->PlanarToPacked()) return FALSE;
    return m_pDecoder->WithPacked(fn);
}

void CVideoDecoder::SetDisplayInfo(const DisplayLabel* label, int rendererKind, BOOL show, BOOL opaque,
                                   const void* font) {
    if (m_pDisplay) m_pDisplay->SetDisplayInfo(label, rendererKind, show, opaque, font);
}

void CVideoDecoder::Destroy() {
    if (m_pDecoder) m_pDecoder->Destroy();
    m_pDecoder.reset();
    if (m_pDisplay) m_pDisplay->Release();
    m_pDisplay.reset();
    m_nSetUp = 0;
}
