#pragma once
// A test's own thread, joined on every way out of the test. A failed ASSERT returns
// from the test while the thread still runs, and a std::thread destroyed unjoined
// ends the whole program, so that the failure is never reported and no later test
// runs. Before the join, stop (when given) asks the thread to end: the flag or the
// wake-up the thread waits on.
#include <functional>
#include <thread>
#include <utility>

class CTestThread {
public:
    template <class Body>
    explicit CTestThread(Body&& body, std::function<void()> stop = {})
        : m_stop(std::move(stop)), m_thread(std::forward<Body>(body)) {}
    ~CTestThread() { Join(); }
    CTestThread(const CTestThread&) = delete;
    CTestThread& operator=(const CTestThread&) = delete;

    void Join() {
        if (!m_thread.joinable()) return;
        if (m_stop) m_stop();
        m_thread.join();
    }

private:
    std::function<void()> m_stop;
    std::thread m_thread;
};
