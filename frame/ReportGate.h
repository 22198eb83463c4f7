#pragma once
// The report gate: at most one report job between sending its request and the end
// of its file. A semaphore of one, so the thread that releases it need not be the
// one that took it; waiting can be called off, so waiting workers end at once when
// the frame closes its report links.
#include <condition_variable>
#include <mutex>

class CReportGate {
public:
    // Waits for the gate; false (and not taken) once Cancel was called.
    bool Acquire();
    void Release();
    // Ends every wait, now and later, until Reopen.
    void Cancel();
    void Reopen();
    bool IsTaken() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bTaken = false;
    bool m_bCancelled = false;
};
