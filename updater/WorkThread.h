#pragma once
// The base of an object whose work runs on a thread of its own, or on a worker
// shared with others (SetWorker). The owner starts it, and waits for it (Wait)
// before it starts it again or deletes it.
#include "Sync.h"
#include "WinTypes.h"

#include <memory>
#include <mutex>
#include <thread>

class CTaskWorker;

class CWorkThread {
public:
    CWorkThread();
    virtual ~CWorkThread();
    CWorkThread(const CWorkThread&) = delete;
    CWorkThread& operator=(const CWorkThread&) = delete;

    // Starts Run on a new thread unless a thread is still held. TRUE when a thread
    // is held. With a worker, Run is handed to it instead (TRUE when it took it).
    BOOL Start();
    // The worker that runs Run from now on; null for a thread of its own. The
    // worker must outlive every Wait for this object.
    void SetWorker(CTaskWorker* worker) { m_pWorker = worker; }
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
    CTaskWorker* m_pWorker = nullptr;
};
