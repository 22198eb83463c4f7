#include "AlarmSound.h"

#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "SoundPlayer.h"

#include <filesystem>
#include <mutex>
#include <set>

namespace {

// The sound layer hands every sound to its own thread and never waits for a
// device, so the lists call it directly; what is kept here is the test hook and
// the missing files already reported.
struct CAlarmSoundState {
    std::function<void(const std::string&)> hook;
    std::mutex lock;
    std::set<std::string> missing;
};

CAlarmSoundState& State() {
    static CAlarmSoundState state;
    return state;
}

void PlayFile(const std::string& file) {
    std::error_code ec;
    if (!std::filesystem::exists(paths::ToFsPath(paths::MapWindowsPath(file)), ec)) {
        // A missing file means no sound; saying so once is enough.
        CAlarmSoundState& state = State();
        std::lock_guard<std::mutex> g(state.lock);
        if (state.missing.insert(file).second) CLog::LogFormat(0, "CAlarmSound::Play %s not found", file.c_str());
        return;
    }
    PlaySound(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC);
}

}  // namespace

void CAlarmSound::Play() {
    if (m_strFolder.empty()) {
        COrvekApp* app = COrvekApp::GetApp();
        const std::string base = app && !app->m_strAppPath.empty() ? app->m_strAppPath : paths::ProgramFolder();
        m_strFolder = paths::Join(base, "sound") + "/";
    }
    const std::string file = m_strFolder + "alarm.wav";
    if (State().hook) {
        State().hook(file);
        return;
    }
    PlayFile(file);
}

void CAlarmSound::SetPlayHook(std::function<void(const std::string&)> hook) { State().hook = std::move(hook); }

void CAlarmSound::Shutdown() { PlaySound(nullptr, nullptr, 0); }

void CAlarmSound::PlayWave(std::shared_ptr<const std::vector<unsigned char>> wav) {
    if (!wav || wav->size() < 44) return;
    if (State().hook) {
        State().hook("<memory>");
        return;
    }
    PlaySound(reinterpret_cast<const char*>(wav->data()), nullptr, SND_MEMORY | SND_ASYNC);
}
