/*
 * Feeds raw H.264 bytes through libavcodec's parser and writes each picture it cuts out as one AVI
 * frame. Write pushes input through the parser into TakeFrame, which opens the file at the first
 * key picture. Finish drains the parser, writes the trailer and releases the output. m_failed
 * stops further frames after a setup error, and m_frames serves as both the result and the clock.
 */
#include "AviRecorder.h"

#include <algorithm>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

CAviRecorder::CAviRecorder(std::string path) : m_path(std::move(path)) {
    m_parser = av_parser_init(AV_CODEC_ID_H264);
    m_parseContext = avcodec_alloc_context3(nullptr);
    if (m_parser == nullptr || m_parseContext == nullptr) m_failed = true;
}

CAviRecorder::~CAviRecorder() {
    // Must come before the parser is closed, because Finish still drains the last picture out of
    // it.
    Finish();
    if (m_parser) av_parser_close(m_parser);
    avcodec_free_context(&m_parseContext);
}

bool CAviRecorder::Open(int width, int height) {
    // "file:" keeps a colon in the name from being read as a protocol.
    const std::string url = "file:" + m_path;
    if (avformat_alloc_output_context2(&m_output, nullptr, "avi", url.c_str()) < 0 || m_output == nullptr) return false;
    m_stream = avformat_new_stream(m_output, nullptr);
    if (m_stream == nullptr) return false;
    m_stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    m_stream->codecpar->codec_id = AV_CODEC_ID_H264;
    m_stream->codecpar->width = width;
    m_stream->codecpar->height = height;
    // One tick is one frame, so frame 50 starts at 2 seconds.
    m_stream->time_base = AVRational {1, 25};
    m_stream->avg_frame_rate = AVRational {25, 1};
    if (avio_open(&m_output->pb, url.c_str(), AVIO_FLAG_WRITE) < 0) return false;
    return avformat_write_header(m_output, nullptr) >= 0;
}

void CAviRecorder::TakeFrame(const std::uint8_t* data, int size, bool key, int width, int height) {
    if (m_failed || size <= 0) return;
    if (m_output == nullptr) {
        // A recording starts with a picture that can be decoded on its own.
        if (!key || width <= 0 || height <= 0) return;
        if (!Open(width, height)) {
            m_failed = true;
            return;
        }
    }
    AVPacket* pkt = av_packet_alloc();
    if (pkt == nullptr || av_new_packet(pkt, size) < 0) {
        // Also reached when only the buffer allocation failed; av_packet_free accepts a null
        // packet.
        av_packet_free(&pkt);
        return;
    }
    std::copy(data, data + size, pkt->data);
    pkt->stream_index = 0;
    pkt->pts = pkt->dts = m_frames;
    pkt->duration = 1;
    if (key) pkt->flags |= AV_PKT_FLAG_KEY;
    // Writing the header may have changed the stream's time base, so ticks of 1/25 are converted.
    av_packet_rescale_ts(pkt, AVRational {1, 25}, m_stream->time_base);
    // A failed write keeps the number, so the next picture takes that place and no gap appears.
    if (av_write_frame(m_output, pkt) >= 0) ++m_frames;
    av_packet_free(&pkt);
}

void CAviRecorder::Write(const std::uint8_t* data, std::size_t size) {
    if (m_failed || m_finished || size == 0) return;
    m_padded.assign(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    std::copy(data, data + size, m_padded.begin());
    data = m_padded.data();
    while (size > 0) {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        // Input need not match picture bounds: the parser holds a partial picture and sets outSize
        // once a whole one is ready.
        const int used = av_parser_parse2(m_parser, m_parseContext, &out, &outSize, data, static_cast<int>(size),
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0) return;
        if (outSize > 0) TakeFrame(out, outSize, m_parser->key_frame == 1, m_parser->width, m_parser->height);
        data += used;
        size -= static_cast<std::size_t>(used);
    }
}

bool CAviRecorder::Finish() {
    // A repeated call, as from the destructor, just gives the same answer again.
    if (m_finished) return m_frames > 0;
    m_finished = true;
    if (!m_failed && m_parser) {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        // Empty input makes the parser give up the picture it holds, since no following one will
        // mark its end.
        av_parser_parse2(m_parser, m_parseContext, &out, &outSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (outSize > 0) TakeFrame(out, outSize, m_parser->key_frame == 1, m_parser->width, m_parser->height);
    }
    if (m_output) {
        if (m_output->pb) {
            av_write_trailer(m_output);
            avio_closep(&m_output->pb);
        }
        avformat_free_context(m_output);
        m_output = nullptr;
    }
    return m_frames > 0;
}
