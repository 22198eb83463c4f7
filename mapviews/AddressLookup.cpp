/*
 * Lookup answers from the cache or puts a request into a bounded queue. A worker thread, started
 * by the first queued request, takes the requests one at a time, asks the program object for the
 * texts with no lock held, files the answer for the cache and for TakeAnswers, and then posts the
 * notice. One mutex guards the shared fields. Stop is final: a later Lookup returns FALSE even for
 * a cached position.
 */
#include "AddressLookup.h"

#include "OrvekApp.h"
#include "WinMessages.h"

#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr std::size_t kMaxWaiting = 64;
constexpr std::size_t kMaxCached = 4096;

// Positions are the same when they round to the same step: 121.481737 and 121.481741 both give
// 12148174, while 121.481746 gives 12148175.
long long Grid(double v) { return std::llround(v * 100000.0); }

}  // namespace

struct CAddressLookup::Impl {
    HWND notify = nullptr;
    UINT message = 0;
    mutable std::mutex lock;
    std::condition_variable wake;
    std::deque<Answer> waiting;   // requests (texts empty)
    std::string current;          // vehicle ID under way
    std::vector<Answer> answers;  // for the owner
    std::map<std::string, Answer> cache;
    bool stop = false;
    std::thread worker;

    void Run() {
        for (;;) {
            Answer job;
            {
                std::unique_lock<std::mutex> l(lock);
                wake.wait(l, [this] { return stop || !waiting.empty(); });
                if (stop) return;
                job = waiting.front();
                waiting.pop_front();
                // Set under the lock that took the request off the queue, so IsBusy never sees the
                // vehicle idle in between.
                current = job.carId;
            }
            if (COrvekApp* app = COrvekApp::GetApp()) {
                std::string unused;
                app->GetAddress(job.lng, job.lat, job.position, job.road, job.crossroad, unused);
            }
            {
                std::lock_guard<std::mutex> l(lock);
                current.clear();
                if (stop) return;
                // Each vehicle keeps one answer, its latest; at 4096 vehicles the whole cache is
                // dropped.
                if (cache.size() >= kMaxCached) cache.clear();
                cache[job.carId] = job;
                answers.push_back(job);
            }
            ::PostMessage(notify, message, 0, 0);
        }
    }
};

CAddressLookup::CAddressLookup(HWND notify, UINT message) : m_pImpl(std::make_unique<Impl>()) {
    m_pImpl->notify = notify;
    m_pImpl->message = message;
}

CAddressLookup::~CAddressLookup() { Stop(); }

BOOL CAddressLookup::Lookup(const std::string& carId, double lng, double lat, Answer* cached) {
    Impl* d = m_pImpl.get();
    std::lock_guard<std::mutex> l(d->lock);
    if (d->stop) return FALSE;
    auto hit = d->cache.find(carId);
    if (hit != d->cache.end() && Grid(hit->second.lng) == Grid(lng) && Grid(hit->second.lat) == Grid(lat)) {
        if (cached) *cached = hit->second;
        return TRUE;
    }
    // The request under way keeps its old position, so a vehicle that has moved must be asked for
    // again later.
    if (d->current == carId) return FALSE;
    for (Answer& w : d->waiting) {
        if (w.carId == carId) {
            w.lng = lng;  // the newest position replaces the one waiting
            w.lat = lat;
            return FALSE;
        }
    }
    // A full queue gives up its oldest request, which then gets neither answer nor notice.
    if (d->waiting.size() >= kMaxWaiting) d->waiting.pop_front();
    Answer job;
    job.carId = carId;
    job.lng = lng;
    job.lat = lat;
    d->waiting.push_back(job);
    if (!d->worker.joinable()) d->worker = std::thread([d] { d->Run(); });
    d->wake.notify_one();
    return FALSE;
}

BOOL CAddressLookup::IsBusy(const std::string& carId) const {
    const Impl* d = m_pImpl.get();
    std::lock_guard<std::mutex> l(d->lock);
    if (d->current == carId) return TRUE;
    for (const Answer& w : d->waiting)
        if (w.carId == carId) return TRUE;
    return FALSE;
}

std::vector<CAddressLookup::Answer> CAddressLookup::TakeAnswers() {
    Impl* d = m_pImpl.get();
    std::lock_guard<std::mutex> l(d->lock);
    std::vector<Answer> out;
    out.swap(d->answers);
    return out;
}

void CAddressLookup::Stop() {
    Impl* d = m_pImpl.get();
    {
        std::lock_guard<std::mutex> l(d->lock);
        d->stop = true;
        d->waiting.clear();
    }
    d->wake.notify_all();
    // Joined after the lock is released, since the worker needs it to see stop.
    if (d->worker.joinable()) d->worker.join();
}
