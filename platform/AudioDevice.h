#pragma once
// 16-bit PCM capture and playback in fixed-size blocks, in place of the wave
// functions. A capture device delivers each filled block to a callback on its own
// thread; a playback device takes blocks one at a time and reports each one done
// when the sound card has taken it, so a caller can keep a fixed number of blocks
// in flight as it did with wave headers.
#include "WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class CAudioDevice {
public:
    using BlockCallback = std::function<void(const BYTE* data, int bytes)>;
    using DoneCallback = std::function<void()>;

    virtual ~CAudioDevice() = default;

    // Opens the system's default capture device and starts delivering blocks of
    // blockBytes to onBlock, from a thread the device owns. FALSE when the device
    // cannot be opened with this format.
    virtual BOOL OpenCapture(int sampleRate, int channels, int blockBytes, BlockCallback onBlock) = 0;
    // Opens the system's default playback device. onDone runs once for every block
    // that Write accepted, after the device took it (from the device's thread).
    virtual BOOL OpenPlayback(int sampleRate, int channels, int blockBytes, DoneCallback onDone) = 0;
    // Queues one block for playback; FALSE when playback is not open.
    virtual BOOL Write(const BYTE* data, int bytes) = 0;
    // Playback volume, left channel in the low word and right in the high word, 0 to
    // 0xFFFF each; a mono device takes the left one. FALSE when playback is not open.
    virtual BOOL SetVolume(DWORD volume) = 0;
    // Stops the device's thread and closes the device; blocks not yet played are
    // dropped and reported done. Must not be called from a callback.
    virtual void Close() = 0;

    // The real device of this system (ALSA's "default", or the device named by the
    // environment variable ORVEK_AUDIO_DEVICE).
    static std::unique_ptr<CAudioDevice> CreateSystemDevice();
    // Whether the system's playback device (the one CreateSystemDevice plays on)
    // opens now, as a count of wave-out devices above zero said.
    static BOOL HasPlaybackDevice();
};
