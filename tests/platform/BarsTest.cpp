// Tool bar and status bar in a frame: button layout, the update pass, clicks as
// commands, images by state, tips and fly-by texts; status panes, their texts and
// rectangles, an owner-drawn pane and a child control in a pane.
#include "BarsTestSupport.h"
#include "CmdUI.h"
#include "DockBar.h"
#include "FrameWnd.h"
#include "ImageList.h"
#include "ProgressCtrl.h"
#include "ResourceData.h"
#include "StatusBar.h"
#include "SysColors.h"
#include "ToolBar.h"
#include "ToolTipCtrl.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>

namespace {

// kNoHandler has no entry in CBarsFrame's message map, which is what the update pass test relies
// on to find its button disabled.
constexpr UINT kFind = 33006, kZoomIn = 33000, kZoomOut = 32992, kNoHandler = 32995;

// Loads the shared resource strings, then a small table of the tests' own. In a command string the
// part before the line break is the status bar text and the part after it is the tip.
void LoadStrings() {
    // The static initialiser runs once per process, so later fixtures reuse the loaded strings and
    // just check the stored result.
    static const bool loaded = [] {
        CResourceData::Get().LoadFile(ORVEK_RC_DIR "/common.rc");
        return CResourceData::Get().LoadText(reinterpret_cast<const char*>(u8R"(
STRINGTABLE
BEGIN
    33006, "查询车辆\n查询"
    33000, "放大地图\n放大"
    103, "坐标"
END
)"),
                                             "bars-test") != FALSE;
    }();
    ASSERT_TRUE(loaded);
}

// Frame that holds both bars and records what reaches it: command ids in the order they arrive,
// and a copy of each WM_DRAWITEM structure. The tests compare these lists after sending input or
// painting.
class CBarsFrame : public CFrameWnd {
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    std::vector<UINT> commands;
    std::vector<DRAWITEMSTRUCT> drawItems;
    // Read by OnUpdateZoomIn at each update pass; a change shows on the button after the next
    // pass, not at once.
    BOOL zoomEnabled = FALSE;

    void OnFind() { commands.push_back(kFind); }
    void OnZoomIn() { commands.push_back(kZoomIn); }
    void OnZoomOut() { commands.push_back(kZoomOut); }
    void OnUpdateZoomIn(CCmdUI* pCmdUI) { pCmdUI->Enable(zoomEnabled); }
    void OnUpdateZoomOut(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            // Copied because lParam points at the sender's structure, which need not outlive the
            // message. The hDC in the copy is not meant for use afterwards.
            drawItems.push_back(*dis);
            // Solid red marks the owner-drawn pane, so a test can tell from one pixel that this
            // handler painted it.
            dis->hDC->FillSolidRect(&dis->rcItem, RGB(255, 0, 0));
            return TRUE;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarsFrame, CFrameWnd)
    ON_COMMAND(kFind, OnFind)
    ON_COMMAND(kZoomIn, OnZoomIn)
    ON_COMMAND(kZoomOut, OnZoomOut)
    ON_UPDATE_COMMAND_UI(kZoomIn, OnUpdateZoomIn)
    ON_UPDATE_COMMAND_UI(kZoomOut, OnUpdateZoomOut)
END_MESSAGE_MAP()

// A strip of n solid images, each cx x cy, in the given colours.
void MakeStrip(CImageList& list, int cx, int cy, const std::vector<COLORREF>& colours) {
    ASSERT_TRUE(list.Create(cx, cy, ILC_COLOR24 | ILC_MASK, 1, 1));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateBitmap(cx * static_cast<int>(colours.size()), cy, 1, 32, nullptr);
    CBitmap* old = dc.SelectObject(&bmp);
    // Image i fills the columns from i * cx up to (i + 1) * cx; with 32-pixel images, image 2
    // covers 64 to 95.
    for (std::size_t i = 0; i < colours.size(); ++i) dc.FillSolidRect(static_cast<int>(i) * cx, 0, cx, cy, colours[i]);
    // bmp is declared after dc and so destroyed first; it must be selected out before that, and
    // before the image list reads it.
    dc.SelectObject(old);
    // Add returns the index of the first new image, which is 0 in an empty list. The mask colour
    // differs from the solid colours the fixture passes, so those squares stay opaque.
    ASSERT_EQ(list.Add(&bmp, RGB(212, 208, 200)), 0);
}

// Builds a shown frame with a docked five-button tool bar and a four-pane status bar, afresh for
// each test. The tool bar is handed pointers to the three image lists; as members they are
// destroyed after the destructor's body, by which time DestroyWindow has taken the bars down.
struct BarsFixture {
    CBarsFrame* frame = new CBarsFrame;
    CImageList normal, hot, disabled;
    BarsFixture() {
        EnsureUi();
        LoadStrings();
        EXPECT_TRUE(frame->Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, RECT{0, 0, 1200, 600}));
        frame->ShowWindow(SW_SHOW);
        frame->EnableDocking(CBRS_ALIGN_ANY);
        CToolBar& tb = frame->m_wndToolBar;
        EXPECT_TRUE(tb.CreateEx(frame, TBSTYLE_FLAT,
                                WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY |
                                    CBRS_SIZE_DYNAMIC));
        // The separator sits at index 2 and uses no image, so button 3 shows image 2 and button 4
        // shows image 3. Four images therefore serve five entries.
        const UINT ids[] = {kFind, kZoomIn, ID_SEPARATOR, kZoomOut, kNoHandler};
        EXPECT_TRUE(tb.SetButtons(ids, 5));
        tb.SetSizes(SIZE{42, 38}, SIZE{32, 32});
        // The colour channel names the list and the last digit the image: red is normal, green is
        // hot, blue is disabled, so RGB(0, 202, 0) can come from nothing but hot image 2.
        MakeStrip(normal, 32, 32, {RGB(200, 0, 0), RGB(201, 0, 0), RGB(202, 0, 0), RGB(203, 0, 0)});
        MakeStrip(hot, 32, 32, {RGB(0, 200, 0), RGB(0, 201, 0), RGB(0, 202, 0), RGB(0, 203, 0)});
        MakeStrip(disabled, 32, 32, {RGB(0, 0, 200), RGB(0, 0, 201), RGB(0, 0, 202), RGB(0, 0, 203)});
        tb.SetImageList(&normal);
        tb.SetHotImageList(&hot);
        tb.SetDisabledImageList(&disabled);
        tb.EnableDocking(CBRS_ALIGN_ANY);
        frame->DockControlBar(&tb, AFX_IDW_DOCKBAR_TOP);

        CStatusBar& sb = frame->m_wndStatusBar;
        EXPECT_TRUE(sb.Create(frame));
        const UINT panes[] = {ID_SEPARATOR, 103, 104, 105};
        EXPECT_TRUE(sb.SetIndicators(panes, 4));
        // Run once both bars exist, so the frame lays them out together before a test measures
        // them.
        frame->RecalcLayout();
    }
    ~BarsFixture() {
        frame->DestroyWindow();  // deletes itself
    }
    // The point is in the tool bar's client coordinates, as the mouse messages and PixelOf expect.
    CPoint Centre(int i) {
        CRect r;
        frame->m_wndToolBar.GetItemRect(i, &r);
        return r.CenterPoint();
    }
    // Both messages are sent rather than posted, so they have been handled when this returns and
    // the tests can look at the recorded commands straight away.
    void Click(int i) {
        const LPARAM at = PointParam(Centre(i));
        frame->m_wndToolBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        frame->m_wndToolBar.SendMessage(WM_LBUTTONUP, 0, at);
    }
};

TEST(ToolBar, ButtonsAreLaidOutAtTheirSizeAndDockInRows) {
    BarsFixture f;
    CToolBar& tb = f.frame->m_wndToolBar;
    ASSERT_EQ(tb.GetCount(), 5);
    EXPECT_EQ(tb.CommandToIndex(kZoomOut), 3);
    EXPECT_EQ(tb.GetItemID(2), ID_SEPARATOR);
    UINT id, style;
    int image;
    tb.GetButtonInfo(3, id, style, image);
    EXPECT_EQ(image, 2);  // the separator takes no image
    EXPECT_EQ(style & TBBS_SEPARATOR, 0u);
    tb.GetButtonInfo(2, id, style, image);
    EXPECT_NE(style & TBBS_SEPARATOR, 0u);

    const int left = CToolBar::kBorder + CToolBar::kGripper;
    // Buttons are 42 wide and the separator 8, giving right edges at 42, 84, 92, 134 and 176 past
    // the gripper. Top 2 plus height 38 gives bottom 40.
    const RECT expected[] = {{left, 2, left + 42, 40},
                             {left + 42, 2, left + 84, 40},
                             {left + 84, 2, left + 92, 40},
                             {left + 92, 2, left + 134, 40},
                             {left + 134, 2, left + 176, 40}};
    for (int i = 0; i < 5; ++i) {
        CRect r;
        tb.GetItemRect(i, &r);
        EXPECT_EQ(r, CRect(expected[i])) << i;
    }
    const CSize horz = tb.CalcDynamicLayout(-1, LM_HORZ | LM_HORZDOCK);
    // The bar adds a 2-pixel border after the last button, and 2 + 38 + 2 gives the height of 42.
    EXPECT_EQ(horz, CSize(left + 176 + 2, 42));
    const CSize vert = tb.CalcDynamicLayout(-1, LM_VERTDOCK);
    // As a column the width is 2 + 42 + 2 = 46. The first 8 lies ahead of the buttons, the second
    // is the separator, and four buttons of 38 bring the height to 172.
    EXPECT_EQ(vert, CSize(46, 2 + 8 + 4 * 38 + 8 + 2));

    // Docked at the top: its dock bar is as thick as the bar, the bar as wide as
    // its buttons.
    CRect bar;
    // GetWindowRect answers in screen coordinates, so the rectangle is converted before it is
    // compared with a position in the frame.
    tb.GetWindowRect(&bar);
    f.frame->ScreenToClient(&bar);
    EXPECT_EQ(bar, CRect(0, 0, horz.cx, 42));
    EXPECT_TRUE(tb.IsHorzDocked());

    // Docked at the left it becomes a column.
    f.frame->DockControlBar(&tb, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_TRUE(tb.IsVertDocked());
    CRect r3;
    tb.GetItemRect(3, &r3);
    // Two buttons and the separator precede button 3, so it runs from y = 94 to 132.
    EXPECT_EQ(r3, CRect(2, 2 + 8 + 2 * 38 + 8, 44, 2 + 8 + 3 * 38 + 8));
    tb.GetWindowRect(&bar);
    EXPECT_EQ(bar.Size(), vert);
}

TEST(ToolBar, UpdatePassEnablesAndChecksAndClicksSendCommands) {
    BarsFixture f;
    CToolBar& tb = f.frame->m_wndToolBar;
    // Runs the update pass by hand; button states are settled here, before the clicks that depend
    // on them.
    tb.OnUpdateCmdUI(f.frame, TRUE);
    EXPECT_TRUE(tb.IsButtonEnabled(kFind));       // a handler and no update handler
    EXPECT_FALSE(tb.IsButtonEnabled(kZoomIn));    // the update handler disables it
    EXPECT_TRUE(tb.IsButtonChecked(kZoomOut));    // and this one checks it
    EXPECT_FALSE(tb.IsButtonEnabled(kNoHandler));  // no handler at all

    f.Click(0);
    f.Click(1);  // disabled: nothing
    f.Click(3);
    EXPECT_EQ(f.frame->commands, (std::vector<UINT>{kFind, kZoomOut}));

    // The idle pass reaches the bar through the frame as well.
    f.frame->zoomEnabled = TRUE;
    // Goes down through the frame's descendants, so it also shows that the docked bar is still
    // reached through its dock bar.
    f.frame->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE);
    EXPECT_TRUE(tb.IsButtonEnabled(kZoomIn));
    f.Click(1);
    EXPECT_EQ(f.frame->commands.back(), kZoomIn);

    // A press on a button is a click, not the start of a drag of the bar.
    EXPECT_FALSE(tb.CanStartDrag(f.Centre(0)));
    EXPECT_TRUE(tb.CanStartDrag(CPoint(3, 10)));  // the gripper

    // Pressed on one button and released on another is no click.
    f.frame->commands.clear();
    tb.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, PointParam(f.Centre(0)));
    tb.SendMessage(WM_LBUTTONUP, 0, PointParam(f.Centre(1)));
    EXPECT_TRUE(f.frame->commands.empty());
}

TEST(ToolBar, ImagesFollowTheButtonState) {
    BarsFixture f;
    CToolBar& tb = f.frame->m_wndToolBar;
    tb.OnUpdateCmdUI(f.frame, TRUE);
    // Samples the middle of a button, which a 32 x 32 image in a 42 x 38 button covers.
    auto colourOf = [&](int i) {
        const CPoint c = f.Centre(i);
        return PixelOf(tb, c.x, c.y);
    };
    EXPECT_EQ(colourOf(0), RGB(200, 0, 0));  // normal
    // zoomEnabled is still FALSE, so the pass disabled button 1 and its image comes from the blue
    // list at index 1.
    EXPECT_EQ(colourOf(1), RGB(0, 0, 201));  // disabled
    tb.SendMessage(WM_MOUSEMOVE, 0, PointParam(f.Centre(3)));
    EXPECT_EQ(colourOf(3), RGB(0, 202, 0));  // hot under the mouse
    EXPECT_EQ(colourOf(0), RGB(200, 0, 0));
    tb.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(colourOf(3), RGB(202, 0, 0));
}

// Moving from one button to the next replaces the text in pane 0, and leaving the bar brings the
// idle text back. The tip is asked for by command id and gives the second half of the same string.
TEST(ToolBar, TipsAndFlyByTextsComeFromTheCommandStrings) {
    BarsFixture f;
    CToolBar& tb = f.frame->m_wndToolBar;
    CStatusBar& sb = f.frame->m_wndStatusBar;
    EXPECT_EQ(sb.GetPaneText(0), "就绪");
    tb.SendMessage(WM_MOUSEMOVE, 0, PointParam(f.Centre(0)));
    EXPECT_EQ(sb.GetPaneText(0), "查询车辆");
    tb.SendMessage(WM_MOUSEMOVE, 0, PointParam(f.Centre(1)));
    EXPECT_EQ(sb.GetPaneText(0), "放大地图");
    tb.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(sb.GetPaneText(0), "就绪");

    CToolTipCtrl* tip = tb.GetToolTips();
    ASSERT_NE(tip, nullptr);
    std::string text;
    tip->GetText(text, &tb, kFind);
    EXPECT_EQ(text, "查询");
    tip->GetText(text, &tb, kNoHandler);
    EXPECT_EQ(text, "");  // no string, no tip
}

TEST(ToolBar, LoadsTheToolBarResourceWords) {
    BarsFixture f;
    CToolBar& tb = f.frame->m_wndToolBar;
    // Version 1, 16 x 15 images, 4 entries: 32772, separator, 57650, 57652.
    const BYTE words[] = {1, 0, 16, 0, 15, 0, 4, 0, 0x04, 0x80, 0, 0, 0x32, 0xE1, 0x34, 0xE1};
    CBitmap strip;
    // 48 pixels hold three images of 16, one for each entry that is not a separator.
    strip.CreateBitmap(48, 15, 1, 32, nullptr);
    ASSERT_TRUE(tb.LoadToolBar(words, sizeof(words), &strip));
    ASSERT_EQ(tb.GetCount(), 4);
    EXPECT_EQ(tb.GetItemID(0), 32772u);
    EXPECT_EQ(tb.GetItemID(1), ID_SEPARATOR);
    EXPECT_EQ(tb.GetItemID(3), 57652u);
    EXPECT_EQ(tb.GetImageSize(), CSize(16, 15));
    EXPECT_EQ(tb.GetImageList()->GetImageCount(), 3);

    const BYTE wrongVersion[] = {2, 0, 16, 0, 15, 0, 1, 0, 1, 0};
    // The header announces 9 entries but one word follows, so the size check has to refuse it.
    const BYTE cutShort[] = {1, 0, 16, 0, 15, 0, 9, 0, 1, 0};
    EXPECT_FALSE(tb.LoadToolBar(wrongVersion, sizeof(wrongVersion), &strip));
    EXPECT_FALSE(tb.LoadToolBar(cutShort, sizeof(cutShort), &strip));
    EXPECT_FALSE(tb.LoadToolBar(64999));  // no such resource file
    EXPECT_EQ(tb.GetCount(), 4);          // the bar keeps what it had
}

TEST(ToolBar, TheWindowCommandsResourceGivesItsIcons) {
    BarsFixture f;
    CToolBar& tb = f.frame->m_wndToolBar;
    std::ifstream in(ORVEK_RES_DIR "/130.toolbar", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CToolBarData data;
    ASSERT_TRUE(data.Parse(bytes.data(), bytes.size()));
    EXPECT_EQ(data.sizeImage, CSize(16, 16));
    EXPECT_EQ(data.ids, (std::vector<UINT>{32772, 32775, 32773, 32774, 57650, 57651, 57652}));
    CBitmap strip;
    ASSERT_TRUE(strip.LoadFromFile(ORVEK_RES_DIR "/130.bmp"));
    ASSERT_TRUE(tb.LoadToolBar(bytes.data(), bytes.size(), &strip));
    EXPECT_EQ(tb.GetImageList()->GetImageCount(), 7);
    // Loading replaces the fixture's 42 x 38 buttons: the 16 x 16 image grows by 7 in each
    // direction.
    EXPECT_EQ(tb.GetButtonSize(), CSize(23, 23));
    // The light grey around each icon lets the bar's face show through.
    const CPoint c = f.Centre(0);
    CRect r;
    tb.GetItemRect(0, &r);
    EXPECT_EQ(PixelOf(tb, r.left + 3, r.top + 3), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(PixelOf(tb, c.x, c.y), RGB(255, 255, 255));  // the screen icon's white middle
}

TEST(StatusBar, PanesTakeTheirWidthsAndTheStretchPaneTheRest) {
    BarsFixture f;
    CStatusBar& sb = f.frame->m_wndStatusBar;
    // Pandrel's four panes.
    sb.SetPaneInfo(0, 103, SBPS_NORMAL, 400);
    sb.SetPaneInfo(1, 104, SBPS_STRETCH, 250);
    sb.SetPaneInfo(2, 105, SBPS_NORMAL, 150);
    sb.SetPaneInfo(3, 59394, SBPS_NORMAL, 150);
    CRect client;
    sb.GetClientRect(&client);
    const int bottom = client.bottom - 1;
    // Each pane takes its set width plus 4, with gaps of 2 between panes, so the four need 976
    // pixels. What the client area has beyond that goes to the stretch pane alone.
    const int extra = client.Width() - (404 + 2 + 254 + 2 + 154 + 2 + 154);
    // The expected rectangles hold only while there is width left over; in a narrower bar the
    // panes would be cut instead.
    ASSERT_GT(extra, 0);
    const CRect expected[] = {{0, 2, 404, bottom},
                              {406, 2, 660 + extra, bottom},
                              {662 + extra, 2, 816 + extra, bottom},
                              {818 + extra, 2, 972 + extra, bottom}};
    for (int i = 0; i < 4; ++i) {
        CRect r;
        sb.GetItemRect(i, &r);
        EXPECT_EQ(r, expected[i]) << i;
    }
    EXPECT_EQ(sb.CommandToIndex(59394), 3);
    // Too narrow a bar cuts the panes at its right edge.
    const std::vector<RECT> cut = CStatusBar::LayoutPanes({400, 250, 150}, {0, SBPS_STRETCH, 0}, 500, 20);
    EXPECT_EQ(CRect(cut[1]), CRect(406, 2, 500, 19));
    EXPECT_EQ(CRect(cut[2]), CRect(500, 2, 500, 19));

    // The bar sits at the frame's bottom edge, across the whole width.
    CRect bar, frameClient;
    sb.GetWindowRect(&bar);
    f.frame->ScreenToClient(&bar);
    f.frame->GetClientRect(&frameClient);
    EXPECT_EQ(bar.bottom, frameClient.bottom);
    EXPECT_EQ(bar.Width(), frameClient.Width());
    EXPECT_EQ(bar.Height(), sb.CalcFixedLayout(TRUE, TRUE).cy);
    EXPECT_EQ(f.frame->GetMessageBar(), &sb);
    EXPECT_NE(sb.GetFont(), nullptr);  // programs measure pane texts in the bar's font
}

TEST(StatusBar, TextsOwnerDrawAndAChildInAPane) {
    BarsFixture f;
    CStatusBar& sb = f.frame->m_wndStatusBar;
    EXPECT_EQ(sb.GetPaneText(1), "坐标");  // the indicator's string
    EXPECT_TRUE(sb.SetPaneText(2, "粤B12345"));
    EXPECT_EQ(sb.GetPaneText(2), "粤B12345");
    // The fixture set four panes, so index 9 is out of range and is reported as FALSE.
    EXPECT_FALSE(sb.SetPaneText(9, "x"));
    // The bar's window text and the text of pane 0 are one and the same, whichever way it is read.
    sb.SetWindowText("连接服务器...");
    EXPECT_EQ(sb.GetPaneText(0), "连接服务器...");
    EXPECT_EQ(sb.GetWindowText(), "连接服务器...");
    f.frame->SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    EXPECT_EQ(sb.GetPaneText(0), "就绪");
    EXPECT_EQ(AfxLoadString(57345), "就绪");

    // The owner-drawn pane goes to the frame with the bar's id and the pane's data.
    static const char marker[] = "alarm";
    sb.SetPaneInfo(3, 105, SBPS_NORMAL, 80);
    // wParam carries the pane index together with the drawing flag, and lParam becomes the
    // itemData the frame receives.
    sb.SendMessage(SB_SETTEXT, 3 | SBT_OWNERDRAW, reinterpret_cast<LPARAM>(marker));
    sb.Invalidate();
    CRect pane;
    sb.GetItemRect(3, &pane);
    EXPECT_EQ(PixelOf(sb, pane.CenterPoint().x, pane.CenterPoint().y), RGB(255, 0, 0));
    ASSERT_FALSE(f.frame->drawItems.empty());
    // A reference into the vector: another paint could append an entry and move the storage, so
    // nothing may repaint the bar while dis is in use.
    const DRAWITEMSTRUCT& dis = f.frame->drawItems.back();
    EXPECT_EQ(dis.CtlID, AFX_IDW_STATUS_BAR);
    EXPECT_EQ(dis.itemID, 3u);
    EXPECT_EQ(dis.itemData, reinterpret_cast<std::uintptr_t>(marker));
    EXPECT_NE(sb.GetPaneStyle(3) & SBPS_OWNERDRAW, 0u);
    for (const DRAWITEMSTRUCT& d : f.frame->drawItems) EXPECT_EQ(d.itemID, 3u);  // the other panes draw text

    // A progress bar placed in a pane stays inside it.
    CProgressCtrl progress;
    CRect r1;
    sb.GetItemRect(1, &r1);
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE | PBS_SMOOTH, r1, &sb, 1));
    progress.SetRange32(0, 100);
    progress.SetPos(40);
    CRect shown;
    progress.GetWindowRect(&shown);
    // r1 is in the status bar's client coordinates, so the control's screen rectangle is brought
    // into the same system before comparing.
    sb.ScreenToClient(&shown);
    EXPECT_EQ(shown, r1);
    EXPECT_TRUE(progress.IsWindowVisible());
}

}  // namespace
