#include "ScaleBar.h"

#include "Attribution.h"
#include "DC.h"
#include "platform/UiTestSupport.h"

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

// The attribution's copyright signs are pieces of their own, laid out one after the
// other as the font measures them: none covers a letter of the names beside it.
TEST(Attribution, SignsAndNamesFollowEachOtherWithoutOverlap) {
    EnsureUi();
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    const std::string raw = "\xA9 Orvek \xA9 OrvekMap Tiles";  // the setting's default
    const auto pieces = CAttribution::LayOut(dc, raw, 1000);
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0].text, "©");
    EXPECT_EQ(pieces[1].text, " Orvek ");
    EXPECT_EQ(pieces[2].text, "©");
    EXPECT_EQ(pieces[3].text, " OrvekMap Tiles");
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        EXPECT_GT(pieces[i].width, 0) << pieces[i].text;
        if (i > 0) EXPECT_GE(pieces[i].x, pieces[i - 1].x + pieces[i - 1].width) << pieces[i].text;
    }
    EXPECT_EQ(pieces.back().x + pieces.back().width, 1000 - 20);
    // A view narrower than the text starts it at the left edge.
    EXPECT_EQ(CAttribution::LayOut(dc, raw, 40).front().x, 0);
}
