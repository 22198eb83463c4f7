#pragma once
// What a handle drives: one stream decoder.
#include "WinTypes.h"
#include "ZorfAVDecoder.h"

#include <cstddef>

// The label a renderer may draw over the picture: a name and a channel (shown + 1).
struct DisplayLabel {
    char name[16];
    std::int32_t channel;
};

class CDecoderBase {
public:
    virtual ~CDecoderBase() = default;
    // 1 ready; error receives 0, -2 or -3 as the init export reports them.
    virtual int Init(void* window, int32_t* error) = 0;
    virtual void SetSound(BOOL on) = 0;
    // font: a font of the window system, or null for its default.
    virtual void SetDisplayInfo(const DisplayLabel* label, int rendererKind, BOOL show, BOOL opaque,
                                const void* font) = 0;
    // 1 taken, -2 the decode thread is not running.
    virtual int InputData(const BYTE* data, std::size_t length) = 0;
    virtual int CaptureImage(const char* path, const CaptureInfo* info) = 0;
    // 1 copied; 0 no picture or it needs more than size bytes.
    virtual int CaptureImageData(BYTE* buffer, std::size_t size, int* width, int* height) = 0;
    virtual void Close() = 0;
};
