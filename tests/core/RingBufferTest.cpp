/*
 * Checks a byte ring that one thread writes and another reads: the sizes it accepts, how much it
 * holds, and that bytes come out in the order they went in. Write and Read return the number of
 * bytes moved, which can be less than asked and is 0 on a full or an empty ring, so callers must
 * go by the result. The single-threaded tests pin these counts down, and the last test relies on
 * them to loop over short transfers between two threads.
 */
#include "Process.h"
#include "RingBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

TEST(RingBufferTest, SizesOutsideTheRangeBecomeTheDefault) {
    struct Case {
        // Both limits, 4096 and 10485760, are themselves accepted; one below or one above gives
        // 65536 rather than the nearest limit.
        std::int32_t asked, kept;
    } cases[] = {{4095, 65536}, {4096, 4096}, {10485760, 10485760}, {10485761, 65536}, {-1, 65536}, {262144, 262144}};
    for (const Case& c : cases) {
        CRingBuffer ring(c.asked);
        EXPECT_EQ(ring.GetSize(), c.kept) << c.asked;
        EXPECT_EQ(ring.GetFreeSize(), c.kept - 1);
    }
    CRingBuffer plain;
    EXPECT_EQ(plain.GetSize(), 65536);
}

// The main link's buffer is 10 MB: it takes memory as bytes come, not when it is
// made at the start.
TEST(RingBufferTest, ALargeBufferTakesNoMemoryBeforeBytesCome) {
    const long long before = process::GetOwnUsage().residentBytes;
    CRingBuffer ring(10485760);
    const long long after = process::GetOwnUsage().residentBytes;
    // 2 << 20 is 2097152 bytes, well under the 10485760 asked for, so touching the whole array
    // while making it would fail here, while small unrelated growth of the process would not.
    EXPECT_LT(after - before, 2 << 20);
    std::vector<BYTE> data(4096, 0x5A);
    EXPECT_EQ(ring.Write(data.data(), 4096), 4096);
    std::vector<BYTE> back(4096);
    EXPECT_EQ(ring.Read(back.data(), 4096), 4096);
    EXPECT_EQ(back, data);
}

TEST(RingBufferTest, HoldsOneByteLessThanItsSize) {
    CRingBuffer ring(4096);
    std::vector<BYTE> data(5000, 0x5A);
    EXPECT_EQ(ring.Write(data.data(), 5000), 4095);
    EXPECT_EQ(ring.GetFreeSize(), 0);
    EXPECT_EQ(ring.Write(data.data(), 1), 0);
    EXPECT_EQ(ring.GetDataSize(), 4095);
}

TEST(RingBufferTest, PartialWriteTakesOnlyWhatFitsAndReadsItBackInOrder) {
    CRingBuffer ring(4096);
    std::vector<BYTE> fill(4092, 1);
    ASSERT_EQ(ring.Write(fill.data(), 4092), 4092);
    ASSERT_EQ(ring.GetFreeSize(), 3);
    std::vector<BYTE> drain(4092);
    ASSERT_EQ(ring.Read(drain.data(), 4092), 4092);
    // The indexes now sit near the end of the array: refill to 3 free positions and
    // write 10 bytes across the wrap.
    ASSERT_EQ(ring.Write(fill.data(), 4092), 4092);
    const BYTE ten[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ring.Write(ten, 10), 3);
    std::vector<BYTE> out(5000);
    ASSERT_EQ(ring.Read(out.data(), 4092), 4092);
    EXPECT_EQ(ring.Read(out.data(), 10), 3);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 3), (std::vector<BYTE> {0, 1, 2}));
    EXPECT_EQ(ring.Read(out.data(), 10), 0);  // empty: nothing, nothing changes
    EXPECT_EQ(ring.GetDataSize(), 0);
}

TEST(RingBufferTest, DataAcrossTheEndOfTheArrayComesOutInOrder) {
    CRingBuffer ring(4096);
    std::vector<BYTE> in(3000), out(3000);
    for (int round = 0; round < 7; ++round) {  // every round wraps at a different place
        // The start value moves by 13 a round (0, 13, 26), so bytes left over from the round
        // before would not compare equal.
        std::iota(in.begin(), in.end(), BYTE(round * 13));
        ASSERT_EQ(ring.Write(in.data(), 3000), 3000);
        ASSERT_EQ(ring.Read(out.data(), 3000), 3000);
        ASSERT_EQ(in, out) << round;
    }
}

TEST(RingBufferTest, ClearDropsUnreadBytes) {
    CRingBuffer ring(4096);
    BYTE data[100] = {};
    ring.Write(data, 100);
    ring.Clear();
    EXPECT_EQ(ring.GetDataSize(), 0);
    EXPECT_EQ(ring.GetFreeSize(), 4095);
    EXPECT_EQ(ring.Read(data, 100), 0);
}

// One writer thread and one reader thread: every byte arrives once, in order.
TEST(RingBufferTest, OneWriterAndOneReaderHandOverEveryByteInOrder) {
    CRingBuffer ring(4096);
    const std::size_t total = 4 * 1024 * 1024;
    std::thread writer([&] {
        std::vector<BYTE> chunk(1500);
        std::size_t sent = 0;
        while (sent < total) {
            // 4194304 is 2796 chunks of 1500 and 304 more, so the last chunk is cut to 304.
            std::size_t n = std::min(chunk.size(), total - sent);
            // The value comes from the byte's position in the whole stream, so the reader can work
            // it out from its own count; a skipped byte shifts what follows by 7.
            for (std::size_t i = 0; i < n; ++i) chunk[i] = BYTE((sent + i) * 7);
            std::size_t done = 0;
            while (done < n) done += ring.Write(chunk.data() + done, unsigned(n - done));
            sent += n;
        }
    });
    std::vector<BYTE> buffer(1000);
    std::size_t received = 0;
    bool inOrder = true;
    while (received < total) {
        int n = ring.Read(buffer.data(), unsigned(buffer.size()));
        for (int i = 0; i < n; ++i) inOrder &= buffer[i] == BYTE((received + i) * 7);
        received += n;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(ring.GetDataSize(), 0);
}
