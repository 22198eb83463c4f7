#pragma once
// One live stream: splits what the caller feeds into frames, and on its own decode
// thread hands video units to the video part and audio payloads to the audio
// decoder; stills are taken from the latest picture.
#include "AudioDecoderState.h"
#include "DecoderBase.h"
#include "Lock.h"
#include "StreamSplitter.h"
#include "VideoDecoder.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class CDecodeRealStreamData : public CDecoderBase {
public:
    static constexpr std::size_t kBacklogLimit = 500;
    static constexpr DWORD kBacklogPauseMs = 3000;
    static constexpr std::size_t kDecodeListLimit = 300;

    CDecodeRealStreamData() = default;
    ~CDecodeRealStreamData() override { Close(); }

    int Init(void* window, int32_t* error) override;
    void SetSound(BOOL on) override { m_bSound = on != 0; }
    void SetDisplayInfo(const DisplayLabel* label, int rendererKind, BOOL show, BOOL opaque,
                        const void* font) override;
    int InputData(const BYTE* data, std::size_t length) override;
    int CaptureImage(const char* path, const CaptureInfo* info) override;
    int CaptureImageData(BYTE* buffer, std::size_t size, int* width, int* height) override;
    void Close() override;

    // One decode step: moves a finished frame to the decode list and decodes the
    // first one there. TRUE when a frame was decoded.
    BOOL DecodeStep();
    std::size_t Backlog() const { return m_nBacklog; }

private:
    struct DecodeEntry {
        std::unique_ptr<StreamFrame> frame;
        CH264Decoder::Next next = CH264Decoder::Next::Ends;  // what the frame after it tells
    };
    void DecodeFrame(const StreamFrame& frame, CH264Decoder::Next next);
    void OpenAudio();
    void CloseAudio();
    void ThreadLoop();
    void Wake();

    CLock m_lock;  // the splitter and the backlog
    CStreamSplitter m_splitter;
    std::atomic<std::size_t> m_nBacklog{0};
    std::deque<DecodeEntry> m_decodeList;  // the decode thread's own

    std::atomic<bool> m_bRunning{false};
    std::thread m_thread;
    // The decode thread waits here when it has no work; the caller's input that
    // completes frames, and Close, wake it.
    std::mutex m_wakeMutex;
    std::condition_variable m_wake;
    bool m_bWoken = false;
    std::atomic<bool> m_bSound{true};
    void* m_window = nullptr;
    CVideoDecoder m_video;
    AudioDecoderState m_audio;
};
