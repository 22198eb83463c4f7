/*
 * Checks how a time range is cut into pieces that each stay within one calendar day. SetRange
 * stores the two ends and clears earlier pieces, and Split then appends start and end texts to
 * m_listDays, so a range has to be set before it is split. Times are written as fourteen digits,
 * from year down to second.
 */
#include "HistoryDaySplitter.h"

#include "TimeText.h"

#include <gtest/gtest.h>

namespace {

using Pairs = std::list<std::pair<std::string, std::string>>;

// Uses a new splitter for each range, so no pieces carry over from one case to the next.
Pairs SplitRange(const char* start, const char* end) {
    CHistoryDaySplitter splitter;
    splitter.SetRange(ParseLocalTime(start), ParseLocalTime(end));
    splitter.Split();
    return splitter.m_listDays;
}

}  // namespace

// A piece that reaches the end of its day stops at 23:59:59 and the next starts at 00:00:00. An
// end exactly at midnight adds no piece for the new day, and an empty or reversed range gives
// none.
TEST(HistoryDaySplitterTest, CutsARangeIntoDays) {
    struct Case {
        const char *start, *end;
        Pairs days;
    } cases[] = {
        {"20170101100000", "20170101180000", {{"20170101100000", "20170101180000"}}},
        {"20170101100000",
         "20170103080000",
         {{"20170101100000", "20170101235959"}, {"20170102000000", "20170102235959"}, {"20170103000000", "20170103080000"}}},
        {"20170101100000", "20170102235959", {{"20170101100000", "20170101235959"}, {"20170102000000", "20170102235959"}}},
        {"20170101235959", "20170102000000", {{"20170101235959", "20170101235959"}}},
        {"20170101100000", "20170101100000", {}},
        {"20170102100000", "20170101100000", {}},
        {"20161231230000", "20170101010000", {{"20161231230000", "20161231235959"}, {"20170101000000", "20170101010000"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitRange(c.start, c.end), c.days) << c.start << " " << c.end;
}

TEST(HistoryDaySplitterTest, ValidityAndRepeatedSplits) {
    CHistoryDaySplitter splitter;
    splitter.SetRange(ParseLocalTime("20170101100000"), ParseLocalTime("20170101100000"));
    EXPECT_FALSE(splitter.IsRangeValid());
    // One second is enough, as the end just has to lie after the start.
    splitter.SetRange(ParseLocalTime("20170101100000"), ParseLocalTime("20170101100001"));
    EXPECT_TRUE(splitter.IsRangeValid());
    splitter.Split();
    splitter.Split();  // only appends
    EXPECT_EQ(splitter.m_listDays.size(), 2u);
    // Setting a range empties the list, even when the new range is itself empty.
    splitter.SetRange(0, 0);
    EXPECT_TRUE(splitter.m_listDays.empty());
}
