// Mapping modes on memory DCs, judged pixel by pixel: where a logical rectangle
// lands for each mode, origin and extent (flipped axes included), the mapping's
// rounding, the isotropic rule, and drawing of every kind in a scaled mapping
// against the same scene drawn by hand in pixels.
#include "DC.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Canvas {
    Canvas(int w, int h) : width(w), height(h) {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, w, h));
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    // The picture's own pixels, whatever mapping the DC has.
    COLORREF Device(int x, int y) {
        const int saved = dc.SaveDC();
        dc.SetMapMode(MM_TEXT);
        dc.SetWindowOrg(0, 0);
        dc.SetViewportOrg(0, 0);
        const COLORREF c = dc.GetPixel(x, y);
        dc.RestoreDC(saved);
        return c;
    }
    // The device rectangle of the black pixels; empty when there are none.
    CRect Black() {
        CRect r(width, height, 0, 0);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (Device(x, y) == 0) {
                    r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        return r.left < r.right ? r : CRect();
    }
    std::vector<COLORREF> All() {
        std::vector<COLORREF> v;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) v.push_back(Device(x, y));
        return v;
    }
    int width, height;
    CBitmap bitmap;
    CDC dc;
};

struct Mapping {
    int mode;
    CPoint windowOrg, viewportOrg;
    CSize windowExt, viewportExt;
};

void Apply(CDC& dc, const Mapping& m) {
    dc.SetMapMode(m.mode);
    dc.SetWindowOrg(m.windowOrg);
    dc.SetViewportOrg(m.viewportOrg);
    dc.SetWindowExt(m.windowExt);
    dc.SetViewportExt(m.viewportExt);
}

class DCMapping : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
};

TEST_F(DCMapping, LogicalRectanglesLandWhereTheMappingSays) {
    struct Case {
        const char* name;
        Mapping map;
        CRect logical;
        CRect device;
        CSize windowExt, viewportExt;  // as the DC keeps them
    };
    const Case cases[] = {
        // MM_TEXT shifts only; extents given to it are ignored.
        {"text", {MM_TEXT, {5, 5}, {10, 10}, {7, 7}, {3, 3}}, {0, 0, 10, 10}, {5, 5, 15, 15}, {1, 1}, {1, 1}},
        {"anisotropic", {MM_ANISOTROPIC, {0, 0}, {0, 0}, {10, 10}, {20, 30}}, {1, 1, 5, 4}, {2, 3, 10, 12}, {10, 10}, {20, 30}},
        {"origins", {MM_ANISOTROPIC, {-4, 2}, {3, 1}, {1, 1}, {2, 2}}, {0, 2, 5, 6}, {11, 1, 21, 9}, {1, 1}, {2, 2}},
        {"y flipped", {MM_ANISOTROPIC, {0, 0}, {0, 40}, {10, 10}, {20, -20}}, {1, 1, 5, 6}, {2, 28, 10, 38}, {10, 10}, {20, -20}},
        {"x flipped", {MM_ANISOTROPIC, {0, 0}, {40, 0}, {-10, 10}, {20, 20}}, {0, 0, 5, 5}, {30, 0, 40, 10}, {-10, 10}, {20, 20}},
        {"both flipped", {MM_ANISOTROPIC, {0, 0}, {40, 40}, {-1, -1}, {1, 1}}, {0, 0, 5, 3}, {35, 37, 40, 40}, {-1, -1}, {1, 1}},
        // A third of a unit: 10/3 rounds down, 20/3 up.
        {"rounding", {MM_ANISOTROPIC, {0, 0}, {0, 0}, {3, 3}, {10, 10}}, {1, 1, 2, 2}, {3, 3, 7, 7}, {3, 3}, {10, 10}},
        // The isotropic rule shrinks the longer viewport extent, keeping its sign.
        {"isotropic", {MM_ISOTROPIC, {0, 0}, {0, 0}, {100, 100}, {20, 40}}, {0, 0, 50, 50}, {0, 0, 10, 10}, {100, 100}, {20, 20}},
        {"isotropic flipped", {MM_ISOTROPIC, {0, 0}, {0, 40}, {100, 100}, {40, -20}}, {0, 0, 50, 50}, {0, 30, 10, 40}, {100, 100}, {20, -20}},
        // Fixed modes at 96 dots per inch, y upwards; their extents cannot be changed.
        {"lometric", {MM_LOMETRIC, {0, 0}, {0, 0}, {1, 1}, {1, 1}}, {0, 0, 53, -53}, {0, 0, 20, 20}, {254, 254}, {96, -96}},
        {"hienglish", {MM_HIENGLISH, {0, 0}, {0, 0}, {1, 1}, {1, 1}}, {0, 0, 104, -104}, {0, 0, 10, 10}, {1000, 1000}, {96, -96}},
        {"twips", {MM_TWIPS, {0, 0}, {0, 20}, {1, 1}, {1, 1}}, {0, 0, 150, 150}, {0, 10, 10, 20}, {1440, 1440}, {96, -96}},
    };
    for (const Case& c : cases) {
        Canvas canvas(40, 40);
        Apply(canvas.dc, c.map);
        EXPECT_EQ(canvas.dc.GetMapMode(), c.map.mode) << c.name;
        EXPECT_EQ(canvas.dc.GetWindowExt(), c.windowExt) << c.name;
        EXPECT_EQ(canvas.dc.GetViewportExt(), c.viewportExt) << c.name;
        canvas.dc.FillSolidRect(&c.logical, RGB(0, 0, 0));
        EXPECT_EQ(canvas.Black(), c.device) << c.name;
        // The conversions agree with the drawing, both ways.
        CRect r = c.logical;
        canvas.dc.LPtoDP(&r);
        r.NormalizeRect();
        EXPECT_EQ(r, c.device) << c.name;
        CPoint corner(c.device.left, c.device.top);
        canvas.dc.DPtoLP(&corner);
        canvas.dc.LPtoDP(&corner);
        EXPECT_EQ(corner, CPoint(c.device.left, c.device.top)) << c.name;
    }
}

TEST_F(DCMapping, ConversionsRoundHalvesUpAndSizesDropTheirSign) {
    Canvas c(4, 4);
    c.dc.SetMapMode(MM_ANISOTROPIC);
    c.dc.SetWindowExt(4, 4);
    c.dc.SetViewportExt(2, -2);
    c.dc.SetViewportOrg(10, 10);
    // x: half a pixel rounds up, also below zero (-0.5 -> 0, -1.5 -> -1).
    CPoint pts[] = {{1, 1}, {3, 3}, {-1, -1}, {-3, -3}, {4, 4}};
    c.dc.LPtoDP(pts, 5);
    const CPoint expected[] = {{11, 10}, {12, 9}, {10, 11}, {9, 12}, {12, 8}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(pts[i], expected[i]) << i;
    CPoint back(12, 8);
    c.dc.DPtoLP(&back);
    EXPECT_EQ(back, CPoint(4, 4));
    CSize size(10, -6);
    c.dc.LPtoDP(&size);
    EXPECT_EQ(size, CSize(5, -3));
    c.dc.DPtoLP(&size);
    EXPECT_EQ(size, CSize(10, -6));
    // A rectangle's corners map as they are: the flipped axis shows.
    CRect r(0, 0, 4, 4);
    c.dc.LPtoDP(&r);
    EXPECT_EQ(r, CRect(10, 10, 12, 8));
}

TEST_F(DCMapping, ExtentsAreKeptRefusedOrAnsweredAsTheModeSays) {
    Canvas c(4, 4);
    EXPECT_EQ(c.dc.GetMapMode(), MM_TEXT);
    EXPECT_EQ(c.dc.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    EXPECT_EQ(c.dc.SetWindowExt(100, 50), CSize(1, 1));
    EXPECT_EQ(c.dc.SetViewportExt(30, 60), CSize(1, 1));
    // Zero extents are refused and change nothing.
    EXPECT_EQ(c.dc.SetWindowExt(0, 5), CSize(0, 0));
    EXPECT_EQ(c.dc.GetWindowExt(), CSize(100, 50));
    // Choosing the free mode again keeps its extents; MM_ISOTROPIC starts metric.
    EXPECT_EQ(c.dc.SetMapMode(MM_ANISOTROPIC), MM_ANISOTROPIC);
    EXPECT_EQ(c.dc.GetViewportExt(), CSize(30, 60));
    c.dc.SetMapMode(MM_ISOTROPIC);
    EXPECT_EQ(c.dc.GetWindowExt(), CSize(254, 254));
    EXPECT_EQ(c.dc.GetViewportExt(), CSize(96, -96));
    EXPECT_EQ(c.dc.ScaleViewportExt(1, 2, 1, 1), CSize(96, -96));
    EXPECT_EQ(c.dc.GetViewportExt(), CSize(48, -48));  // the isotropic rule shrank y to match
    EXPECT_EQ(c.dc.SetMapMode(42), 0);
    EXPECT_EQ(c.dc.GetMapMode(), MM_ISOTROPIC);
    // MM_TEXT puts the extents back to one pixel per unit; SaveDC keeps a mapping.
    const int saved = c.dc.SaveDC();
    c.dc.SetMapMode(MM_TEXT);
    EXPECT_EQ(c.dc.GetViewportExt(), CSize(1, 1));
    c.dc.RestoreDC(saved);
    EXPECT_EQ(c.dc.GetMapMode(), MM_ISOTROPIC);
    EXPECT_EQ(c.dc.GetViewportExt(), CSize(48, -48));
    // The handle forms hand back the old values.
    SIZE old{};
    EXPECT_TRUE(SetWindowExtEx(&c.dc, 10, 10, &old));
    EXPECT_EQ(CSize(old), CSize(254, 254));
    EXPECT_FALSE(SetViewportExtEx(&c.dc, 0, 10, &old));
    POINT oldOrg{};
    EXPECT_TRUE(SetWindowOrgEx(&c.dc, 3, 4, &oldOrg));
    EXPECT_TRUE(SetWindowOrgEx(&c.dc, 0, 0, &oldOrg));
    EXPECT_EQ(CPoint(oldOrg), CPoint(3, 4));
    EXPECT_EQ(SetMapMode(&c.dc, MM_TEXT), MM_ISOTROPIC);
}

// A scene drawn in a mapping of two device pixels per unit equals the same
// scene drawn in MM_TEXT with every coordinate, length and font height doubled.
TEST_F(DCMapping, EveryDrawingCallGoesThroughTheMapping) {
    Canvas src(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src.dc.SetPixel(x, y, RGB(x * 60, y * 60, 200));

    auto scene = [&](CDC& dc, int k, int fontHeight) {
        CFont font;
        font.CreateFont(fontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
        CFont* oldFont = dc.SelectObject(&font);
        dc.FillSolidRect(1 * k, 1 * k, 10 * k, 5 * k, RGB(200, 0, 0));
        CBrush brush(RGB(0, 0, 200));
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.SelectStockObject(NULL_PEN);
        dc.Rectangle(12 * k, 1 * k, 20 * k, 6 * k);
        dc.SelectStockObject(BLACK_PEN);  // one pixel whatever the mapping
        dc.Rectangle(22 * k, 1 * k, 30 * k, 6 * k);
        dc.MoveTo(1 * k, 8 * k);
        dc.LineTo(30 * k, 8 * k);
        dc.MoveTo(31 * k, 1 * k);
        dc.LineTo(31 * k, 20 * k);
        dc.Ellipse(1 * k, 10 * k, 9 * k, 16 * k);
        CPen wide(PS_SOLID, 2 * k, RGB(0, 120, 0));  // mapped: two units, four pixels
        CPen* oldPen = dc.SelectObject(&wide);
        dc.MoveTo(12 * k, 12 * k);
        dc.LineTo(28 * k, 12 * k);
        dc.SelectObject(oldPen);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(2 * k, 18 * k, "Fleet 12");
        CRect box(0, 26 * k, 34 * k, 34 * k);
        dc.DrawText("Dispatch", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        dc.StretchBlt(36 * k, 1 * k, 4 * k, 4 * k, &src.dc, 0, 0, 4, 4, SRCCOPY);
        dc.PatBlt(36 * k, 8 * k, 3 * k, 3 * k, DSTINVERT);
        CRect invert(36 * k, 12 * k, 39 * k, 14 * k);
        dc.InvertRect(&invert);
        dc.SetPixel(38 * k, 20 * k, RGB(1, 2, 3));
        // The clip rectangle is logical too.
        dc.IntersectClipRect(36 * k, 22 * k, 38 * k, 24 * k);
        dc.FillSolidRect(30 * k, 20 * k, 10 * k, 10 * k, RGB(0, 0, 0));
        dc.SelectClipRgn(nullptr);
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldFont);
    };
    Canvas mapped(84, 72), byHand(84, 72);
    mapped.dc.SetMapMode(MM_ANISOTROPIC);
    mapped.dc.SetWindowExt(1, 1);
    mapped.dc.SetViewportExt(2, 2);
    scene(mapped.dc, 1, -10);
    scene(byHand.dc, 2, -20);
    int inked = 0;  // the texts were drawn at all
    for (int y = 36; y < 68; ++y)
        for (int x = 0; x < 68; ++x) inked += mapped.Device(x, y) == 0;
    EXPECT_GT(inked, 40);
    int differ = 0;
    for (int y = 0; y < 72; ++y)
        for (int x = 0; x < 84; ++x)
            if (mapped.Device(x, y) != byHand.Device(x, y) && differ++ < 10) ADD_FAILURE() << "pixel " << x << "," << y;

    // What the scaled DC answers is in its own units.
    CFont font;
    font.CreateFont(-10, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    mapped.dc.SelectObject(&font);
    CFont big;
    big.CreateFont(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    byHand.dc.SelectObject(&big);
    const CSize logical = mapped.dc.GetTextExtent("Fleet 12"), pixels = byHand.dc.GetTextExtent("Fleet 12");
    EXPECT_NEAR(logical.cx, pixels.cx / 2.0, 0.5);
    EXPECT_NEAR(logical.cy, pixels.cy / 2.0, 0.5);
    TEXTMETRIC tm{};
    mapped.dc.GetTextMetrics(&tm);
    EXPECT_NEAR(tm.tmHeight, pixels.cy / 2.0, 0.5);
    CRect calc(0, 0, 100, 0);
    EXPECT_NEAR(mapped.dc.DrawText("Fleet 12", &calc, DT_CALCRECT | DT_SINGLELINE), pixels.cy / 2.0, 0.5);
    EXPECT_NEAR(calc.right, pixels.cx / 2.0, 0.5);
    mapped.dc.IntersectClipRect(3, 4, 10, 8);
    CRect clip;
    mapped.dc.GetClipBox(&clip);
    EXPECT_EQ(clip, CRect(3, 4, 10, 8));
    EXPECT_TRUE(mapped.dc.PtVisible(9, 7));
    EXPECT_FALSE(mapped.dc.PtVisible(10, 7));
}

// With y growing upwards, text still reads upright from its top-left corner, a
// copied picture turns over, and an upward rectangle fills the same pixels.
TEST_F(DCMapping, FlippedAxisTurnsPicturesButNotText) {
    Canvas src(2, 2);
    src.dc.SetPixel(0, 0, RGB(255, 0, 0));
    src.dc.SetPixel(1, 0, RGB(255, 0, 0));
    src.dc.SetPixel(0, 1, RGB(0, 0, 255));
    src.dc.SetPixel(1, 1, RGB(0, 0, 255));

    Canvas flipped(60, 40), plain(60, 40);
    flipped.dc.SetMapMode(MM_ANISOTROPIC);
    flipped.dc.SetWindowExt(1, -1);
    flipped.dc.SetViewportExt(1, 1);
    flipped.dc.SetViewportOrg(0, 40);  // logical y = 40 - device y
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
    for (CDC* dc : {&flipped.dc, &plain.dc}) dc->SelectObject(&font);
    flipped.dc.TextOut(2, 38, "Up");  // device (2, 2)
    plain.dc.TextOut(2, 2, "Up");
    flipped.dc.FillSolidRect(30, 10, 10, -5, RGB(0, 0, 0));  // device y 30..35, upwards
    plain.dc.FillSolidRect(30, 30, 10, 5, RGB(0, 0, 0));
    EXPECT_TRUE(flipped.All() == plain.All());

    flipped.dc.BitBlt(50, 20, 2, 2, &src.dc, 0, 0, SRCCOPY);  // device rows 18 and 19
    EXPECT_EQ(flipped.Device(50, 18), RGB(0, 0, 255));
    EXPECT_EQ(flipped.Device(51, 19), RGB(255, 0, 0));
}

}  // namespace
