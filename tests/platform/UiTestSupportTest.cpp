// The tests' waits that run the event loop: a thread that a loaded machine keeps off
// the processor until its time is up still handles once what waits for it.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(UiTestSupport, AWaitWhoseTimeIsUpStillHandlesWhatWaitsOnce) {
    EnsureUi();
    // No time at all stands for a thread held off the processor past its deadline.
    bool ran = false;
    ASSERT_TRUE(PostToUiThread([&] { ran = true; }));
    PumpFor(0);
    EXPECT_TRUE(ran) << "PumpFor";
    ran = false;
    ASSERT_TRUE(PostToUiThread([&] { ran = true; }));
    EXPECT_TRUE(PumpUntil([&] { return ran; }, 0));
    EXPECT_FALSE(PumpUntil([] { return false; }, 0));
}

}  // namespace
