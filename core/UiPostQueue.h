#pragma once
// Messages for the interface thread that need not wake it one at a time. Another
// thread queues them; the first one queued posts a single wake-up, which delivers
// everything queued by then, in order, each to its window's handler as a send from
// the interface thread would. A stream of many thousand messages a second so costs
// a few wake-ups of the interface thread instead of one per message. A wake-up
// delivers for a few milliseconds at most and leaves the rest to the next one, so
// paints, timers and input run in between; a producer that runs far ahead waits
// (WaitUntilBelow) instead of growing the queue without bound.
#include "WinMessages.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class CUiPostQueue {
public:
    struct Entry {
        HWND hWnd = nullptr;
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        std::shared_ptr<void> keepAlive;  // what wParam or lParam point into, held until delivered
        std::function<void()> before;     // runs on the interface thread right before the handler
        // An entry with message 0 runs `before` alone (while its window stands, or
        // always without one): work for the interface thread in the queue's order.
    };

    CUiPostQueue();
    ~CUiPostQueue();  // what still waits is dropped

    // Queued; the interface thread is woken unless a wake-up is already pending.
    void Post(Entry entry);
    // Folds an entry into one that waits for the same window and message under the
    // same key (the waiting one keeps its place); true when it did.
    using Merge = bool (*)(Entry& waiting, Entry& incoming);
    // As Post, unless an entry for the same window and message with the same key
    // still waits (no delivery has taken it yet) and `merge` folds the new one into
    // it. For messages whose handler reads what is current when it runs (a record
    // of the vehicle table) or that carry a change another one may extend: one
    // delivery instead of several when the interface thread falls behind.
    void PostMerged(Entry entry, std::uintptr_t key, Merge merge);
    // Keeps the waiting entry and drops the new one: its handler reads the same
    // current state when it runs.
    static bool KeepWaiting(Entry&, Entry&) { return true; }
    // Whether an entry for the window and message under the key waits to be merged
    // into (no delivery has taken it yet): a caller whose merge keeps the waiting
    // entry need not make a new one.
    bool Waits(HWND hWnd, UINT message, std::uintptr_t key) const;
    // On the interface thread: everything queued before, then this, delivered now.
    // On any other thread: as Post.
    void Send(Entry entry);
    // Interface thread: delivers what is queued now. A window that is gone gets
    // nothing (its entry is dropped). Called from a handler that a delivery runs
    // (in a nested loop of it), it goes on where that delivery is: when it returns,
    // everything queued before the call has been delivered, once each, in order.
    void Deliver();
    // Producer threads: waits while more than `limit` entries are queued, until the
    // interface thread has delivered enough or `stop` answers true (asked every few
    // milliseconds). FALSE when it ended by `stop`. Never waits on the interface thread.
    BOOL WaitUntilBelow(std::size_t limit, const std::function<bool()>& stop);
    // The most a wake-up delivers before it hands the rest to the next wake-up.
    void SetSliceTime(std::chrono::microseconds slice);
    // Called on a producer thread that queues a steady stream: its own entries wake
    // the interface thread at most once per `gap`; one that comes sooner leaves the
    // wake-up owed, and the producer hands it over with WakeUpIfOwed between pieces
    // of its work and before it waits or sleeps (WaitUntilBelow does so itself). A gap
    // of zero wakes at once again. Other threads' entries always wake at once.
    void PaceWakeUps(std::chrono::microseconds gap);
    // The pacing producer: posts the owed wake-up when the gap has passed, or at once
    // with `now`.
    void WakeUpIfOwed(bool now);
    // Drops what waits, and what a delivery has taken but not reached yet.
    void Discard();
    // Entries not delivered yet (also those a delivery in progress has not reached).
    std::size_t GetQueued() const;
    // Entries folded into waiting ones so far (statistics, tests).
    long long GetMerged() const;
    // Wake-ups posted so far (statistics, tests).
    long long GetWakeUps() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
