#pragma once
// The video part of a stream decoder: decodes each unit, keeps the picture in the
// form its renderer needs, and chooses the renderer at the first picture.
#include "DecoderBase.h"
#include "H264Decoder.h"
#include "Sync.h"
#include "VideoDisplay.h"

#include <atomic>
#include <functional>
#include <memory>

class CVideoDecoder {
public:
    BOOL Create(void* window);
    // next: what the frame after the unit tells of its picture.
    void DecodeUnit(const BYTE* unit, int length, CH264Decoder::Next next = CH264Decoder::Next::Ends);
    // After a frame that is not video, when the frame after it is no later slice.
    void EndPicture();
    // Runs fn on the current picture as YUY2 (rows of width x 2 bytes), holding the
    // decoder's lock. FALSE before the first picture.
    BOOL GetPicture(const std::function<void(const BYTE* yuy2, int width, int height)>& fn);
    void SetDisplayInfo(const DisplayLabel* label, int rendererKind, BOOL show, BOOL opaque, const void* font);
    void Destroy();

    // Held by a still capture for its whole run, so captures of one handle take turns.
    CCriticalSection& CaptureLock() { return m_cs; }
    bool IsFallback() const { return m_nFallback != 0; }
    bool IsSetUp() const { return m_nSetUp != 0; }

private:
    void SetUpDisplay();
    void ShowPicture();

    std::unique_ptr<CVideoDisplay> m_pDisplay;
    std::atomic<int> m_nFallback{0};
    std::atomic<int> m_nSetUp{0};
    std::unique_ptr<CH264Decoder> m_pDecoder;
    void* m_window = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CCriticalSection m_cs;
};
