#pragma once
// The playing half of the stand-in video control: decoding through ZorfAVDecoder and
// recording with libavformat, in libNetVideoPlay.so beside libNetVideo.so. The
// control loads it with the first channel it opens or records, so a host whose
// controls only keep links (the 3G video page's two links at every start of Orvek)
// never maps the codec libraries and their hundred dependencies.
#include "Log.h"
#include "Module.h"
#include "Paths.h"

#include <cstddef>
#include <cstdint>
#include <string>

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

// The playing module beside the library that holds anchor (one of its own
// functions), loaded on first call and kept; null, logged once by what, when it
// cannot be loaded.
inline const NetVideoPlayTable* LoadNetVideoPlay(const void* anchor, const char* what) {
    static const NetVideoPlayTable* const table = [anchor, what]() -> const NetVideoPlayTable* {
        const std::string own = modules::FolderOf(anchor);
        const std::string path = own.empty() ? std::string(kNetVideoPlayModule) : paths::Join(own, kNetVideoPlayModule);
        std::string error;
        void* module = modules::Open(path, error);
        auto functions =
            reinterpret_cast<PFN_NETVIDEOPLAYFUNCTIONS>(module ? modules::Find(module, NETVIDEO_PLAY_FUNCTIONS, error) : nullptr);
        if (functions == nullptr) {
            CLog::LogFormat(0, "%s: no playing module: %s", what, error.c_str());
            return nullptr;
        }
        return functions();
    }();
    return table;
}
