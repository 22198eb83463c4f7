// What the server owes a link and how long it may take: the rules alone, on a
// clock the test gives (milliseconds from the connect, bound 1000).
#include "LinkWatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int kLimit = 1000;

// A chunk as the receive thread hands it over and the parser leaves it: the records
// it finished, whether it ends inside a frame, whether it consumed nothing.
struct Chunk {
    std::int64_t at;
    int bytes;
    std::vector<BYTE> records;
    bool frameOpen = false;
    bool nothingConsumed = false;
};

bool Feed(CLinkWatch& watch, const Chunk& c) {
    watch.BytesCame(c.bytes, c.at);
    for (BYTE r : c.records) watch.RecordSeen(r);
    return watch.ChunkParsed(c.bytes, c.frameOpen, c.nothingConsumed, !c.records.empty(), c.at);
}

void Connect(CLinkWatch& watch) {
    watch.SetLimit(kLimit);
    watch.Reset(0);
}

TEST(LinkWatch, TellsWhatTheServerStillOwesPastTheBound) {
    const BYTE kAnswer = 0x10, kList = 0x50, kListEnd = 0x14, kSnapshot = 0x48, kClass = 0x5E;
    struct Case {
        const char* name;
        bool awaitAnswer;
        std::vector<Chunk> chunks;
        std::int64_t at;
        CLinkWatch::Stall expected;
    } cases[] = {
        {"answer in time", true, {{200, 30, {kAnswer}}}, 5000, CLinkWatch::None},
        {"no answer, just before the bound", true, {}, 999, CLinkWatch::None},
        {"no answer at the bound", true, {}, 1000, CLinkWatch::NoAnswer},
        {"bytes that hold no frame are no answer", true, {{100, 5, {}}}, 1000, CLinkWatch::NoAnswer},
        {"a frame trickled in runs out from its sync bytes", false,
         {{0, 2, {}, true, true}, {400, 1, {}, true, true}, {800, 1, {}, true, true}}, 1000,
         CLinkWatch::FrameUnfinished},
        {"a frame finished in time", false, {{0, 10, {}, true, true}, {900, 100, {kClass}}}, 5000, CLinkWatch::None},
        {"a frame begun behind a finished one has a bound of its own", false,
         {{0, 2, {}, true, true}, {900, 300, {kClass}, true, false}}, 1500, CLinkWatch::None},
        {"... which runs out in its turn", false, {{0, 2, {}, true, true}, {900, 300, {kClass}, true, false}}, 1900,
         CLinkWatch::FrameUnfinished},
        {"the vehicle list begun, then silence", false, {{0, 500, {kClass, kList}}}, 1000, CLinkWatch::ListUnfinished},
        {"a list longer than the bound that keeps coming", false,
         {{0, 500, {kList}}, {600, 500, {kList}}, {1200, 500, {kList}}, {1800, 500, {kList}}}, 2700, CLinkWatch::None},
        {"the list ended", false, {{0, 500, {kList, kListEnd}}}, 5000, CLinkWatch::None},
        {"the list ended by the status snapshots", false, {{0, 500, {kList}}, {300, 50, {kSnapshot}}}, 5000,
         CLinkWatch::None},
        {"a list after the first one is not watched", false, {{0, 500, {kList, kListEnd}}, {100, 50, {kList}}}, 5000,
         CLinkWatch::None},
    };
    for (const Case& c : cases) {
        CLinkWatch watch;
        Connect(watch);
        if (c.awaitAnswer) watch.AwaitAnswer(0);
        for (const Chunk& chunk : c.chunks) Feed(watch, chunk);
        EXPECT_EQ(watch.Check(c.at), c.expected) << c.name;
    }
}

TEST(LinkWatch, JudgesNothingWhileTheParserIsBehindOrAfterANewConnect) {
    CLinkWatch watch;
    Connect(watch);
    watch.AwaitAnswer(0);
    Feed(watch, {0, 2, {}, true, true});
    // Bytes handed over that the parser has yet to read may hold all that is owed.
    watch.BytesCame(300, 500);
    EXPECT_EQ(watch.Check(5000), CLinkWatch::None);
    watch.ChunkParsed(300, true, true, false, 5001);
    EXPECT_EQ(watch.Check(5001), CLinkWatch::NoAnswer);
    watch.Reset(6000);
    EXPECT_EQ(watch.Check(60000), CLinkWatch::None);
    EXPECT_FALSE(watch.GaveUp());
}

TEST(LinkWatch, WaitsNoLongerThanTheNextBound) {
    CLinkWatch watch;
    Connect(watch);
    EXPECT_EQ(watch.MsToWait(300), kLimit);  // nothing owed: a login sent meanwhile is owed from then
    watch.AwaitAnswer(0);
    EXPECT_EQ(watch.MsToWait(300), 700);
    Feed(watch, {200, 40, {0x10, 0x50}});  // answered; the list begun
    EXPECT_EQ(watch.MsToWait(300), 900);
    Feed(watch, {250, 2, {}, true, false});  // and a frame begun
    EXPECT_EQ(watch.MsToWait(300), 950);
    // Bytes the parser has yet to read may begin a bound: asked again soon.
    watch.BytesCame(10, 400);
    EXPECT_EQ(watch.MsToWait(400), 100);
}

TEST(LinkWatch, TheOpeningIsCompleteOnceTheAnswerCameAndTheListEnded) {
    struct Case {
        const char* name;
        std::vector<Chunk> chunks;
        int completedAt;  // the chunk that completes it, -1 none
    } cases[] = {
        {"answer, list, end", {{10, 30, {0x10}}, {20, 900, {0x5E, 0x50, 0x50}}, {30, 5, {0x14}}, {40, 90, {0x48}}}, 2},
        {"all in one chunk", {{10, 900, {0x10, 0x50, 0x14}}}, 0},
        {"answer, then the list cut", {{10, 30, {0x10}}, {20, 900, {0x50}, true, false}}, -1},
        {"the first whole frame is the answer, whatever it holds", {{10, 900, {0x50, 0x14}}}, 0},
    };
    for (const Case& c : cases) {
        CLinkWatch watch;
        Connect(watch);
        watch.AwaitAnswer(0);
        int completed = -1;
        for (std::size_t i = 0; i < c.chunks.size(); ++i)
            if (Feed(watch, c.chunks[i])) {
                EXPECT_EQ(completed, -1) << c.name << ": told twice";
                completed = static_cast<int>(i);
            }
        EXPECT_EQ(completed, c.completedAt) << c.name;
    }
}

}  // namespace
