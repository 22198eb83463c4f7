// Sizing and tabbed bars in a frame: row sharing, edges, tabs, the pin, and drags
// of tabs, pages and bars with synthetic mouse messages, all offscreen.
#include "AlarmPageBar.h"
#include "DC.h"
#include "DockPageBar.h"
#include "DockTreePageBar.h"
#include "FrameWnd.h"
#include "MiniDockFrameWnd.h"
#include "PageDockContext.h"
#include "Static.h"
#include "SysColors.h"
#include "platform/UiTestSupport.h"
#include "qt/GdiPrivate.h"

#include <gtest/gtest.h>

#include <set>

#include <memory>
#include <vector>

namespace {

// A frame that keeps a record of every WM_PAGEBAR_BUTTON it receives, so a test can count the
// posts and compare their parameters after pumping messages.
class CTestFrame : public CFrameWnd {
public:
    // The wParam and lParam of each message in order of arrival. ReleasingOnThePin expects wParam
    // 22 and the bar's own address as lParam.
    std::vector<std::pair<WPARAM, LPARAM>> pins;
    LRESULT OnPageBarButton(WPARAM w, LPARAM l) {
        pins.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

// Without this entry the posted message would go to the base class unrecorded, and `pins` would
// stay empty.
BEGIN_MESSAGE_MAP(CTestFrame, CFrameWnd)
    ON_MESSAGE(WM_PAGEBAR_BUTTON, OnPageBarButton)
END_MESSAGE_MAP()

constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;

// Gives each test a fresh visible frame and owns every bar and page made through the helpers.
// Tests hold plain pointers, which stay valid until TearDown even when a drag has destroyed the
// window behind them.
class DockingBars : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        frame = new CTestFrame;
        // The frame must not delete itself when its window is destroyed, because TearDown still
        // deletes it by hand afterwards.
        frame->m_bAutoDelete = FALSE;
        // The 800 x 600 size is the outer window. The client area is smaller, so tests read it
        // with GetClientRect instead of relying on 800.
        ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(100, 100, 900, 700)));
        frame->EnableDocking(CBRS_ALIGN_ANY);
        frame->ShowWindow(SW_SHOW);
        PumpFor(30);
    }
    void TearDown() override {
        // Pages go before the bars that hold them, and both go while the frame's window still
        // exists. The frame object is deleted last, after its window.
        pages.clear();
        bars.clear();
        frame->DestroyWindow();
        delete frame;
    }
    // Creates a bar, enables docking on it and then docks it at the given side, in that order. The
    // returned pointer stays good as `bars` grows, because the vector moves the unique_ptr and not
    // the bar. Two bars made for the same side need ShareRow when a test wants them in one row.
    CDockPageBar* MakeBar(const char* name, UINT id, CSize size, UINT side) {
        auto bar = std::make_unique<CDockPageBar>();
        EXPECT_TRUE(bar->Create(name, frame, size, TRUE, id, kBarStyle));
        bar->SetBarStyle(bar->GetBarStyle() | CBRS_SIZE_DYNAMIC);
        bar->EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(bar.get(), side);
        bars.push_back(std::move(bar));
        return bars.back().get();
    }
    // The page starts as a small child of the frame. AddPage hands it to the bar, which from then
    // on sets its place, size and visibility, so the 10 x 10 rectangle here has no lasting effect.
    // `pages` owns the object.
    CWnd* MakePage(CDockPageBar* bar, const char* title) {
        auto page = std::make_unique<CStatic>();
        EXPECT_TRUE(page->Create(title, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), frame, 0xFFFF));
        bar->AddPage(page.get(), title);
        pages.push_back(std::move(page));
        return pages.back().get();
    }
    // Puts b into a's row of their (common) dock bar.
    void ShareRow(CDockPageBar* a, CDockPageBar* b) {
        // Both bars must already be docked in this same dock bar. The code edits the dock bar's
        // array directly, where a null entry ends a row, so putting b right behind a with no null
        // between them joins the rows.
        CDockBar* dock = a->m_pDockBar;
        dock->RemoveControlBar(b);
        // Looked up only after b has been taken out, since removing an entry in front of a would
        // shift its index.
        const int at = dock->FindBar(a);
        dock->m_arrBars.insert(dock->m_arrBars.begin() + at + 1, b);
        // The insertion bypasses the normal docking calls, so the back pointer is set by hand
        // before the layout runs.
        b->m_pDockBar = dock;
        frame->RecalcLayout();
    }
    CRect Win(CWnd* w) {
        CRect r;
        w->GetWindowRect(&r);
        return r;
    }
    // Packs a point into two 16-bit halves, as mouse messages carry it. Coordinates may be
    // negative when a drag leaves the window: 2 - 30 = -28 travels as 0xFFE4 and has to be read
    // back as a signed value.
    static LPARAM Pt(CPoint p) { return MAKELPARAM(p.x, p.y); }
    // The point may lie outside w. Drag tests use this to express a place over the frame or
    // another bar in the client coordinates of the bar that receives the messages.
    CPoint ToClient(CWnd* w, CPoint screen) {
        w->ScreenToClient(&screen);
        return screen;
    }

    CTestFrame* frame = nullptr;
    std::vector<std::unique_ptr<CDockPageBar>> bars;
    std::vector<std::unique_ptr<CWnd>> pages;
};

// --- sizing bar ----------------------------------------------------------------

TEST_F(DockingBars, StretchedLayoutReportsTheWholeLength) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    // In the stretched direction the answer is 32767, and the other direction keeps the bar's own
    // size: 110 high when horizontal, 40 wide when vertical.
    EXPECT_EQ(a->CalcFixedLayout(TRUE, TRUE), CSize(32767, 110));
    EXPECT_EQ(a->CalcFixedLayout(TRUE, FALSE), CSize(40, 32767));
}

TEST_F(DockingBars, ALoneBarFillsItsRowAndHasOnlyTheEdgeFacingTheCentre) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    CRect fc;
    frame->GetClientRect(&fc);
    // Created only 40 wide, the bar has grown to the full client width, while the height across
    // the row stays at 110.
    EXPECT_EQ(Win(a).Width(), fc.Width());
    EXPECT_EQ(Win(a).Height(), 110);
    (void)a->GetInnerRect();
    // The GetInnerRect call just before has its result discarded: it is made for its effect on the
    // bar, ahead of reading the edge flags.
    EXPECT_EQ(a->m_edgeStyle, 4u);  // docked at the bottom: only the top edge
    CRect w;
    a->GetClientRect(&w);
    EXPECT_EQ(a->HitTest(CPoint(w.Width() / 2, 1)), HT_BAR_TOP);
    // One pixel from the left is already client area, because a bar alone in its row has no
    // neighbour to share a side edge with.
    EXPECT_EQ(a->HitTest(CPoint(1, w.Height() / 2)), HT_BAR_CLIENT);

    CDockPageBar* t = MakeBar("T", 1129, CSize(210, 260), AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    (void)t->GetInnerRect();
    EXPECT_EQ(t->m_edgeStyle, 2u);  // docked left: only the right edge
}

TEST_F(DockingBars, BarsOfOneRowShareItsLengthAndWidth) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* b = MakeBar("B", 1131, CSize(100, 150), AFX_IDW_DOCKBAR_BOTTOM);
    ShareRow(a, b);
    CRect fc;
    frame->GetClientRect(&fc);
    // The two ask for 100 each and the rest of the row is divided between them. With a client
    // width of 792, for example, 592 pixels remain and each bar ends at 396.
    EXPECT_EQ(Win(a).Width() + Win(b).Width(), fc.Width());
    // The row is as wide as its widest bar, so a grows from 110 to b's 150.
    EXPECT_EQ(Win(a).Height(), 150);
    EXPECT_EQ(Win(b).Height(), 150);
    // The growth was dealt a pixel at a time: the two lengths differ by at most one.
    EXPECT_LE(std::abs(Win(a).Width() - Win(b).Width()), 1);
    (void)a->GetInnerRect();
    (void)b->GetInnerRect();
    EXPECT_EQ(a->m_edgeStyle, 2u | 4u);  // trailing right edge, and the top facing the centre
    // The last bar of the row has no trailing right edge (2). It carries 1 instead, on the side
    // where it meets a, plus the top edge.
    EXPECT_EQ(b->m_edgeStyle, 1u | 4u);
}

TEST_F(DockingBars, ABarShownAgainKeepsItsLengthInTheFirstNegotiation) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* b = MakeBar("B", 1131, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    ShareRow(a, b);
    CRect fc;
    frame->GetClientRect(&fc);
    // 150 is far from half of the row, so an even split after the bar is shown again would fail
    // the checks below.
    b->m_sizeHorz.cx = 150;
    // The last argument asks for no delay, so the widths can be read straight after the call
    // without another RecalcLayout.
    frame->ShowControlBar(b, FALSE, FALSE);
    EXPECT_EQ(Win(a).Width(), fc.Width());  // alone, the other bar fills the row
    frame->ShowControlBar(b, TRUE, FALSE);
    EXPECT_EQ(Win(b).Width(), 150);
    EXPECT_EQ(Win(a).Width(), fc.Width() - 150);
    // The flag protects the length for one negotiation only. If it stayed set, the bar would keep
    // refusing its share in later layouts.
    EXPECT_FALSE(b->m_keepSize);  // used once
}

TEST_F(DockingBars, ARowTooShortForTheMinimumsIsSplit) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* b = MakeBar("B", 1131, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CRect fc;
    frame->GetClientRect(&fc);
    // Together the minimums exceed the row by 30 pixels: (width - 20) + 50 = width + 30. No
    // division of the length can satisfy both bars.
    b->m_sizeMinHorz.cx = fc.Width() - 20;
    a->m_sizeMinHorz.cx = 50;
    ShareRow(a, b);
    frame->RecalcLayout();
    CDockBar* dock = a->m_pDockBar;
    const int ia = dock->FindBar(a), ib = dock->FindBar(b);
    ASSERT_GT(ib, ia);
    bool breakBetween = false;
    // ShareRow placed b directly behind a, so a null found between them now was put there by the
    // layout to start a new row.
    for (int i = ia; i < ib; ++i) breakBetween |= dock->m_arrBars[static_cast<size_t>(i)] == nullptr;
    EXPECT_TRUE(breakBetween);
    EXPECT_NE(Win(a).top, Win(b).top);
}

TEST_F(DockingBars, DraggingTheSharedEdgeMovesLengthBetweenNeighboursDownToTheMinimum) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* b = MakeBar("B", 1131, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    ShareRow(a, b);
    const int wa = Win(a).Width(), wb = Win(b).Width();
    CRect ca;
    a->GetClientRect(&ca);
    // Two pixels inside the right end, on the edge that a shares with b.
    const CPoint down(ca.right - 2, ca.Height() / 2);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(down));
    ASSERT_TRUE(a->m_dragging);
    // The point is now over b, but the message is still sent to a, just as a captured mouse would
    // deliver it.
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(CPoint(down.x + 40, down.y)));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(down.x + 40, down.y)));
    EXPECT_FALSE(a->m_dragging);
    frame->RecalcLayout();
    // The sum of the two lengths is unchanged: what a gains, b loses.
    EXPECT_EQ(Win(a).Width(), wa + 40);
    EXPECT_EQ(Win(b).Width(), wb - 40);
    // A drag far past the neighbour stops at its minimum length.
    a->GetClientRect(&ca);
    // The edge has to be located again, because a is now 40 pixels longer and the first point
    // would miss it.
    const CPoint down2(ca.right - 2, ca.Height() / 2);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(down2));
    // 5000 is more than the neighbour could ever give, yet still fits the signed 16 bits of a
    // mouse coordinate.
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(CPoint(down2.x + 5000, down2.y)));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(down2.x + 5000, down2.y)));
    frame->RecalcLayout();
    EXPECT_EQ(Win(b).Width(), b->m_sizeMinHorz.cx);
}

TEST_F(DockingBars, DraggingTheEdgeFacingTheCentreChangesTheRowWidth) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    CRect ca;
    a->GetClientRect(&ca);
    const CPoint down(ca.Width() / 2, 2);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(down));
    // The bar sits at the bottom, so moving its top edge up by 30 makes it higher: 110 + 30 = 140.
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(CPoint(down.x, down.y - 30)));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(down.x, down.y - 30)));
    frame->RecalcLayout();
    EXPECT_EQ(Win(a).Height(), 140);
    // It never shrinks below the minimum width.
    a->GetClientRect(&ca);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(CPoint(ca.Width() / 2, 2)));
    // From y = 2 to y = 500 is a shrink of 498, far more than the 140 the bar has, so the minimum
    // must stop it.
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(CPoint(ca.Width() / 2, 500)));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(ca.Width() / 2, 500)));
    frame->RecalcLayout();
    EXPECT_EQ(Win(a).Height(), a->m_sizeMinHorz.cy);
}

TEST_F(DockingBars, AFloatingBarHasNoEdges) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(100, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->FloatControlBar(a, CPoint(300, 300));
    EXPECT_TRUE(a->IsSizingFloating());
    EXPECT_FALSE(a->HasCaption());
    // The same spot on a bar docked at the bottom would hit the top edge. While floating, the mini
    // frame does the sizing and the bar offers no edge of its own.
    EXPECT_EQ(a->HitTest(CPoint(1, 1)), HT_BAR_CLIENT);
    // The bar was created 100 x 110, below the floating minimum of 150 in both directions, so both
    // are raised.
    EXPECT_EQ(a->CalcDynamicLayout(-1, LM_HORZ | LM_MRUWIDTH), CSize(150, 150));  // raised to the floating minimum
}

// --- tabbed bar ----------------------------------------------------------------

TEST_F(DockingBars, OnePageFillsTheBarAndManyPagesGetATabStrip) {
    CDockPageBar* a = MakeBar("A", 1129, CSize(210, 260), AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    // -1 stands for no active page. The first page added becomes active by itself, and later ones
    // do not displace it.
    EXPECT_EQ(a->GetActivePage(), -1);
    CWnd* p1 = MakePage(a, "车辆分类");
    EXPECT_EQ(a->GetActivePage(), 0);
    // The bar was created as "A". Its title now comes from the active page.
    EXPECT_EQ(a->GetTitle(), "车辆分类");
    CRect inner = a->GetInnerRect();
    CRect r1;
    p1->GetWindowRect(&r1);
    a->ScreenToClient(&r1);
    // With a single page there is no tab strip, so the page covers the whole inner rectangle.
    EXPECT_EQ(r1, inner);
    EXPECT_TRUE(p1->IsWindowVisible());

    CWnd* p2 = MakePage(a, "状态");
    CRect r2;
    p2->GetWindowRect(&r2);
    a->ScreenToClient(&r2);
    inner = a->GetInnerRect();
    // A second page brings the strip, which takes 27 pixels at the foot of the inner rectangle
    // away from every page.
    EXPECT_EQ(r2.bottom, inner.bottom - 27);
    EXPECT_FALSE(p2->IsWindowVisible());  // the first page stays active
    EXPECT_TRUE(p1->IsWindowVisible());
    CClientDC dc(a);
    const PageItem* t0 = a->GetPageItem(0);
    const PageItem* t1 = a->GetPageItem(1);
    // A tab's natural width is its text plus 9 pixels of room.
    EXPECT_EQ(t0->tabWidth, dc.GetTextExtent("车辆分类").cx + 9);
    const CRect strip = a->GetTabStripRect();
    // The rectangle is one pixel narrower than tabWidth, which leaves a gap before the next tab.
    // With strip.left 5 and tabWidth 60, this tab covers 5 up to 64 and the next begins at 65.
    EXPECT_EQ(t0->tabRect, CRect(strip.left, strip.top, strip.left + t0->tabWidth - 1, strip.bottom));
    EXPECT_EQ(t1->tabRect.left, strip.left + t0->tabWidth);
    // An index past the last page yields null instead of an out-of-range access.
    EXPECT_EQ(a->GetPageItem(2), nullptr);
}

// A page whose window waits has its tab at once; its window is made once, as the
// bar's child over the page area, when its tab is first chosen or when the bar is
// asked to make what waits, and shown only while its page is in front.
TEST_F(DockingBars, APageThatWaitsHasItsTabAndGetsItsWindowWhenFirstNeeded) {
    // The two ways a waiting window comes into being: choosing its tab, which also brings it to
    // the front, or MakeLatePages, which makes it behind the page already shown.
    struct Case {
        const char* what;
        bool byTab;
        UINT id, side;
    };
    for (const Case& c : {Case {"its tab chosen", true, 1129, AFX_IDW_DOCKBAR_LEFT},
                          Case {"made while another page is in front", false, 1130, AFX_IDW_DOCKBAR_RIGHT}}) {
        SCOPED_TRACE(c.what);
        CDockPageBar* a = MakeBar(c.what, c.id, CSize(210, 260), c.side);
        frame->RecalcLayout();
        CWnd* first = MakePage(a, "车辆分类");
        int made = 0;
        CWnd* late = nullptr;
        // The factory captures this iteration's locals by reference, so it must have run before
        // the iteration ends. Counting its calls in `made` shows both that nothing is made early
        // and that nothing is made twice.
        ASSERT_TRUE(a->AddLatePage("地理信息", [&](CWnd* bar) {
            ++made;
            auto page = std::make_unique<CStatic>();
            // The window is created visible. In the MakeLatePages case the bar therefore has to
            // hide it, since another page is in front.
            EXPECT_TRUE(page->Create("late", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), bar, 0xFFFE));
            late = page.get();
            pages.push_back(std::move(page));
            return late;
        }));
        ASSERT_EQ(a->GetPageCount(), 2);
        EXPECT_EQ(made, 0);
        EXPECT_EQ(a->GetActivePage(), 0);
        CClientDC dc(a);
        EXPECT_EQ(a->GetPageItem(1)->tabWidth, dc.GetTextExtent("地理信息").cx + 9);
        EXPECT_EQ(a->GetPageItem(1)->tabRect.left, a->GetPageItem(0)->tabRect.right + 1);
        // Laying out the pages must cope with an item that has no window yet, and must not make
        // one.
        a->UpdatePages();
        EXPECT_EQ(made, 0);
        if (c.byTab) a->SetActivePage(1);
        else a->MakeLatePages();
        ASSERT_EQ(made, 1);
        ASSERT_TRUE(late && late->GetSafeHwnd());
        EXPECT_EQ(a->GetPageItem(1)->window, late);
        EXPECT_EQ(late->GetParent(), a);
        EXPECT_EQ(ToClient(a, Win(late).TopLeft()), a->GetPageArea().TopLeft());
        EXPECT_EQ(Win(late).Size(), a->GetPageArea().Size());
        // Exactly one of the two pages is visible: the late one if its tab was chosen, otherwise
        // the first.
        EXPECT_EQ(late->IsWindowVisible(), c.byTab);
        EXPECT_EQ(first->IsWindowVisible(), !c.byTab);
        a->SetActivePage(c.byTab ? 0 : 1);
        EXPECT_EQ(late->IsWindowVisible(), !c.byTab);
        // Going back and asking once more for the waiting pages finds nothing left to make, so the
        // count stays at 1.
        a->SetActivePage(c.byTab ? 1 : 0);
        a->MakeLatePages();
        EXPECT_EQ(made, 1);
    }
}

TEST_F(DockingBars, ManyTabsShrinkToEqualWidthsThatFit) {
    CDockPageBar* a = MakeBar("A", 1129, CSize(120, 260), AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    for (const char* t : {"超速报警", "停车报警", "非法使用", "防盗报警", "疲劳驾驶"}) MakePage(a, t);
    const CRect strip = a->GetTabStripRect();
    // Integer division: up to four pixels of the strip may be left over.
    const int each = strip.Width() / 5;
    for (int i = 0; i < 5; ++i) {
        const PageItem* p = a->GetPageItem(i);
        EXPECT_EQ(p->tabRect.Width(), std::min(p->tabWidth, each));
    }
    // Each squeezed tab starts one pixel after the previous one ends.
    EXPECT_EQ(a->GetPageItem(1)->tabRect.left, a->GetPageItem(0)->tabRect.right + 1);
    // The one-pixel gaps are not taken out of the shares, so four of them can reach past the
    // strip. With a strip of 110, each tab is 22 wide and starts 23 after the one before, so the
    // fifth ends at 92 + 22 = 114, which is 110 + 4.
    EXPECT_LE(a->GetPageItem(4)->tabRect.right, strip.right + 4);
}

TEST_F(DockingBars, LongTitlesLoseWholeCharactersThenGetAnEllipsis) {
    CDockPageBar* a = MakeBar("A", 1129, CSize(210, 260), AFX_IDW_DOCKBAR_LEFT);
    CClientDC dc(a);
    // A title that fits is returned unchanged, without dots.
    EXPECT_EQ(CDockPageBar::ShortenTitle(&dc, "车辆", 500), "车辆");
    const std::string room = CDockPageBar::ShortenTitle(&dc, "超速报警车辆列表", dc.GetTextExtent("超速报警车").cx);
    // Five characters would fit. One more is dropped to make way for the dots, which leaves four.
    EXPECT_EQ(room, "超速报警...");
    // Digits and brackets mixed in never split a Chinese character.
    const std::string mixed = CDockPageBar::ShortenTitle(&dc, "超速(12)报警", dc.GetTextExtent("超速(1").cx);
    EXPECT_EQ(mixed, "超速(...");
    // At most ten characters go, then one more.
    const std::string many = CDockPageBar::ShortenTitle(&dc, "一二三四五六七八九十甲乙丙丁", 1);
    // Nothing fits in one pixel, so the limit on removals decides: 14 characters minus 10 leaves
    // 4, and the extra one makes 3.
    EXPECT_EQ(many, "一二三...");
}

TEST_F(DockingBars, ReleasingOnThePinPostsTheButtonMessageOnce) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    MakePage(a, "超速报警");
    a->UpdateWindow();
    PumpFor(20);
    const CRect band = a->GetCaptionRect();
    // The pin's box begins 32 pixels left of the band's end and 2 below its top. Adding 6 both
    // ways lands well inside it.
    const CPoint pin(band.right - 32 + 6, band.top + 2 + 6);
    EXPECT_EQ(a->HitTestBar(pin), HT_BAR_PIN);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(pin));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(pin));
    // The message is posted, not sent, so it reaches the frame only once the queue is pumped.
    PumpFor(20);
    ASSERT_EQ(frame->pins.size(), 1u);
    EXPECT_EQ(frame->pins[0].first, 22u);
    EXPECT_EQ(frame->pins[0].second, reinterpret_cast<LPARAM>(a));
    // Pressing and leaving posts nothing.
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(pin));
    // A release 60 pixels to the left of the pin cancels the click, and the count below stays at
    // 1.
    a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(pin.x - 60, pin.y)));
    PumpFor(20);
    EXPECT_EQ(frame->pins.size(), 1u);
}

TEST_F(DockingBars, CaptionPaintsTitleAndPinWhileDocked) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    MakePage(a, "超速报警");
    CRect w;
    a->GetClientRect(&w);
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(w.Width(), w.Height(), 1, 32, nullptr);
    CBitmap* old = mem.SelectObject(&bmp);
    // A white ground makes sure that the grey and black found below were painted by PaintCaption.
    mem.FillSolidRect(&w, RGB(255, 255, 255));
    a->PaintCaption(&mem, a->GetInnerRect());
    const CRect band = a->GetCaptionRect();
    EXPECT_EQ(mem.GetPixel(band.left, band.top + 5), RGB(128, 128, 128));  // inactive: grey frame
    // The pin's base line: (x+2 .. x+10, y+8) in black.
    const CCaptionButton& pin = a->GetPinButton();
    EXPECT_EQ(mem.GetPixel(pin.x + 5, pin.y + 8), RGB(0, 0, 0));
    EXPECT_EQ(mem.GetPixel(pin.x + 6, pin.y + 11), RGB(0, 0, 0));
    // The title: the band left of the pin shows the bar's title and nothing else,
    // the same for the same title, another picture for another one of its length,
    // and only the band's background for no title.
    auto titleArea = [&](const char* title) {
        // The ground is cleared again after each title change, so no pixels of the previous title
        // can leak into the next sample.
        a->SetTitle(title);
        mem.FillSolidRect(&w, RGB(255, 255, 255));
        a->PaintCaption(&mem, a->GetInnerRect());
        std::vector<COLORREF> px;
        // The sampled area stays inside the band's frame, one pixel at top and bottom and two at
        // the left, and stops short of the pin, so only background and title are compared.
        for (int y = band.top + 1; y < band.bottom - 1; ++y)
            for (int x = band.left + 2; x < pin.x - 2; ++x) px.push_back(mem.GetPixel(x, y));
        return px;
    };
    const auto shown = titleArea("超速报警");
    EXPECT_EQ(titleArea("超速报警"), shown);
    // The titles differ in their first character alone and have the same length, so the pixels
    // have to show the text itself and not just its extent.
    EXPECT_NE(titleArea("怠速报警"), shown);
    const auto none = titleArea("");
    EXPECT_NE(none, shown);
    std::set<COLORREF> colours(none.begin(), none.end());
    EXPECT_LE(colours.size(), 2u) << "an empty title still paints something";
    // bmp is declared after mem and so is destroyed first. It must no longer be selected into the
    // DC by then.
    mem.SelectObject(old);
}

TEST_F(DockingBars, ANewTitleRepaintsTheCaptionAndARepaintedTabLooksAsInAWholePicture) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(400, 150), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    for (const char* t : {"超速报警(1)", "怠速报警(2)", "防盗器报警(3)"}) MakePage(a, t);
    a->UpdateWindow();
    CRect w;
    a->GetClientRect(&w);
    // The client as it shows now, painted in whatever pieces it was invalidated in.
    auto picture = [&] {
        a->UpdateWindow();
        CClientDC dc(a);
        std::vector<COLORREF> px;
        // Every pixel of the tab strip at the foot, every third one above it.
        for (int y = 0; y < w.Height(); y += 1)
            for (int x = 0; x < w.Width(); x += y >= w.Height() - 30 ? 1 : 3) px.push_back(dc.GetPixel(x, y));
        return px;
    };
    // The same title again repaints nothing; a new one only the caption band.
    a->ValidateRect(nullptr);
    a->SetTitle(a->GetTitle().c_str());
    CRect update;
    EXPECT_FALSE(a->GetUpdateRect(&update));
    a->SetTitle("超速报警(12)");
    ASSERT_TRUE(a->GetUpdateRect(&update));
    CRect band = a->GetCaptionRect(), both;
    // If cutting the update down to the band leaves it unchanged, it lay wholly inside the band.
    EXPECT_TRUE(both.IntersectRect(update, band) && both == update) << "the update reaches outside the caption band";
    const std::vector<COLORREF> partly = [&] {
        // A tab's caption changes, and only its tab is repainted.
        a->GetPageItem(1)->title = "怠速报警(20)";
        CRect tab = a->GetPageItem(1)->tabRect;
        a->InvalidateRect(&tab, FALSE);
        return picture();
    }();
    // The first picture was built from two pieces, the caption still pending from SetTitle and
    // this one tab. Now the whole client is painted at once for comparison.
    a->Invalidate(TRUE);
    EXPECT_EQ(partly, picture()) << "a piecewise repaint differs from the whole picture";
}

TEST_F(DockingBars, CaptionAndTabsLookAsWhenEveryTitleIsMeasuredAnew) {
    // The layer keeps titles it measured and laid out; new counts, titles cut to
    // the room and tabs in front and behind must look as when measured afresh.
    struct Reuse {
        // The switch outlives this test, so it is put back on by a destructor, however the test is
        // left.
        ~Reuse() { gdi::SetTextReuse(true); }
    } restore;
    CDockPageBar* a = MakeBar("A", 1131, CSize(420, 150), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    for (const char* t : {"超速报警(1)", "怠速报警(2)", "防盗器报警(3)", "疲劳驾驶报警(0)"}) MakePage(a, t);
    // Captures the bar after a full repaint with kept text measurements either allowed or ruled
    // out. Reuse is switched on again before returning, so the layer can go on keeping titles
    // between rounds.
    auto picture = [&](bool reuse) {
        gdi::SetTextReuse(reuse);
        a->Invalidate(TRUE);
        CBitmap shot;
        EXPECT_TRUE(a->CaptureClient(shot));
        gdi::SetTextReuse(true);
        return shot.GetBits(32, false);
    };
    // Counts that grow by a digit, a title too long for the band, a repeat of the first title and
    // one with an ampersand, which GDI text drawing can treat as a prefix character.
    const char* titles[] = {"超速报警(12)", "超速报警(123)", "一二三四五六七八九十甲乙丙丁戊己庚辛壬癸子丑寅卯(99999)",
                            "超速报警(12)", "W&W(7)"};
    for (int round = 0; round < 2; ++round) {
        for (const char* title : titles) {
            a->SetTitle(title);
            a->GetPageItem(1)->title = std::string(title) + "怠速";
            EXPECT_EQ(picture(true), picture(false)) << "title " << title << " round " << round;
        }
        // The second round with another page's tab in front.
        a->SetActivePage(2);
    }
}

// --- dragging ----------------------------------------------------------------

TEST_F(DockingBars, DraggingATabAlongTheStripReordersWithoutChangingThePage) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    CWnd* p1 = MakePage(a, "第一页");
    MakePage(a, "第二页");
    MakePage(a, "第三页");
    const CPoint start = a->GetPageItem(0)->tabRect.CenterPoint();
    // Both points are taken before the drag, since reordering gives the tabs new rectangles.
    const CPoint over2 = a->GetPageItem(2)->tabRect.CenterPoint();
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(start));
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(over2));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(over2));
    EXPECT_EQ(a->GetActivePage(), 2);
    // The dragged page and the one under the pointer change places: 1 2 3 becomes 3 2 1. Sliding
    // the others along would have put the second page first. The active index moves from 0 to 2
    // with its page.
    EXPECT_EQ(a->GetPageItem(2)->window, p1);
    EXPECT_EQ(a->GetPageItem(0)->title, "第三页");
    EXPECT_TRUE(p1->IsWindowVisible());
}

TEST_F(DockingBars, TearingOffAPageMakesANewBarWhereItIsDropped) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    CWnd* p1 = MakePage(a, "超速报警");
    CWnd* p2 = MakePage(a, "停车报警");
    PumpFor(20);
    const CPoint tab = a->GetPageItem(1)->tabRect.CenterPoint();
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(tab));
    // Up out of the tab band into the middle of the frame: no dock side there.
    CRect fr = Win(frame);
    const CPoint mid = ToClient(a, CPoint(fr.left + fr.Width() / 2, fr.top + fr.Height() / 3));
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(mid));
    ASSERT_TRUE(a->GetPageDockContext()->IsDragging());
    // A drag that starts on a tab carries only that page. One that starts on the caption carries
    // the whole bar.
    EXPECT_TRUE(a->GetPageDockContext()->m_pageMode);
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(CPoint(mid.x + 3, mid.y + 3)));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(mid.x + 3, mid.y + 3)));
    EXPECT_FALSE(a->GetPageDockContext()->IsDragging());
    ASSERT_EQ(a->GetPageCount(), 1);
    EXPECT_EQ(a->GetPageItem(0)->window, p1);
    CRect inner = a->GetInnerRect(), r1;
    p1->GetWindowRect(&r1);
    a->ScreenToClient(&r1);
    EXPECT_EQ(r1, inner);  // alone, it fills the bar
    ASSERT_EQ(a->GetPageDockContext()->m_createdBars.size(), 1u);
    // The context lists the bars it made for torn-off pages. Such a bar is not in the fixture's
    // `bars`.
    CDockPageBar* n = a->GetPageDockContext()->m_createdBars[0];
    // The number following the source bar's 1130.
    EXPECT_EQ(n->GetDlgCtrlID(), 1131);
    EXPECT_EQ(n->GetTitle(), "停车报警");
    EXPECT_EQ(n->GetPageItem(0)->window, p2);
    // The drop was away from every side and every other caption, so the new bar floats.
    EXPECT_TRUE(n->IsSizingFloating());
}

TEST_F(DockingBars, DroppingAPageOnAnotherBarsCaptionMovesItThere) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* t = MakeBar("T", 1129, CSize(210, 260), AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    MakePage(t, "车辆分类");
    MakePage(a, "超速报警");
    CWnd* moved = MakePage(a, "停车报警");
    PumpFor(30);
    const CPoint tab = a->GetPageItem(1)->tabRect.CenterPoint();
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(tab));
    const CRect tw = Win(t);
    // Eight pixels below t's top is inside its caption. The point is converted for a, because a
    // receives the messages throughout the drag.
    const CPoint caption = ToClient(a, CPoint(tw.left + tw.Width() / 2, tw.top + 8));
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(caption));
    EXPECT_EQ(a->GetPageDockContext()->m_targetBar, t);
    EXPECT_EQ(a->GetPageDockContext()->m_dwOverDockStyle, DOCKSTYLE_OVER_CAPTION);
    a->SendMessage(WM_LBUTTONUP, 0, Pt(caption));
    EXPECT_EQ(a->GetPageCount(), 1);
    ASSERT_EQ(t->GetPageCount(), 2);
    // The page joins behind the one t already had.
    EXPECT_EQ(t->GetPageItem(1)->window, moved);
    EXPECT_EQ(moved->GetParent(), t);
    // The page went to an existing bar, so no new one was needed.
    EXPECT_TRUE(a->GetPageDockContext()->m_createdBars.empty());
}

TEST_F(DockingBars, DroppingAWholeBarOnACaptionMergesItsPagesAfterTheTargets) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* t = MakeBar("T", 1129, CSize(210, 260), AFX_IDW_DOCKBAR_LEFT);
    frame->RecalcLayout();
    MakePage(t, "车辆分类");
    MakePage(a, "超速报警");
    MakePage(a, "停车报警");
    PumpFor(30);
    // A press on the caption band (not a tab, not an edge) drags the whole bar.
    const CRect band = a->GetCaptionRect();
    const CPoint grab(band.left + 40, band.top + 8);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(grab));
    // Dragging a whole bar begins with the press itself, before any movement.
    ASSERT_TRUE(a->GetPageDockContext()->IsDragging());
    EXPECT_FALSE(a->GetPageDockContext()->m_pageMode);
    const CRect tw = Win(t);
    const CPoint caption = ToClient(a, CPoint(tw.left + tw.Width() / 2, tw.top + 8));
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(caption));
    a->SendMessage(WM_LBUTTONUP, 0, Pt(caption));
    ASSERT_EQ(t->GetPageCount(), 3);
    EXPECT_EQ(t->GetPageItem(0)->title, "车辆分类");
    EXPECT_EQ(t->GetPageItem(1)->title, "超速报警");
    EXPECT_EQ(t->GetPageItem(2)->title, "停车报警");
    // Left without pages, the source bar loses its window. The object can still be read because
    // `bars` owns it until TearDown.
    EXPECT_EQ(a->m_hWnd, nullptr);
}

TEST_F(DockingBars, EscapeOrARightClickLeavesEverythingInPlace) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    MakePage(a, "超速报警");
    MakePage(a, "停车报警");
    PumpFor(20);
    // The second pass also shows that a cancelled drag leaves the bar ready for another one.
    for (int how = 0; how < 2; ++how) {
        const CPoint tab = a->GetPageItem(1)->tabRect.CenterPoint();
        a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(tab));
        a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(CPoint(tab.x, tab.y - 200)));
        ASSERT_TRUE(a->GetPageDockContext()->IsDragging());
        if (how == 0) a->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
        else a->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, Pt(CPoint(tab.x, tab.y - 200)));
        EXPECT_FALSE(a->GetPageDockContext()->IsDragging());
        // The button is still down when the drag is cancelled. Its later release must not be taken
        // as a drop.
        a->SendMessage(WM_LBUTTONUP, 0, Pt(CPoint(tab.x, tab.y - 200)));
        EXPECT_EQ(a->GetPageCount(), 2);
        EXPECT_EQ(a->GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
        EXPECT_TRUE(a->GetPageDockContext()->m_createdBars.empty());
    }
}

TEST_F(DockingBars, DraggingABarToAnotherSideDocksItThere) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    frame->RecalcLayout();
    MakePage(a, "超速报警");
    PumpFor(20);
    const CRect band = a->GetCaptionRect();
    const CPoint grab(band.left + 40, band.top + 8);
    a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(grab));
    CRect fc;
    frame->GetClientRect(&fc);
    frame->ClientToScreen(&fc);
    // Five pixels inside the client's right border, halfway down, counts as being over the right
    // side.
    const CPoint right = ToClient(a, CPoint(fc.right - 5, fc.top + fc.Height() / 2));
    a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(right));
    EXPECT_EQ(a->GetPageDockContext()->m_nOverDockBarId, AFX_IDW_DOCKBAR_RIGHT);
    a->SendMessage(WM_LBUTTONUP, 0, Pt(right));
    EXPECT_EQ(a->GetDockBarId(), AFX_IDW_DOCKBAR_RIGHT);
}

TEST_F(DockingBars, TheDragFrameFollowsThePointerFlipsWithTheKeysAndGoesAtTheEnd) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(40, 110), AFX_IDW_DOCKBAR_BOTTOM);
    CDockPageBar* t = MakeBar("T", 1129, CSize(210, 260), AFX_IDW_DOCKBAR_LEFT);
    a->SetBarStyle(a->GetBarStyle() & ~CBRS_SIZE_DYNAMIC);  // floats turned when flipped
    frame->RecalcLayout();
    MakePage(a, "超速报警");
    MakePage(t, "车辆分类");
    PumpFor(20);
    CPageDockContext* ctx = a->GetPageDockContext();
    // A reference to the context's own frame, so each check below sees its current state without
    // fetching it again.
    const CDragFrame& shown = ctx->GetDragFrame();
    const int thick = GetSystemMetrics(SM_CXFRAME) - 1;
    const CRect band = a->GetCaptionRect();
    const CPoint grab(band.left + 40, band.top + 8);
    CRect fc;
    frame->GetClientRect(&fc);
    frame->ClientToScreen(&fc);

    // The cancelled drag has to come first: it leaves the bar docked where `grab` was measured,
    // while the drop in the second pass leaves it floating.
    for (int end = 0; end < 2; ++end) {
        SCOPED_TRACE(end);
        a->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Pt(grab));
        ASSERT_TRUE(ctx->IsDragging());
        // Over the bar itself nothing shows.
        EXPECT_FALSE(shown.IsShown());

        // In the middle of the frame: the floating frame, halftone, under the pointer.
        const CPoint mid(fc.left + fc.Width() / 2, fc.top + fc.Height() / 3);
        a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(ToClient(a, mid)));
        ASSERT_TRUE(shown.IsShown());
        EXPECT_TRUE(shown.IsHalftone());
        EXPECT_EQ(shown.GetThickness(), thick);
        const CRect first = shown.GetRect();
        EXPECT_TRUE(first.PtInRect(mid));
        // By default the floating frame uses the horizontal rectangle. The vertical one appears
        // only while Shift is held.
        EXPECT_EQ(first, ctx->m_rectFrameDragHorz);
        const CPoint next(mid.x + 30, mid.y + 20);
        a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(ToClient(a, next)));
        CRect moved = first;
        // The frame moves by exactly what the pointer moved, so it keeps the same hold on the bar.
        moved.OffsetRect(30, 20);
        EXPECT_EQ(shown.GetRect(), moved);

        // Shift turns the floating frame; its release turns it back.
        a->SendMessage(WM_KEYDOWN, VK_SHIFT, 1);
        EXPECT_EQ(shown.GetRect(), ctx->m_rectFrameDragVert);
        const int caption = GetSystemMetrics(SM_CYSMCAPTION);  // the mini frame's, on top either way
        // Only the part below the caption turns. A frame of 200 x 170 with a caption of 20 becomes
        // 170 - 20 = 150 wide and 200 + 20 = 220 high.
        EXPECT_EQ(shown.GetRect().Width(), moved.Height() - caption);
        EXPECT_EQ(shown.GetRect().Height(), moved.Width() + caption);
        a->SendMessage(WM_KEYUP, VK_SHIFT, 1);
        EXPECT_EQ(shown.GetRect(), moved);

        // Over the right side: a one-pixel frame at the vertical docking rectangle;
        // Ctrl forces the floating frame there, its release brings the side back.
        const CPoint right(fc.right - 5, fc.top + fc.Height() / 2);
        a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(ToClient(a, right)));
        EXPECT_EQ(shown.GetThickness(), 1);
        EXPECT_FALSE(shown.IsHalftone());
        EXPECT_EQ(shown.GetRect(), ctx->m_rectDragVert);
        EXPECT_TRUE(shown.GetRect().PtInRect(right));
        a->SendMessage(WM_KEYDOWN, VK_CONTROL, 1);
        EXPECT_TRUE(shown.IsHalftone());
        // 0 means that no dock bar is under the pointer, so a drop now would float the bar even
        // over a side.
        EXPECT_EQ(ctx->m_nOverDockBarId, 0u);
        a->SendMessage(WM_KEYUP, VK_CONTROL, 1);
        EXPECT_EQ(shown.GetThickness(), 1);
        EXPECT_EQ(ctx->m_nOverDockBarId, AFX_IDW_DOCKBAR_RIGHT);

        // Over another tabbed bar's caption: that bar's rectangle, halftone.
        const CRect tw = Win(t);
        a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(ToClient(a, CPoint(tw.left + tw.Width() / 2, tw.top + 8))));
        EXPECT_EQ(shown.GetRect(), tw);
        EXPECT_TRUE(shown.IsHalftone());

        // Back to the middle, then Esc (nothing moves) or a drop (the bar floats
        // where the frame was): either way the frame is gone.
        a->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Pt(ToClient(a, mid)));
        // Noted before the drag ends, because the frame is gone afterwards and the floating window
        // is compared with this place.
        const CRect last = shown.GetRect();
        if (end == 0) {
            a->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
            EXPECT_FALSE(shown.IsShown());
            a->SendMessage(WM_LBUTTONUP, 0, Pt(ToClient(a, mid)));
            EXPECT_EQ(a->GetDockBarId(), AFX_IDW_DOCKBAR_BOTTOM);
        } else {
            a->SendMessage(WM_LBUTTONUP, 0, Pt(ToClient(a, mid)));
            EXPECT_FALSE(shown.IsShown());
            EXPECT_TRUE(a->IsSizingFloating());
            CWnd* mini = a->m_pDockBar->GetParent();
            CRect mr;
            mini->GetWindowRect(&mr);
            EXPECT_EQ(mr.TopLeft(), last.TopLeft());
        }
    }
}

TEST_F(DockingBars, AFloatingBarsFrameSizesAtItsCornersAndHasNoCloseBox) {
    CDockPageBar* a = MakeBar("A", 1130, CSize(240, 160), AFX_IDW_DOCKBAR_BOTTOM);
    MakePage(a, "超速报警");
    frame->FloatControlBar(a, CPoint(300, 250));
    PumpFor(20);
    ASSERT_TRUE(a->IsSizingFloating());
    CWnd* mini = a->m_pDockBar->GetParent();
    ASSERT_TRUE(mini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    // In MFC this style stops a mini frame from being sized, so it must be absent for the corners
    // to work.
    EXPECT_EQ(mini->GetStyle() & MFS_4THICKFRAME, 0u);
    EXPECT_EQ(mini->GetStyle() & WS_SYSMENU, 0u);
    const CRect r = Win(mini);
    // WM_NCHITTEST takes screen coordinates, so the window rectangle is used without conversion.
    EXPECT_EQ(mini->SendMessage(WM_NCHITTEST, 0, Pt(CPoint(r.right - 2, r.bottom - 2))), HTBOTTOMRIGHT);
    EXPECT_EQ(mini->SendMessage(WM_NCHITTEST, 0, Pt(CPoint(r.left + 1, r.top + 1))), HTTOPLEFT);
    // A size of the frame by the user becomes the bar's floating size, both ways.
    mini->SendMessage(WM_ENTERSIZEMOVE);
    mini->SetWindowPos(nullptr, r.left, r.top, r.Width() + 30, r.Height() + 20, SWP_NOZORDER);
    mini->SendMessage(WM_EXITSIZEMOVE);
    // The frame fits the bar exactly, so growing its outer size by 30 x 20 grows the bar by the
    // same: 240 + 30 = 270 and 160 + 20 = 180.
    EXPECT_EQ(a->m_sizeFloat, CSize(270, 180));
    CRect inner;
    mini->GetClientRect(&inner);
    EXPECT_EQ(inner.Size(), CSize(270, 180));
    // Below the floating minimum (150 x 150) the frame fits the bar again at the end.
    mini->SendMessage(WM_ENTERSIZEMOVE);
    mini->SetWindowPos(nullptr, r.left, r.top, 60, 60, SWP_NOZORDER);
    mini->SendMessage(WM_EXITSIZEMOVE);
    EXPECT_EQ(a->m_sizeFloat, CSize(150, 150));
    mini->GetClientRect(&inner);
    EXPECT_EQ(inner.Size(), CSize(150, 150));
}

TEST_F(DockingBars, TheFourPaneClassesAreTabbedBars) {
    // The bars are never given a window. The class chain and the default sizes are set by
    // construction alone.
    CDockTreePageBar tree;
    CAlarmPageBar alarm;
    EXPECT_TRUE(tree.IsKindOf(RUNTIME_CLASS(CDockPageBar)));
    EXPECT_TRUE(alarm.IsKindOf(RUNTIME_CLASS(CSizingControlBar)));
    // Sharing a base is not enough: the alarm bar must not pass as a tree bar.
    EXPECT_FALSE(alarm.IsKindOf(RUNTIME_CLASS(CDockTreePageBar)));
    EXPECT_EQ(tree.m_sizeMinVert, CSize(60, 60));
}

}  // namespace
