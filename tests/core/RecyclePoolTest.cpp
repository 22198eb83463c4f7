// The pool that takes back what the link handed to the interface thread.
#include "RecyclePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The live count is one static shared by the tests here, and they compare it with absolute
// numbers, so a test has to end with its pool and objects gone. The string and the list give an
// object contents whose survival in the pool can be seen.
struct Counted {
    static inline std::atomic<int> alive {0};
    Counted() { ++alive; }
    ~Counted() { --alive; }
    std::string text;
    std::list<std::string> path;
};

TEST(RecyclePool, GivesBackWhatCameBackAsItWasLeftAndKeepsABoundedNumber) {
    auto pool = std::make_shared<CRecyclePool<Counted, 2>>();
    const Counted* first = nullptr;
    {
        std::shared_ptr<Counted> a = pool->Take();
        a->text = std::string(100, 'x');
        a->path = {"停车", "一队", "公司A"};
        first = a.get();
    }
    EXPECT_EQ(pool->GetSpareCount(), 1u);
    {
        std::shared_ptr<Counted> again = pool->Take();
        // The same address and the old text show that Take neither makes a new object nor wipes
        // the spare one: whoever takes an object must overwrite what it held.
        EXPECT_EQ(again.get(), first);
        EXPECT_EQ(again->text, std::string(100, 'x'));
        EXPECT_EQ(again->path.size(), 3u);
        EXPECT_EQ(pool->GetSpareCount(), 0u);
    }
    {
        std::vector<std::shared_ptr<Counted>> many;
        // The one spare serves the first take and four objects are made, so five live; on their
        // return the pool keeps two, its bound.
        for (int i = 0; i < 5; ++i) many.push_back(pool->Take());
        EXPECT_EQ(Counted::alive, 5);
    }
    EXPECT_EQ(pool->GetSpareCount(), 2u);  // three were freed
    EXPECT_EQ(Counted::alive, 2);
    pool.reset();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RecyclePool, ObjectsOutlivingThePoolAreFreedWhenTheyComeBack) {
    auto pool = std::make_shared<CRecyclePool<Counted>>();
    std::shared_ptr<Counted> held = pool->Take();
    pool.reset();
    EXPECT_EQ(Counted::alive, 1);
    held.reset();
    EXPECT_EQ(Counted::alive, 0);
}

TEST(RecyclePool, TakenOnOneThreadAndGivenBackOnAnother) {
    auto pool = std::make_shared<CRecyclePool<Counted, 64>>();
    std::atomic<bool> done {false};
    std::vector<std::shared_ptr<Counted>> handed;
    std::mutex lock;
    std::thread giver([&] {
        for (;;) {
            std::vector<std::shared_ptr<Counted>> batch;
            {
                std::lock_guard<std::mutex> g(lock);
                batch.swap(handed);
            }
            // Dropping the references outside the lock sends objects back to the pool while the
            // main thread may be in Take.
            batch.clear();
            if (done && batch.empty()) {
                // done is set after the last push, so a list found empty under the lock once done
                // was seen stays empty.
                std::lock_guard<std::mutex> g(lock);
                if (handed.empty()) return;
            }
        }
    });
    for (int i = 0; i < 20000; ++i) {
        std::shared_ptr<Counted> c = pool->Take();
        c->text = std::to_string(i);
        std::lock_guard<std::mutex> g(lock);
        handed.push_back(std::move(c));
    }
    done = true;
    giver.join();
    EXPECT_LE(pool->GetSpareCount(), 64u);
    EXPECT_EQ(Counted::alive, static_cast<int>(pool->GetSpareCount()));
}

}  // namespace
