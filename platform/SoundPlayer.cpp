#include "SoundPlayer.h"

#include "AudioDevice.h"
#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

DWORD Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// Blocks of 100 ms at most are kept in flight, so a cut-off sound stops soon.
constexpr int kBlocksInFlight = 4;

}  // namespace

BOOL CSoundPlayer::ParseWave(const BYTE* data, std::size_t size, Wave& wave) {
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        CLog::LogString(0, "CSoundPlayer::ParseWave not a RIFF WAVE");
        return FALSE;
    }
    const std::size_t riffEnd = std::min<std::size_t>(size, static_cast<std::size_t>(Le32(data + 4)) + 8);
    int format = 0, bits = 0;
    bool haveFormat = false;
    for (std::size_t pos = 12; pos + 8 <= riffEnd;) {
        const DWORD chunkSize = Le32(data + pos + 4);
        const std::size_t body = pos + 8;
        if (chunkSize > riffEnd - body) {
            CLog::LogString(0, "CSoundPlayer::ParseWave chunk runs past the end");
            return FALSE;
        }
        if (std::memcmp(data + pos, "fmt ", 4) == 0 && chunkSize >= 16) {
            format = Le16(data + body);
            wave.channels = Le16(data + body + 2);
            wave.sampleRate = static_cast<int>(Le32(data + body + 4));
            bits = Le16(data + body + 14);
            haveFormat = true;
        } else if (std::memcmp(data + pos, "data", 4) == 0) {
            if (!haveFormat || format != 1 || (bits != 8 && bits != 16) || wave.channels < 1 || wave.channels > 2 ||
                wave.sampleRate < 1000 || wave.sampleRate > 192000) {
                CLog::LogString(0, StrFormat("CSoundPlayer::ParseWave unsupported format %d, %d bits, %d channels",
                                             format, bits, wave.channels));
                return FALSE;
            }
            const BYTE* samples = data + body;
            if (bits == 16) {
                wave.pcm16.assign(samples, samples + (chunkSize & ~1u));
            } else {
                // 8-bit samples are unsigned around 128.
                wave.pcm16.resize(static_cast<std::size_t>(chunkSize) * 2);
                for (DWORD i = 0; i < chunkSize; ++i) {
                    const auto v = static_cast<std::int16_t>((static_cast<int>(samples[i]) - 128) << 8);
                    wave.pcm16[2 * i] = static_cast<BYTE>(v & 0xFF);
                    wave.pcm16[2 * i + 1] = static_cast<BYTE>((v >> 8) & 0xFF);
                }
            }
            return TRUE;
        }
        pos = body + chunkSize + (chunkSize & 1);
    }
    CLog::LogString(0, "CSoundPlayer::ParseWave no data chunk");
    return FALSE;
}

struct CSoundPlayer::Impl {
    std::function<std::unique_ptr<CAudioDevice>()> factory = [] { return CAudioDevice::CreateSystemDevice(); };
    std::mutex lock;  // guards thread start and stop
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> playing{false};
    std::mutex flightLock;
    std::condition_variable flightCond;
    int inFlight = 0;

    void Run(Wave wave, bool loop) {
        std::unique_ptr<CAudioDevice> device = factory ? factory() : nullptr;
        const int bytesPerSecond = wave.sampleRate * wave.channels * 2;
        const int blockBytes = std::max(256, (bytesPerSecond / 10) & ~3);
        {
            std::lock_guard<std::mutex> g(flightLock);
            inFlight = 0;
        }
        auto onDone = [this] {
            std::lock_guard<std::mutex> g(flightLock);
            --inFlight;
            flightCond.notify_all();
        };
        if (!device || !device->OpenPlayback(wave.sampleRate, wave.channels, blockBytes, onDone)) {
            CLog::LogString(0, "CSoundPlayer::Play no audio device, the sound is skipped");
            playing = false;
            return;
        }
        do {
            for (std::size_t pos = 0; pos < wave.pcm16.size() && !stop; pos += static_cast<std::size_t>(blockBytes)) {
                std::vector<BYTE> block(static_cast<std::size_t>(blockBytes), 0);
                const std::size_t n = std::min<std::size_t>(block.size(), wave.pcm16.size() - pos);
                std::memcpy(block.data(), wave.pcm16.data() + pos, n);
                {
                    std::unique_lock<std::mutex> g(flightLock);
                    flightCond.wait(g, [&] { return inFlight < kBlocksInFlight || stop; });
                    if (stop) break;
                    ++inFlight;
                }
                if (!device->Write(block.data(), blockBytes)) {
                    std::lock_guard<std::mutex> g(flightLock);
                    --inFlight;
                    stop = true;
                }
            }
        } while (loop && !stop);
        {
            // Let the last blocks play out unless cut off.
            std::unique_lock<std::mutex> g(flightLock);
            flightCond.wait(g, [&] { return inFlight <= 0 || stop; });
        }
        device->Close();
        playing = false;
    }

    void StopLocked() {
        stop = true;
        flightCond.notify_all();
        if (worker.joinable()) worker.join();
        stop = false;
    }
};

CSoundPlayer::CSoundPlayer() : m_pImpl(std::make_unique<Impl>()) {}
CSoundPlayer::~CSoundPlayer() { Stop(); }

CSoundPlayer& CSoundPlayer::Instance() {
    static CSoundPlayer player;
    return player;
}

BOOL CSoundPlayer::Play(Wave wave, BOOL bLoop, BOOL bWait) {
    std::unique_lock<std::mutex> g(m_pImpl->lock);
    m_pImpl->StopLocked();
    m_pImpl->playing = true;
    m_pImpl->worker = std::thread([this, w = std::move(wave), loop = bLoop != FALSE]() mutable {
        m_pImpl->Run(std::move(w), loop);
    });
    if (bWait && !bLoop) {
        m_pImpl->worker.join();
    }
    return TRUE;
}

void CSoundPlayer::Stop() {
    std::lock_guard<std::mutex> g(m_pImpl->lock);
    m_pImpl->StopLocked();
}

BOOL CSoundPlayer::IsPlaying() const { return m_pImpl->playing ? TRUE : FALSE; }

void CSoundPlayer::SetDeviceFactory(std::function<std::unique_ptr<CAudioDevice>()> factory) {
    std::lock_guard<std::mutex> g(m_pImpl->lock);
    m_pImpl->StopLocked();
    m_pImpl->factory = std::move(factory);
}

BOOL PlaySound(const char* pszSound, void* /*hmod*/, DWORD fdwSound) {
    if (pszSound == nullptr || (fdwSound & SND_PURGE) != 0) {
        CSoundPlayer::Instance().Stop();
        return TRUE;
    }
    CSoundPlayer::Wave wave;
    if ((fdwSound & SND_MEMORY) != 0) {
        const auto* bytes = reinterpret_cast<const BYTE*>(pszSound);
        if (std::memcmp(bytes, "RIFF", 4) != 0) {
            CLog::LogString(0, "PlaySound memory sound is not a RIFF WAVE");
            return FALSE;
        }
        const std::size_t size = static_cast<std::size_t>(Le32(bytes + 4)) + 8;
        if (!CSoundPlayer::ParseWave(bytes, size, wave)) return FALSE;
    } else {
        const std::string path = paths::MapWindowsPath(pszSound);
        std::ifstream in(paths::ToFsPath(path), std::ios::binary);
        if (!in) {
            CLog::LogString(0, StrFormat("PlaySound cannot open %s", path.c_str()));
            return FALSE;
        }
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!CSoundPlayer::ParseWave(bytes.data(), bytes.size(), wave)) return FALSE;
    }
    return CSoundPlayer::Instance().Play(std::move(wave), (fdwSound & SND_LOOP) != 0,
                                         (fdwSound & SND_ASYNC) == 0);
}
