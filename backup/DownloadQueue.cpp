/*
 * Appends tasks at the tail and frees one by address; the list keeps the other tasks' pointers
 * valid through both.
 */
#include "DownloadQueue.h"

CDownloadTask* CDownloadQueue::Add(std::unique_ptr<CDownloadTask> task) {
    m_tasks.push_back(std::move(task));
    return m_tasks.back().get();
}

bool CDownloadQueue::Remove(const CDownloadTask* task) {
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->get() == task) {
            m_tasks.erase(it);
            return true;
        }
    }
    return false;
}
