/*
 * Runs posted functions one at a time, in order, on a thread that Loop keeps until the destructor
 * sets m_stopping and the queue is empty.
 */
#include "TaskWorker.h"

#include "Log.h"

#include <system_error>

CTaskWorker::~CTaskWorker() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread && m_thread->joinable()) m_thread->join();
}

bool CTaskWorker::Post(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stopping) return false;
        // If creation fails, m_thread stays null and the next Post tries again. The new thread
        // waits for m_lock until the work is queued.
        if (!m_thread) {
            try {
                m_thread = std::make_unique<std::thread>([this] { Loop(); });
            } catch (const std::system_error& e) {
                CLog::LogFormat(0, "CTaskWorker::Post cannot create a thread: %s", e.what());
                return false;
            }
        }
        m_work.push_back(std::move(work));
    }
    m_wake.notify_one();
    return true;
}

void CTaskWorker::Loop() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_work.empty(); });
        // What was handed over still runs when stopping: its owner waits for it.
        if (m_work.empty()) return;
        std::function<void()> work = std::move(m_work.front());
        m_work.pop_front();
        // Unlocked while the work runs, so that Post does not block meanwhile.
        lock.unlock();
        work();
        lock.lock();
    }
}
