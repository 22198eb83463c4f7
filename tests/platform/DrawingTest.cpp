/*
 * Checks the drawing layer by painting on small memory bitmaps and reading pixels, sizes and
 * return values back. A test typically builds a Canvas, selects pens, brushes or fonts into its
 * dc, draws, and compares single pixels or the bytes from GetBits with values worked out by hand
 * or with what Qt draws itself. The fixture runs EnsureUi before each test body, so the user
 * interface is up before the first DC is made. Text reuse in gdi is a switch that outlives a DC,
 * so the test that flips it must put it back.
 */
#include "BitmapBits.h"
#include "DC.h"
#include "GbkText.h"
#include "ImageList.h"
#include "SysColors.h"
#include "TempFolder.h"
#include "UiTestSupport.h"
#include "qt/GdiPrivate.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>

namespace {

// A memory DC over a fresh bitmap, filled with one colour.
struct Canvas {
    // Failures are reported with EXPECT because gtest's ASSERT macros return from the function,
    // which a constructor does not allow. The bitmap has to be selected before the fill, or the
    // fill would not land on it.
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255)) {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bitmap.CreateCompatibleBitmap(&dc, w, h));
        dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    // Declared before dc on purpose to be kept in mind: members are destroyed in reverse order, so
    // the DC goes first and the bitmap still selected into it outlives it.
    CBitmap bitmap;
    CDC dc;
};

// A repeatable, busy picture, so that an operation undone shows exactly.
void Noise(CDC& dc, int w, int h) {
    // The fixed seed makes the same picture on every run, so a failing pixel can be found again.
    unsigned s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps round on overflow, which the generator relies on. The
            // shift binds tighter than the mask, so the colour is the upper 24 of the 32 bits; the
            // low bits of such a generator repeat after a short period and are dropped.
            s = s * 1103515245u + 12345u;
            dc.SetPixel(x, y, s >> 8 & 0xFFFFFF);
        }
}

// Fixture shared by the tests below; it holds no state of its own, so what a test needs it builds
// locally and nothing drawn carries over.
class Drawing : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
};

// Two byte orders meet here: a COLORREF has red in its lowest byte, so pure red reads as 0x0000FF,
// while a 24-bit row stores blue first, so the same red is found at bits[2].
TEST_F(Drawing, ColorrefIsBlueGreenRed) {
    Canvas c(2, 1);
    c.dc.SetPixel(0, 0, RGB(255, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(0, 0), 0x0000FFu);
    const std::vector<BYTE> bits = c.bitmap.GetBits(24, false);
    EXPECT_EQ(bits[0], 0);    // blue
    EXPECT_EQ(bits[2], 255);  // red
    // x = 5 lies outside the picture, which is 2 wide. The answer is CLR_INVALID, which no real
    // colour can equal because its top byte is set.
    EXPECT_EQ(c.dc.GetPixel(5, 0), CLR_INVALID);
}

TEST_F(Drawing, OnePixelLinesLeaveOutTheEndPointAndAreNotSmoothed) {
    Canvas c(12, 12);
    CPen pen(PS_SOLID, 1, RGB(0, 0, 0));
    c.dc.SelectObject(&pen);
    c.dc.MoveTo(2, 5);
    c.dc.LineTo(8, 5);
    // A line from 2 to 8 inks x = 2 to 7; x = 8 stays white. Going over the whole row also shows
    // that nothing is drawn before the start.
    for (int x = 0; x < 12; ++x) EXPECT_EQ(c.dc.GetPixel(x, 5), x >= 2 && x < 8 ? 0u : 0xFFFFFFu) << x;
    c.dc.MoveTo(10, 9);
    c.dc.LineTo(10, 1);  // upwards: (10, 1) left out
    EXPECT_EQ(c.dc.GetPixel(10, 9), 0u);
    EXPECT_EQ(c.dc.GetPixel(10, 2), 0u);
    EXPECT_EQ(c.dc.GetPixel(10, 1), 0xFFFFFFu);
    Canvas d(8, 8);
    d.dc.SelectObject(&pen);
    d.dc.MoveTo(0, 0);
    d.dc.LineTo(5, 5);
    // The diagonal follows the same rule: (0,0) to (4,4) are black and the end point (5,5) is left
    // white.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(d.dc.GetPixel(i, i), 0u);
    EXPECT_EQ(d.dc.GetPixel(5, 5), 0xFFFFFFu);
    // The pen position still moves to the end point although that pixel is not inked, so a
    // following LineTo starts there and fills it in.
    EXPECT_EQ(d.dc.GetCurrentPosition(), CPoint(5, 5));
    // An ellipse with antialiasing off has only the two colours.
    Canvas e(20, 20);
    e.dc.SelectObject(&pen);
    e.dc.SelectStockObject(NULL_BRUSH);
    e.dc.Ellipse(1, 1, 19, 15);
    // Each pixel must be pure black or pure white, since smoothing would leave greys. The count at
    // the end keeps a blank canvas from passing.
    int black = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const COLORREF px = e.dc.GetPixel(x, y);
            EXPECT_TRUE(px == 0 || px == 0xFFFFFF) << x << "," << y;
            black += px == 0;
        }
    EXPECT_GT(black, 30);
}

TEST_F(Drawing, RectanglesKeepRightAndBottomOutside) {
    Canvas c(12, 10, RGB(255, 0, 0));
    c.dc.SelectStockObject(BLACK_PEN);
    c.dc.SelectStockObject(WHITE_BRUSH);
    // The box takes x 2 to 7 and y 2 to 5. So (7,5) is the last border pixel, (4,3) is white fill,
    // and (8,3) and (4,6) keep the red ground, which reads 0x0000FF.
    c.dc.Rectangle(2, 2, 8, 6);
    EXPECT_EQ(c.dc.GetPixel(2, 2), 0u);
    EXPECT_EQ(c.dc.GetPixel(7, 5), 0u);
    EXPECT_EQ(c.dc.GetPixel(4, 3), 0xFFFFFFu);
    EXPECT_EQ(c.dc.GetPixel(8, 3), 0x0000FFu);
    EXPECT_EQ(c.dc.GetPixel(4, 6), 0x0000FFu);
    // Without a pen the fill stops one short.
    c.dc.SelectStockObject(NULL_PEN);
    c.dc.SelectStockObject(BLACK_BRUSH);
    // With the null pen the box given as 0 to 4 by 7 to 10 fills x 0 to 2 and y 7 to 8. The column
    // and row where a border would have run stay as they were, hence red at (3,8).
    c.dc.Rectangle(0, 7, 4, 10);
    EXPECT_EQ(c.dc.GetPixel(2, 8), 0u);
    EXPECT_EQ(c.dc.GetPixel(3, 8), 0x0000FFu);
    CRect r(9, 0, 11, 2);
    CBrush green(RGB(0, 255, 0));
    // FillRect takes its brush as an argument and has no border to leave room for, so it fills
    // right up to the excluded edge: x 9 and 10 are green, 11 is not.
    c.dc.FillRect(&r, &green);
    EXPECT_EQ(c.dc.GetPixel(10, 1), RGB(0, 255, 0));
    EXPECT_EQ(c.dc.GetPixel(11, 1), 0x0000FFu);
    // The first colour goes to the top and left sides, the second to the right and bottom. Where
    // they meet at (2,0) and (0,2) the second one wins, so the order of painting the sides
    // matters.
    c.dc.Draw3dRect(0, 0, 3, 3, RGB(255, 255, 255), RGB(0, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(c.dc.GetPixel(2, 0), 0u);  // the top-right corner belongs to the dark side
    EXPECT_EQ(c.dc.GetPixel(0, 2), 0u);
}

// Rubber-band drawing rests on this: (p ^ c) ^ c is p again. The whole bitmap is compared, so a
// single pixel touched in one pass and missed in the other would show.
TEST_F(Drawing, XorDrawingTwiceRestoresThePicture) {
    Canvas c(40, 30);
    Noise(c.dc, 40, 30);
    const std::vector<BYTE> before = c.bitmap.GetBits(32, false);
    CPen thin(PS_SOLID, 1, RGB(255, 0, 0)), dashed(PS_DOT, 1, RGB(0, 128, 255)), wide(PS_SOLID, 3, RGB(0, 255, 0));
    c.dc.SetROP2(R2_XORPEN);
    // Without a brush the rectangle contributes its outline alone.
    c.dc.SelectStockObject(NULL_BRUSH);
    // Shapes cross each other, so a pixel may be inverted several times in a pass. The second pass
    // repeats the same calls, which makes each count even, and an even number of XORs with the
    // same colours cancels out.
    for (int pass = 0; pass < 2; ++pass) {
        c.dc.SelectObject(&thin);
        c.dc.MoveTo(1, 1);
        c.dc.LineTo(37, 23);
        c.dc.Rectangle(5, 5, 30, 20);
        c.dc.SelectObject(&dashed);
        c.dc.MoveTo(0, 28);
        c.dc.LineTo(39, 28);
        c.dc.SelectObject(&wide);
        c.dc.MoveTo(3, 25);
        c.dc.LineTo(35, 3);
        // Checked between the passes, because drawing nothing at all would also leave the picture
        // equal to the start.
        if (pass == 0) {
            EXPECT_NE(c.bitmap.GetBits(32, false), before);
        }
    }
    EXPECT_EQ(c.bitmap.GetBits(32, false), before);
    CRect r(3, 4, 20, 17);
    c.dc.DrawFocusRect(&r);
    // The focus frame and the inversion are each their own inverse. They overlap on the frame's
    // pixels and are still undone by one more call of each.
    c.dc.InvertRect(&r);
    EXPECT_NE(c.bitmap.GetBits(32, false), before);
    c.dc.InvertRect(&r);
    c.dc.DrawFocusRect(&r);
    EXPECT_EQ(c.bitmap.GetBits(32, false), before);
    // R2_NOT flips what is on the picture whatever the pen's colour, so the same line drawn twice
    // restores it. Both lines must start from the same point, hence the second MoveTo.
    c.dc.SetROP2(R2_NOT);
    c.dc.SelectObject(&thin);
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(0, 10);
    c.dc.MoveTo(0, 0);
    c.dc.LineTo(0, 10);
    EXPECT_EQ(c.bitmap.GetBits(32, false), before);
}

TEST_F(Drawing, RasterOperationsCombineSourceDestinationAndBrush) {
    // The channels are chosen so that the operations give different results. As COLORREFs src is
    // 0x330FF0 and dst 0x0FAA3C: ANDing them gives 0x030A30, XORing them 0x3CA5CC.
    const COLORREF src = RGB(0xF0, 0x0F, 0x33), dst = RGB(0x3C, 0xAA, 0x0F), pat = RGB(0x55, 0x01, 0xF0);
    struct Case {
        DWORD rop;
        COLORREF expected;
    };
    // The complement sets the unused top byte as well. Masking with 0xFFFFFF clears it, because
    // GetPixel gives a colour with that byte zero.
    const Case cases[] = {
        {SRCCOPY, src},
        {SRCAND, src & dst},
        {SRCPAINT, src | dst},
        {SRCINVERT, src ^ dst},
        {NOTSRCCOPY, ~src & 0xFFFFFF},
        {DSTINVERT, ~dst & 0xFFFFFF},
        {PATCOPY, pat},
        {PATINVERT, pat ^ dst},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
    };
    Canvas source(4, 4, src);
    for (const Case& c : cases) {
        // A new destination for each case, since a result left from the case before would change
        // what the next operation combines with.
        Canvas d(6, 6, dst);
        CBrush brush(pat);
        d.dc.SelectObject(&brush);
        // The copy covers 1 to 4 in both directions of a 6 by 6 picture, leaving a frame one pixel
        // wide. The checks at (0,0) and (5,5) show that even BLACKNESS and WHITENESS stay inside
        // the rectangle.
        d.dc.BitBlt(1, 1, 4, 4, &source.dc, 0, 0, c.rop);
        EXPECT_EQ(d.dc.GetPixel(2, 2), c.expected) << std::hex << c.rop;
        EXPECT_EQ(d.dc.GetPixel(0, 0), dst) << std::hex << c.rop;
        EXPECT_EQ(d.dc.GetPixel(5, 5), dst) << std::hex << c.rop;
    }
}

TEST_F(Drawing, StretchWithColorOnColorTakesNearestPixels) {
    Canvas src(2, 2);
    src.dc.SetPixel(0, 0, RGB(255, 0, 0));
    src.dc.SetPixel(1, 0, RGB(0, 255, 0));
    src.dc.SetPixel(0, 1, RGB(0, 0, 255));
    src.dc.SetPixel(1, 1, RGB(9, 9, 9));
    Canvas dst(8, 8);
    dst.dc.SetStretchBltMode(COLORONCOLOR);
    // Each source pixel becomes a block of 4 by 4: destination x 3 comes from column 0 and x 4
    // from column 1. Testing on both sides of that border would reveal any mixing of neighbours.
    dst.dc.StretchBlt(0, 0, 8, 8, &src.dc, 0, 0, 2, 2, SRCCOPY);
    EXPECT_EQ(dst.dc.GetPixel(3, 3), RGB(255, 0, 0));
    EXPECT_EQ(dst.dc.GetPixel(4, 0), RGB(0, 255, 0));
    EXPECT_EQ(dst.dc.GetPixel(0, 7), RGB(0, 0, 255));
    EXPECT_EQ(dst.dc.GetPixel(7, 7), RGB(9, 9, 9));
    // A negative width mirrors.
    dst.dc.StretchBlt(7, 0, -8, 8, &src.dc, 0, 0, 2, 2, SRCCOPY);
    // The rectangle runs from x = 7 leftwards to 0, so source column 0 ends up on the right and
    // column 1, green in the top row, on the left.
    EXPECT_EQ(dst.dc.GetPixel(0, 0), RGB(0, 255, 0));
}

TEST_F(Drawing, ColourKeyCopyLeavesKeyPixelsUntouched) {
    // One step in blue separates the key from pure white, so the comparison has to be exact; any
    // tolerance would swallow white pixels that belong to the picture.
    const COLORREF key = RGB(255, 255, 254);  // the layers' default transparent colour
    Canvas src(4, 4, key);
    src.dc.SetPixel(1, 1, RGB(10, 20, 30));
    src.dc.SetPixel(2, 3, RGB(255, 255, 255));  // one off the key: copied
    Canvas dst(8, 8, RGB(0, 0, 200));
    // Scaled by two, so destination (x, y) comes from source (x / 2, y / 2). Source (1,1) covers 2
    // to 3 both ways, and source (2,3) covers x 4 to 5, y 6 to 7. Pixels mixed with the key while
    // scaling would match neither expected colour.
    EXPECT_TRUE(dst.dc.TransparentBlt(0, 0, 8, 8, &src.dc, 0, 0, 4, 4, key));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            COLORREF want = RGB(0, 0, 200);
            if (x / 2 == 1 && y / 2 == 1) want = RGB(10, 20, 30);
            if (x / 2 == 2 && y / 2 == 3) want = RGB(255, 255, 255);
            EXPECT_EQ(dst.dc.GetPixel(x, y), want) << x << "," << y;
        }
}

TEST_F(Drawing, OneToOneColourKeyCopyTakesEachPixelFromItsPlace) {
    // The unscaled copy (an overlay onto its window): offsets, a source rectangle
    // reaching past the source picture (black there), a destination past its own
    // picture, and a clip; compared with each pixel worked out by hand.
    const COLORREF key = 0xEEEEEE, ground = RGB(0, 0, 200);
    struct Case {
        int x, y, w, h, xs, ys;
        bool clip;
    };
    // In the third case the source starts at (-2,-1), so the first two columns and the first row
    // come from outside it. In the last, source columns 3 to 10 are asked for and 6 onwards do not
    // exist.
    const Case cases[] = {
        {0, 0, 6, 5, 0, 0, false}, {2, 1, 4, 4, 1, 0, false}, {0, 0, 5, 5, -2, -1, false},
        {5, 6, 6, 5, 0, 0, false}, {1, 1, 6, 5, 0, 0, true},  {0, 0, 8, 8, 3, 2, false},
    };
    Canvas src(6, 5, key);
    Noise(src.dc, 6, 5);
    // Set after Noise, which overwrites the whole picture. This puts a key pixel in each column,
    // at (0,0) to (4,4) and (5,0), so holes fall at the corner as well as inside.
    for (int i = 0; i < 6; ++i) src.dc.SetPixel(i, i % 5, key);
    for (const Case& c : cases) {
        Canvas dst(8, 8, ground);
        if (c.clip) dst.dc.IntersectClipRect(2, 2, 5, 8);
        EXPECT_TRUE(dst.dc.TransparentBlt(c.x, c.y, c.w, c.h, &src.dc, c.xs, c.ys, c.w, c.h, key));
        // The clip is lifted before reading back, so that it restricts the copy and has no say in
        // the reads.
        dst.dc.SelectClipRgn(nullptr);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                COLORREF want = ground;
                const bool inRect = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const bool inClip = !c.clip || (x >= 2 && x < 5 && y >= 2);
                if (inRect && inClip) {
                    const int sx = x - c.x + c.xs, sy = y - c.y + c.ys;
                    // Black from outside the source is not the key, so it is copied like any other
                    // colour. In the third case destination (0,0) maps to (-2,-1) and turns black,
                    // while (2,1) maps to (0,0), a key pixel, and keeps the ground.
                    const COLORREF s = sx >= 0 && sx < 6 && sy >= 0 && sy < 5 ? src.dc.GetPixel(sx, sy) : RGB(0, 0, 0);
                    if (s != key) want = s;
                }
                EXPECT_EQ(dst.dc.GetPixel(x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

// Compares each channel with the exact weighted mean. Green is 100 on both sides and must stay 100
// at every weight, which catches weights that do not add up to one.
TEST_F(Drawing, ConstantAlphaBlendMixesByTheGivenWeight) {
    const COLORREF src = RGB(200, 100, 0), dst = RGB(0, 100, 255);
    for (int alpha : {0, 1, 128, 160, 254, 255}) {
        Canvas s(3, 3, src), d(3, 3, dst);
        // The last field is 0, so the source's own alpha is not used and the constant weight alone
        // decides.
        BLENDFUNCTION bf{AC_SRC_OVER, 0, static_cast<BYTE>(alpha), 0};
        ASSERT_TRUE(d.dc.AlphaBlend(0, 0, 3, 3, &s.dc, 0, 0, 3, 3, bf));
        // Half a step of tolerance allows rounding to nearest but not cutting off: at weight 1 red
        // is 200 / 255 = 0.78, so 1 passes and 0 fails. At 128 red is 100.39 and 100 passes.
        auto mix = [&](int a, int b) { return (a * alpha + b * (255 - alpha)) / 255.0; };
        const COLORREF got = d.dc.GetPixel(1, 1);
        EXPECT_NEAR(GetRValue(got), mix(200, 0), 0.51) << alpha;
        EXPECT_NEAR(GetGValue(got), mix(100, 100), 0.51) << alpha;
        EXPECT_NEAR(GetBValue(got), mix(0, 255), 0.51) << alpha;
    }
}

TEST_F(Drawing, ClipRegionsAndOriginsApplyToEveryOperation) {
    Canvas c(20, 20);
    CRgn clip;
    clip.CreateRectRgn(5, 5, 10, 10);
    c.dc.SelectClipRgn(&clip);
    // The fill asks for the whole picture but may touch 5 to 9 in both directions. The clip is
    // then dropped before the pixels outside it are read.
    c.dc.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 0));
    EXPECT_EQ(c.dc.GetPixel(7, 7), 0u);
    c.dc.SelectClipRgn(nullptr);
    EXPECT_EQ(c.dc.GetPixel(4, 7), 0xFFFFFFu);
    EXPECT_EQ(c.dc.GetPixel(10, 7), 0xFFFFFFu);
    // With the viewport origin at (10,10), logical (0,0) is device (10,10). The origin is set back
    // before reading so that GetPixel uses plain coordinates.
    c.dc.SetViewportOrg(10, 10);
    c.dc.SetPixel(0, 0, RGB(255, 0, 0));
    c.dc.SetViewportOrg(0, 0);
    EXPECT_EQ(c.dc.GetPixel(10, 10), RGB(255, 0, 0));
    // Taking the upper half away from an unrestricted clip leaves rows 10 to 19, which is what the
    // clip box reports. A SetPixel in the removed part then answers CLR_INVALID.
    c.dc.ExcludeClipRect(0, 0, 20, 10);
    CRect box;
    c.dc.GetClipBox(&box);
    EXPECT_EQ(box, CRect(0, 10, 20, 20));
    EXPECT_EQ(c.dc.SetPixel(1, 1, 0), CLR_INVALID);
}

TEST_F(Drawing, GradientsAndEdgesUseTheClassicColours) {
    Canvas c(256, 4);
    // Gradient channels have 16 bits. The right vertex sits at x = 256, just outside, so full
    // strength is not reached: x = 128 gives 0x7F80, read as 127, and x = 255 gives 0xFE01, read
    // as 254.
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {256, 4, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT gr{0, 1};
    ASSERT_TRUE(c.dc.GradientFill(v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(c.dc.GetPixel(0, 1), 0u);
    EXPECT_EQ(GetRValue(c.dc.GetPixel(128, 1)), 127);
    EXPECT_EQ(GetRValue(c.dc.GetPixel(255, 1)), 254);
    Canvas e(10, 10);
    CRect r(0, 0, 10, 10);
    // A sunken edge is two rings, each one pixel wide, with its own pair of colours for top-left
    // and bottom-right. BF_ADJUST then moves the rectangle in past both rings, from (0,0,10,10) to
    // (2,2,8,8).
    e.dc.DrawEdge(&r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    EXPECT_EQ(r, CRect(2, 2, 8, 8));
    EXPECT_EQ(e.dc.GetPixel(0, 0), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(e.dc.GetPixel(9, 9), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(e.dc.GetPixel(1, 1), GetSysColor(COLOR_3DDKSHADOW));
    EXPECT_EQ(e.dc.GetPixel(8, 8), GetSysColor(COLOR_3DLIGHT));
}

TEST_F(Drawing, FaceTableMapsTheSuitesFontsToInstalledOnes) {
    struct Row {
        const char* face;
        const char* family;
    };
    // Beside the named faces the rows cover a name in capitals, an empty name, and a Chinese face
    // that must still land on a font with Chinese glyphs.
    const Row rows[] = {{"宋体", "Noto Sans CJK SC"}, {"微软雅黑", "Noto Sans CJK SC"}, {"楷体_GB2312", "Noto Sans CJK SC"},
                        {"Tahoma", "DejaVu Sans"},      {"ARIAL", "DejaVu Sans"},           {"Times New Roman", "DejaVu Serif"},
                        {"Courier New", "DejaVu Sans Mono"}, {"", "DejaVu Sans"},            {"方正姚体", "Noto Sans CJK SC"}};
    for (const Row& r : rows) EXPECT_EQ(MapFontFace(r.face), r.family) << r.face;
}

TEST_F(Drawing, FontHeightsFollowTheOriginalsSigns) {
    Canvas c(10, 10);
    CFont chars, cell, points;
    // The sign of the height decides its meaning: negative asks for the character height, so cell
    // height less internal leading must be 12; positive, as in the next font, asks for the whole
    // cell.
    chars.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    cell.CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    // The size is in tenths of a point: 9 points at 96 dots per inch are 9 * 96 / 72 = 12 pixels,
    // stored as -12 because it is a character height.
    points.CreatePointFont(90, "宋体");
    LOGFONT lf{};
    points.GetLogFont(&lf);
    EXPECT_EQ(lf.lfHeight, -12);
    TEXTMETRIC tm{};
    c.dc.SelectObject(&chars);
    c.dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    c.dc.SelectObject(&cell);
    c.dc.GetTextMetrics(&tm);
    // A positive height is an upper limit for the cell. The font chosen may come out a little
    // smaller, hence a range and not one value.
    EXPECT_LE(tm.tmHeight, 16);
    EXPECT_GE(tm.tmHeight, 14);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
}

TEST_F(Drawing, DrawTextMeasuresAndPlacesChineseAndAsciiText) {
    Canvas c(300, 120);
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    c.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    c.dc.GetTextMetrics(&tm);
    for (const char* text : {"运营状态:", "Hello, world", "待租车辆:  12"}) {
        const CSize ext = c.dc.GetTextExtent(text);
        EXPECT_GT(ext.cx, 0);
        EXPECT_EQ(ext.cy, tm.tmHeight);
        // Starts as an empty rectangle at (10,20). DT_CALCRECT draws nothing and grows it right
        // and down from that corner, to just the width GetTextExtent reports, so both ways of
        // measuring must agree.
        CRect r(10, 20, 10, 20);
        EXPECT_EQ(c.dc.DrawText(text, &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX), tm.tmHeight);
        EXPECT_EQ(r, CRect(10, 20, 10 + ext.cx, 20 + tm.tmHeight)) << text;
    }
    // A Chinese character is about as wide as the character height.
    EXPECT_NEAR(c.dc.GetTextExtent("宋").cx, 12, 1);
    // Word breaks: three words that fit two to a line make two lines.
    const int word = c.dc.GetTextExtent("abcd").cx, blank = c.dc.GetTextExtent(" ").cx;
    // Room for two words, the blank between them and two pixels to spare; the third word has to
    // wrap. The height starts at 0 and is filled in by DT_CALCRECT.
    CRect wrap(0, 0, 2 * word + blank + 2, 0);
    EXPECT_EQ(c.dc.DrawText("abcd abcd abcd", &wrap, DT_WORDBREAK | DT_CALCRECT), 2 * tm.tmHeight);
    EXPECT_EQ(wrap.bottom, 2 * tm.tmHeight);
    // Chinese breaks between characters.
    const int han = c.dc.GetTextExtent("运").cx;
    CRect cjk(0, 0, 3 * han, 0);
    // Eight characters without a blank, three to a line, break as 3 + 3 + 2 and give three lines.
    EXPECT_EQ(c.dc.DrawText("运营状况多选监控", &cjk, DT_WORDBREAK | DT_CALCRECT), 3 * tm.tmHeight);
    // Centred in a rectangle, vertically too; nothing drawn outside it.
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(RGB(0, 0, 0));
    CRect box(100, 40, 200, 80);
    const int bottom = c.dc.DrawText("运营abc", &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    // The return value is measured from the top of the rectangle to the bottom of the text, not
    // just the text's height. With a height of 16 in these 40 rows it is 12 + 16 = 28.
    EXPECT_EQ(bottom, (40 - tm.tmHeight) / 2 + tm.tmHeight);
    int inked = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 300; ++x)
            if (c.dc.GetPixel(x, y) != 0xFFFFFF) {
                ++inked;
                EXPECT_TRUE(box.PtInRect(CPoint(x, y))) << x << "," << y;
            }
    EXPECT_GT(inked, 20);
    // An end ellipsis keeps long text inside the rectangle.
    Canvas e(200, 20);
    e.dc.SelectObject(&font);
    e.dc.SetBkMode(TRANSPARENT);
    CRect narrow(0, 0, 40, 20);
    // DT_NOCLIP matters here: with clipping, uncut text would stay inside as well. Without it,
    // clean pixels from x = 40 onwards prove that the text itself was shortened.
    e.dc.DrawText("这是一段很长很长的文字", &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    for (int y = 0; y < 20; ++y)
        for (int x = 40; x < 200; ++x) ASSERT_EQ(e.dc.GetPixel(x, y), 0xFFFFFFu) << x;
}

// A text is shaped once for its width and its glyphs: both must be what Qt's own
// metrics and its drawing of the text give, blanks at either end, tabs, Chinese
// beside Latin letters, kerned pairs, smoothed or not.
TEST_F(Drawing, TextWidthsAndGlyphsAreTheFontsOwn) {
    struct Face {
        int height;
        DWORD quality;
        const char* name;
    } faces[] = {{-12, 0, "宋体"}, {-13, ANTIALIASED_QUALITY, "Arial"}, {-16, NONANTIALIASED_QUALITY, "楷体"},
                 {-21, 0, "Times New Roman"}};
    const char* texts[] = {"沪A12345", "trailing  ", "  leading", "a\tb", "AV To fi", "粤Z-1234港", "x", ""};
    for (const Face& face : faces) {
        CFont font;
        ASSERT_TRUE(font.CreateFont(face.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, face.quality, 0,
                                    face.name));
        // The expected picture uses the very QFont the layer made for this CFont, so a difference
        // comes from measuring or drawing and not from the choice of font.
        const QFont& qfont = gdi::As<FontData>(font.m_hObject, GdiKind::Font)->font;
        for (const char* text : texts) {
            const QString q = QString::fromUtf8(gbk::ToUtf8(text));
            Canvas c(160, 40);
            c.dc.SelectObject(&font);
            EXPECT_EQ(c.dc.GetTextExtent(text).cx, QFontMetrics(qfont).horizontalAdvance(q)) << face.name << " " << text;
            c.dc.SetBkMode(TRANSPARENT);
            c.dc.SetTextColor(RGB(0, 0, 0));
            c.dc.TextOut(7, 5, text);
            const QImage& drawn = gdi::As<BitmapData>(c.bitmap.m_hObject, GdiKind::Bitmap)->surface->image;
            // Same size and pixel format as the drawn picture, since the two are compared as whole
            // images at the end.
            QImage expected(drawn.size(), drawn.format());
            expected.fill(Qt::white);
            {
                // The inner block ends the painter before the image is compared.
                QPainter p(&expected);
                p.setFont(qfont);
                p.setPen(Qt::black);
                QStaticText laid(q);
                // Plain text is forced because QStaticText otherwise guesses from the content
                // whether it holds markup.
                laid.setTextFormat(Qt::PlainText);
                laid.prepare(QTransform(), qfont);
                // On the font's own baseline: Chinese that a Latin face takes from
                // the CJK face does not sit lower by that face's taller line.
                QTextLayout line(q, qfont);
                line.beginLayout();
                QTextLine first = line.createLine();
                line.endLayout();
                // If a fallback font makes the line taller, its ascent exceeds the font's own and
                // the shift is negative: 12 - 15 = -3 draws at y = 2 instead of 5. The min with 0
                // below means the text is moved up or left alone, never down.
                const int shift = first.isValid() ? qRound(QFontMetrics(qfont).ascent() - first.ascent()) : 0;
                p.drawStaticText(QPoint(7, 5 + std::min(shift, 0)), laid);
            }
            EXPECT_TRUE(drawn == expected) << face.name << " " << text;
        }
    }
}

// A text just as wide as its rectangle fits, so no clip is set; smoothed glyphs
// may still reach a part of a pixel past their advance, which must not show.
TEST_F(Drawing, DrawTextInksNothingOutsideItsRectangle) {
    struct Case {
        const char* face;
        int height;
        int weight;
        BOOL italic;
        const char* text;
        UINT align;
    };
    // Slanted and bold letters are the likely ones to reach past their advance, and the three
    // alignments put that overhang at different edges of the box.
    const Case cases[] = {
        {"Tahoma", -13, FW_NORMAL, TRUE, "fff", DT_LEFT},      {"Arial", -16, FW_BOLD, TRUE, "Wf", DT_RIGHT},
        {"宋体", -15, FW_BOLD, FALSE, "超速报警车辆", DT_CENTER}, {"Tahoma", -11, FW_NORMAL, FALSE, "开关门状态", DT_LEFT},
        {"宋体", -12, FW_NORMAL, TRUE, "沪A12345 f", DT_RIGHT},
    };
    for (const Case& c : cases) {
        Canvas canvas(200, 60);
        CFont font;
        ASSERT_TRUE(font.CreateFont(c.height, 0, 0, 0, c.weight, c.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face));
        canvas.dc.SelectObject(&font);
        canvas.dc.SetBkMode(TRANSPARENT);
        // Measured first from an empty rectangle, then drawn into the result, so the box is
        // exactly as wide as the text and has no slack to hide an overhang.
        CRect box(30, 20, 30, 20);
        canvas.dc.DrawText(c.text, &box, DT_SINGLELINE | DT_CALCRECT);
        canvas.dc.DrawText(c.text, &box, DT_SINGLELINE | c.align);
        int outside = 0, inside = 0;
        // The conditional picks which counter to raise. The inside count keeps a text that was not
        // drawn at all from passing.
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 200; ++x)
                if (canvas.dc.GetPixel(x, y) != 0xFFFFFF) ++(box.PtInRect(CPoint(x, y)) ? inside : outside);
        EXPECT_EQ(outside, 0) << gbk::ToUtf8(c.face) << " " << gbk::ToUtf8(c.text);
        EXPECT_GT(inside, 10) << gbk::ToUtf8(c.text);
    }
}

TEST_F(Drawing, TextOutOpaqueFillsTheCellAndAlignsToTheTopLeft) {
    Canvas c(120, 30);
    CFont font;
    font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
    c.dc.SelectObject(&font);
    c.dc.SetBkColor(RGB(0, 0, 255));
    c.dc.SetTextColor(RGB(255, 255, 0));
    c.dc.TextOut(5, 3, "v1.2");
    const CSize ext = c.dc.GetTextExtent("v1.2");
    // The cell's first and last pixels must differ from white, whether background or glyph covers
    // them. The pixels just left of, above and right of the cell must still be white, so the fill
    // is exactly as large as GetTextExtent says.
    EXPECT_NE(c.dc.GetPixel(5, 3), 0xFFFFFFu);
    EXPECT_NE(c.dc.GetPixel(5 + ext.cx - 1, 3 + ext.cy - 1), 0xFFFFFFu);
    EXPECT_EQ(c.dc.GetPixel(5 + ext.cx, 3), 0xFFFFFFu);
    EXPECT_EQ(c.dc.GetPixel(4, 3), 0xFFFFFFu);
    EXPECT_EQ(c.dc.GetPixel(5, 2), 0xFFFFFFu);
}

TEST_F(Drawing, TextSitsOnItsBaselineBelowTheGivenTop) {
    for (const char* face : {"Tahoma", "宋体"}) {
        Canvas c(60, 60);
        CFont font;
        font.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, face);
        c.dc.SelectObject(&font);
        c.dc.SetBkMode(TRANSPARENT);
        TEXTMETRIC tm{};
        c.dc.GetTextMetrics(&tm);
        c.dc.TextOut(10, 10, "H");
        // Start values outside the 60 rows, so a letter that left no ink fails the baseline check.
        int lowest = -1, highest = 100;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (c.dc.GetPixel(x, y) != 0xFFFFFF) lowest = std::max(lowest, y), highest = std::min(highest, y);
        // The given y is the top of the cell, not of the letter. With an ascent of 15 the baseline
        // lies below row 24, which is the last inked row; internal leading keeps the top of the
        // letter below row 10.
        EXPECT_EQ(lowest, 10 + tm.tmAscent - 1) << face;  // 'H' stands on the baseline
        EXPECT_GT(highest, 10) << face;
        // The same with the baseline given.
        Canvas b(60, 60);
        b.dc.SelectObject(&font);
        b.dc.SetBkMode(TRANSPARENT);
        b.dc.SetTextAlign(TA_BASELINE);
        // The same letter placed by its baseline, one ascent lower than the top used before, must
        // give an identical bitmap.
        b.dc.TextOut(10, 10 + tm.tmAscent, "H");
        EXPECT_EQ(b.bitmap.GetBits(32, false), c.bitmap.GetBits(32, false)) << face;
    }
}

TEST_F(Drawing, ImageListsSplitStripsAndDropTheMaskColour) {
    // Four 13x13 state images, white transparent, as the check-box strips are.
    Canvas strip(52, 13, RGB(255, 255, 255));
    // Each 13-pixel cell gets a 7-pixel square with its own red, 0, 60, 120 or 180, so the colour
    // found later tells which image was drawn.
    for (int i = 0; i < 4; ++i) strip.dc.FillSolidRect(i * 13 + 3, 3, 7, 7, RGB(i * 60, 0, 0));
    CImageList list;
    ASSERT_TRUE(list.Create(13, 13, ILC_COLOR24 | ILC_MASK, 4, 4));
    // Add cuts the strip by the list's image width, 52 / 13 = 4 images, and returns the index of
    // the first one added, here 0.
    EXPECT_EQ(list.Add(&strip.bitmap, RGB(255, 255, 255)), 0);
    EXPECT_EQ(list.Add(nullptr, RGB(255, 255, 255)), -1);  // a missing bitmap adds nothing
    EXPECT_EQ(list.GetImageCount(), 4);
    Canvas target(20, 20, RGB(0, 0, 255));
    ASSERT_TRUE(list.Draw(&target.dc, 2, CPoint(2, 2), ILD_NORMAL));
    EXPECT_EQ(target.dc.GetPixel(2 + 5, 2 + 5), RGB(120, 0, 0));
    EXPECT_EQ(target.dc.GetPixel(2 + 1, 2 + 1), RGB(0, 0, 255));  // mask colour: transparent
    // Indexes run from 0 to 3, so 4 is one past the end and is refused.
    EXPECT_FALSE(list.Draw(&target.dc, 4, CPoint(0, 0), ILD_NORMAL));
    HICON icon = list.ExtractIcon(3);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(GetIconSize(icon), CSize(13, 13));
    // Image 0 was black and takes over image 3's picture, so red 180 at its centre shows that the
    // icon kept its colours on the way out and back in.
    EXPECT_TRUE(list.Replace(0, icon));
    Canvas again(20, 20, RGB(0, 0, 255));
    list.Draw(&again.dc, 0, CPoint(0, 0), ILD_NORMAL);
    EXPECT_EQ(again.dc.GetPixel(5, 5), RGB(180, 0, 0));
    // The icon is destroyed here, after the last call that is given its handle.
    DestroyIcon(icon);
    EXPECT_TRUE(list.Remove(0));
    EXPECT_EQ(list.GetImageCount(), 3);
}

TEST_F(Drawing, DialogUnitsFollowTheDialogFont) {
    // MulDiv rounds to nearest with halves away from zero, for both signs, and answers -1 when the
    // divisor is 0. The layout sums at the end of the test depend on this rounding.
    EXPECT_EQ(MulDiv(7, 3, 2), 11);  // 10.5 rounds away from zero
    EXPECT_EQ(MulDiv(-7, 3, 2), -11);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
    CFont font;
    font.CreatePointFont(90, "宋体");
    const CSize base = GetDialogBaseUnits(&font);
    Canvas c(10, 10);
    c.dc.SelectObject(&font);
    TEXTMETRIC tm{};
    c.dc.GetTextMetrics(&tm);
    EXPECT_EQ(base.cy, tm.tmHeight);
    const int letters = c.dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz").cx;
    // The base width is the average over 52 letters, rounded: dividing by 26 gives twice the
    // average, then adding 1 and halving rounds it. 364 pixels give 14, then 15 / 2 = 7.
    EXPECT_EQ(base.cx, (letters / 26 + 1) / 2);
    CRect r(0, 0, 239, 151);  // the small login layout
    MapDialogRect(base, &r);
    // A horizontal dialog unit is a quarter of the base width, a vertical one an eighth of the
    // base height. With a base width of 7, 239 units are 418.25, so 418 pixels.
    EXPECT_EQ(r.right, MulDiv(239, base.cx, 4));
    EXPECT_EQ(r.bottom, MulDiv(151, base.cy, 8));
}

TEST_F(Drawing, WorkersDrawOnTheirOwnBitmaps) {
    // Sized before the threads start, so each worker writes its own element without a lock and the
    // vector does not move meanwhile.
    std::vector<COLORREF> seen(4, CLR_INVALID);
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) {
        // The index is captured by value because the loop goes on changing it while the workers
        // run.
        workers.emplace_back([i, &seen] {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            CBitmap bmp;
            bmp.CreateCompatibleBitmap(&dc, 64, 64);
            dc.SelectObject(&bmp);
            dc.FillSolidRect(0, 0, 64, 64, RGB(i * 10, 0, 0));
            CFont font;
            font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
            dc.SelectObject(&font);
            // Text starts no lower than row 39 and no further right than column 29, so with this
            // small font the corner (63,63) read afterwards still shows the worker's own fill.
            for (int k = 0; k < 50; ++k) dc.TextOut(k % 30, k % 40, "公里 123");
            seen[static_cast<std::size_t>(i)] = dc.GetPixel(63, 63);
        });
    }
    // All workers are joined before the results are read: the join makes their writes visible
    // here, and destroying a thread that is still joinable would end the program.
    for (auto& t : workers) t.join();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], RGB(i * 10, 0, 0));
}

TEST_F(Drawing, BmpAndJpegFilesReadBackThroughAnotherDecoder) {
    TempFolder tmp;
    Canvas c(5, 3);
    c.dc.SetPixel(0, 0, RGB(255, 0, 0));
    c.dc.SetPixel(4, 2, RGB(0, 0, 255));
    // The name is GBK, as the suite's code writes it; the file system has it in UTF-8.
    const std::string bmpName = tmp.Path() + "/截图.bmp", jpg = tmp.Path() + "/a.jpg";
    const std::string bmp = gbk::ToUtf8(bmpName);
    ASSERT_TRUE(c.bitmap.SaveBmp(bmpName.c_str()));
    std::ifstream in(bmp, std::ios::binary);
    // 54 bytes are the 14-byte file header and the 40-byte info header. The bit depth lies 14
    // bytes into the second, hence byte 28.
    std::string header(54, '\0');
    in.read(header.data(), 54);
    EXPECT_EQ(header.substr(0, 2), "BM");
    EXPECT_EQ(static_cast<unsigned char>(header[28]), 24);  // 24 bits per pixel
    CBitmap back;
    ASSERT_TRUE(back.LoadFromFile(bmpName.c_str()));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    dc.SelectObject(&back);
    EXPECT_EQ(back.GetSize(), CSize(5, 3));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(4, 2), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(2, 1), RGB(255, 255, 255));
    // ImageMagick, which we did not write, reads the same pixels.
    if (std::system("command -v convert >/dev/null 2>&1") == 0) {
        const std::string out = tmp.Path() + "/px.txt";
        // Pixel (0,0) and pixel (4,2), opposite corners, are printed on one line. Swapped channels
        // or upside-down rows would change the answer.
        const std::string cmd = "convert '" + bmp + "' -format '%[pixel:p{0,0}] %[pixel:p{4,2}]' info: > '" + out + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream px(out);
        std::string line;
        std::getline(px, line);
        EXPECT_EQ(line, "srgb(255,0,0) srgb(0,0,255)");
    }
    // JPEG loses detail, so one flat colour is used and a few steps of difference are allowed per
    // channel.
    Canvas big(32, 32, RGB(200, 30, 30));
    ASSERT_TRUE(big.bitmap.SaveJpeg(jpg.c_str(), 90));
    CBitmap j;
    ASSERT_TRUE(j.LoadFromFile(jpg.c_str()));
    CDC jdc;
    jdc.CreateCompatibleDC(nullptr);
    jdc.SelectObject(&j);
    const COLORREF p = jdc.GetPixel(16, 16);
    EXPECT_NEAR(GetRValue(p), 200, 6);
    EXPECT_NEAR(GetGValue(p), 30, 6);
    EXPECT_FALSE(j.LoadFromFile((tmp.Path() + "/missing.bmp").c_str()));
}

// Pictures are told by their bytes, never by their names: a bitmap saved under a
// PNG's name, a PNG or an icon under a bitmap's, all read back, from a file and
// from memory alike.
TEST_F(Drawing, PicturesAreReadByTheirContentWhateverTheirName) {
    TempFolder tmp;
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 255));
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(5, 3, qRgb(0, 0, 255));
    const struct {
        const char* format;
        const char* name;
    } cases[] = {{"BMP", "a.bmp"}, {"BMP", "b.png"}, {"BMP", "c"},     {"PNG", "d.png"},
                 {"PNG", "e.bmp"}, {"PNG", "f.jpg"}, {"ICO", "g.bmp"}, {"ICO", "h.ico"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " as " + c.name);
        const std::string file = tmp.Path() + "/" + c.name;
        // The format is passed explicitly, otherwise Qt would take it from the file's ending and
        // the mismatched names would not be tested.
        ASSERT_TRUE(picture.save(QString::fromStdString(file), c.format));
        std::ifstream in(file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CBitmap fromFile, fromMemory;
        ASSERT_TRUE(fromFile.LoadFromFile(file.c_str()));
        ASSERT_TRUE(fromMemory.LoadFromMemory(bytes.data(), bytes.size()));
        // Both loading paths get the same checks. The two coloured corners lie diagonally
        // opposite, so a flipped or mirrored picture fails.
        for (CBitmap* b : {&fromFile, &fromMemory}) {
            CDC dc;
            dc.CreateCompatibleDC(nullptr);
            dc.SelectObject(b);
            EXPECT_EQ(b->GetSize(), CSize(6, 4));
            EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0));
            EXPECT_EQ(dc.GetPixel(5, 3), RGB(0, 0, 255));
            EXPECT_EQ(dc.GetPixel(2, 1), RGB(255, 255, 255));
        }
    }
    // Bytes that only start like a bitmap or a PNG are no picture.
    for (const std::string junk : {std::string("BM") + std::string(60, 'x'), std::string("\x89PNG\r\n\x1a\n") + "xx"}) {
        CBitmap b;
        EXPECT_FALSE(b.LoadFromMemory(junk.data(), junk.size()));
    }
}

// The layer reads plain 24-bit bitmaps itself: every pixel as Qt's own reader
// gives it, whatever the width's padding and the order of the rows; other bitmaps
// and files shorter than their header says are read as Qt reads them.
TEST_F(Drawing, BitmapsReadAsQtReadsThem) {
    // Each channel varies with x, y or their sum, so swapped rows, columns or channels change
    // pixels. For other formats the picture is converted, which for indexed and mono images brings
    // in a colour table.
    auto pattern = [](int w, int h, QImage::Format format) {
        QImage img(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + y) * 11 % 256));
        return format == QImage::Format_RGB32 ? img : img.convertToFormat(format);
    };
    auto bmp = [](const QImage& img) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(img.save(&buffer, "BMP"));
        return bytes;
    };
    // The same rows top first: a negative height in the header.
    auto topDown = [](QByteArray bytes) {
        auto* b = reinterpret_cast<uchar*>(bytes.data());
        // The header is little-endian. Two bytes of each field are enough for the small pictures
        // used here.
        const qint32 w = b[18] | b[19] << 8, h = b[22] | b[23] << 8;
        // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, (15 + 3) & ~3 = 16.
        const qint32 offset = b[10] | b[11] << 8, stride = (w * 3 + 3) & ~3;
        QByteArray flipped = bytes;
        // Copies from the untouched original into the second array, so no row is overwritten
        // before it has been read.
        for (int y = 0; y < h; ++y)
            std::memcpy(flipped.data() + offset + y * stride, bytes.constData() + offset + (h - 1 - y) * stride,
                        static_cast<std::size_t>(stride));
        // A height of 4 becomes 0xFFFFFFFC and is written lowest byte first into bytes 22 to 25.
        const quint32 negative = static_cast<quint32>(-h);
        for (int i = 0; i < 4; ++i) flipped[22 + i] = static_cast<char>(negative >> (8 * i));
        return flipped;
    };
    // Qt fills what a file cut short lacks with whatever its memory held, so
    // only its size is compared.
    const struct {
        const char* what;
        QByteArray bytes;
        bool everyPixel;
    } cases[] = {
        {"1 x 1", bmp(pattern(1, 1, QImage::Format_RGB32)), true},
        {"2 x 3", bmp(pattern(2, 3, QImage::Format_RGB32)), true},
        {"3 x 2", bmp(pattern(3, 2, QImage::Format_RGB32)), true},
        {"5 x 4", bmp(pattern(5, 4, QImage::Format_RGB32)), true},
        {"32 x 32", bmp(pattern(32, 32, QImage::Format_RGB32)), true},
        {"5 x 4 top first", topDown(bmp(pattern(5, 4, QImage::Format_RGB32))), true},
        {"8 bits", bmp(pattern(7, 3, QImage::Format_Indexed8)), true},
        {"1 bit", bmp(pattern(9, 2, QImage::Format_Mono)), true},
        {"cut short", bmp(pattern(5, 4, QImage::Format_RGB32)).left(70), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QBuffer buffer;
        buffer.setData(c.bytes);
        QImage qt = QImageReader(&buffer, "bmp").read();
        CBitmap b;
        // The layer must succeed exactly where Qt does, so a file Qt refuses has to be refused
        // here as well. In that case there are no pixels to compare.
        ASSERT_EQ(b.LoadFromMemory(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size())) != FALSE, !qt.isNull());
        if (qt.isNull()) continue;
        // Brings indexed and mono pictures to one form, since the bitmap's own bits are read as
        // four bytes per pixel below.
        qt = qt.convertToFormat(QImage::Format_RGB32);
        int pitch = 0;
        const BYTE* bits = GetBitmapDirectBits(&b, &pitch);
        ASSERT_NE(bits, nullptr);
        ASSERT_EQ(b.GetSize(), CSize(qt.width(), qt.height()));
        if (!c.everyPixel) continue;
        int wrong = 0;
        for (int y = 0; y < qt.height(); ++y) {
            for (int x = 0; x < qt.width(); ++x) {
                // Rows are stepped by the pitch the bitmap reports, not by width times four. Bytes
                // are blue, green, red; the fourth is not compared.
                const BYTE* px = bits + static_cast<std::ptrdiff_t>(y) * pitch + x * 4;
                const QRgb want = qt.pixel(x, y);
                if (px[0] != qBlue(want) || px[1] != qGreen(want) || px[2] != qRed(want)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(Drawing, GifFramesComeWithTheirDelays) {
    if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    TempFolder tmp;
    const std::string gif = tmp.Path() + "/anim.gif";
    // Made by ImageMagick: three 4x4 frames, 0.2 s, 0.5 s and 0.1 s.
    const std::string cmd = "convert -size 4x4 -delay 20 xc:red -delay 50 xc:lime -delay 10 xc:blue '" + gif + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::unique_ptr<CBitmap>> frames;
    std::vector<int> delays;
    ASSERT_TRUE(LoadPictureFrames(gif.c_str(), frames, delays));
    ASSERT_EQ(frames.size(), 3u);
    // GIF stores delays in hundredths of a second, and the loader gives milliseconds: 20 becomes
    // 200.
    EXPECT_EQ(delays, (std::vector<int>{200, 500, 100}));
    const COLORREF want[] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    for (std::size_t i = 0; i < 3; ++i) {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        dc.SelectObject(frames[i].get());
        EXPECT_EQ(dc.GetPixel(1, 1), want[i]) << i;
    }
    EXPECT_FALSE(LoadPictureFrames((tmp.Path() + "/none.gif").c_str(), frames, delays));
}

// What a DC keeps of texts it measured, laid out and cut before must draw and
// answer as the plain way that measures everything anew. The cases run in one
// order through one thread's store, so each meets what the cases before it left
// there: the same text under another font (one font object recreated in place
// among them), in other widths and formats, in a scaled mapping.
TEST_F(Drawing, TextsKeptFromEarlierCallsDrawAndMeasureAsTheyDoAfresh) {
    // Restores the switch in a destructor because a failed ASSERT leaves the test early, and the
    // tests that follow would otherwise run with reuse in whatever state it was.
    struct Reuse {
        ~Reuse() { gdi::SetTextReuse(true); }
    } restore;
    CFont sans, cjk, changing;
    ASSERT_TRUE(sans.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma"));
    ASSERT_TRUE(cjk.CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"));
    // Deletes and creates within one CFont, so the object's address stays the same while the font
    // changes. Kept texts recognised by that address alone would come out in the wrong font.
    auto remake = [&](int height, int weight) {
        changing.DeleteObject();
        ASSERT_TRUE(changing.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体"));
    };
    remake(-11, FW_NORMAL);

    std::vector<std::string> texts = {"",       "粤B12345", "超速报警(12)", "113.264501", "...",  "W",
                                      "运营状况多选监控", "a&b", "a&&b", "tab\there", "two\r\nlines", "a b c d e f"};
    // And a few of random characters, blanks and marks among them.
    const char* pieces[] = {"a", "W", "i", "1", "超", "速", "(", ")", " ", ".", "&", ":", "车"};
    // A fixed seed, and an engine whose sequence the standard prescribes, give the same texts on
    // each run. Each gets 1 to 14 pieces.
    std::mt19937 random(21);
    for (int i = 0; i < 6; ++i) {
        std::string t;
        for (int n = 1 + static_cast<int>(random() % 14); n > 0; --n) t += pieces[random() % std::size(pieces)];
        texts.push_back(t);
    }
    const UINT formats[] = {
        DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,  // a grid cell
        DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
        DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS,
        DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOCLIP,
        DT_CENTER | DT_SINGLELINE,
        DT_LEFT | DT_SINGLELINE | DT_VCENTER,  // a tab's title: prefixes count
        DT_LEFT | DT_WORDBREAK,
        DT_CENTER | DT_NOPREFIX | DT_WORD_ELLIPSIS,
        DT_LEFT | DT_SINGLELINE | DT_EXPANDTABS | DT_END_ELLIPSIS,
        DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_CALCRECT,
        DT_CALCRECT | DT_WORDBREAK,
    };
    constexpr int kW = 150, kH = 36;
    Canvas c(kW, kH);
    struct Answer {
        int drawn = 0;
        CRect rect;
        CSize extent;
        std::vector<BYTE> bits;
        // The defaulted comparison covers return value, rectangle, extent and the whole bitmap, so
        // one assertion checks all that a call can answer.
        bool operator==(const Answer&) const = default;
    };
    // Performs one case with reuse on or off and collects all it produced. It starts from a white
    // canvas and sets the background mode itself, so two runs with the same arguments can differ
    // only through the switch.
    auto run = [&](bool reuse, const std::string& text, UINT format, int room, bool opaque) {
        gdi::SetTextReuse(reuse);
        Answer a;
        c.dc.FillSolidRect(0, 0, kW, kH, RGB(255, 255, 255));
        c.dc.SetBkMode(opaque ? OPAQUE : TRANSPARENT);
        a.rect = CRect(3, 2, 3 + room, kH - 2);
        a.drawn = c.dc.DrawText(text, &a.rect, format);
        a.extent = c.dc.GetTextExtent(text);
        // Draws the text again by another route, right-aligned and unclipped by the rectangle,
        // then restores the alignment so that the next run's DrawText starts from the default.
        c.dc.SetTextAlign(TA_RIGHT);
        c.dc.TextOut(kW - 2, kH - 14, text);
        c.dc.SetTextAlign(TA_LEFT | TA_TOP);
        a.bits = c.bitmap.GetBits(32, false);
        return a;
    };
    int cases = 0, cut = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int scaled = 0; scaled < 2; ++scaled) {
            c.dc.SetMapMode(scaled ? MM_ANISOTROPIC : MM_TEXT);
            if (scaled) {
                // Window 2 to viewport 3 scales by 1.5, so glyph sizes and positions fall between
                // whole pixels. The canvas is still filled completely, as the scaled fill is
                // larger than the bitmap.
                c.dc.SetWindowExt(2, 2);
                c.dc.SetViewportExt(3, 3);
            }
            for (int font = 0; font < 4; ++font) {
                // Font 3 is the same object as font 2, remade. In the first pass that turns -11
                // normal into -15 bold, in the second it goes back, so the store meets an earlier
                // look of the font again. It is selected anew right after.
                if (font == 3) remake(pass == 0 ? -15 : -11, pass == 0 ? FW_BOLD : FW_NORMAL);
                c.dc.SelectObject(font == 0 ? &sans : font == 1 ? &cjk : &changing);
                for (const std::string& text : texts) {
                    // Measured with reuse off, so the widths to try do not depend on the store
                    // being tested.
                    gdi::SetTextReuse(false);
                    const int natural = c.dc.GetTextExtent(text).cx;
                    for (UINT format : formats) {
                        // Room to spare, an exact fit, one pixel short, half, and next to nothing.
                        // For the empty text natural is 0, so one of the rooms is -1 and the
                        // rectangle's right edge lies left of its left.
                        for (int room : {natural + 4, natural, natural - 1, natural / 2, 3}) {
                            const bool opaque = (cases % 3) == 0;
                            c.dc.SetTextColor(RGB(cases % 200, 0, 90));
                            // The plain run comes first and sets the standard. The colour is
                            // chosen before both, so it is the same in the two bitmaps.
                            const Answer plain = run(false, text, format, room, opaque);
                            const Answer kept = run(true, text, format, room, opaque);
                            ASSERT_EQ(kept, plain) << "text \"" << gbk::ToUtf8(text) << "\" format " << std::hex
                                                   << format << std::dec << " room " << room << " font " << font
                                                   << " scaled " << scaled << " pass " << pass;
                            ++cases;
                            // Counts the cases where an ellipsis had to shorten the text. The
                            // check at the end makes sure that enough of them occurred for the
                            // comparison to mean something.
                            cut += room < natural && (format & DT_END_ELLIPSIS);
                        }
                    }
                }
            }
        }
    }
    c.dc.SetMapMode(MM_TEXT);
    EXPECT_GT(cut, 100);
}

}  // namespace

// Rounded rectangles in plain colours are drawn from a picture made once per size
// and colours: over a busy background, at many places (partly outside too), each
// drawing sets exactly the pixels the painter's own rounded rectangle sets.
TEST_F(Drawing, RoundRectsSetThePixelsOfThePaintersOwnShapeWherever) {
    constexpr int W = 120, H = 90;
    std::mt19937 random(3);
    for (int round = 0; round < 800; ++round) {
        const int w = 1 + static_cast<int>(random() % 40), h = 1 + static_cast<int>(random() % 30);
        // x runs from -10 to 129 and y from -10 to 99 on a 120 by 90 picture, so boxes lie inside,
        // across an edge or wholly outside.
        const int x = static_cast<int>(random() % (W + 20)) - 10, y = static_cast<int>(random() % (H + 20)) - 10;
        static const int kCorners[] = {0, 2, 4, 7, 12};
        // Width and height of the corners are drawn separately: 0 gives square corners, 7 a radius
        // of 3.5, and 12 is often larger than the box itself.
        const int cw = kCorners[random() % 5], ch = kCorners[random() % 5];
        const bool pen = random() % 4 != 0, brush = random() % 4 != 0;
        const COLORREF penColour = random() & 0xFFFFFF, brushColour = random() & 0xFFFFFF;

        Canvas c(W, H);
        Noise(c.dc, W, H);
        QImage expected(W, H, QImage::Format_RGB32);
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                const COLORREF v = c.dc.GetPixel(px, py);
                // Copies the noise into the Qt image through the colour macros, because COLORREF
                // and QRgb hold red and blue in opposite places.
                expected.setPixel(px, py, qRgb(GetRValue(v), GetGValue(v), GetBValue(v)));
            }
        {
            QPainter p(&expected);
            if (pen) {
                QPen qpen(QColor(GetRValue(penColour), GetGValue(penColour), GetBValue(penColour)));
                qpen.setWidth(1);
                // Cap and join are spelled out since they decide the corner pixels when the
                // corners are square.
                qpen.setCapStyle(Qt::SquareCap);
                qpen.setJoinStyle(Qt::MiterJoin);
                p.setPen(qpen);
            } else {
                p.setPen(Qt::NoPen);
            }
            if (brush) p.setBrush(QColor(GetRValue(brushColour), GetGValue(brushColour), GetBValue(brushColour)));
            else p.setBrush(Qt::NoBrush);
            // The box excludes its right and bottom edge while a pen one pixel wide runs along the
            // outline, so the outline is drawn one less in each direction: width 10 at x = 5 inks
            // 5 to 14. RoundRect takes the full size of the corner ellipse, Qt its radii, hence
            // the halves.
            p.drawRoundedRect(QRectF(QRect(x, y, w, h).adjusted(0, 0, -1, -1)), cw / 2.0, ch / 2.0);
        }
        CPen cpen(pen ? PS_SOLID : PS_NULL, 1, penColour);
        CBrush cbrush(brushColour);
        CPen* oldPen = c.dc.SelectObject(&cpen);
        CBrush* oldBrush = brush ? c.dc.SelectObject(&cbrush) : nullptr;
        if (!brush) c.dc.SelectStockObject(NULL_BRUSH);
        // Twice: the first drawing makes the picture, the second is drawn from it.
        for (int pass = 0; pass < 2; ++pass) c.dc.RoundRect(x, y, x + w, y + h, cw, ch);
        // The old objects go back in before cpen and cbrush are destroyed, which happens earlier
        // than the canvas, as they were declared after it.
        c.dc.SelectObject(oldPen);
        if (oldBrush) c.dc.SelectObject(oldBrush);
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) {
                const QRgb e = expected.pixel(px, py);
                // Stops at the first wrong pixel and prints the parameters. The seed is fixed, so
                // the same round number leads to the same box again.
                ASSERT_EQ(c.dc.GetPixel(px, py), RGB(qRed(e), qGreen(e), qBlue(e)))
                    << "round " << round << " at " << px << "," << py << ": " << w << "x" << h << " at " << x << ","
                    << y << " corners " << cw << "," << ch << " pen " << pen << " brush " << brush;
            }
    }
}
