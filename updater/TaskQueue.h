#pragma once
// The downloads waiting and running, in the order they were added. The queue owns
// its tasks: taking one out deletes it, which stops and waits for its download.
#include "Sync.h"

#include <list>
#include <vector>

class CInetFile;

class CTaskQueue {
public:
    CTaskQueue() = default;
    ~CTaskQueue();
    CTaskQueue(const CTaskQueue&) = delete;
    CTaskQueue& operator=(const CTaskQueue&) = delete;

    void Add(CInetFile* task);
    int GetCount();
    CInetFile* PeekFront();
    // The task queued right after `task`; null for the last one or one not queued.
    CInetFile* After(const CInetFile* task);
    // Whether the task is still one of ours (a message may arrive for a task gone).
    bool Contains(const CInetFile* task);
    void Remove(CInetFile* task);
    // Stops every task first, then deletes them in order: a task that waits on the
    // worker behind a running one does not start once the running one has stopped.
    void RemoveAll();
    // The tasks, in order; with a count, at most that many from the front.
    std::vector<CInetFile*> Tasks();
    std::vector<CInetFile*> Front(std::size_t count);

private:
    CCriticalSection m_lock;
    std::list<CInetFile*> m_tasks;
};
