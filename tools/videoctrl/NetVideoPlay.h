#pragma once
// The playing half of the stand-in video control: decoding through ZorfAVDecoder and
// recording with libavformat, in libNetVideoPlay.so beside libNetVideo.so. The
// control loads it with the first channel it opens or records, so a host whose
// controls only keep links (the 3G video page's two links at every start of Orvek)
// never maps the codec libraries and their hundred dependencies.
#include <cstddef>
#include <cstdint>

struct NetVideoPlayTable {
    void* (*openDecoder)(void* window, std::int32_t* error);
    void (*closeDecoder)(void* decoder);
    void (*setSound)(int on, void* decoder);
    void (*inputData)(const unsigned char* data, int length, void* decoder);
    // path: the file name in the file system's encoding.
    void* (*openRecorder)(const char* path);
    void (*writeRecorder)(void* recorder, const std::uint8_t* data, std::size_t size);
    // Finishes the file and frees the recorder.
    void (*closeRecorder)(void* recorder);
};

// The module's one export: a function answering the table.
#define NETVIDEO_PLAY_FUNCTIONS "NetVideoPlayFunctions"
using PFN_NETVIDEOPLAYFUNCTIONS = const NetVideoPlayTable* (*)();
constexpr const char* kNetVideoPlayModule = "libNetVideoPlay.so";
