/*
 * Checks that the large-page helpers keep a vector's contents intact, and that a big reservation
 * lands in memory the kernel counts as eligible for huge pages. The kernel's own text files are
 * the witness: one tells whether huge pages are offered at all, the other whether the mapping
 * around an address qualifies. Where they are not offered, only the eligibility check is skipped.
 */
#include "LargeMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Whether the system lets a process ask for large pages (not "[never]").
bool LargePagesOffered() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    return std::getline(f, line) && line.find("[never]") == std::string::npos;
}

// The THPeligible line of the mapping that holds p, -1 when none is found.
int LargePageEligible(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    auto at = reinterpret_cast<std::uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        std::uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        // Only a mapping's header line parses as hex, dash, hex. "AnonHugePages:" also starts with
        // a hex digit, but its "n" lands in dash and the read of hi fails.
        if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = at >= lo && at < hi;
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0) return std::stoi(line.substr(12));
    }
    return -1;
}

TEST(LargeMemory, SmallOrEmptyBlocksAreLeftAlone) {
    largememory::PreferLargePages(nullptr, 64u << 20);
    std::vector<char> small(4096, 'a');
    largememory::PreferLargePages(small.data(), small.size());
    largememory::PreferLargePages(small.data() + 1, 0);
    EXPECT_EQ(small[0], 'a');
    EXPECT_EQ(small[4095], 'a');
}

TEST(LargeMemory, ReservedVectorKeepsItsElementsAndTakesLargePages) {
    std::vector<std::uint32_t> values;
    const std::size_t n = 16u << 20;  // 64 MB
    largememory::ReserveLarge(values, n);
    ASSERT_GE(values.capacity(), n);
    const std::uint32_t* data = values.data();
    for (std::size_t i = 0; i < n; ++i) values.push_back(static_cast<std::uint32_t>(i * 7));
    EXPECT_EQ(values.data(), data);  // no move while it filled
    EXPECT_EQ(values[n - 1], static_cast<std::uint32_t>((n - 1) * 7));
    if (LargePagesOffered()) {
        // The middle element lies 32 MB into the block, well away from its edges.
        EXPECT_EQ(LargePageEligible(values.data() + n / 2), 1);
    }
}

TEST(LargeMemory, VectorThatHoldsElementsOnlyGrows) {
    std::vector<int> values = {1, 2, 3};
    largememory::ReserveLarge(values, 2u << 20);
    EXPECT_GE(values.capacity(), 2u << 20);
    EXPECT_EQ(values, (std::vector<int>{1, 2, 3}));
    largememory::ReserveLarge(values, 1);  // smaller than held: nothing changes
    EXPECT_EQ(values.size(), 3u);
}

}  // namespace
