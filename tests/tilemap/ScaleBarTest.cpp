#include "ScaleBar.h"

#include <gtest/gtest.h>

TEST(ScaleBar, WorkedExamples) {
    CMapView v;
    v.OnSize(800, 600);
    v.InitMap(121.47, 31.2316, 0);
    EXPECT_EQ(CScaleBar::Distance256(v), 261);
    v.setZoom(3);
    EXPECT_EQ(CScaleBar::Distance256(v), 2092);

    struct Case {
        LONG d256;
        int metricPx;
        const char* metric;
        int imperialPx;
        const char* imperial;
    } cases[] = {
        {261, 98, "100米", 149, "500英尺"},
        {2092, 61, "500米", 74, "2000英尺"},
        {20000, 64, "5公里", 102, "5英里"},
        // Nothing fits: the last values tried, each labelled with its own value.
        {10000000, 51, "2000公里", 41, "1000英里"},
    };
    for (const Case& c : cases) {
        const CScaleBar::Bars b = CScaleBar::Compute(c.d256);
        EXPECT_EQ(b.metricPixels, c.metricPx) << c.d256;
        EXPECT_EQ(b.metricLabel, c.metric) << c.d256;
        EXPECT_EQ(b.imperialPixels, c.imperialPx) << c.d256;
        EXPECT_EQ(b.imperialLabel, c.imperial) << c.d256;
    }
    // A zero distance is not a division by zero.
    EXPECT_GT(CScaleBar::Compute(0).metricPixels, 0);
}
