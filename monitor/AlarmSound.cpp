#include "AlarmSound.h"

#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "SoundPlayer.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

namespace {

// One thread for every list's sound. The sound layer may wait for the sound
// before it (it stops it and joins its player), and opening a device can take
// its time: none of that happens on the interface thread.
class CAlarmSoundThread {
public:
    static CAlarmSoundThread& Get() {
        static CAlarmSoundThread thread;
        return thread;
    }
    void Request(const std::string& file, std::shared_ptr<const std::vector<unsigned char>> wav = nullptr) {
        std::lock_guard<std::mutex> g(m_lock);
        m_pending = file;
        m_pendingWave = std::move(wav);
        if (!m_worker.joinable()) {
            m_stop = false;
            m_worker = std::thread([this] { Run(); });
        }
        m_cond.notify_one();
    }
    void Stop() {
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_stop = true;
            m_cond.notify_one();
        }
        if (m_worker.joinable()) m_worker.join();
    }
    std::function<void(const std::string&)> m_hook;

private:
    CAlarmSoundThread() {
        // The player must outlive this thread, which hands it sounds until the end.
        CSoundPlayer::Instance();
    }
    ~CAlarmSoundThread() { Stop(); }
    void Run() {
        std::unique_lock<std::mutex> g(m_lock);
        for (;;) {
            m_cond.wait(g, [this] { return m_stop || !m_pending.empty(); });
            if (m_stop) return;
            const std::string file = std::move(m_pending);
            m_pending.clear();
            auto wav = std::move(m_pendingWave);
            g.unlock();
            if (wav) PlaySound(reinterpret_cast<const char*>(wav->data()), nullptr, SND_MEMORY | SND_ASYNC);
            else PlayFile(file);
            g.lock();
        }
    }
    void PlayFile(const std::string& file) {
        std::error_code ec;
        if (!std::filesystem::exists(paths::ToFsPath(paths::MapWindowsPath(file)), ec)) {
            // A missing file means no sound; saying so once is enough.
            if (m_missing.insert(file).second) CLog::LogFormat(0, "CAlarmSound::Play %s not found", file.c_str());
            return;
        }
        PlaySound(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
    }

    std::mutex m_lock;
    std::condition_variable m_cond;
    std::thread m_worker;
    std::string m_pending;
    std::shared_ptr<const std::vector<unsigned char>> m_pendingWave;
    bool m_stop = false;
    std::set<std::string> m_missing;
};

}  // namespace

void CAlarmSound::Play() {
    if (m_strFolder.empty()) {
        COrvekApp* app = COrvekApp::GetApp();
        const std::string base = app && !app->m_strAppPath.empty() ? app->m_strAppPath : paths::ProgramFolder();
        m_strFolder = paths::Join(base, "sound") + "/";
    }
    const std::string file = m_strFolder + "alarm.wav";
    CAlarmSoundThread& thread = CAlarmSoundThread::Get();
    if (thread.m_hook) {
        thread.m_hook(file);
        return;
    }
    thread.Request(file);
}

void CAlarmSound::SetPlayHook(std::function<void(const std::string&)> hook) {
    CAlarmSoundThread::Get().m_hook = std::move(hook);
}

void CAlarmSound::Shutdown() { CAlarmSoundThread::Get().Stop(); }

void CAlarmSound::PlayWave(std::shared_ptr<const std::vector<unsigned char>> wav) {
    if (!wav || wav->size() < 44) return;
    CAlarmSoundThread& thread = CAlarmSoundThread::Get();
    if (thread.m_hook) {
        thread.m_hook("<memory>");
        return;
    }
    thread.Request("<memory>", std::move(wav));
}
