#pragma once
// The tasks still to do, in the order of creation. The queue owns them: removing a
// task frees it.
#include "DownloadTask.h"

#include <list>
#include <memory>

class CDownloadQueue {
public:
    CDownloadTask* Add(std::unique_ptr<CDownloadTask> task);
    CDownloadTask* First() const { return m_tasks.empty() ? nullptr : m_tasks.front().get(); }
    // Frees the task; FALSE when it is not in the queue.
    bool Remove(const CDownloadTask* task);
    void Clear() { m_tasks.clear(); }
    std::size_t GetCount() const { return m_tasks.size(); }
    const std::list<std::unique_ptr<CDownloadTask>>& GetTasks() const { return m_tasks; }

private:
    std::list<std::unique_ptr<CDownloadTask>> m_tasks;
};
