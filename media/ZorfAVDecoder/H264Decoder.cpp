#include "H264Decoder.h"

#include "ColorConversion.h"
#include "Log.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

CH264Decoder::~CH264Decoder() { Destroy(); }

BOOL CH264Decoder::Create() {
    Destroy();
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) {
        CLog::LogString(0, "CH264Decoder::Create no H.264 decoder");
        return FALSE;
    }
    m_pContext = avcodec_alloc_context3(codec);
    m_pFrame = av_frame_alloc();
    m_pPacket = av_packet_alloc();
    if (!m_pContext || !m_pFrame || !m_pPacket) {
        CLog::LogString(0, "CH264Decoder::Create out of memory");
        Destroy();
        return FALSE;
    }
    // One thread and no frame threading: a unit that completes a picture gives that
    // picture at once, as the stream's pictures are shown as they arrive.
    m_pContext->thread_count = 1;
    if (avcodec_open2(m_pContext, codec, nullptr) < 0) {
        CLog::LogString(0, "CH264Decoder::Create avcodec_open2 failed");
        Destroy();
        return FALSE;
    }
    return TRUE;
}

void CH264Decoder::Destroy() {
    if (m_pContext) avcodec_free_context(&m_pContext);
    if (m_pFrame) av_frame_free(&m_pFrame);
    if (m_pPacket) av_packet_free(&m_pPacket);
    m_nWidth = m_nHeight = 0;
    CAutoLock lock(m_cs);
    m_packed.clear();
    m_packed.shrink_to_fit();
    m_planar.clear();
    m_planar.shrink_to_fit();
    m_nPackedWidth = m_nPackedHeight = m_nPlanarWidth = m_nPlanarHeight = 0;
}

bool CH264Decoder::FrameIsUsable() {
    const int format = m_pFrame->format;
    if (format != AV_PIX_FMT_YUV420P && format != AV_PIX_FMT_YUVJ420P) {
        if (!m_bFormatLogged) CLog::LogFormat(0, "CH264Decoder::DecodeAU pictures in format %d are not shown", format);
        m_bFormatLogged = true;
        return false;
    }
    return m_pFrame->width > 0 && m_pFrame->height > 0;
}

BOOL CH264Decoder::DecodeAU(const BYTE* unit, int length) {
    if (!m_pContext || !unit || length <= 0) return FALSE;
    m_pPacket->data = const_cast<BYTE*>(unit);
    m_pPacket->size = length;
    int rc = avcodec_send_packet(m_pContext, m_pPacket);
    m_pPacket->data = nullptr;
    m_pPacket->size = 0;
    if (rc < 0 && rc != AVERROR(EAGAIN)) return FALSE;  // a broken unit: passed over
    // Keep the newest picture a unit gave; with one picture per unit that is the one.
    bool got = false;
    for (;;) {
        av_frame_unref(m_pFrame);
        if (avcodec_receive_frame(m_pContext, m_pFrame) < 0) break;
        if (!FrameIsUsable()) continue;
        got = true;
        break;
    }
    if (!got) return FALSE;
    m_nWidth = m_pFrame->width;
    m_nHeight = m_pFrame->height;
    return TRUE;
}

BOOL CH264Decoder::ToPacked() {
    if (!m_pFrame || !m_pFrame->data[0] || m_nWidth <= 0) return FALSE;
    CAutoLock lock(m_cs);
    const size_t bytes = static_cast<size_t>(m_nWidth) * 2 * m_nHeight;
    if (m_packed.size() != bytes) m_packed.resize(bytes);
    I420ToYuy2(m_packed.data(), m_nWidth * 2, m_pFrame->data[0], m_pFrame->data[1], m_pFrame->data[2],
               m_pFrame->linesize[0], m_pFrame->linesize[1], m_nWidth, m_nHeight);
    m_nPackedWidth = m_nWidth;
    m_nPackedHeight = m_nHeight;
    return TRUE;
}

BOOL CH264Decoder::ToPlanar(const BYTE*& y, const BYTE*& u, const BYTE*& v) {
    if (!m_pFrame || !m_pFrame->data[0] || m_nWidth <= 0) return FALSE;
    CAutoLock lock(m_cs);
    const int w = m_nWidth, h = m_nHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t bytes = static_cast<size_t>(w) * h + 2 * static_cast<size_t>(cw) * ch;
    if (m_planar.size() != bytes) m_planar.resize(bytes);
    BYTE* out = m_planar.data();
    // The decoder's rows are padded, so the planes are copied row by row.
    for (int r = 0; r < h; ++r, out += w) std::memcpy(out, m_pFrame->data[0] + r * m_pFrame->linesize[0], w);
    for (int p = 1; p <= 2; ++p)
        for (int r = 0; r < ch; ++r, out += cw) std::memcpy(out, m_pFrame->data[p] + r * m_pFrame->linesize[p], cw);
    m_nPlanarWidth = w;
    m_nPlanarHeight = h;
    y = m_planar.data();
    u = y + static_cast<size_t>(w) * h;
    v = u + static_cast<size_t>(cw) * ch;
    return TRUE;
}

BOOL CH264Decoder::PlanarToPacked() {
    CAutoLock lock(m_cs);
    if (m_planar.empty()) return FALSE;
    const int w = m_nPlanarWidth, h = m_nPlanarHeight, cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t bytes = static_cast<size_t>(w) * 2 * h;
    if (m_packed.size() != bytes) m_packed.resize(bytes);
    const BYTE* y = m_planar.data();
    const BYTE* u = y + static_cast<size_t>(w) * h;
    const BYTE* v = u + static_cast<size_t>(cw) * ch;
    I420ToYuy2(m_packed.data(), w * 2, y, u, v, w, cw, w, h);
    m_nPackedWidth = w;
    m_nPackedHeight = h;
    return TRUE;
}

BOOL CH264Decoder::WithPacked(const std::function<void(const BYTE*, int, int)>& fn) {
    CAutoLock lock(m_cs);
    if (m_packed.empty() || m_nPackedWidth <= 0) return FALSE;
    fn(m_packed.data(), m_nPackedWidth, m_nPackedHeight);
    return TRUE;
}
