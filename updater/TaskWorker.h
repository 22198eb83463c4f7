#pragma once
// The one thread that runs a run's downloads, started with the run and joined at
// its end. Starting a thread per download cost more than many a download itself;
// the downloads still follow one another, each reporting to the window as before.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CTaskWorker {
public:
    CTaskWorker() = default;
    // Runs what was handed over, then joins the thread.
    ~CTaskWorker();
    CTaskWorker(const CTaskWorker&) = delete;
    CTaskWorker& operator=(const CTaskWorker&) = delete;

    // Hands work to the thread, which is started on the first call. FALSE when no
    // thread can be had; the work is then not taken.
    bool Post(std::function<void()> work);

private:
    void Loop();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_work;
    bool m_stopping = false;
    std::unique_ptr<std::thread> m_thread;
};
