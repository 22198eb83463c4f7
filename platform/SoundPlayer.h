#pragma once
// Sound: PlaySound of a WAV file or of a WAV held in memory. Sounds play on one
// thread the player owns for its whole life; a new sound cuts off the one playing
// without waiting for it. Files are read once and read again only when their size
// or time changes. Without an audio device the sound is skipped, logged once, and
// the program goes on silently; the device is looked for again a second later,
// then at longer gaps up to a minute while there is none.
#include "WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAudioDevice;

constexpr DWORD SND_SYNC = 0x0000;
constexpr DWORD SND_ASYNC = 0x0001;
constexpr DWORD SND_NODEFAULT = 0x0002;
constexpr DWORD SND_MEMORY = 0x0004;
constexpr DWORD SND_LOOP = 0x0008;
constexpr DWORD SND_NOSTOP = 0x0010;
constexpr DWORD SND_PURGE = 0x0040;
constexpr DWORD SND_FILENAME = 0x00020000;

// pszSound: a GBK path (SND_FILENAME, Windows paths mapped) or the WAV bytes
// (SND_MEMORY; their length comes from the RIFF header). Null stops the sound.
// FALSE when the sound cannot be read or is not 8- or 16-bit PCM.
BOOL PlaySound(const char* pszSound, void* hmod, DWORD fdwSound);

class CSoundPlayer {
public:
    struct Wave {
        int sampleRate = 0;
        int channels = 0;
        std::vector<BYTE> pcm16;  // 16-bit little-endian samples, interleaved
    };
    // Reads a RIFF WAVE of 8- or 16-bit PCM; FALSE (logged) for anything else.
    static BOOL ParseWave(const BYTE* data, std::size_t size, Wave& wave);

    static CSoundPlayer& Instance();
    CSoundPlayer();
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Stops what plays, then plays the wave (repeating with bLoop). bWait: returns
    // when the sound has ended (or was cut off).
    BOOL Play(Wave wave, BOOL bLoop, BOOL bWait);
    BOOL Play(std::shared_ptr<const Wave> wave, BOOL bLoop, BOOL bWait);
    void Stop();
    BOOL IsPlaying() const;
    // The device sounds go to; by default the system's. For tests.
    void SetDeviceFactory(std::function<std::unique_ptr<CAudioDevice>()> factory);

private:
    struct Impl;
    std::unique_ptr<Impl> m_pImpl;
};
