#pragma once
// The application object the window tests share, and a wait that keeps the event
// loop running.
#include "Messages.h"
#include "Sync.h"
#include "WinApp.h"

#include <chrono>
#include <functional>
#include <thread>

inline void EnsureUi() {
    static CWinApp app("PlatformUiTests");
    static const BOOL started = [] {
        char arg0[] = "platform_ui_tests";
        char* argv[] = {arg0, nullptr};
        return AfxWinInit(1, argv);
    }();
    (void)started;
}

// Runs the event loop until pred() holds or the time is up; answers pred(). Once
// the time is up the loop still runs once more: a loaded machine may have kept this
// thread off the processor for all of it.
inline bool PumpUntil(const std::function<bool()>& pred, int milliseconds = 3000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            PumpWaitingMessages();
            return pred();
        }
        PumpWaitingMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void PumpFor(int milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}
