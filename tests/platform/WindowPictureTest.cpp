// Pictures a worker hands to a window for the interface thread to draw itself
// (ShowDrawnWindowPicture): what reaches the screen, read back from the screen and
// not from the window's back buffer, against the same picture handed over as a
// copy; a window partly covered; a window gone while its picture waits.
#include "DC.h"
#include "ScreenTestSupport.h"
#include "UiTestSupport.h"
#include "WindowPicture.h"
#include "Wnd.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

// A picture of random colours, B, G, R, 255, rows packed.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<BYTE> bits;
    COLORREF At(int x, int y) const {
        const BYTE* p = bits.data() + (static_cast<std::size_t>(y) * width + x) * 4;
        return RGB(p[2], p[1], p[0]);
    }
};

Picture RandomPicture(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p{width, height, std::vector<BYTE>(static_cast<std::size_t>(width) * height * 4)};
    for (std::size_t i = 0; i < p.bits.size(); ++i) p.bits[i] = (i % 4 == 3) ? 0xFF : static_cast<BYTE>(rng());
    return p;
}

// Copies the picture in as the layer asks; counts its calls.
WindowPictureDraw DrawOf(const Picture& picture, std::shared_ptr<int> calls = nullptr) {
    return [&picture, calls](void* bits, int pitch, int width, int height) {
        if (calls) ++*calls;
        for (int y = 0; y < height && y < picture.height; ++y)
            std::memcpy(static_cast<BYTE*>(bits) + static_cast<std::size_t>(y) * pitch,
                        picture.bits.data() + static_cast<std::size_t>(y) * picture.width * 4,
                        static_cast<std::size_t>(std::min(width, picture.width)) * 4);
    };
}

COLORREF PixelOf(const QImage& image, int x, int y) {
    const QRgb c = image.pixel(x, y);
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

// The rectangle of the screen picture that differs from the picture, or an empty
// text when none does.
std::string Mismatch(const QImage& screen, const Picture& picture, const CRect& area) {
    if (screen.width() < area.right || screen.height() < area.bottom) return "the screen picture is too small";
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (PixelOf(screen, x, y) != picture.At(x, y))
                return "differs at " + std::to_string(x) + "," + std::to_string(y);
    return "";
}

long long InPlace(HWND h) {
    long long handed = 0, shown = 0, inPlace = 0;
    GetWindowPictureCounts(h, &handed, &shown, &inPlace);
    return inPlace;
}

long long Shown(HWND h) {
    long long handed = 0, shown = 0;
    GetWindowPictureCounts(h, &handed, &shown);
    return shown;
}

// Hands the picture over from a worker, drawn or copied, and waits until the
// interface thread has taken it and painted.
void HandOver(HWND h, const Picture& picture, bool drawn, std::shared_ptr<int> calls = nullptr) {
    const long long before = Shown(h);
    std::thread worker([&] {
        if (drawn) EXPECT_TRUE(ShowDrawnWindowPicture(h, picture.width, picture.height, DrawOf(picture, calls)));
        else EXPECT_TRUE(ShowWindowPicture(h, picture.bits.data(), picture.width, picture.height, picture.width * 4, 32));
    });
    worker.join();
    ASSERT_TRUE(PumpUntil([&] { return Shown(h) > before; }));
    PumpFor(10);
}

class WindowPicture : public ::testing::Test {
protected:
    void SetUp() override { EnsureUi(); }
    void TearDown() override { SetWindowPicturesDrawnInPlace(true); }
};

// Sizes whose rows end on and between blocks of 4, 16 and 32 pixels, and a
// single pixel: the screen shows the drawn picture as it shows the same picture
// handed over as a copy, pixel for pixel, and the drawn one went straight there.
TEST_F(WindowPicture, DrawnPicturesReachTheScreenAsCopiedOnesDo) {
    const CSize sizes[] = {{67, 49}, {64, 48}, {1, 1}, {33, 17}, {720, 2}};
    unsigned seed = 1;
    for (const CSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(40, 30, 40 + size.cx, 30 + size.cy),
                                 nullptr, 0));
        PumpFor(20);
        const HWND h = wnd.m_hWnd;
        const Picture copied = RandomPicture(size.cx, size.cy, seed++), drawn = RandomPicture(size.cx, size.cy, seed++);
        const CRect all(0, 0, size.cx, size.cy);
        HandOver(h, copied, false);
        EXPECT_EQ(Mismatch(ScreenOfClient(wnd), copied, all), "") << "copied";
        HandOver(h, drawn, true);
        EXPECT_EQ(Mismatch(ScreenOfClient(wnd), drawn, all), "") << "drawn";
        EXPECT_GE(InPlace(h), 1) << "not drawn straight to the screen";
        // Turned off, the same picture goes the old way and looks the same.
        SetWindowPicturesDrawnInPlace(false);
        std::thread refused([&] { EXPECT_FALSE(ShowDrawnWindowPicture(h, size.cx, size.cy, DrawOf(drawn))); });
        refused.join();
        HandOver(h, copied, false);
        HandOver(h, drawn, false);
        EXPECT_EQ(Mismatch(ScreenOfClient(wnd), drawn, all), "") << "copied again";
        SetWindowPicturesDrawnInPlace(true);
        wnd.DestroyWindow();
    }
}

// Pictures one after another, drawn and copied in turn: each is on the screen
// once taken, and whoever reads or draws on the window's back buffer finds the
// picture on the screen there, the drawn ones too; what it draws over it shows.
TEST_F(WindowPicture, PicturesOneAfterAnotherAreInTheBackBufferToo) {
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(40, 30, 106, 78), nullptr, 0));
    PumpFor(20);
    const HWND h = wnd.m_hWnd;
    const CRect all(0, 0, 66, 48);
    std::vector<Picture> pictures;
    for (unsigned i = 0; i < 6; ++i) pictures.push_back(RandomPicture(66, 48, 100 + i));
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const bool drawn = i % 3 != 1;
        HandOver(h, pictures[i], drawn);
        EXPECT_EQ(Mismatch(ScreenOfClient(wnd), pictures[i], all), "");
        if (i % 2 == 0) continue;
        CClientDC dc(&wnd);
        bool same = true;
        for (int y = 0; y < 48 && same; ++y)
            for (int x = 0; x < 66 && same; ++x) same = dc.GetPixel(x, y) == pictures[i].At(x, y);
        EXPECT_TRUE(same) << "the back buffer lacks the picture on the screen";
    }
    {
        CClientDC dc(&wnd);
        dc.FillSolidRect(CRect(10, 10, 20, 20), RGB(1, 2, 3));
    }
    PumpFor(20);
    const QImage screen = ScreenOfClient(wnd);
    EXPECT_EQ(PixelOf(screen, 15, 15), RGB(1, 2, 3));
    EXPECT_EQ(Mismatch(screen, pictures.back(), CRect(30, 0, 66, 48)), "");
    wnd.DestroyWindow();
}

// A window partly covered by another child of its parent: the picture shows
// around the cover, which keeps its own pixels; drawn anew once the cover goes.
TEST_F(WindowPicture, APartlyCoveredWindowKeepsItsCoverOnTop) {
    CWnd parent, video, cover;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(40, 30, 240, 170), nullptr, 0));
    ASSERT_TRUE(video.CreateEx(0, nullptr, "video", WS_CHILD | WS_VISIBLE, CRect(10, 10, 90, 70), &parent, 1));
    ASSERT_TRUE(cover.CreateEx(0, nullptr, "cover", WS_CHILD | WS_VISIBLE, CRect(50, 40, 120, 100), &parent, 2));
    PumpFor(30);
    const HWND h = video.m_hWnd;
    const QImage coverBefore = ScreenOfClient(cover);
    const Picture picture = RandomPicture(80, 60, 7);
    const long long inPlace = InPlace(h);
    auto calls = std::make_shared<int>(0);
    HandOver(h, picture, true, calls);
    EXPECT_GE(*calls, 1);
    EXPECT_EQ(InPlace(h), inPlace) << "a covered window was drawn straight to the screen";
    const QImage shown = ScreenOfClient(video);
    EXPECT_EQ(Mismatch(shown, picture, CRect(0, 0, 80, 30)), "");
    EXPECT_EQ(Mismatch(shown, picture, CRect(0, 0, 40, 60)), "");
    EXPECT_EQ(ScreenOfClient(cover), coverBefore) << "the picture was drawn over the window that covers it";

    cover.ShowWindow(SW_HIDE);
    PumpFor(30);
    EXPECT_EQ(Mismatch(ScreenOfClient(video), picture, CRect(0, 0, 80, 60)), "");
    HandOver(h, picture, true);
    EXPECT_GT(InPlace(h), inPlace) << "the window, no longer covered, still goes through its back buffer";
    EXPECT_EQ(Mismatch(ScreenOfClient(video), picture, CRect(0, 0, 80, 60)), "");
    parent.DestroyWindow();
}

// A window that goes while its picture waits for the interface thread, or while
// its picture is on the screen: the picture is let go of, never drawn into a
// window that is gone, and later ones are refused.
TEST_F(WindowPicture, AWindowGoneLetsItsPicturesGo) {
    const Picture picture = RandomPicture(32, 24, 9);
    for (bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "waiting" : "on the screen");
        CWnd wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(40, 30, 72, 54), nullptr, 0));
        PumpFor(20);
        const HWND h = wnd.m_hWnd;
        auto calls = std::make_shared<int>(0);
        std::weak_ptr<int> held = calls;
        std::thread worker([&] { EXPECT_TRUE(ShowDrawnWindowPicture(h, 32, 24, DrawOf(picture, calls))); });
        worker.join();
        if (!pending) PumpUntil([&] { return *calls > 0; });
        const int drawnBefore = *calls;
        calls.reset();
        wnd.DestroyWindow();
        PumpFor(30);
        EXPECT_TRUE(held.expired()) << "the picture outlived its window";
        if (pending) EXPECT_EQ(drawnBefore, 0);
        std::thread late([&] { EXPECT_FALSE(ShowDrawnWindowPicture(h, 32, 24, DrawOf(picture))); });
        late.join();
    }
}

}  // namespace
