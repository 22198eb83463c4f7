#pragma once
// When the event loop runs its idle pass (the command states of every bar and
// window, CWinApp::OnIdle). As on the original, the pass runs once the loop has run
// out of events, never in the middle of a burst; after the user's own input (keys,
// buttons, the wheel) it runs at once, so a click and the state it changes show
// together. Everything else that wakes the loop (sends and posts from other
// threads, timers, paints) gets a pass at most every kGapMs: a server link that
// sends records to the views many thousand times a second would otherwise pay a
// whole pass for each of them, and the update handlers need only a few a second.
// Included only by the layer's .cpp files.
#include "WinTypes.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

class IdlePacer : public QObject {
public:
    static constexpr int kGapMs = 250;

    // pass(lCount) is one call of the idle work; TRUE asks for another call.
    explicit IdlePacer(std::function<BOOL(LONG)> pass);
    ~IdlePacer() override;

    // Passes run since the pacer was made (tests and statistics).
    long long GetPassCount() const { return m_nPasses; }
    // When the user's input last came (keys, buttons, the wheel, activation) while a
    // pacer ran; the clock's start before any.
    static std::chrono::steady_clock::time_point LastInput();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnAwake();
    void OnAboutToBlock();
    void RunPass();

    using Clock = std::chrono::steady_clock;
    std::function<BOOL(LONG)> m_pass;
    QTimer m_timer;  // wakes the loop when a held-back pass is due
    QMetaObject::Connection m_awake, m_aboutToBlock;
    Clock::time_point m_last {};
    bool m_wanted = true;  // something happened since the last pass
    bool m_input = false;  // and it was the user's input
    bool m_inPass = false;
    long long m_nPasses = 0;
};
