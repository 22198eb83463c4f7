#include "SoundPlayer.h"

#include "AudioDevice.h"
#include "GbkText.h"
#include "Log.h"
#include "Paths.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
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
    using Factory = std::function<std::unique_ptr<CAudioDevice>()>;
    struct Request {
        std::shared_ptr<const Wave> wave;
        bool loop = false;
        unsigned long long id = 0;
    };

    // One thread plays every sound, started with the first one and ended with the
    // player: a sound asked for while another plays only cuts the old one off, so
    // the caller never waits for a device to close nor for a thread to start.
    std::mutex lock;  // guards everything below but the atomics and the flight count
    std::condition_variable cond;
    std::thread worker;
    Factory factory = [] { return CAudioDevice::CreateSystemDevice(); };
    std::optional<Request> pending;
    unsigned long long lastId = 0;   // of the last request made
    unsigned long long doneId = 0;   // of the last request played out, cut off or dropped
    bool busy = false;               // the worker is playing a request
    bool quit = false;
    std::atomic<bool> stop{false};   // cuts off the sound playing
    std::atomic<bool> playing{false};
    std::mutex flightLock;
    std::condition_variable flightCond;
    // A machine without an audio device: alarms ask for sounds many times a
    // second, and each try reads the sound system's configuration again and logs.
    // After a failed open the sounds are skipped without trying for a while (1 s,
    // doubling to a minute while it keeps failing), and the failure is logged once
    // until a device opens (a gap of 0: none missing). Worker-thread state, but
    // reset by SetDeviceFactory.
    std::chrono::steady_clock::time_point retryAt{};
    std::chrono::milliseconds retryGap{0};
    int inFlight = 0;

    ~Impl() {
        {
            std::lock_guard<std::mutex> g(lock);
            quit = true;
            pending.reset();
            cond.notify_all();
        }
        CutOff();
        if (worker.joinable()) worker.join();
    }

    // Wakes a sound waiting for the device with the stop flag set.
    void CutOff() {
        stop = true;
        std::lock_guard<std::mutex> g(flightLock);
        flightCond.notify_all();
    }

    void Loop() {
        std::unique_lock<std::mutex> g(lock);
        for (;;) {
            cond.wait(g, [this] { return quit || pending.has_value(); });
            if (quit) return;
            Request request = std::move(*pending);
            pending.reset();
            Factory make = factory;
            stop = false;
            busy = true;
            g.unlock();
            Run(*request.wave, request.loop, make);
            g.lock();
            busy = false;
            doneId = request.id;
            if (!pending) playing = false;
            cond.notify_all();
        }
    }

    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kLastRetry{60000};

    void Run(const Wave& wave, bool loop, const Factory& make) {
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
        const auto now = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> g(lock);
            if (now < retryAt) return;  // skipped: no device, looked for a moment ago
        }
        std::unique_ptr<CAudioDevice> device = make ? make() : nullptr;
        if (!device || !device->OpenPlayback(wave.sampleRate, wave.channels, blockBytes, onDone)) {
            std::lock_guard<std::mutex> g(lock);
            if (retryGap.count() == 0) CLog::LogString(0, "CSoundPlayer::Play no audio device, sounds are skipped until one opens");
            retryGap = std::min<std::chrono::milliseconds>(std::max<std::chrono::milliseconds>(retryGap * 2, kFirstRetry),
                                                          kLastRetry);
            retryAt = now + retryGap;
            return;
        }
        {
            std::lock_guard<std::mutex> g(lock);
            retryGap = std::chrono::milliseconds(0);
        }
        std::vector<BYTE> block(static_cast<std::size_t>(blockBytes), 0);
        do {
            for (std::size_t pos = 0; pos < wave.pcm16.size() && !stop; pos += static_cast<std::size_t>(blockBytes)) {
                const std::size_t n = std::min<std::size_t>(block.size(), wave.pcm16.size() - pos);
                std::memcpy(block.data(), wave.pcm16.data() + pos, n);
                std::memset(block.data() + n, 0, block.size() - n);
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
    }

    // Drops what waits and cuts off what plays; returns when nothing plays.
    void StopAndWait(std::unique_lock<std::mutex>& g) {
        if (pending) {
            doneId = pending->id;
            pending.reset();
        }
        CutOff();
        cond.notify_all();
        cond.wait(g, [this] { return !busy; });
        playing = false;
    }
};

CSoundPlayer::CSoundPlayer() : m_pImpl(std::make_unique<Impl>()) {}
CSoundPlayer::~CSoundPlayer() = default;

CSoundPlayer& CSoundPlayer::Instance() {
    static CSoundPlayer player;
    return player;
}

BOOL CSoundPlayer::Play(Wave wave, BOOL bLoop, BOOL bWait) {
    return Play(std::make_shared<const Wave>(std::move(wave)), bLoop, bWait);
}

BOOL CSoundPlayer::Play(std::shared_ptr<const Wave> wave, BOOL bLoop, BOOL bWait) {
    if (!wave) return FALSE;
    Impl& impl = *m_pImpl;
    std::unique_lock<std::mutex> g(impl.lock);
    if (!impl.worker.joinable()) impl.worker = std::thread([&impl] { impl.Loop(); });
    const unsigned long long id = ++impl.lastId;
    if (impl.pending) impl.doneId = impl.pending->id;  // replaced before it started
    impl.pending = Impl::Request{std::move(wave), bLoop != FALSE, id};
    impl.playing = true;
    impl.CutOff();
    impl.cond.notify_all();
    if (bWait && !bLoop) impl.cond.wait(g, [&impl, id] { return impl.doneId >= id; });
    return TRUE;
}

void CSoundPlayer::Stop() {
    std::unique_lock<std::mutex> g(m_pImpl->lock);
    m_pImpl->StopAndWait(g);
}

BOOL CSoundPlayer::IsPlaying() const { return m_pImpl->playing ? TRUE : FALSE; }

void CSoundPlayer::SetDeviceFactory(std::function<std::unique_ptr<CAudioDevice>()> factory) {
    std::unique_lock<std::mutex> g(m_pImpl->lock);
    m_pImpl->StopAndWait(g);
    m_pImpl->factory = std::move(factory);
    // Another device: tried at the next sound.
    m_pImpl->retryAt = {};
    m_pImpl->retryGap = std::chrono::milliseconds(0);
}

namespace {

// Waves read from files, kept while the file keeps its size and time: alarms
// play the same few files again and again.
class CWaveFileCache {
public:
    std::shared_ptr<const CSoundPlayer::Wave> Get(const std::string& path) {
        std::error_code ec;
        const std::filesystem::path fsPath = paths::ToFsPath(path);
        const auto size = std::filesystem::file_size(fsPath, ec);
        if (ec) return nullptr;
        const auto time = std::filesystem::last_write_time(fsPath, ec);
        if (ec) return nullptr;
        {
            std::lock_guard<std::mutex> g(m_lock);
            auto it = m_waves.find(path);
            if (it != m_waves.end() && it->second.size == size && it->second.time == time) return it->second.wave;
        }
        std::ifstream in(fsPath, std::ios::binary);
        if (!in) return nullptr;
        std::vector<BYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto wave = std::make_shared<CSoundPlayer::Wave>();
        if (!CSoundPlayer::ParseWave(bytes.data(), bytes.size(), *wave)) return nullptr;
        std::lock_guard<std::mutex> g(m_lock);
        if (m_waves.size() >= kMaxFiles) m_waves.clear();
        m_waves[path] = Entry{size, time, wave};
        return wave;
    }

private:
    static constexpr std::size_t kMaxFiles = 16;
    struct Entry {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time;
        std::shared_ptr<const CSoundPlayer::Wave> wave;
    };
    std::mutex m_lock;
    std::map<std::string, Entry> m_waves;
};

CWaveFileCache& WaveFiles() {
    static CWaveFileCache cache;
    return cache;
}

}  // namespace

BOOL PlaySound(const char* pszSound, void* /*hmod*/, DWORD fdwSound) {
    if (pszSound == nullptr || (fdwSound & SND_PURGE) != 0) {
        CSoundPlayer::Instance().Stop();
        return TRUE;
    }
    std::shared_ptr<const CSoundPlayer::Wave> wave;
    if ((fdwSound & SND_MEMORY) != 0) {
        const auto* bytes = reinterpret_cast<const BYTE*>(pszSound);
        if (std::memcmp(bytes, "RIFF", 4) != 0) {
            CLog::LogString(0, "PlaySound memory sound is not a RIFF WAVE");
            return FALSE;
        }
        const std::size_t size = static_cast<std::size_t>(Le32(bytes + 4)) + 8;
        auto parsed = std::make_shared<CSoundPlayer::Wave>();
        if (!CSoundPlayer::ParseWave(bytes, size, *parsed)) return FALSE;
        wave = std::move(parsed);
    } else {
        const std::string path = paths::MapWindowsPath(pszSound);
        wave = WaveFiles().Get(path);
        if (!wave) {
            CLog::LogString(0, StrFormat("PlaySound cannot play %s", path.c_str()));
            return FALSE;
        }
    }
    return CSoundPlayer::Instance().Play(std::move(wave), (fdwSound & SND_LOOP) != 0,
                                         (fdwSound & SND_ASYNC) == 0);
}
