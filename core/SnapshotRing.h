#pragma once
// Copies one thread fills and hands to another, which lets go of them when done:
// the filling thread takes the next copy no one else holds any more and writes over
// it, keeping its texts' storage. Nothing is locked or allocated per copy once the
// ring has grown to what is in flight, where a pool that took its copies back under
// a lock cost both threads the lock, and the shared pointer's block a new
// allocation, at every record.
//
// One thread only calls Take. The copies go out as shared pointers; a copy whose
// pointers have all gone (use_count 1: the ring's own) is free. The acquire fence
// after seeing that pairs with the release of the other thread's last pointer, so
// what that thread read of the copy is done before it is written again.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

template <class T, std::size_t MAX = 4096>
class CSnapshotRing {
public:
    std::shared_ptr<T> Take() {
        // Copies come back about in the order they went: the next one is mostly free.
        for (std::size_t tries = 0; tries < 8 && !m_slots.empty(); ++tries) {
            std::shared_ptr<T>& slot = m_slots[m_next];
            m_next = (m_next + 1) % m_slots.size();
            if (slot.use_count() == 1) {
                std::atomic_thread_fence(std::memory_order_acquire);
                return slot;
            }
        }
        if (m_slots.size() < MAX) {
            m_slots.push_back(std::make_shared<T>());
            return m_slots.back();
        }
        // More in flight than the ring keeps: a copy of its own, freed when done.
        return std::make_shared<T>();
    }
    std::size_t GetSize() const { return m_slots.size(); }

private:
    std::vector<std::shared_ptr<T>> m_slots;
    std::size_t m_next = 0;
};
