/*
 * Checks an arena that serves small objects from blocks of its own and can name the owning arena
 * from a bare pointer. Callers hand the size back with each Free, and the last one freed makes the
 * arena return its blocks; several tests therefore keep one object alive while they look at freed
 * slots. Every test builds its own arenas, so live counts and mapped bytes start at zero. The last
 * test reaches the arena through a standard vector's allocator instead of calling it directly.
 */
#include "PageArena.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Tested on a line of its own, since a compiler without __has_feature could not parse the call
// inside a joined condition.
#define ARENA_TEST_ASAN 1
#endif
#endif
#if defined(ARENA_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

TEST(PageArena, HandsOutAlignedDistinctObjectsItOwns) {
    CPageArena arena;
    std::set<void*> seen;
    // Sizes such as 1, 24 and 100 are no multiple of 16, so the alignment check below fails unless
    // slots are rounded up.
    for (std::size_t size : {1, 8, 16, 24, 64, 100, 512}) {
        void* p = arena.Allocate(size);
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
        EXPECT_TRUE(seen.insert(p).second) << size;
        EXPECT_TRUE(arena.Owns(p));
        EXPECT_EQ(CPageArena::FromPointer(p), &arena);
        // Writes every byte asked for, so a sanitizer build reports a slot shorter than its
        // object.
        std::memset(p, 0xA5, size);
    }
    EXPECT_EQ(arena.LiveCount(), 7u);

    auto heap = std::make_unique<char[]>(64);
    EXPECT_FALSE(arena.Owns(heap.get()));
    EXPECT_EQ(CPageArena::FromPointer(heap.get()), nullptr);
    int onStack = 0;
    EXPECT_EQ(CPageArena::FromPointer(&onStack), nullptr);
}

// Under the address sanitizer a grid cell or tree item used after its delete must
// be reported as on the heap: the free slots and the unused rest are poisoned.
TEST(PageArena, FreeSlotsArePoisonedUnderTheAddressSanitizer) {
#if defined(ARENA_TEST_ASAN)
    CPageArena arena;
    // Stays live so that freeing the cell does not empty the arena, which would hand back and
    // unpoison the memory examined next.
    char* keep = static_cast<char*>(arena.Allocate(64));
    char* cell = static_cast<char*>(arena.Allocate(40));
    EXPECT_EQ(__asan_region_is_poisoned(cell, 40), nullptr);
    EXPECT_TRUE(__asan_address_is_poisoned(cell + 40));  // past its end, inside its slot
    EXPECT_TRUE(__asan_address_is_poisoned(cell + 64));  // not handed out yet
    arena.Free(cell, 40);
    // A 40-byte object sits in a 48-byte slot, so bytes 40 to 47 are checked along with the
    // object's own.
    for (int i = 0; i < 48; ++i) EXPECT_TRUE(__asan_address_is_poisoned(cell + i)) << i;
    // The death test reads in a child process, so this one carries on; volatile keeps the compiler
    // from dropping the unused read.
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile char*>(cell + 8)), "use-after-poison");
    char* again = static_cast<char*>(arena.Allocate(40));
    ASSERT_EQ(again, cell);
    EXPECT_EQ(__asan_region_is_poisoned(again, 40), nullptr);
    std::memset(again, 0, 40);
    arena.Free(again, 40);
    arena.Free(keep, 64);  // the last: the blocks go back, unpoisoned for their next use
#else
    GTEST_SKIP() << "only the address sanitizer sees poisoned memory";
#endif
}

TEST(PageArena, RefusesObjectsLargerThanItsLimit) {
    CPageArena arena;
    EXPECT_EQ(arena.Allocate(CPageArena::kMaxObjectSize + 1), nullptr);
    EXPECT_EQ(arena.LiveCount(), 0u);
    // Zero bytes mapped shows that a refused request does not even cost a first block.
    EXPECT_EQ(arena.BytesMapped(), 0u);
}

TEST(PageArena, ReusesFreedMemoryOfTheSameSize) {
    CPageArena arena;
    void* keep = arena.Allocate(64);  // keeps the arena from releasing its blocks
    void* a = arena.Allocate(64);
    void* b = arena.Allocate(48);
    arena.Free(a, 64);
    arena.Free(b, 48);
    EXPECT_EQ(arena.Allocate(48), b);  // sizes are reused only by their own size
    EXPECT_EQ(arena.Allocate(64), a);
    // The slot at a is in use again, so a third request must get another address.
    EXPECT_NE(arena.Allocate(64), a);
    EXPECT_TRUE(arena.Owns(keep));
}

TEST(PageArena, GrowsOverManyBlocksAndGivesThemBackWithTheLastObject) {
    CPageArena arena;
    std::vector<void*> objects;
    for (int i = 0; i < 300000; ++i) {  // about 19 MB: several blocks, huge-page ones among them
        void* p = arena.Allocate(64);
        ASSERT_NE(p, nullptr);
        *static_cast<int*>(p) = i;
        objects.push_back(p);
    }
    EXPECT_GE(arena.BytesMapped(), 300000u * 64);
    // Samples 301 objects spread over the whole run; a block overlapping another would have
    // overwritten some of the stored indices.
    for (std::size_t i = 0; i < objects.size(); i += 997) {
        EXPECT_EQ(*static_cast<int*>(objects[i]), static_cast<int>(i));
        EXPECT_EQ(CPageArena::FromPointer(objects[i]), &arena);
    }
    // Kept as addresses only: after the loop they are looked up, never dereferenced.
    void* first = objects.front();
    void* last = objects.back();
    for (void* p : objects) arena.Free(p, 64);
    EXPECT_EQ(arena.LiveCount(), 0u);
    EXPECT_EQ(arena.BytesMapped(), 0u);
    EXPECT_FALSE(arena.Owns(first));
    EXPECT_EQ(CPageArena::FromPointer(first), nullptr);
    EXPECT_EQ(CPageArena::FromPointer(last), nullptr);

    void* again = arena.Allocate(64);  // a released arena starts over
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(arena.Owns(again));
}

TEST(PageArena, ReleaseForgetsEveryBlockAndArenasKeepApart) {
    CPageArena one, two;
    void* p = one.Allocate(32);
    void* q = two.Allocate(32);
    EXPECT_EQ(CPageArena::FromPointer(p), &one);
    EXPECT_EQ(CPageArena::FromPointer(q), &two);
    EXPECT_FALSE(one.Owns(q));
    // Drops p while it is still live, so p may be neither read nor freed afterwards; the other
    // arena's pointers must still be found.
    one.Release();
    EXPECT_EQ(one.LiveCount(), 0u);
    EXPECT_EQ(CPageArena::FromPointer(p), nullptr);
    EXPECT_EQ(CPageArena::FromPointer(q), &two);
}

TEST(PageArena, AllocatorKeepsSmallArraysInTheArenaAndLargeOnesOnTheHeap) {
    CPageArena arena;
    using Row = std::vector<void*, CPageArenaAllocator<void*>>;
    Row small(20, nullptr, CPageArenaAllocator<void*>(&arena));
    EXPECT_TRUE(arena.Owns(small.data()));
    Row large(1000, nullptr, CPageArenaAllocator<void*>(&arena));
    EXPECT_FALSE(arena.Owns(large.data()));
    // Growing from 20 to 120 elements moves the array to the heap, and the vector returns its old
    // arena buffer through the same allocator.
    for (int i = 0; i < 100; ++i) small.push_back(&arena);  // outgrows the arena's limit
    EXPECT_FALSE(arena.Owns(small.data()));
    EXPECT_EQ(small.size(), 120u);
    EXPECT_EQ(small[119], &arena);
    Row moved = std::move(large);
    EXPECT_EQ(moved.get_allocator().Arena(), &arena);
    Row plain(4, nullptr);  // no arena: the heap
    EXPECT_EQ(plain.get_allocator().Arena(), nullptr);
    // Zero although small and large's former contents are still alive: their buffers are on the
    // heap, and the arena counts only its own.
    EXPECT_EQ(arena.LiveCount(), 0u);
}

}  // namespace
