#pragma once
// Whether a test's other thread is blocked: a test that wakes a blocked reader or
// connect waits for it to sleep in the kernel first, instead of sleeping a while
// and hoping that it got there.
#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

// The calling thread's id, as ThreadIsAsleep takes it.
inline pid_t CurrentThreadId() { return gettid(); }

// Whether the thread of that id sleeps in the kernel.
inline bool ThreadIsAsleep(pid_t tid) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t end = line.rfind(')');  // the name may hold blanks and brackets
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
}

// Waits until the thread sleeps, at most the deadline; false when it never did.
inline bool WaitUntilAsleep(pid_t tid, std::chrono::milliseconds deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!ThreadIsAsleep(tid)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
