#include "VirMapLock.h"

#include <chrono>

#include "Messages.h"

void CVirMapLock::Lock() {
    // Waits in short slices; between them the waiting thread's messages are handled
    // (the interface thread only: a worker has no window messages of its own).
    while (!m_mutex.try_lock_for(std::chrono::milliseconds(5)))
        if (IsUiThread()) PumpWaitingMessages();
    m_owner = std::this_thread::get_id();
    ++m_depth;
}

void CVirMapLock::Unlock() {
    if (!IsOwnedByCaller()) return;
    if (--m_depth == 0) m_owner = std::thread::id();
    m_mutex.unlock();
}

bool CVirMapLock::IsOwnedByCaller() const { return m_owner.load() == std::this_thread::get_id(); }
