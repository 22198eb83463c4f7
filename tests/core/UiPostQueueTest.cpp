// Messages queued for the interface thread behind one wake-up: every one arrives, in
// order, with its hand-over state, and a stream costs far fewer wake-ups than messages.
#include "UiPostQueue.h"
#include "Wnd.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// Records (message, wParam, the hand-over value seen during the call).
class CSinkWnd : public CWnd {
public:
    struct Got {
        UINT message;
        WPARAM wParam;
        long handOver;
    };
    std::vector<Got> got;
    long handOver = -1;
    std::function<void(const Got&)> onGot;
    BOOL CreateTop() { return CreateEx(0, nullptr, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message < WM_USER) return CWnd::WindowProc(message, wParam, lParam);
        got.push_back({message, wParam, handOver});
        if (onGot) onGot(got.back());
        return 0;
    }
};

constexpr UINT kMsg = WM_USER + 7;
constexpr UINT kOther = WM_USER + 8;

// Merges by taking the newer value (lParam holds the key's own value, wParam the
// value to deliver); refuses keys above 100, as a merge may.
bool TakeNewer(CUiPostQueue::Entry& waiting, CUiPostQueue::Entry& incoming) {
    if (incoming.lParam > 100) return false;
    waiting.wParam = incoming.wParam;
    return true;
}

// Waits without running the interface thread's loop.
bool WaitUntil(const std::function<bool()>& pred, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(UiPostQueue, AStreamFromAWorkerArrivesWholeInOrderBehindFewWakeUps) {
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    constexpr int kCount = 20000;
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            CUiPostQueue::Entry e {sink.m_hWnd, kMsg, static_cast<WPARAM>(i), 0, nullptr,
                                   [&sink, i] { sink.handOver = i; }};
            if (i % 2) queue.Send(std::move(e));  // from a worker a send queues as well
            else queue.Post(std::move(e));
        }
    });
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() >= static_cast<std::size_t>(kCount); }, 10000));
    worker.join();
    PumpFor(20);
    ASSERT_EQ(sink.got.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        ASSERT_EQ(sink.got[i].wParam, static_cast<WPARAM>(i));
        ASSERT_EQ(sink.got[i].handOver, i) << "the hand-over of entry " << i << " was not the one set for it";
    }
    EXPECT_LT(queue.GetWakeUps(), kCount / 4);
    EXPECT_EQ(queue.GetQueued(), 0u);
    sink.DestroyWindow();
}

TEST(UiPostQueue, AWakeUpDeliversForItsSliceAndLeavesTheRestForTheNextInOrder) {
    // Slow handlers: one wake-up must not hold the interface thread for all of them.
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    queue.SetSliceTime(std::chrono::milliseconds(4));
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i)
        queue.Post({sink.m_hWnd, kMsg, static_cast<WPARAM>(i), 0, nullptr, [] {
                        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                        while (std::chrono::steady_clock::now() < until) {
                        }
                    }});
    // Posted after the queue's wake-up: it runs between two slices.
    std::size_t seenBetween = 0;
    bool ran = false;
    PostToUiThread([&] {
        seenBetween = sink.got.size();
        ran = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == static_cast<std::size_t>(kCount); }, 10000));
    EXPECT_TRUE(ran);
    EXPECT_GT(seenBetween, 0u);
    EXPECT_LT(seenBetween, static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) EXPECT_EQ(sink.got[i].wParam, static_cast<WPARAM>(i));
    EXPECT_EQ(queue.GetQueued(), 0u);
    sink.DestroyWindow();
}

TEST(UiPostQueue, AProducerFarAheadWaitsForTheInterfaceThreadOrItsStop) {
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    constexpr std::size_t kLimit = 64;
    constexpr int kCount = 2000;
    std::atomic<int> posted {0};
    std::atomic<std::size_t> most {0};
    std::thread worker([&] {
        for (int i = 0; i < kCount; ++i) {
            ASSERT_TRUE(queue.WaitUntilBelow(kLimit, nullptr));
            queue.Post({sink.m_hWnd, kMsg, static_cast<WPARAM>(i), 0, nullptr, nullptr});
            most = std::max<std::size_t>(most, queue.GetQueued());
            ++posted;
        }
    });
    // The interface thread does not run: the worker stops at the limit.
    EXPECT_TRUE(WaitUntil([&] { return posted.load() > static_cast<int>(kLimit); }, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(posted.load(), static_cast<int>(kLimit) + 1);
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == static_cast<std::size_t>(kCount); }, 10000));
    worker.join();
    EXPECT_LE(most.load(), kLimit + 1);
    for (int i = 0; i < kCount; ++i) ASSERT_EQ(sink.got[i].wParam, static_cast<WPARAM>(i));

    // A stop ends the wait although nothing was delivered.
    for (std::size_t i = 0; i <= kLimit; ++i) queue.Post({sink.m_hWnd, kMsg, 0, 0, nullptr, nullptr});
    std::atomic<bool> stop {false};
    std::atomic<int> waited {-1};
    std::thread stopped([&] { waited = queue.WaitUntilBelow(kLimit, [&] { return stop.load(); }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(waited.load(), -1);
    stop = true;
    stopped.join();
    EXPECT_EQ(waited.load(), FALSE);
    queue.Discard();
    sink.DestroyWindow();
}

TEST(UiPostQueue, ASendOnTheInterfaceThreadDeliversWhatWaitsFirstThenItself) {
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    queue.Post({sink.m_hWnd, kMsg, 1, 0, nullptr, nullptr});
    queue.Post({sink.m_hWnd, kMsg, 2, 0, nullptr, nullptr});
    EXPECT_TRUE(sink.got.empty());  // posted: not yet
    queue.Send({sink.m_hWnd, kMsg, 3, 0, nullptr, nullptr});
    ASSERT_EQ(sink.got.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(sink.got[i].wParam, static_cast<WPARAM>(i + 1));
    PumpFor(20);  // the wake-up that was posted finds nothing more
    EXPECT_EQ(sink.got.size(), 3u);
    sink.DestroyWindow();
}

// A handler that turns a nested loop (a page call) may see the queue delivered again
// inside it, by the next wake-up or by its owner's Deliver on a stop: that delivery
// goes on where the outer one is, so each entry arrives once and in order, and a
// Deliver that returns has delivered everything queued before it. A Discard there,
// or from another thread while a handler runs, drops what the outer delivery had
// not reached.
TEST(UiPostQueue, ADeliveryInsideAHandlerGoesOnWhereTheOuterOneIs) {
    EnsureUi();
    enum Inside { kDeliver, kPump, kDiscard, kDiscardElsewhere };
    const struct {
        const char* name;
        Inside inside;
        std::vector<WPARAM> expected;  // what the sink gets, in order
    } cases[] = {
        // 1..5 queued; the handler of 2 queues 6 and then delivers (or pumps) inside.
        {"Deliver", kDeliver, {1, 2, 3, 4, 5, 6, 7}},
        {"nested loop", kPump, {1, 2, 3, 4, 5, 6, 7}},
        {"Discard", kDiscard, {1, 2, 7}},
        {"Discard on another thread", kDiscardElsewhere, {1, 2, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CSinkWnd sink;
        ASSERT_TRUE(sink.CreateTop());
        CUiPostQueue queue;
        bool checked = false;
        sink.onGot = [&](const CSinkWnd::Got& got) {
            if (got.wParam != 2) return;
            queue.Post({sink.m_hWnd, kMsg, 6, 0, nullptr, nullptr});
            switch (c.inside) {
            case kDeliver:
                queue.Deliver();
                // Everything before the call is there: the outer delivery's rest too.
                checked = sink.got.size() == 6u && queue.GetQueued() == 0;
                break;
            case kPump: checked = PumpUntil([&] { return sink.got.size() == 6u; }, 2000); break;
            case kDiscard:
                queue.Discard();
                checked = queue.GetQueued() == 0;
                break;
            case kDiscardElsewhere: {
                std::thread other([&] { queue.Discard(); });
                other.join();
                checked = true;
                break;
            }
            }
        };
        for (WPARAM i = 1; i <= 5; ++i) queue.Post({sink.m_hWnd, kMsg, i, 0, nullptr, nullptr});
        queue.Deliver();
        EXPECT_TRUE(checked);
        queue.Send({sink.m_hWnd, kMsg, 7, 0, nullptr, nullptr});
        PumpFor(20);
        std::vector<WPARAM> got;
        for (const auto& g : sink.got) got.push_back(g.wParam);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(queue.GetQueued(), 0u);
        sink.DestroyWindow();
    }
}

TEST(UiPostQueue, AnEntryWithoutAMessageRunsItsWorkInTheQueuesOrderWhileItsWindowStands) {
    EnsureUi();
    CSinkWnd sink, gone;
    ASSERT_TRUE(sink.CreateTop());
    ASSERT_TRUE(gone.CreateTop());
    std::vector<int> order;
    CUiPostQueue queue;
    sink.onGot = [&](const CSinkWnd::Got& got) { order.push_back(static_cast<int>(got.wParam)); };
    queue.Post({sink.m_hWnd, kMsg, 1, 0, nullptr, nullptr});
    queue.Post({sink.m_hWnd, 0, 0, 0, nullptr, [&] { order.push_back(2); }});
    queue.Post({gone.m_hWnd, 0, 0, 0, nullptr, [&] { order.push_back(-1); }});
    queue.Post({nullptr, 0, 0, 0, nullptr, [&] { order.push_back(3); }});
    queue.Post({sink.m_hWnd, kMsg, 4, 0, nullptr, nullptr});
    gone.DestroyWindow();
    ASSERT_TRUE(PumpUntil([&] { return order.size() >= 4u; }));
    EXPECT_EQ(order, (std::vector<int> {1, 2, 3, 4}));
    EXPECT_EQ(sink.got.size(), 2u);  // the work alone sends no message
    sink.DestroyWindow();
}

TEST(UiPostQueue, GoneWindowsAndAGoneQueueGetNothingAndHeldDataIsFreed) {
    EnsureUi();
    CSinkWnd kept, gone;
    ASSERT_TRUE(kept.CreateTop());
    ASSERT_TRUE(gone.CreateTop());
    auto data = std::make_shared<int>(5);
    std::weak_ptr<int> watch = data;
    {
        CUiPostQueue queue;
        queue.Post({gone.m_hWnd, kMsg, 1, 0, data, nullptr});
        queue.Post({kept.m_hWnd, kMsg, 2, 0, data, nullptr});
        data.reset();
        gone.DestroyWindow();
        EXPECT_TRUE(PumpUntil([&] { return kept.got.size() == 1; }));
        EXPECT_TRUE(watch.expired());
        // Queued, then the queue goes before its wake-up runs.
        queue.Post({kept.m_hWnd, kMsg, 3, 0, nullptr, nullptr});
    }
    PumpFor(30);
    ASSERT_EQ(kept.got.size(), 1u);
    EXPECT_EQ(kept.got[0].wParam, 2u);
    kept.DestroyWindow();
}

TEST(UiPostQueue, EntriesOfOneKeyMergeWhileTheyWaitInTheFirstOnesPlace) {
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    auto post = [&](UINT message, std::uintptr_t key, WPARAM value) {
        queue.PostMerged({sink.m_hWnd, message, value, static_cast<LPARAM>(key), nullptr, nullptr}, key, &TakeNewer);
    };
    // (message, key, value): merged per message and key; key 200's merge refuses.
    post(kMsg, 1, 10);
    post(kMsg, 2, 20);
    queue.Post({sink.m_hWnd, kMsg, 99, 0, nullptr, nullptr});
    post(kMsg, 1, 11);
    post(kOther, 1, 30);
    post(kMsg, 200, 40);
    post(kMsg, 2, 21);
    post(kMsg, 200, 41);
    post(kMsg, 1, 12);
    EXPECT_EQ(queue.GetQueued(), 6u);
    EXPECT_EQ(queue.GetMerged(), 3);
    // The first delivery posts the same key again: a delivery has taken the waiting
    // one, so the new one is queued on its own and comes after.
    bool again = false;
    sink.onGot = [&](const CSinkWnd::Got&) {
        if (!again) post(kMsg, 1, 13);
        again = true;
    };
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 7; }));
    PumpFor(20);
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const auto& g : sink.got) got.emplace_back(g.message, g.wParam);
    const std::vector<std::pair<UINT, WPARAM>> expected = {{kMsg, 12}, {kMsg, 21}, {kMsg, 99}, {kOther, 30},
                                                           {kMsg, 40}, {kMsg, 41}, {kMsg, 13}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(queue.GetQueued(), 0u);
    sink.DestroyWindow();
}

TEST(UiPostQueue, MergedUpdatesFromAWorkerEndWithEachKeysLastValue) {
    // A worker far ahead of the interface thread: fewer deliveries than posts, none
    // lost (delivered plus merged is what was posted), and each key's last
    // delivery carries its last value.
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    constexpr int kKeys = 50, kRounds = 400;
    std::atomic<bool> done {false};
    std::thread worker([&] {
        for (int round = 0; round < kRounds; ++round)
            for (int key = 0; key < kKeys; ++key)
                queue.PostMerged({sink.m_hWnd, kMsg, static_cast<WPARAM>(key * 100000 + round), key, nullptr, nullptr},
                                 static_cast<std::uintptr_t>(key), &TakeNewer);
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done && queue.GetQueued() == 0; }, 20000));
    worker.join();
    PumpFor(20);
    std::vector<int> last(kKeys, -1);
    for (const auto& g : sink.got) {
        const int key = static_cast<int>(g.wParam / 100000), round = static_cast<int>(g.wParam % 100000);
        ASSERT_GT(round, last[key]) << "key " << key << " went back";
        last[key] = round;
    }
    for (int key = 0; key < kKeys; ++key) EXPECT_EQ(last[key], kRounds - 1) << "key " << key;
    EXPECT_EQ(static_cast<long long>(sink.got.size()) + queue.GetMerged(), kKeys * kRounds);
    sink.DestroyWindow();
}

TEST(UiPostQueue, MergesFollowAPlainSearchOverManyKeysAndDeliveries) {
    // Rounds of posts over thousands of keys, two windows and two messages, each
    // round delivered whole: what arrives is what a plain search of the waiting
    // entries gives, however many keys a round files and however many rounds pass.
    EnsureUi();
    CSinkWnd first, second;
    ASSERT_TRUE(first.CreateTop());
    ASSERT_TRUE(second.CreateTop());
    std::vector<std::pair<HWND, WPARAM>> delivered;
    first.onGot = [&](const CSinkWnd::Got& g) { delivered.emplace_back(first.m_hWnd, g.wParam); };
    second.onGot = [&](const CSinkWnd::Got& g) { delivered.emplace_back(second.m_hWnd, g.wParam); };
    // Every seventh value refuses to merge; the waiting entry then stays as it is
    // and the new one waits behind, as the one its key now finds.
    auto merge = [](CUiPostQueue::Entry& waiting, CUiPostQueue::Entry& incoming) {
        if (incoming.wParam % 7 == 0) return false;
        waiting.wParam = incoming.wParam;
        return true;
    };
    CUiPostQueue queue;
    std::mt19937 random(21);
    WPARAM value = 1;
    long long merges = 0;
    for (int round = 0; round < 60; ++round) {
        const int keys = round % 3 == 0 ? 5000 : 1 + static_cast<int>(random() % 300);
        const int posts = 1 + static_cast<int>(random() % (2 * keys));
        std::vector<std::pair<HWND, WPARAM>> expected;
        std::map<std::tuple<HWND, UINT, std::uintptr_t>, std::size_t> waiting;
        for (int p = 0; p < posts; ++p) {
            const HWND wnd = random() % 2 ? first.m_hWnd : second.m_hWnd;
            const UINT message = random() % 2 ? kMsg : kOther;
            const std::uintptr_t key = random() % keys * 16;  // spaced as record addresses are
            const WPARAM v = value++;
            if (random() % 10 == 0) {  // a plain post between them
                queue.Post({wnd, message, v, 0, nullptr, nullptr});
                expected.emplace_back(wnd, v);
                continue;
            }
            queue.PostMerged({wnd, message, v, 0, nullptr, nullptr}, key, merge);
            auto it = waiting.find({wnd, message, key});
            if (it != waiting.end() && v % 7 != 0) {
                expected[it->second].second = v;
                ++merges;
            } else {
                waiting[{wnd, message, key}] = expected.size();
                expected.emplace_back(wnd, v);
            }
        }
        delivered.clear();
        queue.Deliver();
        ASSERT_EQ(delivered, expected) << "round " << round;
        ASSERT_EQ(queue.GetMerged(), merges) << "round " << round;
    }
    PumpFor(20);
    EXPECT_EQ(queue.GetQueued(), 0u);
    first.DestroyWindow();
    second.DestroyWindow();
}

// A thread of its own that runs one piece of work at a time, when asked, and
// returns when it is done; the asking thread does not run the interface loop.
class CProducer {
public:
    CProducer() : m_thread([this] { Run(); }) {}
    ~CProducer() {
        Do(nullptr);
        m_thread.join();
    }
    void Do(std::function<void()> work) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_work = std::move(work);
        m_has = true;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_has; });
    }

private:
    void Run() {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait(lock, [this] { return m_has; });
            const bool stop = !m_work;
            if (m_work) m_work();
            m_has = false;
            m_cv.notify_all();
            if (stop) return;
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::function<void()> m_work;
    bool m_has = false;
    std::thread m_thread;
};

TEST(UiPostQueue, APacedProducerWakesOncePerGapAndWhatItOwesIsNeverLeftBehind) {
    EnsureUi();
    CSinkWnd sink;
    ASSERT_TRUE(sink.CreateTop());
    CUiPostQueue queue;
    CProducer paced, other;
    auto post = [&](CProducer& from, WPARAM v) {
        from.Do([&queue, &sink, v] { queue.Post({sink.m_hWnd, kMsg, v, 0, nullptr, nullptr}); });
    };
    auto values = [&] {
        std::vector<WPARAM> out;
        for (const auto& g : sink.got) out.push_back(g.wParam);
        return out;
    };
    paced.Do([&] { queue.PaceWakeUps(std::chrono::seconds(30)); });
    // The first entry wakes at once; those within the gap leave the wake-up owed.
    post(paced, 1);
    EXPECT_EQ(queue.GetWakeUps(), 1);
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 1; }));
    post(paced, 2);
    post(paced, 3);
    paced.Do([&] { queue.WakeUpIfOwed(false); });  // the gap has not passed
    PumpFor(30);
    EXPECT_EQ(queue.GetWakeUps(), 1);
    EXPECT_EQ(values(), (std::vector<WPARAM> {1}));
    // Another thread's entry wakes at once and takes the owed ones along, in order;
    // the producer then owes nothing.
    post(other, 4);
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 4; }));
    paced.Do([&] { queue.WakeUpIfOwed(true); });
    PumpFor(20);
    EXPECT_EQ(queue.GetWakeUps(), 2);
    EXPECT_EQ(values(), (std::vector<WPARAM> {1, 2, 3, 4}));
    // Handed over at once when the producer is about to wait or sleep.
    post(paced, 5);
    PumpFor(20);
    EXPECT_EQ(sink.got.size(), 4u);
    paced.Do([&] { queue.WakeUpIfOwed(true); });
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 5; }));
    // Pacing ended: an owed wake-up goes with it, and entries wake at once again.
    post(paced, 6);
    paced.Do([&] { queue.PaceWakeUps(std::chrono::microseconds(0)); });
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 6; }));
    post(paced, 7);
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 7; }));
    EXPECT_EQ(queue.GetWakeUps(), 5);
    // A short gap: once it has passed, the owed wake-up goes without being forced.
    paced.Do([&] { queue.PaceWakeUps(std::chrono::milliseconds(5)); });
    post(paced, 8);
    post(paced, 9);
    paced.Do([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        queue.WakeUpIfOwed(false);
    });
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 9; }));
    EXPECT_EQ(values(), (std::vector<WPARAM> {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // A wait that does not wait (the queue below its limit) leaves the wake-up owed.
    paced.Do([&] { queue.PaceWakeUps(std::chrono::seconds(30)); });
    const long long wakeUps = queue.GetWakeUps();
    post(paced, 10);
    paced.Do([&] { EXPECT_TRUE(queue.WaitUntilBelow(16, nullptr)); });
    PumpFor(20);
    EXPECT_EQ(queue.GetWakeUps(), wakeUps);
    EXPECT_EQ(sink.got.size(), 9u);
    paced.Do([&] { queue.WakeUpIfOwed(true); });
    EXPECT_TRUE(PumpUntil([&] { return sink.got.size() == 10; }));
    // A producer far ahead under a long gap: its wait hands the owed wake-up over
    // instead of waiting for a delivery nothing would start.
    std::atomic<bool> done {false};
    std::thread ahead([&] {
        paced.Do([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            for (WPARAM v = 11; v < 400; ++v) {
                ASSERT_TRUE(queue.WaitUntilBelow(16, [&] { return std::chrono::steady_clock::now() > giveUp; }));
                queue.Post({sink.m_hWnd, kMsg, v, 0, nullptr, nullptr});
            }
            queue.WakeUpIfOwed(true);
        });
        done = true;
    });
    EXPECT_TRUE(PumpUntil([&] { return done && sink.got.size() == 399; }, 10000));
    ahead.join();
    for (std::size_t i = 0; i < sink.got.size(); ++i) ASSERT_EQ(sink.got[i].wParam, i + 1);
    EXPECT_EQ(queue.GetQueued(), 0u);
    sink.DestroyWindow();
}

}  // namespace
