#include "UiPostQueue.h"

#include "Messages.h"

#include <atomic>
#include <bit>
#include <condition_variable>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct MergeKey {
    HWND hWnd;
    UINT message;
    std::uintptr_t key;
    bool operator==(const MergeKey&) const = default;
};

// Where each mergeable entry waits, by window, message and key. Every delivery
// empties it, many times a second, and a busy link files tens of thousands of keys
// in between: open addressing in one array, emptied by a new generation number
// instead of a walk, and nothing allocated per key.
class CMergeIndex {
public:
    static constexpr std::size_t kNone = ~std::size_t {0};

    std::size_t Find(const MergeKey& k) const {
        if (m_slots.empty()) return kNone;
        for (std::size_t i = Home(k);; i = (i + 1) & (m_slots.size() - 1)) {
            const Slot& s = m_slots[i];
            if (s.generation != m_generation) return kNone;
            if (s.key == k) return s.index;
        }
    }
    void Set(const MergeKey& k, std::size_t index) {
        if ((m_used + 1) * 2 > m_slots.size()) Grow();
        for (std::size_t i = Home(k);; i = (i + 1) & (m_slots.size() - 1)) {
            Slot& s = m_slots[i];
            if (s.generation != m_generation) {
                s = Slot {k, index, m_generation};
                ++m_used;
                return;
            }
            if (s.key == k) {
                s.index = index;
                return;
            }
        }
    }
    void Clear() {
        if (m_used == 0) return;
        m_used = 0;
        if (++m_generation == 0) {  // after four thousand million clears: start again from 1
            for (Slot& s : m_slots) s.generation = 0;
            m_generation = 1;
        }
    }

private:
    struct Slot {
        MergeKey key {};
        std::size_t index = 0;
        std::uint32_t generation = 0;  // the slot is in use when it equals m_generation
    };
    std::size_t Home(const MergeKey& k) const {
        // Keys are mostly addresses of records: mixed so aligned ones spread.
        std::uint64_t h = static_cast<std::uint64_t>(k.key) ^
                          (static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(k.hWnd)) * 0xC2B2AE3D27D4EB4FULL) ^
                          (static_cast<std::uint64_t>(k.message) << 32);
        h *= 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(h >> m_shift);
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t size = old.empty() ? 256 : old.size() * 2;
        m_slots.assign(size, Slot {});
        m_shift = 64 - std::countr_zero(size);
        const std::uint32_t was = m_generation;
        m_generation = 1;
        m_used = 0;
        for (const Slot& s : old)
            if (s.generation == was) Set(s.key, s.index);
    }

    std::vector<Slot> m_slots;  // a power of two in size, at most half full
    std::uint32_t m_generation = 1;
    std::size_t m_used = 0;
    int m_shift = 64;
};

}  // namespace

struct CUiPostQueue::Shared {
    mutable std::mutex mutex;
    std::condition_variable drained;  // entries were taken out
    std::vector<Entry> entries;
    std::vector<Entry> spare;  // a delivered batch's storage, for the next entries
    // Where each mergeable entry waits in `entries`; emptied whenever a delivery
    // takes the entries, so only entries no delivery has seen are merged into.
    CMergeIndex waiting;
    long long merged = 0;
    // Entries queued and not yet delivered or dropped: those waiting in `entries`
    // and those a delivery has taken into `current` and not reached yet, counted
    // as queued (written under the mutex) less handed over (by the interface thread
    // alone, on a line of its own, as each entry is handed over, before its handler
    // runs: a nested delivery in it counts from there). One count written by both
    // threads at every entry kept its line moving between their caches.
    std::size_t queued = 0;
    alignas(64) std::atomic<std::size_t> handedOver {0};
    std::size_t Undelivered() const { return queued - handedOver.load(std::memory_order_acquire); }
    bool wakePending = false;
    std::atomic<long long> wakeUps {0};
    std::atomic<long long> sliceUs {8000};
    // The producer whose wake-ups are paced, the least time between two of them,
    // when the last one went, and whether one of its entries waits for a wake-up
    // the pacing held back.
    std::thread::id pacedThread;
    std::chrono::steady_clock::duration wakeGap {};
    std::chrono::steady_clock::time_point lastWake {};
    bool wakeOwed = false;

    // The interface thread's alone: the entries a delivery took and works through.
    // A handler may turn a nested loop (a page call, a message box) in which the
    // next wake-up, or the owner's Deliver on a stop, delivers again: that delivery
    // goes on from the same place, so every entry is delivered once and in order,
    // and a Deliver that returns has delivered everything queued before it, even
    // what an outer delivery further down the stack had taken.
    std::vector<Entry> current;
    std::size_t cursor = 0;
    // Discard may come from any thread: it counts here, and the interface thread
    // drops what `current` still holds from before the count moved.
    std::atomic<unsigned> discards {0};
    unsigned currentDiscards = 0;

    // Posts a wake-up unless one is pending, or, for the pacing producer, unless the
    // last one went less than the gap ago; called with the mutex held.
    bool NeedsWakeUp() {
        if (wakePending) return false;
        if (wakeGap.count() > 0 && std::this_thread::get_id() == pacedThread) {
            // Owed already: it goes with WakeUpIfOwed between the producer's pieces of
            // work, and the clock need not be read at every entry meanwhile.
            if (wakeOwed) return false;
            const auto now = std::chrono::steady_clock::now();
            if (now - lastWake < wakeGap) {
                wakeOwed = true;
                return false;
            }
            lastWake = now;
        }
        wakeOwed = false;
        wakePending = true;
        return true;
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
            self->queued -= dropped.size();
            self->waiting.Clear();
            self->wakePending = false;
            self->drained.notify_all();
        }
    }

    // Interface thread, mutex held: what `current` holds from before a Discard goes.
    std::size_t DropDiscarded() {
        const unsigned now = discards.load(std::memory_order_acquire);
        if (now == currentDiscards) return 0;
        currentDiscards = now;
        const std::size_t n = current.size() - cursor;
        current.clear();
        cursor = 0;
        queued -= n;
        return n;
    }

    // Delivers what is queued; a bounded delivery stops after the slice time and
    // leaves the rest in front, behind a new wake-up.
    void Deliver(bool bounded, const std::shared_ptr<Shared>& self) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            DropDiscarded();
            if (cursor == current.size()) {
                current.clear();
                cursor = 0;
                current.swap(entries);
                entries.swap(spare);
            } else {
                current.insert(current.end(), std::make_move_iterator(entries.begin()),
                               std::make_move_iterator(entries.end()));
                entries.clear();
            }
            waiting.Clear();
            // Whatever is queued from here on posts a wake-up of its own; one owed
            // for what this delivery takes is not needed any more.
            wakePending = false;
            wakeOwed = false;
        }
        const auto start = std::chrono::steady_clock::now();
        const auto slice = std::chrono::microseconds(sliceUs.load());
        bool sliceOver = false;
        unsigned sinceClock = 0, stride = 16;
        auto lastClock = start;
        while (cursor < current.size()) {
            if (discards.load(std::memory_order_acquire) != currentDiscards) {
                std::lock_guard<std::mutex> lock(mutex);
                DropDiscarded();
                break;
            }
            // Moved out first: a nested delivery in the handler may clear `current`.
            Entry e = std::move(current[cursor++]);
            handedOver.store(handedOver.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            if (e.hWnd == nullptr || ::IsWindow(e.hWnd)) {
                if (e.before) e.before();
                if (e.hWnd && e.message) ::SendMessage(e.hWnd, e.message, e.wParam, e.lParam);
            }
            // What it kept alive goes now, outside the lock.
            e.keepAlive.reset();
            e.before = nullptr;
            // The clock is read every 16 entries while they take a microsecond or two
            // each, and at every one once they take longer.
            if (bounded && ++sinceClock >= stride) {
                sinceClock = 0;
                const auto now = std::chrono::steady_clock::now();
                if (now - start >= slice) {
                    sliceOver = true;
                    break;
                }
                if (now - lastClock > slice / 64) stride = 1;
                lastClock = now;
            }
        }
        bool wake = false;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (cursor < current.size() && sliceOver) {
                wake = NeedsWakeUp();
            } else if (cursor == current.size()) {
                current.clear();
                cursor = 0;
                // Kept for the queue's next entries: growing a new vector for every
                // wake-up's worth of entries cost the producer more than queueing them.
                if (current.capacity() > spare.capacity()) spare.swap(current);
            }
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
        ++m_shared->queued;
        wake = m_shared->NeedsWakeUp();
    }
    if (wake) Shared::PostWakeUp(m_shared);
}

void CUiPostQueue::PostMerged(Entry entry, std::uintptr_t key, Merge merge) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        const MergeKey k {entry.hWnd, entry.message, key};
        const std::size_t at = m_shared->waiting.Find(k);
        if (at < m_shared->entries.size() && merge(m_shared->entries[at], entry)) {
            ++m_shared->merged;
        } else {
            m_shared->waiting.Set(k, m_shared->entries.size());
            m_shared->entries.push_back(std::move(entry));
            ++m_shared->queued;
            wake = m_shared->NeedsWakeUp();
        }
    }
    if (wake) Shared::PostWakeUp(m_shared);
}

bool CUiPostQueue::Waits(HWND hWnd, UINT message, std::uintptr_t key) const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->waiting.Find(MergeKey {hWnd, message, key}) < m_shared->entries.size();
}

void CUiPostQueue::Send(Entry entry) {
    if (!IsUiThread()) {
        Post(std::move(entry));
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->entries.push_back(std::move(entry));
        ++m_shared->queued;
    }
    Deliver();
}

void CUiPostQueue::Deliver() {
    if (IsUiThread()) m_shared->Deliver(false, m_shared);
}

BOOL CUiPostQueue::WaitUntilBelow(std::size_t limit, const std::function<bool()>& stop) {
    {
        // Below the limit nothing waits: a wake-up the pacing holds back stays owed
        // (the parse thread passes here before every chunk it reads).
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (m_shared->Undelivered() <= limit) return TRUE;
    }
    // What the wait is for needs a wake-up: one the pacing holds back goes first.
    WakeUpIfOwed(true);
    std::unique_lock<std::mutex> lock(m_shared->mutex);
    while (m_shared->Undelivered() > limit) {
        if (stop && stop()) return FALSE;
        m_shared->drained.wait_for(lock, std::chrono::milliseconds(5));
    }
    return TRUE;
}

void CUiPostQueue::SetSliceTime(std::chrono::microseconds slice) { m_shared->sliceUs = slice.count(); }

void CUiPostQueue::PaceWakeUps(std::chrono::microseconds gap) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->pacedThread = std::this_thread::get_id();
        m_shared->wakeGap = gap;
        // Whatever waits for a held-back wake-up is not left behind by a change.
        if (m_shared->wakeOwed && !m_shared->wakePending) wake = m_shared->wakePending = true;
        m_shared->wakeOwed = false;
    }
    if (wake) Shared::PostWakeUp(m_shared);
}

void CUiPostQueue::WakeUpIfOwed(bool now) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        if (!m_shared->wakeOwed) return;
        if (!m_shared->wakePending) {
            const auto at = std::chrono::steady_clock::now();
            if (!now && at - m_shared->lastWake < m_shared->wakeGap) return;
            m_shared->lastWake = at;
            wake = m_shared->wakePending = true;
        }
        m_shared->wakeOwed = false;
    }
    if (wake) Shared::PostWakeUp(m_shared);
}

void CUiPostQueue::Discard() {
    std::vector<Entry> dropped;
    {
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        dropped.swap(m_shared->entries);
        m_shared->queued -= dropped.size();
        m_shared->waiting.Clear();
        m_shared->wakeOwed = false;
        m_shared->discards.fetch_add(1, std::memory_order_release);
        // On the interface thread what a delivery had taken goes too; elsewhere that
        // delivery drops it when it comes to its next entry.
        if (IsUiThread()) m_shared->DropDiscarded();
    }
    m_shared->drained.notify_all();
}

std::size_t CUiPostQueue::GetQueued() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->Undelivered();
}

long long CUiPostQueue::GetWakeUps() const { return m_shared->wakeUps; }

long long CUiPostQueue::GetMerged() const {
    std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->merged;
}
