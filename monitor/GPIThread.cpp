/*
 * Walks a list of positions on a worker thread, waits a short step before each, looks up the
 * unresolved ones and posts one result per point to the owner window. Start and Stop control the
 * walk through m_bStop, which the mutex guards and the condition variable announces.
 */
#include "GPIThread.h"

#include "ClientMessages.h"
#include "Messages.h"
#include "OrvekApp.h"

#include <chrono>
#include <memory>

CGPIThread::CGPIThread(HWND owner) : m_hOwner(owner) {
    m_lookup = [](double lng, double lat, std::string& province, std::string& address, std::string& crossroad) {
        std::string unused;
        if (COrvekApp* app = COrvekApp::GetApp()) app->GetAddress(lng, lat, province, address, crossroad, unused);
    };
}

CGPIThread::~CGPIThread() { Stop(); }

BOOL CGPIThread::Start(std::vector<Job> jobs) {
    // Assigning to a std::thread that is still joinable would terminate the program, so the
    // earlier walk is joined first.
    Stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = false;
    }
    // Set before the thread exists, so that a very short walk cannot have its final false
    // overwritten.
    m_bRunning = true;
    m_thread = std::thread(&CGPIThread::ThreadProc, this, std::move(jobs));
    return TRUE;
}

void CGPIThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CGPIThread::ThreadProc(std::vector<Job> jobs) {
    const int count = static_cast<int>(jobs.size());
    for (int i = 0; i < count; ++i) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // True means a stop was asked for; a plain timeout gives false and the walk goes on.
            if (m_wake.wait_for(lock, std::chrono::milliseconds(m_nStepMs), [this] { return m_bStop; })) break;
        }
        auto result = std::make_unique<TrackPlaceResult>();
        result->index = i;
        if (!jobs[static_cast<std::size_t>(i)].resolved) {
            result->looked = true;
            if (m_lookup) m_lookup(jobs[static_cast<std::size_t>(i)].lng, jobs[static_cast<std::size_t>(i)].lat,
                                   result->province, result->address, result->crossroad);
        }
        if (!PostMessageOwned(m_hOwner, WM_TRACK_POINT_RESOLVED, std::move(result), i + 1)) break;
    }
    ::PostMessage(m_hOwner, WM_TRACK_POINT_RESOLVED, 0, 0);
    m_bRunning = false;
}
