/*
 * The pool works on one static PoolState, whose three mutexes guard points, vehicles and workers
 * separately, so queueing never waits for a worker to start. Workers stay in their list, finished
 * or not, until Stop takes the list over and joins them. A std::thread destroyed unjoined ends the
 * program, so a Stop has to follow the last StartWorker before exit.
 */
#include "CoordConvertPool.h"

#include <atomic>
#include <deque>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace {

struct WorkerRecord {
    std::atomic<int> serial{0};  // -1 once the worker has finished
    std::thread thread;
};

struct PoolState {
    std::mutex pointLock;
    std::deque<void*> points;
    std::atomic<bool> pointsOpen{false};
    std::mutex carLock;
    std::deque<CCarInfo*> cars;
    std::mutex workerLock;
    std::list<std::unique_ptr<WorkerRecord>> workers;
    int nextSerial = 0;
};

PoolState& State() {
    static PoolState state;
    return state;
}

}  // namespace

void CCoordConvertPool::OpenPointQueue() { State().pointsOpen = true; }
bool CCoordConvertPool::IsPointQueueOpen() { return State().pointsOpen; }

bool CCoordConvertPool::QueuePoint(void* point) {
    PoolState& s = State();
    std::lock_guard<std::mutex> lock(s.pointLock);
    // Checked under pointLock: a call racing with Stop either pushes before the clear and is
    // emptied out, or finds the queue closed.
    if (!s.pointsOpen) return false;
    s.points.push_back(point);
    return true;
}

void CCoordConvertPool::QueueCar(CCarInfo* car) {
    PoolState& s = State();
    std::lock_guard<std::mutex> lock(s.carLock);
    s.cars.push_back(car);
}

int CCoordConvertPool::PointCount() {
    PoolState& s = State();
    std::lock_guard<std::mutex> lock(s.pointLock);
    return static_cast<int>(s.points.size());
}

int CCoordConvertPool::CarCount() {
    PoolState& s = State();
    std::lock_guard<std::mutex> lock(s.carLock);
    return static_cast<int>(s.cars.size());
}

void CCoordConvertPool::StartWorker(std::function<void()> job) {
    PoolState& s = State();
    auto record = std::make_unique<WorkerRecord>();
    WorkerRecord* r = record.get();
    std::lock_guard<std::mutex> lock(s.workerLock);
    // Set before the thread exists, so a job that ends at once can't have its -1 overwritten.
    r->serial = ++s.nextSerial;
    r->thread = std::thread([r, job = std::move(job)] {
        if (job) job();
        r->serial = -1;
    });
    s.workers.push_back(std::move(record));
}

int CCoordConvertPool::WorkerCount() {
    PoolState& s = State();
    std::lock_guard<std::mutex> lock(s.workerLock);
    return static_cast<int>(s.workers.size());
}

void CCoordConvertPool::Stop() {
    PoolState& s = State();
    s.pointsOpen = false;
    {
        std::lock_guard<std::mutex> lock(s.pointLock);
        s.points.clear();
    }
    std::list<std::unique_ptr<WorkerRecord>> taken;
    {
        std::lock_guard<std::mutex> lock(s.workerLock);
        // Workers started from here on go into the fresh list and are left to the next Stop.
        taken.swap(s.workers);
    }
    // No lock is held while waiting: a worker may queue or start another meanwhile.
    for (auto& r : taken) {
        if (r->thread.joinable()) r->thread.join();
    }
}
