// Frames the layer draws itself (the mini frames of floating bars): sizing by edges
// and corners with the mouse, the caption's drag, close box and window menu; the
// window menu on Alt+Space; window and class icons and icons read from .ico files.
// Driven with synthetic Qt input, offscreen.
#include "ControlBar.h"
#include "DockBar.h"
#include "DockContext.h"
#include "FrameWnd.h"
#include "GdiObjects.h"
#include "Menu.h"
#include "MiniDockFrameWnd.h"
#include "SysColors.h"
#include "TempFolder.h"
#include "UiTestSupport.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace {

// A bar whose floating size follows what the frame gives it, down to 60 x 40.
class CSizeBar : public CControlBar {
public:
    // The size the bar answers with while floating. The tests read it after a drag to see what the
    // frame asked for.
    CSize floatSize{200, 120};
    BOOL Create(CFrameWnd* frame, UINT id) {
        if (!CWnd::Create(nullptr, "浮动条", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 30), frame, id)) return FALSE;
        // CBRS_SIZE_DYNAMIC lets the floating bar change its size, which the border drags depend
        // on.
        SetBarStyle(CBRS_TOP | CBRS_SIZE_DYNAMIC);
        return TRUE;
    }
    // Docked queries get a fixed strip and leave floatSize alone. Otherwise nLength is a trial
    // height with LM_LENGTHY or a trial width without it, and it is clamped before it is stored: a
    // width of 10 becomes 60 and the height stays as it was.
    CSize CalcDynamicLayout(int nLength, DWORD dwMode) override {
        if (dwMode & (LM_HORZDOCK | LM_VERTDOCK)) return (dwMode & LM_VERTDOCK) ? CSize(30, 200) : CSize(200, 30);
        // Queries for the last or the committed size must only report it, and a negative length
        // means none was given.
        if (!(dwMode & (LM_MRUWIDTH | LM_COMMIT)) && nLength >= 0) {
            if (dwMode & LM_LENGTHY) floatSize.cy = std::max(nLength, 40);
            else floatSize.cx = std::max(nLength, 60);
        }
        return floatSize;
    }
};

// Global because a plain window procedure has no object to write to. The test clears it before it
// installs the procedure.
std::vector<WPARAM> g_sysCommands;
WNDPROC g_miniProc = nullptr;
// Notes the system commands and passes every message on to the replaced procedure, so the mini
// frame behaves as before while it is watched.
LRESULT CALLBACK NoteSysCommand(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND) g_sysCommands.push_back(wParam);
    return CallWindowProc(g_miniProc, h, message, wParam, lParam);
}

// Picks an entry of the menu that opens next, from a timer inside its loop.
class CMenuPicker : public CWnd {
public:
    UINT command = 0;
    int picks = 0;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent) {
        // Stops the timer first so that it fires once; another tick could close a menu opened
        // later.
        KillTimer(nIDEvent);
        // Lets a test tell that the timer ran exactly once, apart from whether the command
        // arrived.
        ++picks;
        EndMenu(command);
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuPicker, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

QMouseEvent* MouseEvent(QWidget* w, QEvent::Type type, CPoint global, Qt::MouseButton button,
                        Qt::MouseButtons buttons) {
    // Qt wants the position in the widget as well as on the screen. With the widget's origin at
    // (300, 200), the screen point (310, 205) becomes (10, 5).
    const QPointF local = QPointF(global.x, global.y) - QPointF(w->mapToGlobal(QPoint(0, 0)));
    // The caller owns the event: Send frees it after delivery, while an event given to postEvent
    // belongs to Qt's queue.
    return new QMouseEvent(type, local, QPointF(global.x, global.y), button, buttons, Qt::NoModifier);
}

// Delivers at once and returns when the widget has handled the event, including any loop the
// handler runs.
void Send(QWidget* w, QEvent::Type type, CPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
    std::unique_ptr<QMouseEvent> e(MouseEvent(w, type, global, button, buttons));
    QCoreApplication::sendEvent(w, e.get());
}

// Presses the left button at one screen point of the window, moves to another and releases.
void DragBorder(CWnd& wnd, CPoint from, CPoint to) {
    QWidget* w = WidgetOf(&wnd);
    Send(w, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // A move changes no button, so the first is NoButton and the held ones still include the left.
    // The release is the reverse: it names the left button and holds none.
    Send(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    PumpFor(5);
}

CRect WindowRect(CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    return r;
}

// The message takes a screen point packed into lParam, so the tests can pass points derived from
// WindowRect.
int Hit(CWnd& w, CPoint p) { return static_cast<int>(w.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y))); }

class MiniFrame : public ::testing::Test {
protected:
    // Builds a main frame with one floating bar. Docking has to be enabled on the frame and on the
    // bar before FloatControlBar, and the mini frame is then found as the parent of the bar's dock
    // bar.
    void SetUp() override {
        EnsureUi();
        // The frame is a member of the fixture, so it must not delete itself when its window is
        // destroyed.
        frame.m_bAutoDelete = FALSE;
        ASSERT_TRUE(frame.Create(nullptr, "Mini", WS_OVERLAPPEDWINDOW, CRect(20, 20, 820, 620)));
        frame.ShowWindow(SW_SHOW);
        frame.EnableDocking(CBRS_ALIGN_ANY);
        ASSERT_TRUE(bar.Create(&frame, 1129));
        bar.EnableDocking(CBRS_ALIGN_ANY);
        frame.FloatControlBar(&bar, CPoint(300, 200));
        ASSERT_TRUE(bar.IsFloating());
        mini = bar.m_pDockBar->GetParent();
        ASSERT_TRUE(mini != nullptr && mini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
        PumpFor(5);
    }
    void TearDown() override {
        // The bar goes first, while the frame it is attached to still exists.
        bar.DestroyWindow();
        frame.DestroyWindow();
    }
    CSize ClientSize() {
        CRect c;
        mini->GetClientRect(&c);
        return c.Size();
    }
    CFrameWnd frame;
    CSizeBar bar;
    // Not owned here; it is the window that holds the bar when SetUp ends, and floating the bar
    // again may give another one.
    CWnd* mini = nullptr;
};

TEST_F(MiniFrame, CornersSizeLikeEdgesUntilTheFourSidedStyleGoes) {
    const int f = GetSystemMetrics(SM_CXFRAME);
    EXPECT_TRUE(mini->GetStyle() & MFS_4THICKFRAME);
    // The frame is as big as the bar, its border and caption drawn around it.
    EXPECT_EQ(ClientSize(), bar.floatSize);
    CRect r = WindowRect(*mini);
    // Sizing borders lie on both sides, and the height also has the small caption: a 200 x 120 bar
    // gives 200 + 2f by 120 + 2f plus the caption.
    EXPECT_EQ(r.Width(), bar.floatSize.cx + 2 * f);
    EXPECT_EQ(r.Height(), bar.floatSize.cy + 2 * f + GetSystemMetrics(SM_CYSMCAPTION));

    struct Case {
        CPoint at;
        // The hit code expected while MFS_4THICKFRAME is set; corners holds the one expected after
        // it is removed.
        int fourSides;
        int corners;
    };
    // Takes the rectangle as an argument so that the same points can be tried again after a drag
    // has changed the size. Points 10 pixels along an edge still count as a corner, and where two
    // edges meet the four-sided style answers left or right.
    auto casesOf = [f](const CRect& w) {
        const int midY = (w.top + w.bottom) / 2;
        return std::vector<Case>{
            {{w.left + 1, w.top + 1}, HTLEFT, HTTOPLEFT},
            {{w.left + 10, w.top + 1}, HTTOP, HTTOPLEFT},
            {{w.right - 2, w.top + 10}, HTRIGHT, HTTOPRIGHT},
            {{w.left + 1, w.bottom - 10}, HTLEFT, HTBOTTOMLEFT},
            {{w.right - 2, w.bottom - 2}, HTRIGHT, HTBOTTOMRIGHT},
            {{w.right - 10, w.bottom - 1}, HTBOTTOM, HTBOTTOMRIGHT},
            {{w.left + 1, midY}, HTLEFT, HTLEFT},
            {{(w.left + w.right) / 2, w.bottom - 1}, HTBOTTOM, HTBOTTOM},
            {{(w.left + w.right) / 2 - 20, w.top + f + 5}, HTCAPTION, HTCAPTION},
            {{(w.left + w.right) / 2, midY}, HTCLIENT, HTCLIENT},
        };
    };
    for (const Case& c : casesOf(r)) EXPECT_EQ(Hit(*mini, c.at), c.fourSides) << c.at.x << "," << c.at.y;

    // With the style, a drag at the bottom-right corner sizes the width only.
    DragBorder(*mini, CPoint(r.right - 2, r.bottom - 2), CPoint(r.right + 38, r.bottom + 28));
    CRect now = WindowRect(*mini);
    // From right - 2 to right + 38 is 40 pixels. The 30 pixels downwards are ignored, because the
    // press hit HTRIGHT.
    EXPECT_EQ(now, CRect(r.left, r.top, r.right + 40, r.bottom));
    EXPECT_EQ(bar.floatSize, CSize(240, 120));
    CRect br;
    bar.GetWindowRect(&br);
    EXPECT_EQ(br.Size(), CSize(240, 120));  // the bar fills the frame's client area

    mini->ModifyStyle(MFS_4THICKFRAME, 0);
    // The first drag widened the window, so the points must be worked out from the new rectangle.
    r = now;
    for (const Case& c : casesOf(r)) EXPECT_EQ(Hit(*mini, c.at), c.corners) << c.at.x << "," << c.at.y;
    // Now the corner sizes both ways, and the top-left corner keeps the opposite one.
    DragBorder(*mini, CPoint(r.right - 2, r.bottom - 2), CPoint(r.right + 18, r.bottom + 28));
    now = WindowRect(*mini);
    // The pointer moves by 20 and 30, which takes the bar from 240 x 120 to 260 x 150.
    EXPECT_EQ(now, CRect(r.left, r.top, r.right + 20, r.bottom + 30));
    EXPECT_EQ(bar.floatSize, CSize(260, 150));
    r = now;
    DragBorder(*mini, CPoint(r.left + 1, r.top + 1), CPoint(r.left + 21, r.top + 11));
    // The top-left corner moves inwards by 20 and 10, so the bar shrinks to 240 x 140 while right
    // and bottom stay.
    EXPECT_EQ(WindowRect(*mini), CRect(r.left + 20, r.top + 10, r.right, r.bottom));
    EXPECT_EQ(bar.floatSize, CSize(240, 140));
    // An edge: the left one moves, the right stays.
    r = WindowRect(*mini);
    DragBorder(*mini, CPoint(r.left + 1, (r.top + r.bottom) / 2), CPoint(r.left - 24, (r.top + r.bottom) / 2));
    // From left + 1 to left - 24 is 25 pixels outwards.
    EXPECT_EQ(WindowRect(*mini), CRect(r.left - 25, r.top, r.right, r.bottom));

    // Too small for the bar: at the release the frame fits the bar's minimum again.
    r = WindowRect(*mini);
    DragBorder(*mini, CPoint(r.right - 1, (r.top + r.bottom) / 2), CPoint(r.right - 1000, (r.top + r.bottom) / 2));
    // The pointer ends far beyond the left edge, and CalcDynamicLayout holds the width at 60.
    EXPECT_EQ(bar.floatSize.cx, 60);
    EXPECT_EQ(ClientSize().cx, 60);
    EXPECT_EQ(WindowRect(*mini).left, r.left);
}

TEST_F(MiniFrame, CaptionOpensTheWindowMenuClosesAndDragsTheBar) {
    const CRect r = WindowRect(*mini);
    const int f = GetSystemMetrics(SM_CXFRAME);
    // Below the top border and left of the middle, which keeps the point on the caption and off
    // the close box.
    const CPoint caption((r.left + r.right) / 2 - 20, r.top + f + 5);
    QWidget* w = WidgetOf(mini);

    // A right click on the caption: the window menu, whose choice arrives as WM_SYSCOMMAND.
    CMenu* menu = mini->GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemID(0), SC_MOVE);
    EXPECT_EQ(menu->GetMenuItemID(1), SC_SIZE);
    EXPECT_EQ(menu->GetMenuItemID(static_cast<int>(menu->GetMenuItemCount()) - 1), SC_CLOSE);
    // A command of the test's own, so the choice is recorded without moving, sizing or closing the
    // frame.
    ASSERT_TRUE(menu->AppendMenu(MF_STRING, 0x1230, "测试"));
    g_sysCommands.clear();
    g_miniProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(mini->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NoteSysCommand)));
    CMenuPicker picker;
    ASSERT_TRUE(picker.CreateEx(0, nullptr, "picker", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    picker.command = 0x1230;
    // Started before the click, since the menu runs its own loop and the timer is what ends it.
    picker.SetTimer(1, 20);
    Send(w, QEvent::MouseButtonPress, caption, Qt::RightButton, Qt::RightButton);
    Send(w, QEvent::MouseButtonRelease, caption, Qt::RightButton, Qt::NoButton);
    PumpUntil([] { return !g_sysCommands.empty(); });
    EXPECT_EQ(picker.picks, 1);
    EXPECT_EQ(g_sysCommands, (std::vector<WPARAM>{0x1230}));
    // Puts the old procedure back once the choice is noted, so the steps below run without the
    // recorder.
    SetWindowLongPtr(mini->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_miniProc));

    // The close box hides the bar and its frame.
    const QRect box = OwnFrameCloseBox(mini->LayerImpl());
    ASSERT_FALSE(box.isEmpty());
    // The box is measured from the window's corner, while the hit test and the mouse helper take
    // screen points.
    const CPoint boxAt(r.left + box.center().x(), r.top + box.center().y());
    EXPECT_EQ(Hit(*mini, boxAt), HTCLOSE);
    Send(w, QEvent::MouseButtonPress, boxAt, Qt::LeftButton, Qt::LeftButton);
    Send(w, QEvent::MouseButtonRelease, boxAt, Qt::LeftButton, Qt::NoButton);
    PumpFor(5);
    EXPECT_FALSE(bar.IsWindowVisible());
    EXPECT_FALSE(mini->IsWindowVisible());
    frame.ShowControlBar(&bar, TRUE, FALSE);
    PumpFor(5);
    ASSERT_TRUE(mini->IsWindowVisible());

    // Dragging the caption drags the bar: dropped on the frame's left side, it docks.
    CRect client;
    frame.GetClientRect(&client);
    // Three pixels inside the left edge at half height, near enough to that side for the bar to
    // dock there.
    CPoint left(3, client.Height() / 2);
    frame.ClientToScreen(&left);
    QCoreApplication::postEvent(w, MouseEvent(w, QEvent::MouseMove, left, Qt::NoButton, Qt::LeftButton));
    // The move and the release must be queued before the press is sent. The press runs the drag's
    // own loop, which takes them from the queue; sent afterwards, they would come too late to end
    // it.
    QCoreApplication::postEvent(w, MouseEvent(w, QEvent::MouseButtonRelease, left, Qt::LeftButton, Qt::NoButton));
    Send(w, QEvent::MouseButtonPress, caption, Qt::LeftButton, Qt::LeftButton);  // returns after the drag
    PumpFor(5);
    ASSERT_NE(bar.m_pDockBar, nullptr);
    EXPECT_EQ(static_cast<UINT>(bar.m_pDockBar->GetDlgCtrlID()), AFX_IDW_DOCKBAR_LEFT);

    // Floated again, a double click on its frame's caption docks it where it was.
    bar.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    ASSERT_TRUE(bar.IsFloating());
    // Looked up again from the bar, because the frame used before the docking need not be the one
    // that holds it now.
    CWnd* again = bar.m_pDockBar->GetParent();
    const CRect ar = WindowRect(*again);
    // The hit code is given directly in wParam, so no mouse press comes first that could start a
    // drag.
    again->SendMessage(WM_NCLBUTTONDBLCLK, HTCAPTION, MAKELPARAM(ar.left + 20, ar.top + f + 5));
    PumpFor(5);
    EXPECT_EQ(static_cast<UINT>(bar.m_pDockBar->GetDlgCtrlID()), AFX_IDW_DOCKBAR_LEFT);
    picker.DestroyWindow();
}

// Records each system command and then lets the default handling act on it.
class CMenuWnd : public CWnd {
public:
    std::vector<WPARAM> commands;

protected:
    LRESULT OnSysCommand(WPARAM wParam, LPARAM) {
        commands.push_back(wParam);
        // Needed for the test to go on: the default handling opens the menu for SC_KEYMENU and
        // closes the window for SC_CLOSE.
        return Default();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CMenuWnd, CWnd)
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
END_MESSAGE_MAP()

TEST(WindowMenu, AltSpaceOpensItAndAChoiceComesAsASystemCommand) {
    EnsureUi();
    CMenuWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "菜单", WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, CRect(50, 50, 250, 150),
                             nullptr, 0));
    CMenu* menu = wnd.GetSystemMenu(FALSE);
    ASSERT_NE(menu, nullptr);
    // A window without sizing frame and boxes: move, a separator, close.
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    EXPECT_EQ(menu->GetMenuItemID(0), SC_MOVE);
    EXPECT_EQ(menu->GetMenuItemID(1), 0u);
    EXPECT_EQ(menu->GetMenuItemID(2), SC_CLOSE);
    EXPECT_EQ(wnd.GetSystemMenu(FALSE), menu);  // the same copy each time
    menu->AppendMenu(MF_SEPARATOR);
    menu->AppendMenu(MF_STRING, 0x20, "关于(&A)...");

    CMenuPicker picker;
    ASSERT_TRUE(picker.CreateEx(0, nullptr, "picker", WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0));
    picker.command = 0x20;
    picker.SetTimer(1, 20);
    // Only the key event is sent; turning Alt+Space into SC_KEYMENU is what is being tested.
    QKeyEvent alt(QEvent::KeyPress, Qt::Key_Space, Qt::AltModifier, " ");
    QCoreApplication::sendEvent(WidgetOf(&wnd), &alt);
    // Two commands are expected: SC_KEYMENU, which opens the menu, and then the entry the picker
    // chose.
    PumpUntil([&] { return wnd.commands.size() >= 2; });
    ASSERT_EQ(wnd.commands.size(), 2u);
    // The low four bits of a system command are reserved for the system, so they are masked off
    // before the comparison.
    EXPECT_EQ(wnd.commands[0] & 0xFFF0, SC_KEYMENU);
    EXPECT_EQ(wnd.commands[1], 0x20u);
    // The added command also reached the default handling, which has no action for it, and the
    // window is still there.
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));

    // Reverting drops the program's items; a window without WS_SYSMENU shows no menu.
    EXPECT_EQ(wnd.GetSystemMenu(TRUE), nullptr);
    // The separator and the added entry made five items; the fresh copy is back to three.
    EXPECT_EQ(wnd.GetSystemMenu(FALSE)->GetMenuItemCount(), 3u);
    wnd.ModifyStyle(WS_SYSMENU, 0);
    picker.SetTimer(1, 20);
    wnd.SendMessage(WM_SYSCOMMAND, SC_KEYMENU, ' ');  // returns at once: no menu to wait for
    PumpFor(40);
    // Only SC_KEYMENU was added. The timer fired while pumping, but with no menu open there was no
    // choice to deliver.
    EXPECT_EQ(wnd.commands.size(), 3u);
    EXPECT_EQ(wnd.commands.back(), SC_KEYMENU);
    wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(::IsWindow(wnd.m_hWnd));
    picker.DestroyWindow();
}

// An .ico file of 32-bit images, each a solid colour (BGRA), written by hand.
std::string IcoFile(const std::vector<std::pair<int, std::uint32_t>>& images) {
    // Writes the low byte first, as the file format needs: 0x0120 becomes 20 01. put32 does the
    // same with the two halves.
    auto put16 = [](std::string& s, int v) { s.push_back(char(v & 0xFF)), s.push_back(char((v >> 8) & 0xFF)); };
    auto put32 = [&](std::string& s, std::uint32_t v) { put16(s, int(v & 0xFFFF)), put16(s, int(v >> 16)); };
    std::string head, body;
    // The six-byte file header: a reserved zero, type 1 for icons and the number of images.
    put16(head, 0);
    put16(head, 1);
    put16(head, static_cast<int>(images.size()));
    // Image data starts after the header and one 16-byte entry for each image; with two images
    // that is 6 + 32 = 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (const auto& [size, bgra] : images) {
        std::string dib;
        put32(dib, 40);
        put32(dib, static_cast<std::uint32_t>(size));
        // The height in the bitmap header covers the colour rows and the mask rows together, so it
        // is twice the image's.
        put32(dib, static_cast<std::uint32_t>(size * 2));
        put16(dib, 1);
        put16(dib, 32);
        // Six zero fields of four bytes fill the header up to the 40 bytes it announces.
        for (int i = 0; i < 6; ++i) put32(dib, 0);
        for (int i = 0; i < size * size; ++i) put32(dib, bgra);
        // Mask rows have one bit per pixel and are padded to four bytes, so widths 16 and 32 both
        // take 4 bytes a row.
        const int maskRow = ((size + 31) / 32) * 4;
        dib.append(static_cast<size_t>(maskRow * size), '\0');  // every pixel opaque
        // The directory entry holds width and height in one byte each, unlike the bitmap header
        // above.
        head.push_back(char(size));
        head.push_back(char(size));
        head.push_back(0);
        head.push_back(0);
        put16(head, 1);
        put16(head, 32);
        put32(head, static_cast<std::uint32_t>(dib.size()));
        // The entry points at its image from the start of the file. A 32 x 32 image takes 40 +
        // 4096 + 128 = 4264 bytes, so after a first offset of 38 the second image starts at 4302.
        put32(head, offset);
        offset += static_cast<std::uint32_t>(dib.size());
        body += dib;
    }
    return head + body;
}

// Reads the stored image directly. Without icon data it gives 0, so a colour check fails instead
// of reading through null.
QRgb FirstPixel(HICON icon) {
    auto* i = gdi::As<IconData>(icon, GdiKind::Icon);
    return i != nullptr ? i->image.pixel(0, 0) : 0;
}

TEST(WindowIcons, IconsOfFilesWindowsAndClasses) {
    EnsureUi();
    TempFolder tmp;
    const std::string ico = tmp.Path() + "/car.ico";
    {
        std::ofstream out(ico, std::ios::binary);
        // Written low byte first, 0xFFFF0000 gives the bytes 00 00 FF FF: no blue, no green, full
        // red and full alpha. The stream closes at the end of this block, so the file is complete
        // before it is read.
        out << IcoFile({{32, 0xFFFF0000u}, {16, 0xFF0000FFu}});  // red 32 x 32, blue 16 x 16
    }
    const std::string text = tmp.Path() + "/readme.txt";
    std::ofstream(text) << "not an icon";

    // Index -1 asks for the number of icons, which comes back in place of a handle.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ExtractIcon(nullptr, ico.c_str(), static_cast<UINT>(-1))), 2u);
    HICON big = ExtractIcon(nullptr, ico.c_str(), 0);
    HICON small = ExtractIcon(nullptr, ico.c_str(), 1);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(GetIconSize(big), CSize(32, 32));
    EXPECT_EQ(GetIconSize(small), CSize(16, 16));
    EXPECT_EQ(qRed(FirstPixel(big)), 255);
    EXPECT_EQ(qBlue(FirstPixel(small)), 255);
    // Two images have the indexes 0 and 1, so 2 is past the end.
    EXPECT_EQ(ExtractIcon(nullptr, ico.c_str(), 2), nullptr);
    EXPECT_EQ(ExtractIcon(nullptr, (tmp.Path() + "/missing.ico").c_str(), 0), nullptr);
    EXPECT_EQ(ExtractIcon(nullptr, text.c_str(), 0), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ExtractIcon(nullptr, text.c_str(), static_cast<UINT>(-1))), 0u);

    // The window's icons, shown on its Qt window in both sizes.
    CWnd wnd;
    // The class gets the large icon only, which the fallback for its small icon relies on further
    // down.
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr, big);
    ASSERT_TRUE(wnd.CreateEx(0, cls, "图标", WS_POPUP | WS_CAPTION, CRect(0, 0, 100, 60), nullptr, 0));
    // SetIcon returns the window's own previous icon. There was none yet, and the class icon is
    // not reported in its place.
    EXPECT_EQ(wnd.SetIcon(big, TRUE), nullptr);
    EXPECT_EQ(wnd.SetIcon(small, FALSE), nullptr);
    EXPECT_EQ(wnd.GetIcon(TRUE), big);
    EXPECT_EQ(wnd.GetIcon(FALSE), small);
    const QList<QSize> sizes = WidgetOf(&wnd)->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    // Clearing the small icon hands back the one it replaces; the handle is still valid and is
    // used again for the second class.
    EXPECT_EQ(wnd.SetIcon(nullptr, FALSE), small);

    // The class's small icon: its own when the class has one, else the class icon.
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtr(wnd.m_hWnd, GCLP_HICON)), big);
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtr(wnd.m_hWnd, GCLP_HICONSM)), big);
    WNDCLASS wc{};
    wc.style = CS_DBLCLKS;
    wc.hIcon = big;
    wc.hIconSm = small;
    wc.lpszClassName = "ChildFrameWithSmallIcon";
    ASSERT_TRUE(RegisterClass(&wc));
    CWnd child;
    ASSERT_TRUE(child.CreateEx(0, "ChildFrameWithSmallIcon", "子窗口", WS_POPUP, CRect(0, 0, 50, 50), nullptr, 0));
    EXPECT_EQ(reinterpret_cast<HICON>(GetClassLongPtr(child.m_hWnd, GCLP_HICONSM)), small);
    child.DestroyWindow();
    wnd.DestroyWindow();
    // After the window is destroyed there is no class to ask, and the answer is 0.
    EXPECT_EQ(GetClassLongPtr(wnd.m_hWnd, GCLP_HICONSM), 0u);
    // A class can be unregistered only when no window uses it, so child was destroyed first. The
    // icons go last, since the classes and windows were given their handles.
    EXPECT_TRUE(UnregisterClass("ChildFrameWithSmallIcon"));
    DestroyIcon(big);
    DestroyIcon(small);
}

}  // namespace
