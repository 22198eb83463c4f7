#pragma once
// A thread that runs one job at a time: StartThread runs Run on a new thread,
// WaitThread waits for it and joins it. The idle event is reset before the thread
// starts, so a wait never misses a run that has already ended.
#include "Sync.h"

#include <mutex>
#include <thread>

class CWorkerThread {
public:
    CWorkerThread() = default;
    virtual ~CWorkerThread();
    CWorkerThread(const CWorkerThread&) = delete;
    CWorkerThread& operator=(const CWorkerThread&) = delete;

    // TRUE when a run is active.
    BOOL StartThread();
    // Waits for the run to end (serving window sends on the UI thread meanwhile, so
    // a run that reports by SendMessage can finish) and joins its thread.
    void WaitThread();
    BOOL IsIdle() { return m_idle.Wait(0) == WAIT_OBJECT_0; }

protected:
    virtual int Run() = 0;
    // Derived destructors call this first: the run must not outlive their members.
    void EndThread() { WaitThread(); }

private:
    CEvent m_idle{true, true};
    std::mutex m_threadLock;  // guards the thread object
    std::thread m_thread;
};
