// Windows whose repaints are paced (CWnd::SetPaintPace): fewer repaints in a
// burst of changes, and each change on the screen in the end.
#include "DC.h"
#include "UiTestSupport.h"
#include "Wnd.h"
#include "qt/IdlePacer.h"
#include "qt/WndPrivate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPaintEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

// What reached the screen: the regions of the widget's paint events, in order.
class CScreenRegions : public QObject {
public:
    std::vector<QRegion> shown;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) shown.push_back(static_cast<QPaintEvent*>(e)->region());
        return false;
    }
};

// Paints a row of cells, each in the colour its value says; a changed cell is
// invalidated alone.
class CCellStrip : public CWnd {
public:
    static constexpr int kCells = 8, kCellWidth = 5;
    int values[kCells] = {};
    int paints = 0;
    // For each cell, how many screen updates had come when it last changed.
    std::size_t changedAt[kCells] = {};
    CScreenRegions* screen = nullptr;
    void Change(int cell, int value) {
        values[cell] = value;
        if (screen) changedAt[cell] = screen->shown.size();
        CRect r(cell * kCellWidth, 0, (cell + 1) * kCellWidth, 10);
        InvalidateRect(&r, FALSE);
    }
    // Whether the screen was updated over the cell after its last change.
    bool ShownSinceChange(int cell) const {
        const QRect r(cell * kCellWidth, 0, kCellWidth, 10);
        for (std::size_t i = changedAt[cell]; i < screen->shown.size(); ++i)
            if (screen->shown[i].contains(r)) return true;
        return false;
    }
    static COLORREF Colour(int value) { return RGB(value * 20 % 256, 255 - value * 20 % 256, 0); }
    COLORREF Shown(int cell) {
        CClientDC dc(this);
        return dc.GetPixel(cell * kCellWidth + 2, 5);
    }

protected:
    void OnPaint() {
        ++paints;
        CPaintDC dc(this);
        for (int i = 0; i < kCells; ++i) dc.FillSolidRect(i * kCellWidth, 0, kCellWidth, 10, Colour(values[i]));
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCellStrip, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(PaintPace, PacedWindowsPaintLessOftenAndAlwaysEndWithWhatWasAskedLast) {
    EnsureUi();
    constexpr UINT kPace = 40;
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "h", WS_POPUP | WS_VISIBLE, CRect(0, 0, 100, 40), nullptr, 0));
    CCellStrip plain, paced;
    ASSERT_TRUE(plain.Create(nullptr, "plain", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 10), &host, 1));
    ASSERT_TRUE(paced.Create(nullptr, "paced", WS_CHILD | WS_VISIBLE, CRect(0, 20, 40, 30), &host, 2));
    // Paced through its parent: the pace reaches the children the window has.
    host.SetPaintPace(kPace);
    plain.SetPaintPace(0);
    CScreenRegions screen;
    WidgetOf(&paced)->installEventFilter(&screen);
    paced.screen = &screen;
    PumpFor(2 * kPace);
    const int plainBefore = plain.paints, pacedBefore = paced.paints;

    // A burst: a cell changes every 2 ms for a while, the loop running between.
    unsigned seed = 12345;
    const auto start = std::chrono::steady_clock::now();
    int changes = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(6 * kPace)) {
        seed = seed * 1103515245u + 12345u;
        const int cell = static_cast<int>(seed >> 16) % CCellStrip::kCells;
        const int value = static_cast<int>(seed >> 8) % 97 + 1;
        plain.Change(cell, value);
        paced.Change(cell, value);
        ++changes;
        PumpFor(2);
    }
    const auto burst = std::chrono::steady_clock::now() - start;
    // Every change was painted on the plain window; the paced one paints at most
    // once a pace (and once at the start of the burst).
    const int pacedPaints = paced.paints - pacedBefore;
    const long long paces = std::chrono::duration_cast<std::chrono::milliseconds>(burst).count() / kPace;
    EXPECT_GT(plain.paints - plainBefore, 3 * (paces + 2)) << changes << " changes";
    EXPECT_GE(pacedPaints, 2);
    EXPECT_LE(pacedPaints, paces + 2);
    // The held-back repaint comes by itself, with what was asked last, and reaches
    // the screen over every cell (the back buffer may hold a cell painted with
    // another one's repaint before the screen shows it).
    PumpFor(static_cast<int>(kPace) + 30);
    for (int i = 0; i < CCellStrip::kCells; ++i) EXPECT_TRUE(paced.ShownSinceChange(i)) << "cell " << i;
    for (int i = 0; i < CCellStrip::kCells; ++i) {
        EXPECT_EQ(paced.Shown(i), CCellStrip::Colour(paced.values[i])) << "cell " << i;
        EXPECT_EQ(paced.Shown(i), plain.Shown(i)) << "cell " << i;
    }
    // After a quiet spell the first change is painted at the next pass. (Reading
    // the pixels above asked for a repaint of the widget: let it pass first.)
    PumpFor(static_cast<int>(kPace) + 10);
    const int quiet = paced.paints;
    paced.Change(3, 50);
    // Changed in the same pass: painted into the buffer with the first, and then
    // shown when the pace allows.
    paced.Change(6, 60);
    PumpFor(5);
    EXPECT_EQ(paced.paints, quiet + 1);
    EXPECT_TRUE(paced.ShownSinceChange(3));
    PumpFor(static_cast<int>(kPace) + 30);
    EXPECT_TRUE(paced.ShownSinceChange(6));
    EXPECT_EQ(paced.Shown(3), CCellStrip::Colour(50));
    EXPECT_EQ(paced.Shown(6), CCellStrip::Colour(60));
    PumpFor(static_cast<int>(kPace) + 10);
    // Taking the pace off paints what waits at once.
    paced.Change(4, 51);
    paced.Change(5, 52);
    paced.SetPaintPace(0);
    PumpFor(5);
    EXPECT_EQ(paced.Shown(5), CCellStrip::Colour(52));
    EXPECT_TRUE(paced.ShownSinceChange(4));
    EXPECT_TRUE(paced.ShownSinceChange(5));
    // The user's input lifts the pace for a while: what a key press changes shows
    // at once.
    {
        IdlePacer pacer([](LONG) { return FALSE; });
        paced.SetPaintPace(kPace);
        PumpFor(static_cast<int>(kPace) + 10);
        paced.Change(1, 70);
        PumpFor(5);
        const int before = paced.paints;
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QCoreApplication::sendEvent(WidgetOf(&host), &key);
        paced.Change(2, 71);
        PumpFor(5);
        EXPECT_EQ(paced.paints, before + 1);
        EXPECT_TRUE(paced.ShownSinceChange(2));
    }
    WidgetOf(&paced)->removeEventFilter(&screen);
    host.DestroyWindow();
}

}  // namespace
