// The status bar's state pane: counts per state in name order, what it paints.
#include "DC.h"
#include "GdiObjects.h"
#include "MainStatusBar.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

TEST(MainStatusBar, CountsStatesInNameOrder) {
    CMainStatusBar bar;
    EXPECT_EQ(bar.GetPaneTexts(), Pieces {});
    ASSERT_EQ(bar.GetStateCounts().size(), 8u);
    bar.UpdateStateCount("离线", TRUE);
    bar.UpdateStateCount("离线", TRUE);
    bar.UpdateStateCount("行驶", TRUE);
    EXPECT_EQ(bar.GetPaneTexts(), (Pieces {"行驶", "  ", "[1]", "离线", "  ", "[2]"}));
    // The first name the text holds counts, nothing else; texts without one count nowhere.
    bar.UpdateStateCount("行驶断电", TRUE);
    bar.UpdateStateCount("停车", TRUE);
    EXPECT_EQ(bar.GetPaneTexts(), (Pieces {"行驶", "  ", "[2]", "离线", "  ", "[2]"}));
    bar.UpdateStateCount("离线ABC", FALSE);
    bar.UpdateStateCount("行驶", FALSE);
    bar.UpdateStateCount("行驶", FALSE);
    EXPECT_EQ(bar.GetPaneTexts(), (Pieces {"离线", "  ", "[1]"}));
    // Removals beyond additions show a negative count.
    bar.UpdateStateCount("熄火", FALSE);
    EXPECT_EQ(bar.GetPaneTexts(), (Pieces {"熄火", "  ", "[-1]", "离线", "  ", "[1]"}));
    bar.ResetStateCounts();
    EXPECT_EQ(bar.GetPaneTexts(), Pieces {});
}

TEST(MainStatusBar, PaintsNamesColouredBlocksAndCountsUpToThePaneEdge) {
    EnsureUi();
    CMainStatusBar bar;
    bar.UpdateStateCount("行驶", TRUE);
    bar.UpdateStateCount("断电", TRUE);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(400, 20, 1, 32, nullptr);
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 400, 20, RGB(1, 2, 3));
    DRAWITEMSTRUCT dis {};
    dis.itemID = 1;
    dis.hDC = &dc;
    dis.rcItem = RECT {0, 0, 400, 20};
    bar.DrawItem(&dis);
    // The block after each name carries its state's colour.
    const int name = dc.GetTextExtent("行驶").cx, block = dc.GetTextExtent("  ").cx;
    EXPECT_EQ(dc.GetPixel(name + block / 2, 2), bar.GetStateTable().GetStateColor("行驶"));
    std::vector<COLORREF> seen;
    for (int x = 0; x < 400; ++x) {
        const COLORREF c = dc.GetPixel(x, 2);
        if (seen.empty() || seen.back() != c) seen.push_back(c);
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), COLORREF(0x003120E6)), seen.end());
    // Another pane index draws nothing; a narrow pane stops at its edge.
    dc.FillSolidRect(0, 0, 400, 20, RGB(1, 2, 3));
    dis.itemID = 2;
    bar.DrawItem(&dis);
    EXPECT_EQ(dc.GetPixel(name + block / 2, 2), RGB(1, 2, 3));
    dis.itemID = 1;
    dis.rcItem = RECT {0, 0, name + block / 2, 20};
    bar.DrawItem(&dis);
    EXPECT_EQ(dc.GetPixel(name + block - 1, 2), RGB(1, 2, 3));
}

}  // namespace
