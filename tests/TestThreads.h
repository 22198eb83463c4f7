#pragma once
// Threads and waits of tests. A thread a test starts is joined on every way out of
// the test, a failed ASSERT included: a std::thread destroyed while joinable ends
// the whole program, so one failure would hide the report and every later test.
// A wait for another thread's event has a deadline instead of a fixed sleep, which
// is too short on a loaded machine and too long on an idle one.
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>

class ScopedThread {
public:
    ScopedThread() = default;
    // stop, when given, wakes the thread (closes its socket, sets its flag) before
    // the join of an early exit; a thread that ends by itself needs none.
    template <class F>
    explicit ScopedThread(F&& body, std::function<void()> stop = {})
        : m_thread(std::forward<F>(body)), m_stop(std::move(stop)) {}
    ScopedThread(ScopedThread&&) = default;
    ScopedThread& operator=(ScopedThread&& other) noexcept {
        if (this != &other) {
            Finish();
            m_thread = std::move(other.m_thread);
            m_stop = std::move(other.m_stop);
        }
        return *this;
    }
    ~ScopedThread() { Finish(); }
    void join() {
        if (m_thread.joinable()) m_thread.join();
    }
    bool joinable() const { return m_thread.joinable(); }

private:
    void Finish() {
        if (!m_thread.joinable()) return;
        if (m_stop) m_stop();
        m_thread.join();
    }
    std::thread m_thread;
    std::function<void()> m_stop;
};

// Polls pred until it holds or the time is up; answers pred().
inline bool WaitUntil(const std::function<bool()>& pred, int milliseconds = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return pred();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Whether the thread of that id (gettid) sleeps in the kernel, in a wait of its own:
// what a test that wakes a blocked reader needs to know before it wakes it.
inline bool ThreadIsAsleep(long tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t end = line.rfind(')');  // the name may hold blanks and brackets
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}
