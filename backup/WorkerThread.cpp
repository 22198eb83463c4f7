/*
 * Starts, awaits and joins the thread of one run at a time; the idle event marks the end of Run,
 * the mutex covers only the thread object.
 */
#include "WorkerThread.h"

#include "Log.h"
#include "Messages.h"

CWorkerThread::~CWorkerThread() { WaitThread(); }

BOOL CWorkerThread::StartThread() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    if (m_thread.joinable()) {
        // A run is still active: it goes on. One that has ended is joined first.
        if (m_idle.Wait(0) != WAIT_OBJECT_0) return TRUE;
        m_thread.join();
    }
    m_idle.ResetEvent();
    try {
        m_thread = std::thread([this] {
            Run();
            m_idle.SetEvent();
        });
    } catch (const std::system_error&) {
        CLog::LogString(0, "CWorkerThread::StartThread cannot start a thread");
        // No thread exists to set the event, so without this WaitThread would wait forever.
        m_idle.SetEvent();
        return FALSE;
    }
    return TRUE;
}

void CWorkerThread::WaitThread() {
    WaitForEventServingSends(m_idle, INFINITE);
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // Taken out under the lock but joined outside it, so StartThread is not blocked by the
        // join.
        thread.swap(m_thread);
    }
    if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) thread.join();
    else if (thread.joinable()) thread.detach();
}
