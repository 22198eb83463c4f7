#pragma once
// The alarm sound of the alarm lists: "alarm.wav" of the program's sound folder.
// Play returns at once: the file is read and handed to the sound layer on a
// thread of its own, so a slow or missing sound device never holds the interface
// up. Requests that come while one is being started fold into one.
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
    // Stops the sound thread (at exit; a later Play starts it again).
    static void Shutdown();
};
