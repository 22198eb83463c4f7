/*
 * Queues map rectangles in an invalidation list, empties it with Take and checks the answer: the
 * queued rectangles in order, or a leading entry with marker -1 that stands for the whole map.
 */
#include "InvalidationList.h"

#include <gtest/gtest.h>

TEST(InvalidationListTest, AHundredRectanglesWaitAndOneMoreAsksForTheWholeMap) {
    CInvalidationList list;
    CInvalidationList::Entries taken;
    for (int i = 0; i < 100; ++i) list.AddRect(i, 2 * i, 10, 20);
    ASSERT_EQ(list.Take(taken), 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(taken[i].marker, 0);
        EXPECT_EQ(taken[i].x, i);
        EXPECT_EQ(taken[i].y, 2 * i);
    }
    EXPECT_EQ(list.Take(taken), 0) << "the tick empties the list";

    for (int i = 0; i < 101; ++i) list.AddRect(i, i, 1, 1);
    // The count stays at 100 after the overflow, so only the marker of the first entry tells this
    // list from a full one.
    ASSERT_EQ(list.Take(taken), 100);
    EXPECT_EQ(taken[0].marker, -1) << "the 101st turns the list into a whole-map request";
}

TEST(InvalidationListTest, AfterAWholeMapRequestRectanglesAddNothing) {
    CInvalidationList list;
    CInvalidationList::Entries taken;
    list.AddRect(1, 1, 5, 5);
    list.AddWholeMap();
    list.AddRect(2, 2, 5, 5);
    list.AddRect(3, 3, 5, 5);
    ASSERT_EQ(list.Take(taken), 1);
    EXPECT_EQ(taken[0].marker, -1);
}
