// The renderers against a window system that keeps what it is shown.
#include "ColorConversion.h"
#include "FakePresenter.h"
#include "GbkText.h"
#include "VideoDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// A picture of random bytes in three tightly packed planes, the chroma at half the width and half
// the height. Width and height must be even: w * h / 4 is exact for 64 x 32 (512 bytes a plane)
// but would fall short for 35 x 17, where it gives 148 and rounded-up chroma needs 18 * 9 = 162.
struct Picture {
    int w, h;
    std::vector<BYTE> y, u, v;
    Picture(int width, int height) : w(width), h(height), y(w * h), u(w * h / 4), v(w * h / 4) {
        // Seeding with the width gives the same bytes on each run, so a mismatch can be repeated.
        std::mt19937 rng(w);
        for (auto& b : y) b = static_cast<BYTE>(rng());
        for (auto& b : u) b = static_cast<BYTE>(rng());
        for (auto& b : v) b = static_cast<BYTE>(rng());
    }
    // The same picture as packed YUY2, two bytes a pixel with no padding between rows, as
    // DrawPacked is given it below.
    std::vector<BYTE> Yuy2() const {
        std::vector<BYTE> out(w * h * 2);
        I420ToYuy2(out.data(), w * 2, y.data(), u.data(), v.data(), w, w / 2, w, h);
        return out;
    }
};

// Only its address matters here: it serves as the window handle the displays are given.
int window = 0;

TEST(Renderers, SecondRendererShowsThePictureScaledToTheClientArea) {
    // Never handed to the display: constructing it is enough for the display to find it. The
    // client size is set before the first picture so that the first setup already uses it.
    CFakePresenter presenter;
    presenter.clientWidth = 100;
    presenter.clientHeight = 50;
    Picture pic(64, 32);
    CVideoDisplay display;
    display.SetWindow(&window);
    // The height comes before the width here, the other way round from the drawing calls.
    EXPECT_FALSE(display.SetUp(pic.h, pic.w));  // no YUY2: the second renderer
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    ASSERT_EQ(presenter.presented.size(), 1u);
    const CVideoSurface& shown = presenter.presented[0];
    ASSERT_EQ(shown.Format(), CVideoSurface::Rgb32);
    ASSERT_EQ(shown.Width(), 100);
    ASSERT_EQ(shown.Height(), 50);
    std::vector<BYTE> rgb(pic.w * pic.h * 4);
    I420ToRgb32(rgb.data(), pic.w * 4, pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    // Nearest pixel with the division rounding down: row 49 of 50 comes from 49 * 32 / 50 = 31,
    // and column 99 of 100 from 99 * 64 / 100 = 63, so the last source row and column are reached
    // and never passed.
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(std::memcmp(shown.Row(y) + x * 4, &rgb[((y * 32 / 50) * 64 + x * 64 / 100) * 4], 4), 0)
                << x << "," << y;
}

// A picture converted whole and then stretched by nearest pixel, the way the
// second renderer always showed it: what converting only the shown rows must equal.
std::vector<BYTE> ConvertThenStretch(int format, const Picture& pic, int yStride, int uvStride,
                                     const std::vector<BYTE>& y, const std::vector<BYTE>& u,
                                     const std::vector<BYTE>& v, int dw, int dh, int dstPitch) {
    const int bpp = CVideoSurface::BytesPerPixel(format);
    std::vector<BYTE> whole(static_cast<size_t>(pic.w) * pic.h * bpp);
    // The four converters share one signature, which lets a single pointer hold whichever fits the
    // format. Formats other than the first three fall through to 555, so YUY2 must not be passed
    // in.
    auto convert = format == CVideoSurface::Rgb32   ? &I420ToRgb32
                   : format == CVideoSurface::Rgb24 ? &I420ToRgb24
                   : format == CVideoSurface::Rgb565 ? &I420ToRgb565
                                                     : &I420ToRgb555;
    // The last argument is spelled out because default arguments do not apply to a call through a
    // pointer.
    convert(whole.data(), pic.w * bpp, y.data(), u.data(), v.data(), yStride, uvStride, pic.w, pic.h, false);
    std::vector<BYTE> out(static_cast<size_t>(dstPitch) * dh, 0);
    // Integer division picks the source row. From 32 rows to 45, rows 0 and 1 both show source row
    // 0 and row 44 shows 31; from 33 rows to 20, rows 1, 2 and 3 show 1, 3 and 4. Columns follow
    // the same rule.
    for (int r = 0; r < dh; ++r)
        for (int x = 0; x < dw; ++x)
            std::memcpy(&out[static_cast<size_t>(r) * dstPitch + x * bpp],
                        &whole[(static_cast<size_t>(r * pic.h / dh) * pic.w + x * pic.w / dw) * bpp], bpp);
    return out;
}

TEST(VideoSurface, ConvertsOnlyTheShownRowsAsTheWholePictureStretchedWouldShow) {
    struct Case {
        int sw, sh, dw, dh;
    } cases[] = {
        {64, 32, 64, 32},     // the window's size: converted in place
        {720, 576, 720, 576}, // the device's picture, whole 32- and 16-pixel blocks
        {64, 33, 64, 33},     // an odd last row with the chroma row above it
        {64, 32, 64, 45},     // same width, rows repeated
        {64, 33, 64, 20},     // same width, rows dropped, odd ones alone
        {64, 32, 40, 32},     // same height, columns dropped
        {48, 30, 100, 61},    // larger both ways
        {720, 576, 637, 290}, // a window of the four-window dialog
        {38, 22, 17, 5},      // widths off the vector blocks, few rows
        {35, 17, 35, 1},      // a single row
        {2, 2, 9, 7},         // the smallest picture
    };
    const int formats[] = {CVideoSurface::Rgb32, CVideoSurface::Rgb24, CVideoSurface::Rgb565, CVideoSurface::Rgb555};
    for (const Case& c : cases) {
        // Picture needs even sizes, so it is built rounded up and then given the real ones: 35 x
        // 17 is made as 36 x 18. Its own planes are not read in this test, since
        // ConvertThenStretch takes only the width and height from it.
        Picture pic(c.sw + (c.sw & 1), c.sh + (c.sh & 1));
        pic.w = c.sw;
        pic.h = c.sh;
        // Padded rows, as the decoder's are.
        const int yStride = c.sw + 13, uvStride = (c.sw + 1) / 2 + 7;
        // Chroma rows are rounded up, so 33 luma rows need 17 chroma rows. For a width of 35 the
        // strides are 48 and 25, which makes code that takes the width for the stride read the
        // wrong bytes.
        std::vector<BYTE> y(static_cast<size_t>(yStride) * c.sh), u(static_cast<size_t>(uvStride) * ((c.sh + 1) / 2)),
            v(u.size());
        std::mt19937 rng(c.sw * 1000 + c.sh);
        for (auto* p : {&y, &u, &v})
            for (auto& b : *p) b = static_cast<BYTE>(rng());
        for (int format : formats) {
            CVideoSurface surface;
            ASSERT_TRUE(surface.Create(c.dw, c.dh, format));
            // Twice: the second picture goes over the first on a surface that is set up.
            for (int pass = 0; pass < 2; ++pass) {
                // Changes every luma byte: b * 7 + 3 equals b modulo 256 only if 6b + 3 is a
                // multiple of 256, and an odd number never is. A row left over from the first pass
                // therefore shows. The luma stays changed for the next format, which does no harm
                // because the expected picture is made from the same planes.
                if (pass == 1)
                    for (auto& b : y) b = static_cast<BYTE>(b * 7 + 3);
                ASSERT_TRUE(surface.ConvertScaledFrom(y.data(), u.data(), v.data(), yStride, uvStride, c.sw, c.sh));
                const auto expected = ConvertThenStretch(format, pic, yStride, uvStride, y, u, v, c.dw, c.dh,
                                                         surface.Pitch());
                const int bpp = CVideoSurface::BytesPerPixel(format);
                // Compares the pixels of a row and leaves out what lies between them and the
                // pitch, which the conversion need not fill.
                for (int r = 0; r < c.dh; ++r)
                    ASSERT_EQ(std::memcmp(surface.Row(r), &expected[static_cast<size_t>(r) * surface.Pitch()],
                                          static_cast<size_t>(c.dw) * bpp),
                              0)
                        << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh << " format " << format << " row " << r
                        << " pass " << pass;
            }
        }
    }
    // YUY2 is not a target of this conversion. The refusal has to come before any row is read,
    // since the plane holds 64 bytes and a 16 x 8 luma plane would take 128.
    CVideoSurface yuy2;
    ASSERT_TRUE(yuy2.Create(16, 8, CVideoSurface::Yuy2));
    std::vector<BYTE> plane(64, 128);
    EXPECT_FALSE(yuy2.ConvertScaledFrom(plane.data(), plane.data(), plane.data(), 16, 8, 16, 8));
}

// Follows the number of pictures shown through a resize: the first draw shows one, the draw that
// meets the new size shows none, and the next makes it two at 200 x 120. SetUp is called once
// only, so the display must set itself up again while drawing.
TEST(Renderers, SecondRendererSetsUpAgainAfterTheWindowChangesSize) {
    CFakePresenter presenter;
    Picture pic(32, 16);
    CVideoDisplay display;
    display.SetWindow(&window);
    display.SetUp(pic.h, pic.w);
    auto draw = [&] { display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h); };
    draw();
    presenter.clientWidth = 200;
    presenter.clientHeight = 120;
    draw();  // finds the new size: shows nothing, sets up at the next picture
    draw();
    ASSERT_EQ(presenter.presented.size(), 2u);
    EXPECT_EQ(presenter.presented[1].Width(), 200);
    EXPECT_EQ(presenter.presented[1].Height(), 120);
    // A hidden window is shown nothing, so the count stays at two.
    presenter.visible = false;
    draw();
    EXPECT_EQ(presenter.presented.size(), 2u);
}

// A window system that lends the buffer a picture is shown from gets the picture
// drawn there, label included: the pixels the copy handed over would carry, with
// the fourth byte opaque, nothing written past a row, and nothing copied.
TEST(Renderers, SecondRendererDrawsIntoTheBufferTheWindowLends) {
    struct Case {
        int w, h;
    };
    // Covers the picture's own size, an enlargement and a reduction, so both the direct and the
    // scaled conversion write into a lent buffer.
    for (const Case c : {Case{48, 32}, Case{100, 50}, Case{30, 20}}) {
        CFakePresenter presenter;
        presenter.clientWidth = c.w;
        presenter.clientHeight = c.h;
        Picture pic(48, 32);
        CVideoDisplay display;
        display.SetWindow(&window);
        DisplayLabel label;
        // Three bytes, so the zero ending the short name is copied too.
        std::memcpy(label.name, "A1", 3);
        label.channel = 0;
        display.SetDisplayInfo(&label, 0, TRUE, TRUE, nullptr);
        display.SetUp(pic.h, pic.w);
        auto draw = [&] { display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h); };
        // This draw happens before lending is switched on and gives the copied picture the next
        // two are measured against.
        draw();
        presenter.lend = true;
        draw();
        draw();
        ASSERT_EQ(presenter.presented.size(), 3u) << c.w;
        EXPECT_EQ(presenter.copiesPresented, 1);
        EXPECT_EQ(presenter.borrowedPresented, 2);
        ASSERT_EQ(presenter.lent.size(), 2u);
        const CVideoSurface& copied = presenter.presented[0];
        for (int k = 1; k < 3; ++k) {
            const CVideoSurface& drawn = presenter.presented[k];
            ASSERT_EQ(drawn.Width(), c.w);
            ASSERT_EQ(drawn.Height(), c.h);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x) {
                    // The three colour bytes must agree. The fourth tells the two ways apart: 0 in
                    // the copied surface, 0xFF in the lent buffer.
                    const BYTE* a = copied.Row(y) + x * 4;
                    const BYTE* b = drawn.Row(y) + x * 4;
                    ASSERT_TRUE(a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == 0 && b[3] == 0xFF)
                        << c.w << "x" << c.h << " at " << x << "," << y;
                }
            // Entry 0 of the shown pictures is the copy, so shown picture k was drawn into lent
            // buffer k - 1. Beyond the c.w * 4 pixel bytes of each row, the slack must still read
            // 0xA5.
            const std::vector<BYTE>& bytes = presenter.lent[k - 1];
            const int pitch = c.w * 4 + CFakePresenter::kLendSlack;
            for (int y = 0; y < c.h; ++y)
                for (int i = c.w * 4; i < pitch; ++i) ASSERT_EQ(bytes[y * pitch + i], 0xA5) << "row " << y;
        }
        // One label for each of the three draws, whether the picture was copied or lent.
        EXPECT_EQ(presenter.texts.size(), 3u);
    }
}

TEST(Renderers, SecondRendererConvertsToTheDisplaysSixteenBitFormat) {
    CFakePresenter presenter;
    presenter.format = CVideoSurface::Rgb565;
    presenter.clientWidth = 32;
    presenter.clientHeight = 16;
    Picture pic(32, 16);
    CVideoDisplay display;
    display.SetWindow(&window);
    display.SetUp(pic.h, pic.w);
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    ASSERT_EQ(presenter.presented.size(), 1u);
    // Two bytes a pixel make a pitch of 64 for 32 pixels. The client area has the picture's size,
    // so no scaling comes in, and the one comparison over all 1024 bytes also requires surface
    // rows without padding.
    std::vector<BYTE> expected(32 * 16 * 2);
    I420ToRgb565(expected.data(), 64, pic.y.data(), pic.u.data(), pic.v.data(), 32, 16, 32, 16);
    EXPECT_EQ(std::memcmp(presenter.presented[0].Bits(), expected.data(), expected.size()), 0);
}

TEST(Renderers, FirstRendererHandsYuy2OverAndLabelsWhenAsked) {
    CFakePresenter presenter;
    presenter.yuy2 = true;
    Picture pic(48, 32);
    CVideoDisplay display;
    display.SetWindow(&window);
    // True means that packed pictures are taken, so DrawPacked is used from here on.
    ASSERT_TRUE(display.SetUp(pic.h, pic.w));
    const auto yuy2 = pic.Yuy2();
    display.DrawPacked(yuy2.data());
    ASSERT_EQ(presenter.presented.size(), 1u);
    EXPECT_EQ(presenter.presented[0].Format(), CVideoSurface::Yuy2);
    // Without a label the YUY2 bytes must arrive unchanged.
    EXPECT_EQ(std::memcmp(presenter.presented[0].Bits(), yuy2.data(), yuy2.size()), 0);
    EXPECT_TRUE(presenter.texts.empty());

    // A name filling all 16 bytes, with no zero byte after it.
    DisplayLabel label;
    std::memcpy(label.name, "CAMERA-FRONT-012", 16);
    label.channel = 2;
    display.SetDisplayInfo(&label, 0, TRUE, TRUE, nullptr);
    display.DrawPacked(yuy2.data());
    ASSERT_EQ(presenter.presented.size(), 2u);
    // With a label the same picture arrives as RGB instead, the form in which the text is drawn
    // over it.
    EXPECT_EQ(presenter.presented[1].Format(), CVideoSurface::Rgb32);
    ASSERT_EQ(presenter.texts.size(), 1u);
    // Channels are stored from zero and shown from one, so 2 prints as 3. The name must stop at 16
    // bytes by its field's size, as no zero byte ends it.
    EXPECT_EQ(presenter.texts[0].text, "CAMERA-FRONT-012 通道3");
    EXPECT_EQ(presenter.texts[0].x, 15);
    EXPECT_EQ(presenter.texts[0].y, 10);
    EXPECT_TRUE(presenter.texts[0].style.opaque);
    EXPECT_EQ(presenter.texts[0].style.background, 0x474747u);
}

TEST(Renderers, WithoutAWindowSystemNothingIsShown) {
    Picture pic(32, 16);
    CVideoDisplay display;
    display.SetWindow(&window);
    // Drawing after this failed setup must do nothing, by either path.
    EXPECT_FALSE(display.SetUp(pic.h, pic.w));
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    display.DrawPacked(pic.Yuy2().data());
    // A window system that comes later is shown nothing of those pictures, and the
    // next picture drawn is shown once.
    CFakePresenter presenter;
    EXPECT_TRUE(presenter.presented.empty());
    EXPECT_TRUE(presenter.texts.empty());
    // No second SetUp comes before this: the display has to find the new window system while
    // drawing.
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    ASSERT_EQ(presenter.presented.size(), 1u);
    EXPECT_EQ(presenter.presented[0].Width(), presenter.clientWidth);
}

}  // namespace
