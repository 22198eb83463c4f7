// The status bar's state pane: counts per state in name order, what it paints.
#include "DC.h"
#include "GdiObjects.h"
#include "MainStatusBar.h"
#include "FrameWnd.h"
#include "GbkText.h"
#include "ToolBar.h"
#include "platform/UiTestSupport.h"

#include <chrono>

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


// Counts the state pane's paints and what each showed.
class CCountingStatusBar : public CMainStatusBar {
public:
    int m_nPaints = 0;
    std::vector<std::string> m_lastPainted;
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        if (static_cast<int>(dis->itemID) == GetStatePaneIndex()) {
            ++m_nPaints;
            m_lastPainted = GetPaneTexts();
        }
        CMainStatusBar::DrawItem(dis);
    }
};

TEST(MainStatusBar, ABurstOfChangesPaintsAFewTimesAndEndsOnTheFinalCounts) {
    EnsureUi();
    CFrameWnd frame;
    frame.m_bAutoDelete = FALSE;
    ASSERT_TRUE(frame.Create(nullptr, "bar", WS_OVERLAPPEDWINDOW, CRect(0, 0, 800, 300)));
    CCountingStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 4));
    bar.SetPaneInfo(1, 101, SBPS_OWNERDRAW, 300);
    frame.ShowWindow(SW_SHOW);
    frame.RecalcLayout();
    PumpFor(50);
    bar.m_nPaints = 0;

    // Changes arriving among other events for about three paint periods.
    const auto start = std::chrono::steady_clock::now();
    const auto burst = std::chrono::milliseconds(3 * CMainStatusBar::kPaintPeriodMs);
    int n = 0;
    while (std::chrono::steady_clock::now() - start < burst && n < 200000) {
        bar.UpdateStateCount(n % 3 ? "行驶" : "熄火", TRUE);
        bar.InvalidateStatePaneLater();
        bar.SetPaneTextLater(3, StrFormat("%d", ++n));
        if (n % 50 == 0) PumpWaitingMessages();
    }
    const int stopped = n / 3 + (n % 3 ? 1 : 0);
    const Pieces final = {"行驶", "  ", StrFormat("[%d]", n - stopped), "熄火", "  ", StrFormat("[%d]", stopped)};
    ASSERT_TRUE(PumpUntil([&] { return !bar.HasPending(); }, 3000));
    PumpFor(50);
    // One paint a period at most (and one more for the tail), none stale at the end.
    EXPECT_GE(bar.m_nPaints, 1);
    EXPECT_LE(bar.m_nPaints, 6) << n << " changes";
    EXPECT_EQ(bar.m_lastPainted, final);
    EXPECT_EQ(bar.GetPaneText(3), StrFormat("%d", n));

    // A text set directly replaces the one that waits; nothing paints it over.
    bar.SetPaneTextLater(3, "7");
    bar.SetPaneText(3, "0");
    PumpFor(CMainStatusBar::kPaintPeriodMs + 100);
    EXPECT_EQ(bar.GetPaneText(3), "0");
    bar.DestroyWindow();
    frame.DestroyWindow();
}

}  // namespace
