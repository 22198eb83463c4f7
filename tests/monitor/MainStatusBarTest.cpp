// The status bar's state pane: counts per state in name order, what it paints.
#include "DC.h"
#include "GdiObjects.h"
#include "MainStatusBar.h"
#include "FrameWithSim.h"
#include "FrameWnd.h"
#include "GbkText.h"
#include "SysColors.h"
#include "ToolBar.h"
#include "platform/ItemViewTestSupport.h"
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

// The box of the points in the area that are not the button face.
template <class PixelAt>
CRect InkBox(const CRect& area, PixelAt at) {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    CRect box(area.right, area.bottom, area.left, area.top);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (at(x, y) != face) {
                box.left = std::min<int>(box.left, x), box.right = std::max<int>(box.right, x + 1);
                box.top = std::min<int>(box.top, y), box.bottom = std::max<int>(box.bottom, y + 1);
            }
    return box.IsRectEmpty() ? CRect() : box;
}

// What a text looks like drawn alone on the button face, cut to its ink.
struct Ink {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
};

Ink InkOf(CFont* font, const std::string& text) {
    constexpr int kRoom = 200;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(kRoom, kRoom, 1, 32, nullptr);
    CBitmap* oldBmp = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, kRoom, kRoom, GetSysColor(COLOR_BTNFACE));
    CFont* oldFont = dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(kRoom / 4, kRoom / 4, text);
    const CRect box = InkBox(CRect(0, 0, kRoom, kRoom), [&](int x, int y) { return dc.GetPixel(x, y); });
    Ink ink;
    ink.width = box.Width(), ink.height = box.Height();
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) ink.pixels.push_back(dc.GetPixel(x, y));
    dc.SelectObject(oldFont);
    dc.SelectObject(oldBmp);
    return ink;
}

// Where the whole ink shows in the area, pixel for pixel; (-1, -1) when it shows
// nowhere (cut, covered or drawn in another size).
CPoint FindInk(CSnapshot& shot, const CRect& area, const Ink& ink) {
    for (int y = area.top; y + ink.height <= area.bottom; ++y)
        for (int x = area.left; x + ink.width <= area.right; ++x) {
            bool same = true;
            for (int i = 0; same && i < ink.height; ++i)
                for (int k = 0; same && k < ink.width; ++k)
                    same = shot.At(x + k, y + i) == ink.pixels[static_cast<std::size_t>(i * ink.width + k)];
            if (same) return CPoint(x, y);
        }
    return CPoint(-1, -1);
}

// The state pane of the frame's own bar, at the height the frame gives the bar,
// while the fleet's states are counted: in every edition each name is whole, as
// tall as the bar's other texts, with its state's colour beside it and not over it.
class StatePaneInFrame : public FrameWithSim, public ::testing::WithParamInterface<const char*> {
protected:
    StatePaneInFrame() { m_edition = GetParam(); }
};

TEST_P(StatePaneInFrame, ShowsEveryNameWholeWithItsColourBesideIt) {
    CMainStatusBar& bar = m_frame->m_wndStatusBar;
    ASSERT_TRUE(PumpUntil([&] { return bar.GetPaneTexts().size() >= 3 * 3; }, 8000)) << "three states or more";
    Quieten();
    CRect pane, label;
    bar.GetItemRect(bar.GetStatePaneIndex(), &pane);
    bar.GetItemRect(2, &label);
    // Inside the panes' sunken borders, where the texts are drawn.
    pane.DeflateRect(CStatusBar::kPaneBorder, 1);
    label.DeflateRect(CStatusBar::kPaneBorder, 1);
    auto expectWholeNames = [&] {
        bar.PaintPending();
        PumpFor(100);
        CSnapshot shot(&bar);
        const int labelHeight = InkBox(label, [&](int x, int y) { return shot.At(x, y); }).Height();
        ASSERT_GT(labelHeight, 0) << "the label \"总数\"";
        const Pieces pieces = bar.GetPaneTexts();
        int from = pane.left;
        for (std::size_t i = 0; i < pieces.size(); i += 3) {
            const std::string& name = pieces[i];
            const Ink ink = InkOf(bar.GetPaneFont(), name);
            ASSERT_GT(ink.width, 0);
            EXPECT_GE(ink.height, labelHeight - 2) << name << " is drawn smaller than the bar's labels";
            const CPoint at = FindInk(shot, CRect(from, pane.top, pane.right, pane.bottom), ink);
            ASSERT_GE(at.x, 0) << name << " is not shown whole";
            // Its block follows at once, over the text's whole height.
            const COLORREF colour = bar.GetStateTable().GetStateColor(name);
            const int after = at.x + ink.width;
            int block = after;
            while (block < after + 4 && shot.At(block, at.y + ink.height / 2) != colour) ++block;
            ASSERT_LT(block, after + 4) << name << ": no block of " << std::hex << colour << " beside it";
            for (int y = at.y; y < at.y + ink.height; ++y) EXPECT_EQ(shot.At(block + 1, y), colour) << name << " y " << y;
            from = block;
        }
    };
    expectWholeNames();
    // Every state the fleet left out, too.
    for (const auto& [name, count] : bar.GetStateCounts())
        if (count == 0) bar.UpdateStateCount(name, TRUE);
    bar.InvalidateStatePaneLater();
    ASSERT_EQ(bar.GetPaneTexts().size(), 3u * CVehicleStateTable::kStateCount);
    expectWholeNames();
}

INSTANTIATE_TEST_SUITE_P(Editions, StatePaneInFrame, ::testing::Values("MAIN", "RENT", "BS_RENT", "DANGER"));

}  // namespace
