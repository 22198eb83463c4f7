#pragma once
// Objects the link hands to the interface thread come back here when that thread
// is done with them, and are filled again by the link: assigning into an object
// keeps the storage of its texts and lists, where a new object per record was
// allocated on one thread and freed on the other, with every text and list node.
// At most KEPT objects wait; the rest are freed. The pool may go before the
// objects it gave out: those are then freed as they come back.
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

template <class T, std::size_t KEPT = 1024>
class CRecyclePool : public std::enable_shared_from_this<CRecyclePool<T, KEPT>> {
public:
    // An object to fill: one given back earlier, as it was left, or a new one.
    // Any thread.
    std::shared_ptr<T> Take() {
        std::unique_ptr<T> object;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.empty()) {
                object = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        if (!object) object = std::make_unique<T>();
        std::weak_ptr<CRecyclePool> home = this->weak_from_this();
        return std::shared_ptr<T>(object.release(), [home](T* done) {
            std::unique_ptr<T> owned(done);
            if (auto pool = home.lock()) pool->GiveBack(std::move(owned));
        });
    }
    std::size_t GetSpareCount() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_spare.size();
    }

private:
    void GiveBack(std::unique_ptr<T> object) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_spare.size() < KEPT) m_spare.push_back(std::move(object));
    }
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_spare;
};
