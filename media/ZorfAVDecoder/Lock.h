/*
 * Wraps a critical section and pairs it with a guard that releases the lock at the end of its
 * scope, early returns and exceptions included.
 */
#pragma once
// The decoder's input-side lock.
#include "Sync.h"

class CLock {
public:
    virtual ~CLock() = default;
    void Lock() { m_cs.Lock(); }
    void Unlock() { m_cs.Unlock(); }

private:
    CCriticalSection m_cs;
};

class CLockGuard {
public:
    explicit CLockGuard(CLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CLockGuard() { m_lock.Unlock(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;

private:
    CLock& m_lock;
};
