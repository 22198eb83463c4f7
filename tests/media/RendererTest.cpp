// The renderers against a window system that keeps what it is shown.
#include "ColorConversion.h"
#include "FakePresenter.h"
#include "GbkText.h"
#include "VideoDisplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

struct Picture {
    int w, h;
    std::vector<BYTE> y, u, v;
    Picture(int width, int height) : w(width), h(height), y(w * h), u(w * h / 4), v(w * h / 4) {
        std::mt19937 rng(w);
        for (auto& b : y) b = static_cast<BYTE>(rng());
        for (auto& b : u) b = static_cast<BYTE>(rng());
        for (auto& b : v) b = static_cast<BYTE>(rng());
    }
    std::vector<BYTE> Yuy2() const {
        std::vector<BYTE> out(w * h * 2);
        I420ToYuy2(out.data(), w * 2, y.data(), u.data(), v.data(), w, w / 2, w, h);
        return out;
    }
};

int window = 0;

TEST(Renderers, SecondRendererShowsThePictureScaledToTheClientArea) {
    CFakePresenter presenter;
    presenter.clientWidth = 100;
    presenter.clientHeight = 50;
    Picture pic(64, 32);
    CVideoDisplay display;
    display.SetWindow(&window);
    EXPECT_FALSE(display.SetUp(pic.h, pic.w));  // no YUY2: the second renderer
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    ASSERT_EQ(presenter.presented.size(), 1u);
    const CVideoSurface& shown = presenter.presented[0];
    ASSERT_EQ(shown.Format(), CVideoSurface::Rgb32);
    ASSERT_EQ(shown.Width(), 100);
    ASSERT_EQ(shown.Height(), 50);
    std::vector<BYTE> rgb(pic.w * pic.h * 4);
    I420ToRgb32(rgb.data(), pic.w * 4, pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(std::memcmp(shown.Row(y) + x * 4, &rgb[((y * 32 / 50) * 64 + x * 64 / 100) * 4], 4), 0)
                << x << "," << y;
}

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
    presenter.visible = false;
    draw();
    EXPECT_EQ(presenter.presented.size(), 2u);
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
    ASSERT_TRUE(display.SetUp(pic.h, pic.w));
    const auto yuy2 = pic.Yuy2();
    display.DrawPacked(yuy2.data());
    ASSERT_EQ(presenter.presented.size(), 1u);
    EXPECT_EQ(presenter.presented[0].Format(), CVideoSurface::Yuy2);
    EXPECT_EQ(std::memcmp(presenter.presented[0].Bits(), yuy2.data(), yuy2.size()), 0);
    EXPECT_TRUE(presenter.texts.empty());

    // A name filling all 16 bytes, with no zero byte after it.
    DisplayLabel label;
    std::memcpy(label.name, "CAMERA-FRONT-012", 16);
    label.channel = 2;
    display.SetDisplayInfo(&label, 0, TRUE, TRUE, nullptr);
    display.DrawPacked(yuy2.data());
    ASSERT_EQ(presenter.presented.size(), 2u);
    EXPECT_EQ(presenter.presented[1].Format(), CVideoSurface::Rgb32);
    ASSERT_EQ(presenter.texts.size(), 1u);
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
    EXPECT_FALSE(display.SetUp(pic.h, pic.w));
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    display.DrawPacked(pic.Yuy2().data());
    // A window system that comes later is shown nothing of those pictures, and the
    // next picture drawn is shown once.
    CFakePresenter presenter;
    EXPECT_TRUE(presenter.presented.empty());
    EXPECT_TRUE(presenter.texts.empty());
    display.DrawPlanar(pic.y.data(), pic.u.data(), pic.v.data(), pic.w, pic.w / 2, pic.w, pic.h);
    ASSERT_EQ(presenter.presented.size(), 1u);
    EXPECT_EQ(presenter.presented[0].Width(), presenter.clientWidth);
}

}  // namespace
