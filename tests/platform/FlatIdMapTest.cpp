// The flat id map against a node map doing the same: adds, overwrites, erases that
// move entries back (also across the end of the array), growth, and clearing.
#include "FlatIdMap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Every key of the reference is found with its value, and nothing else is there.
void ExpectSame(const CFlatIdMap<int>& flat, const std::map<std::uint64_t, int>& ref) {
    ASSERT_EQ(flat.Size(), ref.size());
    for (const auto& [key, value] : ref) {
        const int* found = flat.Find(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(*found, value) << key;
    }
    std::size_t seen = 0;
    flat.ForEach([&](std::uint64_t key, const int& value) {
        ++seen;
        auto it = ref.find(key);
        ASSERT_NE(it, ref.end()) << key;
        EXPECT_EQ(it->second, value);
    });
    EXPECT_EQ(seen, ref.size());
}

TEST(FlatIdMap, FollowsANodeMapThroughAddsOverwritesAndErases) {
    // Counting handles, as trees hand them out, and keys drawn from a few values so
    // that runs of colliding entries form and are erased in the middle.
    struct Case {
        const char* name;
        std::uint64_t range;
        bool counting;
    } cases[] = {{"counting handles", 0, true}, {"crowded keys", 300, false}, {"wide keys", ~0ULL, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(7);
        CFlatIdMap<int> flat;
        std::map<std::uint64_t, int> ref;
        std::uint64_t next = 1;
        for (int step = 0; step < 20000; ++step) {
            const int op = static_cast<int>(random() % 10);
            std::uint64_t key = c.counting ? 1 + random() % next : 1 + random() % c.range;
            if (c.range == ~0ULL) key = random() | 1;
            if (op < 5) {
                if (c.counting) key = next++;
                flat.Set(key, step);
                ref[key] = step;
            } else if (op < 9) {
                EXPECT_EQ(flat.Erase(key), ref.erase(key) == 1);
            } else {
                const int* found = flat.Find(key);
                auto it = ref.find(key);
                ASSERT_EQ(found != nullptr, it != ref.end());
                if (found) EXPECT_EQ(*found, it->second);
            }
            if (step % 1000 == 0) ExpectSame(flat, ref);
        }
        ExpectSame(flat, ref);
        // Erasing everything leaves an empty map that takes new entries.
        for (const auto& entry : ref) EXPECT_TRUE(flat.Erase(entry.first));
        ref.clear();
        ExpectSame(flat, ref);
        EXPECT_TRUE(flat.Set(5, 50));
        flat.Clear();
        EXPECT_EQ(flat.Find(5), nullptr);
        EXPECT_TRUE(flat.Empty());
    }
}

TEST(FlatIdMap, KeyZeroIsNeverStored) {
    CFlatIdMap<int> flat;
    EXPECT_FALSE(flat.Set(0, 1));
    EXPECT_EQ(flat.Find(0), nullptr);
    EXPECT_FALSE(flat.Erase(0));
    EXPECT_EQ(flat.Size(), 0u);
}

}  // namespace
