#include "AudioDevice.h"

#include "Log.h"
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

// How long the device threads wait for the card before they look at their stop
// flag again: a stop never waits longer than this for the thread.
constexpr int kPollMs = 40;

std::string DeviceName() {
    const char* name = std::getenv("ORVEK_AUDIO_DEVICE");
    return name && *name ? name : "default";
}

class CAlsaDevice : public CAudioDevice {
public:
    ~CAlsaDevice() override { Close(); }

    BOOL OpenCapture(int sampleRate, int channels, int blockBytes, BlockCallback onBlock) override {
        Close();
        if (!Open(SND_PCM_STREAM_CAPTURE, sampleRate, channels, blockBytes)) return FALSE;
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
        m_volume = volume & 0xFFFF;
        return TRUE;
    }

    void Close() override {
        if (m_thread.joinable()) {
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                m_stop = true;
            }
            m_queueCond.notify_all();
            m_thread.join();
        }
        std::deque<std::vector<BYTE>> dropped;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            dropped.swap(m_queue);
        }
        if (m_onDone)
            for (size_t i = 0; i < dropped.size(); ++i) m_onDone();
        if (m_pcm) {
            snd_pcm_drop(m_pcm);
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
        }
        m_onBlock = nullptr;
        m_onDone = nullptr;
    }

private:
    bool Open(snd_pcm_stream_t stream, int sampleRate, int channels, int blockBytes) {
        if (sampleRate <= 0 || channels <= 0 || blockBytes <= 0 || blockBytes % (2 * channels)) return false;
        const std::string name = DeviceName();
        int rc = snd_pcm_open(&m_pcm, name.c_str(), stream, SND_PCM_NONBLOCK);
        if (rc < 0) {
            CLog::LogFormat(0, "CAudioDevice::Open %s: %s", name.c_str(), snd_strerror(rc));
            m_pcm = nullptr;
            return false;
        }
        m_stream = stream;
        m_channels = channels;
        m_blockFrames = blockBytes / (2 * channels);
        // Six blocks at the card, as many as the wave headers kept in flight.
        rc = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, channels,
                                static_cast<unsigned>(sampleRate), 1,
                                static_cast<unsigned>(6000000LL * m_blockFrames / sampleRate));
        if (rc < 0) {
            CLog::LogFormat(0, "CAudioDevice::Open snd_pcm_set_params: %s", snd_strerror(rc));
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
            return false;
        }
        return true;
    }

    // Waits until the card can take or give data, or the poll time passed.
    void WaitForCard() {
        int rc = snd_pcm_wait(m_pcm, kPollMs);
        if (rc < 0) snd_pcm_recover(m_pcm, rc, 1);
    }

    void CaptureLoop() {
        std::vector<BYTE> block(static_cast<size_t>(m_blockFrames) * 2 * m_channels);
        snd_pcm_start(m_pcm);
        snd_pcm_uframes_t filled = 0;
        while (!m_stop) {
            snd_pcm_sframes_t n =
                snd_pcm_readi(m_pcm, block.data() + filled * 2 * m_channels, m_blockFrames - filled);
            if (n == -EAGAIN) {
                WaitForCard();
                continue;
            }
            if (n < 0) {
                if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                    CLog::LogFormat(0, "CAudioDevice::CaptureLoop %s", snd_strerror(static_cast<int>(n)));
                    Sleep(kPollMs);
                }
                snd_pcm_start(m_pcm);
                continue;
            }
            filled += static_cast<snd_pcm_uframes_t>(n);
            if (filled == m_blockFrames) {
                filled = 0;
                if (m_onBlock) m_onBlock(block.data(), static_cast<int>(block.size()));
            }
        }
    }

    void PlaybackLoop() {
        std::vector<BYTE> block;
        while (!m_stop) {
            {
                std::unique_lock<std::mutex> lock(m_queueLock);
                m_queueCond.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                if (m_stop) break;
                block.swap(m_queue.front());
                m_queue.pop_front();
            }
            ApplyVolume(block);
            const snd_pcm_uframes_t frames = block.size() / (2 * m_channels);
            snd_pcm_uframes_t done = 0;
            while (done < frames && !m_stop) {
                snd_pcm_sframes_t n = snd_pcm_writei(m_pcm, block.data() + done * 2 * m_channels, frames - done);
                if (n == -EAGAIN) {
                    WaitForCard();
                    continue;
                }
                if (n < 0) {
                    if (snd_pcm_recover(m_pcm, static_cast<int>(n), 1) < 0) {
                        CLog::LogFormat(0, "CAudioDevice::PlaybackLoop %s", snd_strerror(static_cast<int>(n)));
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
        const DWORD volume = m_volume;
        if (volume == 0xFFFF) return;
        for (size_t i = 0; i + 1 < block.size(); i += 2) {
            int16_t s;
            std::memcpy(&s, &block[i], 2);
            s = static_cast<int16_t>(static_cast<int32_t>(s) * static_cast<int32_t>(volume) / 0xFFFF);
            std::memcpy(&block[i], &s, 2);
        }
    }

    snd_pcm_t* m_pcm = nullptr;
    snd_pcm_stream_t m_stream = SND_PCM_STREAM_PLAYBACK;
    int m_channels = 1;
    snd_pcm_uframes_t m_blockFrames = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<DWORD> m_volume{0xFFFF};
    std::thread m_thread;
    BlockCallback m_onBlock;
    DoneCallback m_onDone;
    std::mutex m_queueLock;
    std::condition_variable m_queueCond;
    std::deque<std::vector<BYTE>> m_queue;
};

}  // namespace

std::unique_ptr<CAudioDevice> CAudioDevice::CreateSystemDevice() { return std::make_unique<CAlsaDevice>(); }

BOOL CAudioDevice::HasPlaybackDevice() {
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, DeviceName().c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return FALSE;
    snd_pcm_close(pcm);
    return TRUE;
}
