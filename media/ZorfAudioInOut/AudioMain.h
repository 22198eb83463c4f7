#pragma once
// The process's one talk-audio instance: microphone blocks of 40 ms encoded to
// A-law packets for the caller, and A-law frames from the caller played through a
// fixed set of six 640-byte blocks.
#include "AudioDevice.h"
#include "AudioInInterface.h"
#include "WinTypes.h"
#include "ZorfAudioInOut.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CAudioMain : public CAudioInInterface {
public:
    static constexpr int kBlockBytes = 640;        // 320 samples, 40 ms
    static constexpr int kBlocks = 6;
    static constexpr int kInputBufferBytes = 8192;
    static constexpr int kPacketBytes = 324;
    static constexpr int kFrameBytes = 336;
    static constexpr int kFrameAudioOffset = 12;
    static constexpr int kStateOpen = 0;
    static constexpr int kStateClosing = 1;
    static constexpr int kStateClosed = 2;

    using DeviceFactory = std::function<std::unique_ptr<CAudioDevice>()>;

    CAudioMain();
    ~CAudioMain() override;
    CAudioMain(const CAudioMain&) = delete;
    CAudioMain& operator=(const CAudioMain&) = delete;

    static CAudioMain& Instance();

    BOOL StartCapture();
    BOOL StopCapture();
    BOOL StartPlayback();
    BOOL StopPlayback();
    BOOL InputData(const BYTE* data, int length);
    BOOL SetVolume(DWORD volume);
    void SetCallback(ZORF_AUDIO_IN_CALLBACK callback, void* user);

    void OnCapturedBlock(const unsigned char* samples, int bytes) override;

    // Where the devices come from; the system's own by default.
    void SetDeviceFactory(DeviceFactory factory);

    int CaptureState() const { return m_nCaptureState; }
    int PlaybackState() const { return m_nPlaybackState; }
    int FreeBuffers() const { return m_lFreeBuffers; }
    int InputFill() const;

private:
    void OnPlaybackDone();
    void PlayFrame(const BYTE* alaw);

    DeviceFactory m_factory;

    std::mutex m_captureLock;  // start and stop of capture
    std::unique_ptr<CAudioDevice> m_pCapture;
    std::atomic<int> m_nCaptureState{kStateClosed};
    std::mutex m_callbackLock;  // the callback and its user value
    ZORF_AUDIO_IN_CALLBACK m_pCallback = nullptr;
    void* m_pUser = nullptr;
    std::array<BYTE, kPacketBytes> m_packet{};

    mutable std::mutex m_playLock;  // playback device, blocks and the input buffer
    std::unique_ptr<CAudioDevice> m_pPlayback;
    std::atomic<int> m_nPlaybackState{kStateClosed};
    std::vector<std::array<BYTE, kBlockBytes>> m_playBlocks;
    std::atomic<int> m_lFreeBuffers{0};
    int m_nNextBuffer = 0;
    std::array<BYTE, kInputBufferBytes> m_inputBuffer{};
    int m_nInputFill = 0;
};
