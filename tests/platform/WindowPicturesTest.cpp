// What windows keep of their pictures: none while nobody can see them, and the
// same drawing on the screen when they are seen again.
#include "DC.h"
#include "GdiObjects.h"
#include "ScreenTestSupport.h"
#include "SysColors.h"
#include "UiTestSupport.h"
#include "WindowPicture.h"
#include "Wnd.h"
#include "qt/WndPrivate.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Paints a red corner; the rest is the class brush's erasing.
class CCornerWnd : public CWnd {
public:
    int paints = 0;
    bool HasPicture() const { return LayerImpl()->back != nullptr; }

protected:
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        dc.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
        PaintMore(dc);
    }
    virtual void PaintMore(CDC&) {}
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCornerWnd, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

QImage Screen(CWnd& wnd) { return wnd.LayerImpl()->widget->grab().toImage(); }

void Paint(CWnd& top, CWnd& child) {
    PumpFor(50);
    top.UpdateWindow();
    child.UpdateWindow();
}

// These windows keep pictures of their own: none is painted straight to the screen.
class PaintedThroughPictures {
public:
    PaintedThroughPictures() { SetWindowsPaintedStraight(false); }
    ~PaintedThroughPictures() { SetWindowsPaintedStraight(true); }
};

// Draws a little of everything a window's painting does over the corner: the class
// background's erasing, solid fills, smoothed Chinese and Latin text, one-pixel and
// wide lines, a shape, a transfer with a raster operation; the square at (40, 40)
// takes shade.
class CSampleWnd : public CCornerWnd {
public:
    COLORREF shade = RGB(0, 160, 0);

protected:
    void PaintMore(CDC& dc) override {
        dc.FillSolidRect(40, 40, 20, 20, shade);
        CFont font;
        font.CreatePointFont(90, "宋体");
        CFont* oldFont = dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(12, 12, "车辆监控 Alarm 12:30");
        dc.SelectObject(oldFont);
        CPen dotted(PS_DOT, 1, RGB(0, 0, 200)), wide(PS_SOLID, 3, RGB(120, 60, 0));
        CPen* oldPen = dc.SelectObject(&dotted);
        dc.MoveTo(0, 70);
        dc.LineTo(150, 95);
        dc.SelectObject(&wide);
        dc.Ellipse(70, 30, 120, 68);
        dc.SelectObject(oldPen);
        CDC mem;
        CBitmap bmp;
        mem.CreateCompatibleDC(&dc);
        bmp.CreateCompatibleBitmap(&dc, 30, 20);
        CBitmap* oldBmp = mem.SelectObject(&bmp);
        mem.FillSolidRect(0, 0, 30, 20, RGB(90, 200, 250));
        dc.BitBlt(5, 80, 30, 20, &mem, 0, 0, SRCINVERT);
        mem.SelectObject(oldBmp);
    }
};

COLORREF ScreenPixel(CWnd& wnd, int x, int y) {
    const QRgb c = ScreenOfClient(wnd).pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// A sample window, painted for the screen once, alone in the layer's top-level windows.
struct Shown {
    CWnd parent;
    CSampleWnd wnd;
    CCornerWnd cover;
    bool Create(bool child, DWORD exStyle = 0, bool covered = false) {
        if (!child) {
            if (!wnd.CreateEx(exStyle, nullptr, "sample", WS_POPUP | WS_VISIBLE, CRect(30, 20, 190, 140), nullptr, 0))
                return false;
            // A child window over its lower right part, which Qt leaves out of its paint.
            return !covered || cover.Create(nullptr, "cover", WS_CHILD | WS_VISIBLE, CRect(50, 45, 160, 120), &wnd, 1);
        }
        if (!parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(10, 10, 230, 190), nullptr, 0)) return false;
        return wnd.CreateEx(exStyle, nullptr, "sample", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(20, 15, 185, 150),
                            &parent, 1);
    }
    ~Shown() {
        if (cover.m_hWnd) cover.DestroyWindow();
        if (wnd.m_hWnd) wnd.DestroyWindow();
        if (parent.m_hWnd) parent.DestroyWindow();
    }
};

}  // namespace

// A hidden window and the child windows in it let their pictures go (a hidden
// dialog with a page kept megabytes nobody saw); shown again, they are painted
// whole and look as before.
TEST(WindowPictures, AHiddenWindowLetsItsPicturesGoAndIsPaintedWholeWhenShownAgain) {
    EnsureUi();
    PaintedThroughPictures through;
    CCornerWnd top, child;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(50, 40, 150, 120), &top, 1));
    Paint(top, child);
    ASSERT_GE(top.paints, 1);
    ASSERT_GE(child.paints, 1);
    const QImage before = Screen(top);
    ASSERT_TRUE(top.HasPicture());
    ASSERT_TRUE(child.HasPicture());

    top.ShowWindow(SW_HIDE);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_FALSE(child.HasPicture());
    int topPaints = top.paints, childPaints = child.paints;
    top.ShowWindow(SW_SHOW);
    Paint(top, child);
    EXPECT_EQ(top.paints, topPaints + 1);
    EXPECT_EQ(child.paints, childPaints + 1);
    EXPECT_EQ(Screen(top), before);
    {
        CClientDC dc(&child);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
        EXPECT_EQ(dc.GetPixel(60, 50), GetSysColor(COLOR_WINDOW));
    }

    // A child window hidden alone lets its own go; its parent keeps its own.
    child.ShowWindow(SW_HIDE);
    EXPECT_FALSE(child.HasPicture());
    EXPECT_TRUE(top.HasPicture());
    topPaints = top.paints;
    childPaints = child.paints;
    child.ShowWindow(SW_SHOW);
    Paint(top, child);
    EXPECT_EQ(child.paints, childPaints + 1);
    EXPECT_EQ(Screen(top), before);
    child.DestroyWindow();
    top.DestroyWindow();
}

// A window whose child windows lie over its whole client (a frame under its bars
// and window area, a tab's frame under its view) shows nothing of its picture and
// keeps none; what a child uncovers later is painted afresh.
TEST(WindowPictures, AWindowCoveredWholeByItsChildrenKeepsNoPicture) {
    EnsureUi();
    PaintedThroughPictures through;
    CCornerWnd top, left, right;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
    ASSERT_TRUE(left.Create(nullptr, "left", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 150), &top, 1));
    ASSERT_TRUE(right.Create(nullptr, "right", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(120, 0, 200, 150), &top, 2));
    Paint(top, left);
    right.UpdateWindow();
    PumpFor(20);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_TRUE(left.HasPicture());
    EXPECT_TRUE(right.HasPicture());
    const QImage covered = Screen(top);
    EXPECT_EQ(covered.pixelColor(5, 5), QColor(255, 0, 0));    // the left child's corner
    EXPECT_EQ(covered.pixelColor(125, 5), QColor(255, 0, 0));  // the right one's, inside its border

    // Drawn into outside painting while covered: nobody sees it, nothing is kept.
    {
        CClientDC dc(&top);
        dc.SetPixel(50, 50, RGB(0, 0, 255));
    }
    PumpFor(20);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_EQ(Screen(top), covered);

    // Uncovered, the window paints what shows: its corner and its background.
    left.MoveWindow(60, 0, 60, 150);
    Paint(top, left);
    EXPECT_TRUE(top.HasPicture());
    const QImage uncovered = Screen(top);
    EXPECT_EQ(uncovered.pixelColor(5, 5), QColor(255, 0, 0));
    EXPECT_EQ(uncovered.pixelColor(30, 100), QColor(GetRValue(GetSysColor(COLOR_WINDOW)),
                                                    GetGValue(GetSysColor(COLOR_WINDOW)), GetBValue(GetSysColor(COLOR_WINDOW))));
    EXPECT_EQ(uncovered.pixelColor(65, 5), QColor(255, 0, 0));  // the child's corner where it moved

    // Covered again, it lets it go again, and the screen is as it was.
    left.MoveWindow(0, 0, 120, 150);
    Paint(top, left);
    PumpFor(20);
    EXPECT_FALSE(top.HasPicture());
    EXPECT_EQ(Screen(top), covered);
    right.DestroyWindow();
    left.DestroyWindow();
    top.DestroyWindow();
}

// A window painted whole for the screen is painted straight into it and keeps no
// picture; the screen shows the same pixels as when it paints through its picture:
// a top-level window, child windows whose client lies inside their borders, and a
// window partly under a child window (painted where it is seen).
TEST(WindowPictures, AWindowPaintedStraightShowsWhatItsPictureWouldShow) {
    EnsureUi();
    struct Case {
        const char* name;
        bool child;
        DWORD exStyle;
        bool covered;
    };
    const Case cases[] = {{"top-level", false, 0, false},
                          {"child with a border", true, 0, false},
                          {"child with a client edge", true, WS_EX_CLIENTEDGE, false},
                          {"partly under a child window", false, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage straight, through;
        for (bool on : {true, false}) {
            SetWindowsPaintedStraight(on);
            Shown shown;
            ASSERT_TRUE(shown.Create(c.child, c.exStyle, c.covered));
            ASSERT_TRUE(PumpUntil([&] { return shown.wnd.paints > 0; }));
            PumpFor(20);
            EXPECT_EQ(shown.wnd.paints, 1);
            EXPECT_EQ(shown.wnd.HasPicture(), !on);
            (on ? straight : through) = ScreenOfClient(shown.wnd);
        }
        SetWindowsPaintedStraight(true);
        ASSERT_FALSE(straight.isNull());
        EXPECT_EQ(straight.pixel(5, 5), qRgb(255, 0, 0));
        EXPECT_TRUE(straight == through) << "the screen differs painted straight";
    }
}

// After a straight paint, whatever wants the window's picture gets the whole client
// painted into a new one first, so the screen keeps what it showed: a drawing outside
// painting, a repaint of a part, a drawn picture shown over it; a window hidden and
// shown again is painted straight again. What a grab paints does not count as on
// the screen.
TEST(WindowPictures, APictureMadeAfterAStraightPaintHoldsWhatTheScreenShows) {
    EnsureUi();
    const COLORREF background = GetSysColor(COLOR_WINDOW);
    auto shownStraight = [](Shown& shown) {
        if (!shown.Create(false)) return false;
        PumpUntil([&] { return shown.wnd.paints > 0; });
        PumpFor(20);
        return shown.wnd.paints == 1 && !shown.wnd.HasPicture();
    };
    // Qt shows the whole client again from what the window keeps.
    auto repaintFromPicture = [](CWnd& wnd) {
        WidgetOf(&wnd)->update();
        PumpFor(20);
    };
    {
        SCOPED_TRACE("drawn into outside painting");
        Shown shown;
        ASSERT_TRUE(shownStraight(shown));
        {
            CClientDC dc(&shown.wnd);
            dc.SetPixel(30, 30, RGB(0, 0, 255));
        }
        PumpFor(20);
        repaintFromPicture(shown.wnd);
        EXPECT_TRUE(shown.wnd.HasPicture());
        EXPECT_EQ(shown.wnd.paints, 2);
        EXPECT_EQ(ScreenPixel(shown.wnd, 30, 30), RGB(0, 0, 255));
        EXPECT_EQ(ScreenPixel(shown.wnd, 5, 5), RGB(255, 0, 0)) << "the painting under the drawing is lost";
        EXPECT_EQ(ScreenPixel(shown.wnd, 150, 20), background);
    }
    {
        SCOPED_TRACE("a part repainted");
        Shown shown;
        ASSERT_TRUE(shownStraight(shown));
        shown.wnd.shade = RGB(200, 0, 200);
        CRect square(40, 40, 60, 60);
        shown.wnd.InvalidateRect(&square, FALSE);
        PumpFor(20);
        repaintFromPicture(shown.wnd);
        EXPECT_EQ(ScreenPixel(shown.wnd, 50, 50), RGB(200, 0, 200));
        EXPECT_EQ(ScreenPixel(shown.wnd, 5, 5), RGB(255, 0, 0)) << "the rest of the client is lost";
    }
    {
        SCOPED_TRACE("a drawn picture over it");
        Shown shown;
        ASSERT_TRUE(shownStraight(shown));
        CRect rc;
        shown.wnd.GetClientRect(&rc);
        const HWND h = shown.wnd.m_hWnd;
        long long shownBefore = 0, handed = 0;
        GetWindowPictureCounts(h, &handed, &shownBefore);
        std::thread worker([&] {
            EXPECT_TRUE(ShowDrawnWindowPicture(h, rc.Width(), rc.Height(), [](void* bits, int pitch, int width, int height) {
                for (int y = 0; y < height; ++y) {
                    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<BYTE*>(bits) + static_cast<std::size_t>(y) * pitch);
                    for (int x = 0; x < width; ++x) row[x] = 0xFF102030u;
                }
            }));
        });
        worker.join();
        ASSERT_TRUE(PumpUntil([&] {
            long long now = 0;
            GetWindowPictureCounts(h, &handed, &now);
            return now > shownBefore;
        }));
        PumpFor(20);
        EXPECT_EQ(ScreenPixel(shown.wnd, 5, 5), RGB(0x10, 0x20, 0x30));
        CClientDC dc(&shown.wnd);
        EXPECT_EQ(dc.GetPixel(5, 5), RGB(0x10, 0x20, 0x30)) << "the window's painting went over the picture";
    }
    {
        SCOPED_TRACE("partly under a child window that moves away");
        Shown shown;
        ASSERT_TRUE(shown.Create(false, 0, true));
        ASSERT_TRUE(PumpUntil([&] { return shown.wnd.paints > 0; }));
        PumpFor(20);
        ASSERT_FALSE(shown.wnd.HasPicture());
        EXPECT_EQ(ScreenPixel(shown.wnd, 55, 50), RGB(255, 0, 0)) << "the child's corner";
        shown.cover.MoveWindow(140, 100, 20, 20);
        PumpFor(30);
        EXPECT_EQ(ScreenPixel(shown.wnd, 55, 50), RGB(0, 160, 0)) << "what the child uncovered";
        EXPECT_EQ(ScreenPixel(shown.wnd, 5, 5), RGB(255, 0, 0));
    }
    {
        SCOPED_TRACE("hidden and shown again");
        Shown shown;
        ASSERT_TRUE(shownStraight(shown));
        const QImage before = ScreenOfClient(shown.wnd);
        shown.wnd.ShowWindow(SW_HIDE);
        shown.wnd.ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([&] { return shown.wnd.paints == 2; }));
        PumpFor(20);
        EXPECT_FALSE(shown.wnd.HasPicture());
        EXPECT_TRUE(ScreenOfClient(shown.wnd) == before);
    }
    {
        SCOPED_TRACE("grabbed before its first paint for the screen");
        Shown shown;
        ASSERT_TRUE(shown.Create(false));
        const QImage grabbed = WidgetOf(&shown.wnd)->grab().toImage();
        ASSERT_EQ(shown.wnd.paints, 1);
        EXPECT_EQ(QColor(grabbed.pixel(50, 50)), QColor(0, 160, 0));
        // Not asked to repaint: the screen shows what was painted then.
        shown.wnd.shade = RGB(0, 0, 0);
        PumpFor(30);
        EXPECT_EQ(ScreenPixel(shown.wnd, 50, 50), RGB(0, 160, 0));
        EXPECT_EQ(shown.wnd.paints, 1);
    }
}

// A picture made by a drawing outside painting before the window was laid out (a
// bar measuring its text while it is still 1 x 1) is let go when the window gets its
// size, as the whole client is painted afresh then: the window is painted straight
// when shown. A picture the screen showed follows the size, keeping what it held.
TEST(WindowPictures, APictureTheScreenNeverShowedIsLetGoAtANewSize) {
    EnsureUi();
    CSampleWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "sample", WS_POPUP, CRect(30, 20, 31, 21), nullptr, 0));
    {
        CClientDC dc(&wnd);
        dc.SetPixel(0, 0, RGB(0, 0, 255));
    }
    ASSERT_TRUE(wnd.HasPicture());
    wnd.MoveWindow(30, 20, 160, 120);
    wnd.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0; }));
    PumpFor(20);
    EXPECT_EQ(wnd.paints, 1);
    EXPECT_FALSE(wnd.HasPicture()) << "not painted straight";
    EXPECT_EQ(ScreenPixel(wnd, 5, 5), RGB(255, 0, 0));

    // Shown from its picture, the picture stays through a new size.
    {
        CClientDC dc(&wnd);
        dc.SetPixel(100, 100, RGB(0, 0, 255));
    }
    PumpFor(20);
    ASSERT_TRUE(wnd.HasPicture());
    wnd.MoveWindow(30, 20, 170, 130);
    EXPECT_TRUE(wnd.HasPicture());
    {
        CClientDC dc(&wnd);
        EXPECT_EQ(dc.GetPixel(100, 100), RGB(0, 0, 255));
    }
    wnd.DestroyWindow();
}

// UpdateWindow of a window never drawn whose child windows lie over its whole client
// (the main window under its bars, shown and updated at the start) paints nothing
// and makes no picture; what a child uncovers later is painted then.
TEST(WindowPictures, UpdateWindowOfAWindowCoveredBeforeItWasEverDrawnPaintsNothing) {
    EnsureUi();
    CCornerWnd top, left, right;
    ASSERT_TRUE(top.CreateEx(0, nullptr, "top", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 150), nullptr, 0));
    ASSERT_TRUE(left.Create(nullptr, "left", WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 150), &top, 1));
    ASSERT_TRUE(right.Create(nullptr, "right", WS_CHILD | WS_VISIBLE, CRect(120, 0, 200, 150), &top, 2));
    top.UpdateWindow();
    EXPECT_EQ(top.paints, 0);
    EXPECT_FALSE(top.HasPicture());
    ASSERT_TRUE(PumpUntil([&] { return left.paints > 0 && right.paints > 0; }));
    PumpFor(20);
    EXPECT_EQ(top.paints, 0);
    EXPECT_EQ(ScreenPixel(top, 125, 5), RGB(255, 0, 0));  // the right child's corner

    left.MoveWindow(60, 0, 60, 150);
    ASSERT_TRUE(PumpUntil([&] { return top.paints > 0; }));
    PumpFor(20);
    EXPECT_EQ(ScreenPixel(top, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(top, 30, 100), GetSysColor(COLOR_WINDOW));
    right.DestroyWindow();
    left.DestroyWindow();
    top.DestroyWindow();
}

// A window painted straight whose screen still shows its painting repaints a part it
// invalidated straight too, over what the screen shows, and keeps no picture; the
// screen is the same as painted through a picture. Paced, or asked for more than it
// invalidated (a sibling moved off it meanwhile), it shows its painting all the same.
TEST(WindowPictures, APartRepaintedOfAWindowPaintedStraightIsPaintedStraight) {
    EnsureUi();
    const CRect square(40, 40, 60, 60);
    QImage screens[2];
    for (bool on : {true, false}) {
        SetWindowsPaintedStraight(on);
        Shown shown;
        ASSERT_TRUE(shown.Create(false));
        ASSERT_TRUE(PumpUntil([&] { return shown.wnd.paints > 0; }));
        PumpFor(20);
        shown.wnd.shade = RGB(200, 0, 200);
        shown.wnd.InvalidateRect(&square, FALSE);
        ASSERT_TRUE(PumpUntil([&] { return shown.wnd.paints == 2; }));
        PumpFor(20);
        EXPECT_EQ(shown.wnd.HasPicture(), !on);
        screens[on ? 0 : 1] = ScreenOfClient(shown.wnd);
    }
    SetWindowsPaintedStraight(true);
    EXPECT_EQ(QColor(screens[0].pixel(50, 50)), QColor(200, 0, 200));
    EXPECT_TRUE(screens[0] == screens[1]) << "the screen differs painted straight";
    {
        SCOPED_TRACE("paced");
        Shown shown;
        ASSERT_TRUE(shown.Create(false));
        ASSERT_TRUE(PumpUntil([&] { return shown.wnd.paints > 0; }));
        PumpFor(20);
        shown.wnd.SetPaintPace(30);
        shown.wnd.shade = RGB(200, 0, 200);
        shown.wnd.InvalidateRect(&square, FALSE);
        ASSERT_TRUE(PumpUntil([&] { return ScreenPixel(shown.wnd, 50, 50) == RGB(200, 0, 200); }));
        EXPECT_EQ(ScreenPixel(shown.wnd, 5, 5), RGB(255, 0, 0));
        shown.wnd.SetPaintPace(0);
    }
    {
        SCOPED_TRACE("a sibling moved off it");
        CWnd parent;
        CSampleWnd wnd;
        CCornerWnd sibling;
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(10, 10, 230, 190), nullptr, 0));
        ASSERT_TRUE(wnd.Create(nullptr, "sample", WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120), &parent, 1));
        ASSERT_TRUE(sibling.Create(nullptr, "sibling", WS_CHILD | WS_VISIBLE, CRect(130, 100, 200, 170), &parent, 2));
        ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0 && sibling.paints > 0; }));
        PumpFor(20);
        ASSERT_FALSE(wnd.HasPicture());
        ASSERT_EQ(ScreenPixel(wnd, 135, 105), RGB(255, 0, 0));  // the sibling's corner, over its background
        wnd.InvalidateRect(&square, FALSE);
        sibling.MoveWindow(180, 140, 20, 20);
        ASSERT_TRUE(PumpUntil([&] { return wnd.paints >= 2; }));
        PumpFor(20);
        EXPECT_EQ(ScreenPixel(wnd, 135, 105), GetSysColor(COLOR_WINDOW)) << "the sibling's pixels are left";
        EXPECT_EQ(ScreenPixel(wnd, 5, 5), RGB(255, 0, 0));
        sibling.DestroyWindow();
        wnd.DestroyWindow();
        parent.DestroyWindow();
    }
}

namespace {

// Pages this thread has faulted in so far.
long ThreadFaults() {
    rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// Whether every page of the top-level window's screen buffer is in memory.
bool ScreenBufferResident(CWnd& wnd) {
    QBackingStore* store = wnd.LayerImpl()->widget->backingStore();
    QPaintDevice* device = store != nullptr ? store->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto bits = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t from = bits & ~(page - 1);
    const std::uintptr_t to = (bits + static_cast<std::uintptr_t>(image->sizeInBytes()) + page - 1) & ~(page - 1);
    std::vector<unsigned char> resident((to - from) / page);
    if (mincore(reinterpret_cast<void*>(from), to - from, resident.data()) != 0) return false;
    for (unsigned char r : resident)
        if (!(r & 1)) return false;
    return true;
}

}  // namespace

// A window whose size on the screen is known before it is shown (the main window
// covering the screen) has its screen buffer made at once and the buffer's pages
// made on a worker thread meanwhile: its first paint draws into memory that is
// there, faulting in hardly a page of it on the UI thread (else every page of the
// buffer: 12,000 here), and shows what it would have shown.
TEST(WindowPictures, AScreenBufferPreparedBeforeTheWindowIsShownHasItsPagesAtTheFirstPaint) {
    EnsureUi();
    constexpr int kWidth = 4000, kHeight = 3000;  // more than the allocator keeps on its heap
    CCornerWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "prepared", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    CCornerWnd child;
    ASSERT_TRUE(child.Create(nullptr, "child", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 40), &wnd, 1));
    EXPECT_FALSE(child.PrepareScreenBuffer(kWidth, kHeight)) << "a child window has no screen buffer of its own";
    ASSERT_TRUE(wnd.PrepareScreenBuffer(kWidth, kHeight));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!ScreenBufferResident(wnd) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(ScreenBufferResident(wnd)) << "the buffer's pages are not made";
    child.MoveWindow(100, 100, 40, 40);
    wnd.MoveWindow(0, 0, kWidth, kHeight);
    const long before = ThreadFaults();
    wnd.ShowWindow(SW_SHOWNOACTIVATE);
    ASSERT_TRUE(PumpUntil([&] { return wnd.paints > 0 && child.paints > 0; }));
    const long faults = ThreadFaults() - before;
    EXPECT_LT(faults, 1000) << "the first paint faulted in the buffer itself";
    EXPECT_EQ(ScreenPixel(wnd, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(wnd, 300, 200), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ScreenPixel(child, 5, 5), RGB(255, 0, 0));
    EXPECT_EQ(ScreenPixel(child, 35, 35), GetSysColor(COLOR_WINDOW));
    child.DestroyWindow();
    wnd.DestroyWindow();
}
