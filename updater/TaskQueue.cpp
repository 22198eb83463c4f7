/*
 * Keeps the download tasks in a list whose operations each take m_lock. Remove and RemoveAll hold
 * that lock while a delete waits for its download, so a download's thread must not call the queue.
 */
#include "TaskQueue.h"

#include "InetFile.h"

#include <algorithm>

CTaskQueue::~CTaskQueue() { RemoveAll(); }

void CTaskQueue::Add(CInetFile* task) {
    // With null refused, a null from PeekFront means an empty queue.
    if (!task) return;
    CAutoLock lock(m_lock);
    m_tasks.push_back(task);
}

int CTaskQueue::GetCount() {
    CAutoLock lock(m_lock);
    return static_cast<int>(m_tasks.size());
}

CInetFile* CTaskQueue::PeekFront() {
    CAutoLock lock(m_lock);
    return m_tasks.empty() ? nullptr : m_tasks.front();
}

CInetFile* CTaskQueue::After(const CInetFile* task) {
    CAutoLock lock(m_lock);
    auto it = std::find(m_tasks.begin(), m_tasks.end(), task);
    // The iterator moves on only if the task was found; for A, B, C, After(B) gives C.
    if (it == m_tasks.end() || ++it == m_tasks.end()) return nullptr;
    return *it;
}

bool CTaskQueue::Contains(const CInetFile* task) {
    CAutoLock lock(m_lock);
    // Compares addresses without reading the task, so a pointer to a deleted one may be passed.
    return std::find(m_tasks.begin(), m_tasks.end(), task) != m_tasks.end();
}

void CTaskQueue::Remove(CInetFile* task) {
    CAutoLock lock(m_lock);
    auto before = m_tasks.size();
    m_tasks.remove(task);
    // A task that was not in the list is not deleted.
    if (m_tasks.size() != before) delete task;
}

void CTaskQueue::RemoveAll() {
    CAutoLock lock(m_lock);
    for (CInetFile* task : m_tasks) task->m_bCancel = true;
    while (!m_tasks.empty()) {
        CInetFile* task = m_tasks.front();
        m_tasks.pop_front();
        delete task;
    }
}

std::vector<CInetFile*> CTaskQueue::Tasks() {
    CAutoLock lock(m_lock);
    return {m_tasks.begin(), m_tasks.end()};
}

std::vector<CInetFile*> CTaskQueue::Front(std::size_t count) {
    CAutoLock lock(m_lock);
    std::vector<CInetFile*> front;
    for (auto it = m_tasks.begin(); it != m_tasks.end() && front.size() < count; ++it) front.push_back(*it);
    return front;
}
