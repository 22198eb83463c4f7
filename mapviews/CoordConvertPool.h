#pragma once
// The program-wide state for converting positions to an online map's coordinates
// in batches: a point queue that takes points only while it is open, a vehicle
// queue, and the workers that convert them. The queues hold pointers only; the
// records belong to whoever queued them. One set of state per process; the pool
// object itself holds nothing.
//
// Nothing in the program queues a record yet: a history playback opens the point
// queue, and Stop (a cancelled or empty playback) closes and empties it and waits
// for every worker that was started.
#include <functional>

class CCarInfo;

class CCoordConvertPool {
public:
    CCoordConvertPool() = default;
    virtual ~CCoordConvertPool() = default;

    // The point queue takes points from now on.
    static void OpenPointQueue();
    static bool IsPointQueueOpen();
    // FALSE (nothing queued) while the point queue is closed.
    static bool QueuePoint(void* point);
    static void QueueCar(CCarInfo* car);
    static int PointCount();
    static int CarCount();
    // Starts a worker that runs the job; the pool waits for it in Stop.
    static void StartWorker(std::function<void()> job);
    static int WorkerCount();

    // Closes and empties the point queue, then waits, without holding a lock,
    // until every worker started so far has ended. The vehicle queue stays.
    static void Stop();
};
