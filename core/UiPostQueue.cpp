#include "UiPostQueue.h"

#include "Messages.h"

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

struct MergeKey {
    HWND hWnd;
    UINT message;
    std::uintptr_t key;
    bool operator==(const MergeKey&) const = default;
};

struct MergeKeyHash {
    std::size_t operator()(const MergeKey& k) const {
        std::size_t h = std::hash<std::uintptr_t> {}(k.key);
        h ^= std::hash<const void*> {}(k.hWnd) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        return h ^ (std::hash<UINT> {}(k.message) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
};

}  // namespace

struct CUiPostQueue::Shared {
    mutable std::mutex mutex;
    std::condition_variable drained;  // entries were taken out
    std::vector<Entry> entries;
    std::vector<Entry> spare;  // a delivered batch's storage, for the next entries
    // Where each mergeable entry waits in `entries`; emptied whenever a delivery
    // takes the entries or puts some back, so only entries no delivery has seen
    // are merged into.
    std::unordered_map<MergeKey, std::size_t, MergeKeyHash> waiting;
    long long merged = 0;
    // Entries queued and not yet delivered or dropped: those waiting in `entries`
    // and those a delivery has taken out and not reached yet.
    std::size_t undelivered = 0;
    bool wakePending = false;
    std::atomic<long long> wakeUps {0};
    std::atomic<long long> sliceUs {8000};

    // Posts a wake-up unless one is pending; called with the mutex held.
    bool NeedsWakeUp() {
        const bool wake = !wakePending;
        wakePending = true;
        return wake;
    }

    static void PostWakeUp(const std::shared_ptr<Shared>& self) {
        ++self->wakeUps;
        std::weak_ptr<Shared> weak = self;
        if (!PostToUiThread([weak] {
                if (auto shared = weak.lock()) shared->Deliver(true, shared);
            })) {
            // No interface thread: nothing can be delivered, as a post would fail.
            std::vector<Entry> dropped;
            std::lock_guard<std::mutex> lock(self->mutex);
            dropped.swap(self->entries);
            self->undelivered -= dropped.size();
            self->waiting.clear();
            self->wakePending = false;
            self->drained.notify_all();
        }
    }

    // Delivers what is queued; a bounded delivery stops after the slice time and
    // puts the rest back in front, behind a new wake-up.
    void Deliver(bool bounded, const std::shared_ptr<Shared>& self) {
        std::vector<Entry> batch;
        {
            std::lock_guard<std::mutex> lock(mutex);
            batch.swap(entries);
            entries.swap(spare);
            waiting.clear();
            // Whatever is queued from here on posts a wake-up of its own.
            wakePending = false;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto slice = std::chrono::microseconds(sliceUs.load());
        std::size_t i = 0;
        while (i < batch.size()) {
            Entry& e = batch[i++];
            if (::IsWindow(e.hWnd)) {
                if (e.before) e.before();
                ::SendMessage(e.hWnd, e.message, e.wParam, e.lParam);
            }
            e = Entry {};  // what it kept alive goes now
            if (bounded && std::chrono::steady_clock::now() - start >= slice) break;
        }
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            undelivered -= i;
            if (i < batch.size()) {
                entries.insert(entries.begin(), std::make_move_iterator(batch.begin() + static_cast<std::ptrdiff_t>(i)),
                               std::make_move_iterator(batch.end()));
                waiting.clear();  // the places moved
                wake = NeedsWakeUp();
            }
            // Kept for the queue's next entries: growing a new vector for every
            // wake-up's worth of entries cost the producer more than queueing them.
            batch.clear();
            if (batch.capacity() > spare.capacity()) spare.swap(batch);
        }
        drained.notify_all();
        if (wake) PostWakeUp(self);
    }
};

CUiPostQueue::CUiPostQueue() : m_shared(std::make_shared<Shared>()) {}

CUiPostQueue::~CUiPostQueue() { Discard(); }

void CUiPostQueue::Post(Entry entry) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->entries.push_back(std::move(entry));
        ++m_shared->undelivered;
        wake = m_shared->NeedsWakeUp();
    }
    if (wake) Shared::PostWakeUp(m_shared);
}

void CUiPostQueue::PostMerged(Entry entry, std::uintptr_t key, Merge merge) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        const MergeKey k {entry.hWnd, entry.message, key};
        auto it = m_shared->waiting.find(k);
        if (it != m_shared->waiting.end() && it->second < m_shared->entries.size() &&
            merge(m_shared->entries[it->second], entry)) {
            ++m_shared->merged;
        } else {
            m_shared->waiting[k] = m_shared->entries.size();
            m_shared->entries.push_back(std::move(entry));
            ++m_shared->undelivered;
            wake = m_shared->NeedsWakeUp();
        }
    }
    if (wake) Shared::PostWakeUp(m_shared);
}

void CUiPostQueue::Send(Entry entry) {
    if (!IsUiThread()) {
        Post(std::move(entry));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->entries.push_back(std::move(entry));
        ++m_shared->undelivered;
    }
    Deliver();
}

void CUiPostQueue::Deliver() {
    if (IsUiThread()) m_shared->Deliver(false, m_shared);
}

BOOL CUiPostQueue::WaitUntilBelow(std::size_t limit, const std::function<bool()>& stop) {
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    while (m_shared->undelivered > limit) {
        if (stop && stop()) return FALSE;
        m_shared->drained.wait_for(lock, std::chrono::milliseconds(5));
    }
    return TRUE;
}

void CUiPostQueue::SetSliceTime(std::chrono::microseconds slice) { m_shared->sliceUs = slice.count(); }

void CUiPostQueue::Discard() {
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        dropped.swap(m_shared->entries);
        m_shared->undelivered -= dropped.size();
        m_shared->waiting.clear();
    }
    m_shared->drained.notify_all();
}

std::size_t CUiPostQueue::GetQueued() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->undelivered;
}

long long CUiPostQueue::GetWakeUps() const { return m_shared->wakeUps; }

long long CUiPostQueue::GetMerged() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->merged;
}
