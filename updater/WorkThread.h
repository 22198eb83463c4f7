#pragma once
// The base of an object whose work runs on a thread of its own. The owner starts
// it, and waits for it (Wait) before it starts it again or deletes it.
#include "Sync.h"
#include "WinTypes.h"

#include <memory>
#include <mutex>
#include <thread>

class CWorkThread {
public:
    CWorkThread();
    virtual ~CWorkThread();
    CWorkThread(const CWorkThread&) = delete;
    CWorkThread& operator=(const CWorkThread&) = delete;

    // Starts Run on a new thread unless a thread is still held. TRUE when a thread
    // is held.
    BOOL Start();
    // Waits until the work has returned, then joins the thread.
    void Wait();
    // Whether the work has returned (or never started).
    bool IsDone() { return m_done.Wait(0) == WAIT_OBJECT_0; }

protected:
    virtual void Run() = 0;

private:
    CEvent m_done{true, true};
    std::mutex m_threadLock;  // guards the handle's hand-over between Start and Wait
    std::unique_ptr<std::thread> m_thread;
};
