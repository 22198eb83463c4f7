#pragma once
// Locks and waits with the original's meaning: a critical section that its owner may
// take again, events with manual or automatic reset, and a counting semaphore that
// one thread takes and another releases (a gate, not a lock).
#include "WinTypes.h"

#include <condition_variable>
#include <mutex>

class CCriticalSection {
public:
    // Critical sections guard short spans that threads on other cores take in turn
    // (the link writing a record while the interface thread reads another): a
    // short spin before sleeping saves the sleep and the wake-up, two kernel
    // calls, most times. The spin is bounded; then it waits as any lock does.
    BOOL Lock() {
        for (int i = 0; i < kSpins; ++i) {
            if (m_mutex.try_lock()) return TRUE;
            Relax();
        }
        m_mutex.lock();
        return TRUE;
    }
    BOOL Unlock() {
        m_mutex.unlock();
        return TRUE;
    }

private:
    static constexpr int kSpins = 256;
    static void Relax() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#elif defined(__aarch64__)
        asm volatile("yield");
#endif
    }
    std::recursive_mutex m_mutex;
};

// Holds a critical section for a scope.
class CAutoLock {
public:
    explicit CAutoLock(CCriticalSection& cs) : m_cs(cs) { m_cs.Lock(); }
    ~CAutoLock() { m_cs.Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCriticalSection& m_cs;
};

class CEvent {
public:
    explicit CEvent(bool manualReset = false, bool initiallySet = false)
        : m_manualReset(manualReset), m_set(initiallySet) {}
    BOOL SetEvent();
    BOOL ResetEvent();
    // WAIT_OBJECT_0 when signalled (an automatic event is then reset), WAIT_TIMEOUT.
    DWORD Wait(DWORD milliseconds = INFINITE);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    const bool m_manualReset;
    bool m_set;
};

class CSemaphore {
public:
    explicit CSemaphore(long initialCount = 1, long maxCount = 1) : m_count(initialCount), m_max(maxCount) {}
    // WAIT_OBJECT_0 when a count was taken, WAIT_TIMEOUT.
    DWORD Wait(DWORD milliseconds = INFINITE);
    // Any thread may release. FALSE when the count would pass the maximum.
    BOOL Release(long count = 1, long* previousCount = nullptr);

private:
    std::mutex m_mutex;
    std::condition_variable m_cond;
    long m_count;
    const long m_max;
};

void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start, wrapping at 2^32 like the original's.
DWORD GetTickCount();
