// Copies handed to another thread and written over once it lets go: a copy still
// held is never given again, one let go of is, and more in flight than the ring
// keeps come as copies of their own.
#include "SnapshotRing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

TEST(SnapshotRing, AHeldCopyIsNeverGivenAgainAndALetGoOneIs) {
    CSnapshotRing<std::string, 4> ring;
    std::shared_ptr<std::string> a = ring.Take();
    std::shared_ptr<std::string> b = ring.Take();
    EXPECT_NE(a.get(), b.get());
    *a = "a";
    std::string* const first = a.get();
    a.reset();
    // b is still held: the ring gives a's copy again, with what was written in it.
    std::shared_ptr<std::string> c = ring.Take();
    std::shared_ptr<std::string> d = ring.Take();
    EXPECT_TRUE(c.get() == first || d.get() == first);
    EXPECT_NE(c.get(), b.get());
    EXPECT_NE(d.get(), b.get());
    // Past its size, copies of their own that the ring does not keep.
    std::shared_ptr<std::string> e = ring.Take();
    std::shared_ptr<std::string> f = ring.Take();
    EXPECT_EQ(ring.GetSize(), 4u);
    const std::set<std::string*> given {b.get(), c.get(), d.get(), e.get(), f.get()};
    EXPECT_EQ(given.size(), 5u);
    EXPECT_EQ(f.use_count(), 1);
}

TEST(SnapshotRing, ACopyComesBackOnlyAfterTheOtherThreadIsDoneWithIt) {
    // The taker writes a number into each copy; the reader checks that what it
    // reads is the number it was handed with, and lets go. A copy written again
    // while the reader still read it would show another number.
    CSnapshotRing<std::pair<long, std::string>, 64> ring;
    std::mutex lock;
    std::deque<std::pair<long, std::shared_ptr<std::pair<long, std::string>>>> handed;
    std::atomic<bool> done {false};
    std::atomic<long> wrong {0}, read {0};
    std::thread reader([&] {
        for (;;) {
            std::pair<long, std::shared_ptr<std::pair<long, std::string>>> item;
            bool finished = false;
            {
                std::lock_guard<std::mutex> g(lock);
                finished = handed.empty() && done;
                if (!handed.empty()) {
                    item = std::move(handed.front());
                    handed.pop_front();
                }
            }
            if (finished) return;
            if (!item.second) {
                std::this_thread::yield();
                continue;
            }
            for (int k = 0; k < 3; ++k)
                if (item.second->first != item.first || item.second->second != std::to_string(item.first)) ++wrong;
            ++read;
        }
    });
    constexpr long kCount = 200000;
    for (long i = 0; i < kCount; ++i) {
        std::shared_ptr<std::pair<long, std::string>> copy = ring.Take();
        copy->first = i;
        copy->second = std::to_string(i);
        std::lock_guard<std::mutex> g(lock);
        handed.emplace_back(i, std::move(copy));
    }
    done = true;
    reader.join();
    EXPECT_EQ(read.load(), kCount);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(ring.GetSize(), 64u);
}
