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
    m_nConcealment = m_pContext->error_concealment;
    return TRUE;
}

void CH264Decoder::Destroy() {
    if (m_pContext) avcodec_free_context(&m_pContext);
    if (m_pFrame) av_frame_free(&m_pFrame);
    if (m_pPacket) av_packet_free(&m_pPacket);
    m_nWidth = m_nHeight = 0;
    m_pending.clear();
    m_bPieces = m_bPiecesBefore = false;
    CAutoLock lock(m_cs);
    m_packed.clear();
    m_packed.shrink_to_fit();
    m_nPackedWidth = m_nPackedHeight = 0;
    m_kept.reset();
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

bool CH264Decoder::ContinuesPicture(const BYTE* head, std::size_t length) {
    if (!head || length < 6 || head[0] != 0 || head[1] != 0 || head[2] != 0 || head[3] != 1) return false;
    const int type = head[4] & 0x1F;
    // A coded slice (non-IDR or IDR) whose first_mb_in_slice, the first Exp-Golomb
    // number of its header, is not 0: its first bit is 0.
    return (type == 1 || type == 5) && (head[5] & 0x80) == 0;
}

CH264Decoder::Next CH264Decoder::NextOf(const BYTE* head, std::size_t length) {
    if (!head || length < 4) return Next::Ends;
    if (ContinuesPicture(head, length)) return Next::GoesOn;
    return head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 1 ? Next::Ends : Next::Unknown;
}

BOOL CH264Decoder::DecodeAU(const BYTE* unit, int length, Next next) {
    if (!m_pContext || !unit || length <= 0) return FALSE;
    // A picture's slices are gathered up to the largest picture a frame record can
    // carry many times over; past that they go to the decoder as they are.
    constexpr std::size_t kMaxPending = 4u << 20;
    const std::size_t bytes = static_cast<std::size_t>(length);
    // A unit that does not go on with the picture in pieces (its caller missed the
    // end), or one past the limit, ends that picture first.
    if (m_bPieces && (!ContinuesPicture(unit, bytes) || m_pending.size() + bytes > kMaxPending)) EndPicture();
    const bool fits = m_pending.size() + bytes <= kMaxPending;
    if (!m_bPieces && next == Next::Unknown && fits && m_pContext->has_b_frames == 0) {
        m_bPieces = true;
        if (!m_pending.empty()) {
            // The slices kept so far and this unit are the first piece.
            m_pending.insert(m_pending.end(), unit, unit + length);
            return DecodePiece(m_pending.data(), static_cast<int>(m_pending.size()), true);
        }
    }
    if (m_bPieces) {
        const BOOL got = DecodePiece(unit, length, m_pending.empty());
        if (got || !m_bPieces) return got;
        // Kept only while the picture is open, for the case that its end is lost.
        m_pending.insert(m_pending.end(), unit, unit + length);
        return next == Next::Ends ? EndPicture() : FALSE;
    }
    if (next == Next::GoesOn && fits) {
        m_pending.insert(m_pending.end(), unit, unit + length);
        return FALSE;
    }
    if (m_pending.empty()) return DecodePacket(unit, length);
    m_pending.insert(m_pending.end(), unit, unit + length);
    const BOOL got = DecodePacket(m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
    return got;
}

BOOL CH264Decoder::DecodePiece(const BYTE* data, int length, bool first) {
    // As a chunk of its picture: libavcodec ends the picture, and gives it, when its
    // last macroblock row is decoded. Concealment runs at the end of every chunk over
    // what is missing: nothing when the chunk ends its picture, as the first piece
    // does in a stream whose audio follows its pictures (where it conceals a slice
    // lost in the middle as a whole packet would), but the rest of the picture when
    // more is to come (three times the decoding for a picture of four pieces). So
    // it runs only on a first piece, and only while the stream's last picture ended
    // in its first piece.
    m_pContext->flags2 |= AV_CODEC_FLAG2_CHUNKS;
    m_pContext->error_concealment = first && !m_bPiecesBefore ? m_nConcealment : 0;
    const BOOL got = DecodePacket(data, length);
    m_pContext->flags2 &= ~AV_CODEC_FLAG2_CHUNKS;
    m_pContext->error_concealment = m_nConcealment;
    // A stream that reorders its pictures (known once its parameter sets are read)
    // gives none when one ends, so its pieces cannot tell a finished picture from an
    // open one: audio ends its pictures, as any unit that is not a later slice does.
    if (got || m_pContext->has_b_frames > 0) {
        m_bPieces = false;
        m_pending.clear();
    }
    if (got) m_bPiecesBefore = !first;
    return got;
}

BOOL CH264Decoder::EndPicture() {
    if (!m_bPieces) return FALSE;
    m_bPieces = false;
    // Fed in chunks, libavcodec would keep the unfinished picture open and refuse
    // every later one. A packet of the usual kind drops it; the pieces sent again
    // as one such packet give the picture as far as it came, the rest concealed.
    const BOOL got = !m_pending.empty() && DecodePacket(m_pending.data(), static_cast<int>(m_pending.size()));
    m_pending.clear();
    return got;
}

BOOL CH264Decoder::DecodePacket(const BYTE* data, int length) {
    m_pPacket->data = const_cast<BYTE*>(data);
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

BOOL CH264Decoder::KeepPlanar(const BYTE*& y, const BYTE*& u, const BYTE*& v, int& yStride, int& uvStride,
                              std::shared_ptr<const void>* planes) {
    if (!m_pFrame || !m_pFrame->data[0] || m_nWidth <= 0) return FALSE;
    // A reference to the decoder's own buffer: the pool gives the next picture
    // another one, so the kept picture stays whole without a copy, for stills and
    // for a window that draws it later.
    std::shared_ptr<AVFrame> kept(av_frame_clone(m_pFrame), [](AVFrame* f) { av_frame_free(&f); });
    if (!kept) return FALSE;
    if (planes) *planes = kept;
    {
        CAutoLock lock(m_cs);
        m_kept.swap(kept);
    }
    y = m_pFrame->data[0];
    u = m_pFrame->data[1];
    v = m_pFrame->data[2];
    yStride = m_pFrame->linesize[0];
    uvStride = m_pFrame->linesize[1];
    return TRUE;
}

BOOL CH264Decoder::PlanarToPacked() {
    CAutoLock lock(m_cs);
    const AVFrame* kept = m_kept.get();
    if (!kept || !kept->data[0] || kept->width <= 0 || kept->height <= 0) return FALSE;
    const int w = kept->width, h = kept->height;
    const size_t bytes = static_cast<size_t>(w) * 2 * h;
    if (m_packed.size() != bytes) m_packed.resize(bytes);
    I420ToYuy2(m_packed.data(), w * 2, kept->data[0], kept->data[1], kept->data[2], kept->linesize[0],
               kept->linesize[1], w, h);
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
