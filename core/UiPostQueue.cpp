#include "UiPostQueue.h"

#include "Messages.h"

#include <atomic>
#include <mutex>
#include <vector>

struct CUiPostQueue::Shared {
    mutable std::mutex mutex;
    std::vector<Entry> entries;
    bool wakePending = false;
    std::atomic<long long> wakeUps {0};

    void Deliver() {
        std::vector<Entry> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(entries);
            // Whatever is queued from here on posts a wake-up of its own.
            wakePending = false;
        }
        for (Entry& e : batch) {
            if (!::IsWindow(e.hWnd)) continue;
            if (e.before) e.before();
            ::SendMessage(e.hWnd, e.message, e.wParam, e.lParam);
        }
    }
};

CUiPostQueue::CUiPostQueue() : m_shared(std::make_shared<Shared>()) {}

CUiPostQueue::~CUiPostQueue() { Discard(); }

void CUiPostQueue::Post(Entry entry) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->entries.push_back(std::move(entry));
        wake = !m_shared->wakePending;
        m_shared->wakePending = true;
    }
    if (!wake) return;
    ++m_shared->wakeUps;
    std::weak_ptr<Shared> weak = m_shared;
    if (!PostToUiThread([weak] {
            if (auto shared = weak.lock()) shared->Deliver();
        })) {
        // No interface thread: nothing can be delivered, as a post would fail.
        std::vector<Entry> dropped;
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        dropped.swap(m_shared->entries);
        m_shared->wakePending = false;
    }
}

void CUiPostQueue::Send(Entry entry) {
    if (!IsUiThread()) {
        Post(std::move(entry));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->entries.push_back(std::move(entry));
    }
    Deliver();
}

void CUiPostQueue::Deliver() {
    if (IsUiThread()) m_shared->Deliver();
}

void CUiPostQueue::Discard() {
    std::vector<Entry> dropped;
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    dropped.swap(m_shared->entries);
}

std::size_t CUiPostQueue::GetQueued() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->entries.size();
}

long long CUiPostQueue::GetWakeUps() const { return m_shared->wakeUps; }
