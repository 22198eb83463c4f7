/*
 * Cuts an H.264 stream held in memory into packets and decodes them on the calling thread. The
 * decoder is emptied after each packet it accepts and once more after the end is signalled, so
 * pictures it held back are counted too.
 */
#pragma once
// The references' decoder: an H.264 elementary stream through libavcodec's parser
// and decoder (one thread), each picture handed to fn as it comes out. Answers the
// number of pictures.
#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

inline int DecodeWithLibavcodec(const std::string& elementary, const std::function<void(const AVFrame&)>& fn) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Has to be set before avcodec_open2, which sets up the threading.
    ctx->thread_count = 1;
    avcodec_open2(ctx, codec, nullptr);
    AVCodecParserContext* parser = av_parser_init(AV_CODEC_ID_H264);
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const uint8_t* data = reinterpret_cast<const uint8_t*>(elementary.data());
    int left = static_cast<int>(elementary.size());
    int pictures = 0;
    // Takes pictures until the decoder wants more input or has reached its end; one packet may
    // yield none or several.
    auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            ++pictures;
            // The frame is reused by the next receive, so fn must copy or reference what it wants
            // to keep.
            fn(*frame);
        }
    };
    while (left > 0) {
        // The parser may take bytes without completing a packet; the size is then 0 and nothing is
        // sent.
        const int used =
            av_parser_parse2(parser, ctx, &pkt->data, &pkt->size, data, left, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        data += used;
        left -= used;
        if (pkt->size && avcodec_send_packet(ctx, pkt) == 0) drain();
    }
    // Empty input makes the parser give out its last packet, whose end no following data has
    // marked.
    av_parser_parse2(parser, ctx, &pkt->data, &pkt->size, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    if (pkt->size && avcodec_send_packet(ctx, pkt) == 0) drain();
    // A null packet signals the end of the stream and releases the pictures still held.
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&pkt);
    av_parser_close(parser);
    avcodec_free_context(&ctx);
    return pictures;
}
