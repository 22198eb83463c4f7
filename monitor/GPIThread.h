#pragma once
// The address worker of a track list: it finds the place of each point one at a
// time and hands every result to the list's window by a posted message
// (WM_TRACK_POINT_RESOLVED, lParam = points handled so far, 0 at the end; wParam a
// TrackPlaceResult owned by the message). It works on copies of the positions, so
// it never touches the points the windows read.
#include "WinMessages.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TrackPlaceResult {
    int index = 0;
    bool looked = false;  // false: the point was resolved before; nothing to store
    std::string province, address, crossroad;
};

class CGPIThread {
public:
    struct Job {
        double lng = 0, lat = 0;
        bool resolved = false;
    };
    using Lookup = std::function<void(double lng, double lat, std::string& province, std::string& address,
                                      std::string& crossroad)>;

    explicit CGPIThread(HWND owner);
    ~CGPIThread();
    CGPIThread(const CGPIThread&) = delete;
    CGPIThread& operator=(const CGPIThread&) = delete;

    // Starts the walk over the jobs (stopping an earlier walk first); TRUE when a
    // thread runs.
    BOOL Start(std::vector<Job> jobs);
    // Ends the walk: at once while it waits, else after the running lookup.
    void Stop();
    BOOL IsRunning() const { return m_bRunning.load(); }

    Lookup m_lookup;        // default: the application's reverse geocoding
    int m_nStepMs = 50;     // the wait before each point, in which a stop is seen

private:
    void ThreadProc(std::vector<Job> jobs);

    HWND m_hOwner;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::atomic<bool> m_bRunning {false};
};
