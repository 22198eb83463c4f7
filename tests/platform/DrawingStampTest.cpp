// Stamps: a drawing made once through a DC, put down again by its pixels.
#include "DC.h"
#include "DrawingStamp.h"
#include "GdiObjects.h"
#include "UiTestSupport.h"
#include "qt/GdiPrivate.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int W = 90, H = 60;

struct Canvas {
    Canvas(int w = W, int h = H) {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, w, h));
        dc.SelectObject(&bitmap);
        // A busy picture: a stamp must leave what it does not set.
        unsigned s = 99;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                s = s * 1103515245u + 12345u;
                dc.SetPixel(x, y, s >> 8 & 0xFFFFFF);
            }
    }
    std::vector<COLORREF> Pixels() {
        BITMAP bm{};
        bitmap.GetBitmap(&bm);
        std::vector<COLORREF> out;
        for (int y = 0; y < bm.bmHeight; ++y)
            for (int x = 0; x < bm.bmWidth; ++x) out.push_back(dc.GetPixel(x, y));
        return out;
    }
    CBitmap bitmap;
    CDC dc;
};

CFont& PlainFont() {
    static CFont font;
    if (font.m_hObject == nullptr)
        font.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                        NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "宋体");
    return font;
}

// Drawings with their top-left at (ox, oy), as a label's pieces are drawn.
using Drawing = std::function<void(CDC&, int ox, int oy)>;

void Leader(CDC& dc, int ox, int oy) {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(ox, oy + 21);
    dc.LineTo(ox + 21, oy);
    dc.MoveTo(ox + 3, oy);
    dc.LineTo(ox + 3, oy + 12);
    dc.SelectObject(old);
}

void TwoColourText(CDC& dc, int ox, int oy) {
    CFont* old = dc.SelectObject(&PlainFont());
    dc.SetBkMode(TRANSPARENT);
    RECT r{ox + 4, oy + 4, ox + 60, oy + 20};
    dc.SetTextColor(RGB(255, 255, 255));
    dc.DrawText("沪A12345", &r, DT_NOCLIP);
    RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    dc.SetTextColor(RGB(252, 11, 215));
    dc.DrawText("沪A12345", &shifted, DT_NOCLIP);
    dc.SelectObject(old);
}

void RoundBox(CDC& dc, int ox, int oy) {
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CBrush brush(RGB(255, 255, 225));
    CPen* oldPen = dc.SelectObject(&pen);
    CBrush* oldBrush = dc.SelectObject(&brush);
    dc.RoundRect(ox + 2, oy + 2, ox + 50, oy + 20, 4, 4);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

// More colours than a stamp keeps in place.
void TenBars(CDC& dc, int ox, int oy) {
    for (int i = 0; i < 10; ++i) dc.FillSolidRect(ox + 3 * i, oy + i, 3, 12, RGB(20 * i, 255 - 20 * i, 7 * i));
}

void HollowBoxWithText(CDC& dc, int ox, int oy) {
    CPen pen(PS_SOLID, 1, RGB(200, 0, 0));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(ox, oy, ox + 40, oy + 18);
    dc.SelectObject(oldPen);
    TwoColourText(dc, ox, oy);
}

}  // namespace

class DrawingStamps : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
};

// Over a busy picture, at places inside and across every edge, a stamp sets exactly
// what drawing the same thing there through the DC sets, and nothing else. Rounded
// boxes only inside: the DC itself draws a box cut by the edge another way.
TEST_F(DrawingStamps, SetWhatTheDrawingSetsWhereverTheyArePut) {
    struct Case {
        const char* name;
        Drawing draw;
        int w, h;
        bool edges;
    } cases[] = {
        {"leader lines", Leader, 22, 22, true},
        {"text in two colours", TwoColourText, 70, 24, true},
        {"rounded box", RoundBox, 54, 24, false},
        {"hollow frame with text", HollowBoxWithText, 70, 24, true},
        {"ten colours", TenBars, 30, 22, true},
    };
    const POINT inside[] = {{5, 5}, {17, 30}};
    const POINT across[] = {{-10, 10}, {W - 20, 12}, {10, -8}, {30, H - 9}, {-30, -12}, {W + 5, 5}};
    for (const Case& c : cases) {
        CDrawingStamp stamp;
        ASSERT_TRUE(stamp.Record(c.w, c.h, [&](CDC& dc) { c.draw(dc, 0, 0); })) << c.name;
        ASSERT_FALSE(stamp.Empty()) << c.name;
        std::vector<POINT> places(std::begin(inside), std::end(inside));
        if (c.edges) places.insert(places.end(), std::begin(across), std::end(across));
        for (const POINT& at : places) {
            Canvas expected, put;
            c.draw(expected.dc, at.x, at.y);
            ASSERT_TRUE(put.dc.DrawStamp(stamp, at.x, at.y));
            EXPECT_EQ(put.Pixels(), expected.Pixels()) << c.name << " at " << at.x << "," << at.y;
        }
    }
}

TEST_F(DrawingStamps, KeepOnlyWhatDoesNotBlendWithTheBackground) {
    // Smoothed text mixes its edges with what is under it: those pixels are left out,
    // the ones wholly inked are kept in the text's colour.
    CFont smooth;
    smooth.CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, "Arial");
    CDrawingStamp stamp;
    ASSERT_TRUE(stamp.Record(80, 30, [&](CDC& dc) {
        dc.SelectObject(&smooth);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 128, 0));
        dc.TextOut(2, 2, "Wave");
    }));
    Canvas c(80, 30);
    c.dc.FillSolidRect(0, 0, 80, 30, RGB(255, 255, 255));
    c.dc.DrawStamp(stamp, 0, 0);
    int inked = 0, other = 0;
    for (COLORREF p : c.Pixels()) {
        inked += p == RGB(0, 128, 0);
        other += p != RGB(0, 128, 0) && p != RGB(255, 255, 255);
    }
    EXPECT_GT(inked, 40);
    EXPECT_EQ(other, 0);

    // What the drawing leaves alone is not part of it: an empty drawing puts nothing.
    CDrawingStamp nothing;
    EXPECT_TRUE(nothing.Record(10, 10, [](CDC&) {}));
    EXPECT_TRUE(nothing.Empty());
    // Taller than 256 rows is refused, as is no size.
    CDrawingStamp tall;
    EXPECT_FALSE(tall.Record(10, 300, [](CDC& dc) { dc.FillSolidRect(0, 0, 10, 300, 0); }));
    EXPECT_FALSE(tall.Record(0, 10, [](CDC&) {}));
    EXPECT_TRUE(tall.Empty());
}

// A drawing that makes a stamp of its own while it is recorded (twice, over both
// backgrounds) leaves the outer stamp what it would be without.
TEST_F(DrawingStamps, ARecordingInsideADrawingLeavesItWhole) {
    auto outerDrawing = [](CDC& dc) {
        dc.FillSolidRect(2, 2, 30, 10, RGB(200, 0, 0));
        dc.FillSolidRect(5, 14, 8, 3, RGB(0, 90, 0));
    };
    CDrawingStamp plain;
    ASSERT_TRUE(plain.Record(40, 20, outerDrawing));
    CDrawingStamp nested, inner;
    ASSERT_TRUE(nested.Record(40, 20, [&](CDC& dc) {
        outerDrawing(dc);
        EXPECT_TRUE(inner.Record(70, 50, [](CDC& d) { d.FillSolidRect(0, 0, 70, 50, RGB(0, 0, 250)); }));
    }));
    Canvas expected, put;
    expected.dc.DrawStamp(plain, 10, 10);
    put.dc.DrawStamp(nested, 10, 10);
    EXPECT_EQ(put.Pixels(), expected.Pixels());
    EXPECT_FALSE(inner.Empty());
}

// Through the DC: its origin shifts the stamp, its clip cuts it (a region of several
// rectangles too); a mapping that scales, or a DC without a picture, refuses it.
TEST_F(DrawingStamps, FollowTheOriginAndTheClipOfTheDC) {
    CDrawingStamp block;
    ASSERT_TRUE(block.Record(20, 10, [](CDC& dc) { dc.FillSolidRect(0, 0, 20, 10, RGB(255, 0, 0)); }));
    struct Case {
        const char* name;
        std::function<void(CDC&)> set;
        POINT at;
    } cases[] = {
        {"plain", [](CDC&) {}, {10, 10}},
        {"viewport origin", [](CDC& dc) { dc.SetViewportOrg(7, -3); }, {10, 10}},
        {"window origin", [](CDC& dc) { dc.SetWindowOrg(-5, 4); }, {10, 10}},
        {"clip rectangle", [](CDC& dc) { dc.IntersectClipRect(15, 12, 40, 40); }, {10, 10}},
        {"clip with a hole", [](CDC& dc) { dc.ExcludeClipRect(14, 12, 20, 16); }, {10, 10}},
    };
    for (const Case& c : cases) {
        Canvas expected, put;
        c.set(expected.dc);
        c.set(put.dc);
        expected.dc.FillSolidRect(c.at.x, c.at.y, 20, 10, RGB(255, 0, 0));
        ASSERT_TRUE(put.dc.DrawStamp(block, c.at.x, c.at.y)) << c.name;
        EXPECT_EQ(put.Pixels(), expected.Pixels()) << c.name;
    }
    Canvas scaled;
    const std::vector<COLORREF> before = scaled.Pixels();
    scaled.dc.SetMapMode(MM_ANISOTROPIC);
    scaled.dc.SetWindowExt(1, 1);
    scaled.dc.SetViewportExt(2, 2);
    EXPECT_FALSE(scaled.dc.DrawStamp(block, 1, 1));
    scaled.dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(scaled.Pixels(), before);
    CDC bare;
    ASSERT_TRUE(bare.CreateCompatibleDC(nullptr));
    EXPECT_FALSE(bare.DrawStamp(block, 0, 0));
}

// Put between shapes the DC's painter draws, the stamp neither loses them nor is
// lost to them, and a copy of the picture taken meanwhile keeps what it had.
TEST_F(DrawingStamps, MixWithThePaintersDrawingInOrder) {
    CDrawingStamp block;
    ASSERT_TRUE(block.Record(30, 12, [](CDC& dc) { dc.FillSolidRect(0, 0, 30, 12, RGB(0, 0, 200)); }));
    CBrush green(RGB(0, 160, 0));
    QImage held;
    auto scene = [&](CDC& dc, bool stamped) {
        CBrush* old = dc.SelectObject(&green);
        dc.Ellipse(5, 5, 40, 40);
        held = gdi::As<BitmapData>(dc.GetCurrentBitmap()->m_hObject, GdiKind::Bitmap)->surface->image;
        if (stamped) dc.DrawStamp(block, 20, 15);
        else dc.FillSolidRect(20, 15, 30, 12, RGB(0, 0, 200));
        dc.Ellipse(35, 20, 70, 55);
        dc.SelectObject(old);
    };
    Canvas expected, put;
    scene(expected.dc, false);
    scene(put.dc, true);
    EXPECT_EQ(put.Pixels(), expected.Pixels());
    // Taken after the first disc: no block, no second disc.
    EXPECT_EQ(held.pixel(25, 20) & 0xFFFFFF, 0x00A000u);
    EXPECT_NE(held.pixel(60, 40) & 0xFFFFFF, 0x00A000u);
}
