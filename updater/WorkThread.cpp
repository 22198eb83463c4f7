#include "WorkThread.h"

#include "Log.h"
#include "TaskWorker.h"

#include <system_error>

CWorkThread::CWorkThread() = default;

CWorkThread::~CWorkThread() {
    // A derived class waits in its own destructor, while Run can still be called;
    // this is the last line of defence against a thread outliving its object.
    Wait();
}

BOOL CWorkThread::Start() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    // A thread still held belongs to an earlier start that nobody waited for; its
    // done event must stay as that thread leaves it, or a later Wait never returns.
    if (m_thread) return TRUE;
    m_done.ResetEvent();
    if (m_pWorker) {
        if (m_pWorker->Post([this] {
                Run();
                m_done.SetEvent();
            }))
            return TRUE;
        m_done.SetEvent();
        return FALSE;
    }
    try {
        m_thread = std::make_unique<std::thread>([this] {
            Run();
            m_done.SetEvent();
        });
    } catch (const std::system_error& e) {
        m_done.SetEvent();
        CLog::LogFormat(0, "CWorkThread::Start cannot create a thread: %s", e.what());
        return FALSE;
    }
    return TRUE;
}

void CWorkThread::Wait() {
    m_done.Wait(INFINITE);
    std::unique_ptr<std::thread> thread;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        thread.swap(m_thread);
    }
    if (thread && thread->joinable()) thread->join();
}
