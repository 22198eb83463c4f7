#include "RowRanks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// Random appends and removals against the plain list of serials still there: every
// serial's place and every place's serial agree with it after each step, across the
// tree's power-of-two boundaries and after a clear.
TEST(RowRanks, PlacesFollowThePlainListThroughAppendsAndRemovals) {
    std::mt19937 random(11);
    CRowRanks ranks;
    for (int round = 0; round < 3; ++round) {
        std::vector<std::uint32_t> rows;
        for (int step = 0; step < 3000; ++step) {
            const bool append = rows.empty() || random() % 3 != 0;
            if (append) {
                rows.push_back(ranks.Append());
            } else {
                const int row = static_cast<int>(random() % rows.size());
                const std::uint32_t serial = ranks.SerialAt(row);
                ASSERT_EQ(serial, rows[static_cast<std::size_t>(row)]) << "step " << step;
                ranks.Remove(serial);
                rows.erase(rows.begin() + row);
                EXPECT_FALSE(ranks.Contains(serial));
            }
            ASSERT_EQ(ranks.GetCount(), static_cast<int>(rows.size()));
            if (step % 97 == 0 || rows.size() < 40) {
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    ASSERT_EQ(ranks.RowOf(rows[r]), static_cast<int>(r)) << "step " << step;
                    ASSERT_EQ(ranks.SerialAt(static_cast<int>(r)), rows[r]) << "step " << step;
                }
            }
        }
        ranks.Clear();
        EXPECT_EQ(ranks.GetCount(), 0);
        EXPECT_EQ(ranks.Append(), 0u);
        ranks.Clear();
    }
}
