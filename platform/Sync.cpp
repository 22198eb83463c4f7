/*
 * Builds the event and the semaphore on a mutex and a condition variable: waiters test the state
 * under the lock, and setters change it under the same lock before waking them. Sleep and
 * GetTickCount are separate and use only the standard clocks.
 */
#include "Sync.h"

#include <chrono>
#include <thread>

namespace {

// The predicate is tested again after each wake-up, so a spurious one does not end the wait. A
// time of 0 only polls.
template <typename Pred>
bool WaitFor(std::condition_variable& cond, std::unique_lock<std::mutex>& lock, DWORD ms, Pred ready) {
    if (ms == INFINITE) {
        cond.wait(lock, ready);
        return true;
    }
    return cond.wait_for(lock, std::chrono::milliseconds(ms), ready);
}

}  // namespace

BOOL CEvent::SetEvent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = true;
    if (m_manualReset)
        m_cond.notify_all();
    else
        m_cond.notify_one();
    return TRUE;
}

BOOL CEvent::ResetEvent() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_set = false;
    return TRUE;
}

DWORD CEvent::Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitFor(m_cond, lock, milliseconds, [this] { return m_set; })) return WAIT_TIMEOUT;
    // Still under the lock, so one signal lets one waiter through.
    if (!m_manualReset) m_set = false;
    return WAIT_OBJECT_0;
}

DWORD CSemaphore::Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!WaitFor(m_cond, lock, milliseconds, [this] { return m_count > 0; })) return WAIT_TIMEOUT;
    --m_count;
    return WAIT_OBJECT_0;
}

BOOL CSemaphore::Release(long count, long* previousCount) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A release that would pass the maximum adds nothing at all.
    if (count <= 0 || m_count + count > m_max) return FALSE;
    if (previousCount) *previousCount = m_count;
    m_count += count;
    m_cond.notify_all();
    return TRUE;
}

void Sleep(DWORD milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

DWORD GetTickCount() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits; unsigned subtraction of two readings stays right across one
    // wrap.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
