/*
 * Plays and records 16-bit sound through ALSA, with a thread of its own for an open device. Played
 * blocks go from Write through a queue to PlaybackLoop, which scales them and feeds the card;
 * recorded ones are gathered by CaptureLoop and passed to the block callback. Opening first closes
 * what was open, and Close stops and joins the thread before it frees the card. The callbacks run
 * on the device thread, except for queued blocks that Close reports as done, so a callback must
 * not close its own device.
 */
#include "AudioDevice.h"

#include "Log.h"
#include "Module.h"
#include "Sync.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The sound library is opened with the first device, not linked: a program that
// plays and records nothing does not load it at its start, and one that does loads
// it once. Without the library no device opens (logged once).
struct AlsaLibrary {
    bool loaded = false;
    // decltype takes the signature from the ALSA header without referring to the function, so
    // nothing has to be linked.
    decltype(&::snd_pcm_open) pcm_open = nullptr;
    decltype(&::snd_pcm_set_params) pcm_set_params = nullptr;
    decltype(&::snd_pcm_start) pcm_start = nullptr;
    decltype(&::snd_pcm_readi) pcm_readi = nullptr;
    decltype(&::snd_pcm_writei) pcm_writei = nullptr;
    decltype(&::snd_pcm_wait) pcm_wait = nullptr;
    decltype(&::snd_pcm_recover) pcm_recover = nullptr;
    decltype(&::snd_pcm_drop) pcm_drop = nullptr;
    decltype(&::snd_pcm_close) pcm_close = nullptr;
    decltype(&::snd_strerror) error_text = nullptr;
};

const AlsaLibrary& Alsa() {
    // A local static is initialised once even when several threads arrive together, so a failed
    // load is not tried again.
    static const AlsaLibrary library = [] {
        AlsaLibrary a;
        std::string error;
        void* so = modules::Open("libasound.so.2", error);
        auto take = [so, &error](auto& fn, const char* name) { return modules::Take(so, fn, name, error); };
        // The chain stops at the first function not found, so loaded means that all the pointers
        // are set.
        a.loaded = so && take(a.pcm_open, "snd_pcm_open") && take(a.pcm_set_params, "snd_pcm_set_params") &&
                   take(a.pcm_start, "snd_pcm_start") && take(a.pcm_readi, "snd_pcm_readi") &&
                   take(a.pcm_writei, "snd_pcm_writei") && take(a.pcm_wait, "snd_pcm_wait") &&
                   take(a.pcm_recover, "snd_pcm_recover") && take(a.pcm_drop, "snd_pcm_drop") &&
                   take(a.pcm_close, "snd_pcm_close") && take(a.error_text, "snd_strerror");
        if (!a.loaded) CLog::LogFormat(0, "CAudioDevice the sound library cannot be loaded: %s", error.c_str());
        return a;
    }();
    return library;
}

// How long the device threads wait for the card before they look at their stop
// flag again: a stop never waits longer than this for the thread.
constexpr int kPollMs = 40;

// The environment variable picks the ALSA device; unset or empty means "default".
std::string DeviceName() {
    const char* name = std::getenv("ORVEK_AUDIO_DEVICE");
    return name && *name ? name : "default";
}

class CAlsaDevice : public CAudioDevice {
public:
    // A std::thread destroyed while joinable ends the program, so the thread is joined here at the
    // latest.
    ~CAlsaDevice() override { Close(); }

    BOOL OpenCapture(int sampleRate, int channels, int blockBytes, BlockCallback onBlock) override {
        // Besides freeing the card, this joins the old thread; assigning to a joinable std::thread
        // would end the program.
        Close();
        if (!Open(SND_PCM_STREAM_CAPTURE, sampleRate, channels, blockBytes)) return FALSE;
        // The callback and the cleared stop flag must be in place before the thread starts, as it
        // reads both.
        m_onBlock = std::move(onBlock);
        m_stop = false;
        m_thread = std::thread([this] { CaptureLoop(); });
        return TRUE;
    }

    BOOL OpenPlayback(int sampleRate, int channels, int blockBytes, DoneCallback onDone) override {
        Close();
        if (!Open(SND_PCM_STREAM_PLAYBACK, sampleRate, channels, blockBytes)) return FALSE;
        m_onDone = std::move(onDone);
        m_stop = false;
        m_thread = std::thread([this] { PlaybackLoop(); });
        return TRUE;
    }

    // Copies the data, so the caller may reuse its buffer at once. TRUE means queued, not played;
    // the done callback tells when the block is finished with.
    BOOL Write(const BYTE* data, int bytes) override {
        if (!m_pcm || m_stream != SND_PCM_STREAM_PLAYBACK || !data || bytes <= 0) return FALSE;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_queue.emplace_back(data, data + bytes);
        }
        m_queueCond.notify_one();
        return TRUE;
    }

    BOOL SetVolume(DWORD volume) override {
        if (!m_pcm || m_stream != SND_PCM_STREAM_PLAYBACK) return FALSE;
        // Only the low 16 bits count, from 0 for silence to 0xFFFF for unchanged. Blocks take the
        // new volume when they leave the queue.
        m_volume = volume & 0xFFFF;
        return TRUE;
    }

    void Close() override {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                // Set under the lock so that the playback thread cannot test the flag, miss the
                // notification and then sleep on.
                m_stop = true;
            }
            m_queueCond.notify_all();
            m_thread.join();
        }
        // The leftover blocks are moved out so that the callbacks below run with the lock free.
        std::deque<std::vector<BYTE>> dropped;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            dropped.swap(m_queue);
        }
        // Blocks never played are reported too, so a caller that counts blocks in flight gets back
        // to zero.
        if (m_onDone)
            for (size_t i = 0; i < dropped.size(); ++i) m_onDone();
        if (m_pcm) {
            // Drop discards what the card still holds instead of playing it out. The thread is
            // already joined, so nothing else uses the handle.
            Alsa().pcm_drop(m_pcm);
            Alsa().pcm_close(m_pcm);
            m_pcm = nullptr;
        }
        m_onBlock = nullptr;
        m_onDone = nullptr;
    }

private:
    // Opens the card and sets its format; on failure m_pcm is null again. A block must hold whole
    // frames of 2 bytes per channel: 320 bytes suit one or two channels, 322 do not suit two.
    bool Open(snd_pcm_stream_t stream, int sampleRate, int channels, int blockBytes) {
        if (sampleRate <= 0 || channels <= 0 || blockBytes <= 0 || blockBytes % (2 * channels)) return false;
        const AlsaLibrary& alsa = Alsa();
        if (!alsa.loaded) return false;
        const std::string name = DeviceName();
        // Non-blocking, so reads and writes return -EAGAIN instead of waiting, and the loops get
        // to look at m_stop.
        int rc = alsa.pcm_open(&m_pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
        if (rc < 0) {
            CLog::LogFormat(0, "CAudioDevice::Open %s: %s", name.c_str(), alsa.error_text(rc));
            m_pcm = nullptr;
            return false;
        }
        m_stream = stream;
        m_channels = channels;
        // 320 bytes of one channel are 160 frames. At 8000 frames a second that is 20 ms, and the
        // latency asked for below is 6000000 * 160 / 8000 = 120000 microseconds.
        m_blockFrames = blockBytes / (2 * channels);
        // Six blocks at the card, as many as the wave headers kept in flight.
        rc = alsa.pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                                static_cast<unsigned>(sampleRate), 1,
                                static_cast<unsigned>(6000000LL * m_blockFrames / sampleRate));
        if (rc < 0) {
            CLog::LogFormat(0, "CAudioDevice::Open snd_pcm_set_params: %s", alsa.error_text(rc));
            alsa.pcm_close(m_pcm);
            m_pcm = nullptr;
            return false;
        }
        return true;
    }

    // Waits until the card can take or give data, or the poll time passed.
    void WaitForCard() {
        int rc = Alsa().pcm_wait(m_pcm, kPollMs);
        // An overrun or underrun shows up here as an error; recovering prepares the stream for use
        // again.
        if (rc < 0) Alsa().pcm_recover(m_pcm, rc, 1);
    }

    // Collects partial reads until a block is full: with 160 frames to a block, reads of 100 and
    // 60 make one callback. The buffer is used again afterwards, so the callback must copy what it
    // wants to keep.
    void CaptureLoop() {
        const AlsaLibrary& alsa = Alsa();
        std::vector<BYTE> block(static_cast<size_t>(m_blockFrames) * 2 * m_channels);
        alsa.pcm_start(m_pcm);
        snd_pcm_uframes_t filled = 0;
        while (!m_stop) {
            snd_pcm_sframes_t n =
                alsa.pcm_readi(m_pcm, block.data() + filled * 2 * m_channels, m_blockFrames - filled);
            if (n == -EAGAIN) {
                WaitForCard();
                continue;
            }
            if (n < 0) {
                if (alsa.pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                    CLog::LogFormat(0, "CAudioDevice::CaptureLoop %s", alsa.error_text(static_cast<int>(n)));
                    // Keeps an error that lasts from turning the loop into a busy one.
                    Sleep(kPollMs);
                }
                // Recovery leaves the stream prepared but not running, and capture has to be
                // started again explicitly. Frames gathered so far stay in the block.
                alsa.pcm_start(m_pcm);
                continue;
            }
            filled += static_cast<snd_pcm_uframes_t>(n);
            if (filled == m_blockFrames) {
                filled = 0;
                if (m_onBlock) m_onBlock(block.data(), static_cast<int>(block.size()));
            }
        }
    }

    // Takes blocks in the order they were written and reports each one taken as done, even when a
    // stop or an error cuts it short.
    void PlaybackLoop() {
        const AlsaLibrary& alsa = Alsa();
        std::vector<BYTE> block;
        while (!m_stop) {
            {
                std::unique_lock<std::mutex> lock(m_queueLock);
                m_queueCond.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop) break;
                // Swapping takes the data without copying it, which keeps the time under the lock
                // short.
                block.swap(m_queue.front());
                m_queue.pop_front();
            }
            ApplyVolume(block);
            const snd_pcm_uframes_t frames = block.size() / (2 * m_channels);
            snd_pcm_uframes_t done = 0;
            while (done < frames && !m_stop) {
                // The card may accept only part of the block; done counts the frames taken, and
                // the next write goes on from there.
                snd_pcm_sframes_t n = alsa.pcm_writei(m_pcm, block.data() + done * 2 * m_channels, frames - done);
                if (n == -EAGAIN) {
                    WaitForCard();
                    continue;
                }
                if (n < 0) {
                    if (alsa.pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                        CLog::LogFormat(0, "CAudioDevice::PlaybackLoop %s", alsa.error_text(static_cast<int>(n)));
                        // Gives up the rest of this block only; the loop goes on with the next.
                        break;
                    }
                    continue;
                }
                done += static_cast<snd_pcm_uframes_t>(n);
            }
            if (m_onDone) m_onDone();
        }
    }

    void ApplyVolume(std::vector<BYTE>& block) const {
        // Read once, so a change of volume does not fall in the middle of a block.
        const DWORD volume = m_volume;
        if (volume == 0xFFFF) return;
        for (size_t i = 0; i + 1 < block.size(); i += 2) {
            int16_t s;
            std::memcpy(&s, &block[i], 2);
            // At volume 0x8000 a sample of 1000 becomes 1000 * 32768 / 65535 = 500. The product
            // fits 32 bits even for -32768 at full volume.
            s = static_cast<int16_t>(static_cast<int32_t>(s) * static_cast<int32_t>(volume) / 0xFFFF);
            std::memcpy(&block[i], &s, 2);
        }
    }

    snd_pcm_t* m_pcm = nullptr;
    snd_pcm_stream_t m_stream = SND_PCM_STREAM_PLAYBACK;
    int m_channels = 1;
    snd_pcm_uframes_t m_blockFrames = 0;
    // Atomic because the loops read it without the lock.
    std::atomic<bool> m_stop{false};
    std::atomic<DWORD> m_volume{0xFFFF};
    std::thread m_thread;
    BlockCallback m_onBlock;
    DoneCallback m_onDone;
    // Guards m_queue, and the setting of m_stop that the waiting thread must not miss.
    std::mutex m_queueLock;
    std::condition_variable m_queueCond;
    std::deque<std::vector<BYTE>> m_queue;
};

}  // namespace

std::unique_ptr<CAudioDevice> CAudioDevice::CreateSystemDevice() { return std::make_unique<CAlsaDevice>(); }

// Finds out by opening the device and closing it again, so any failure to open, or a sound library
// that did not load, counts as no device.
BOOL CAudioDevice::HasPlaybackDevice() {
    const AlsaLibrary& alsa = Alsa();
    snd_pcm_t* pcm = nullptr;
    if (!alsa.loaded || alsa.pcm_open(&pcm, DeviceName().c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
        return FALSE;
    alsa.pcm_close(pcm);
    return TRUE;
}
