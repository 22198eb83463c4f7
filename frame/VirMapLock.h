#pragma once
// The lock of the frame's hidden vector map: owned per thread and re-entrant (the
// owner may lock again and unlocks as often). A thread that waits for it keeps
// handling its window messages, so the interface stays alive while a lookup of
// another thread holds the map.
#include <atomic>
#include <mutex>
#include <thread>

class CVirMapLock {
public:
    void Lock();
    void Unlock();
    bool IsOwnedByCaller() const;

private:
    std::recursive_timed_mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    int m_depth = 0;  // touched by the owner only
};
