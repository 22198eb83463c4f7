#pragma once
// The alarm sound of the alarm lists: "alarm.wav" of the program's sound folder.
// Play returns at once: the sound layer plays on its own thread, and a new sound
// cuts off the one before it. A missing file is reported once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CAlarmSound {
public:
    void Play();
    // A WAV held in memory, the same way (the hook sees "<memory>").
    static void PlayWave(std::shared_ptr<const std::vector<unsigned char>> wav);

    // The folder with a trailing separator; set on the first Play when empty.
    std::string m_strFolder;

    // Tests: called with the file on every Play, on the caller's thread.
    static void SetPlayHook(std::function<void(const std::string& file)> hook);
    // Stops the sound that plays (at exit).
    static void Shutdown();
};
