// The animated picture: GIF block walking, frame records, composition and timing,
// with GIFs built byte by byte here (1 x 1 frames on a 4 x 4 screen; the LZW data
// of one pixel of colour k is the codes clear, k, end at 3 bits).
#include "AnimatedPicture.h"
#include "DC.h"
#include "ScreenCapture.h"
#include "SysColors.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// One 1 x 1 frame for Gif to encode. The colour indexes the global table, so 1 is red, 2 green and
// 3 blue, and the delay counts hundredths of a second. Gif writes left and top as one low byte
// each, so they must stay below 256.
struct GifFrame {
    int left, top, colour;
    int delay;     // -1: no graphic control extension
    int disposal;
};

// Returns a complete GIF with the frames in order. The header takes 13 bytes and the four table
// colours 12, so the first block starts at offset 25, which the tests use as the start of the walk
// and as the byte to spoil.
Bytes Gif(const std::vector<GifFrame>& frames, bool extras = true) {
    // Header, then the global table: black, red, green, blue.
    Bytes b = {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0x81, 0, 0,
               0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
    // The application extension here and the comments before the images are blocks the walker has
    // to step over without counting them as frames.
    if (extras) {
        const Bytes app = {0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
        b.insert(b.end(), app.begin(), app.end());
    }
    for (const GifFrame& f : frames) {
        if (f.delay >= 0) {
            // Disposal sits in bits 2 to 4 of the flags byte, and the delay follows low byte
            // first.
            const Bytes gce = {0x21, 0xF9, 4, static_cast<std::uint8_t>(f.disposal << 2),
                               static_cast<std::uint8_t>(f.delay & 0xFF), static_cast<std::uint8_t>(f.delay >> 8), 0, 0};
            b.insert(b.end(), gce.begin(), gce.end());
        }
        if (extras) {
            const Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
            b.insert(b.end(), comment.begin(), comment.end());
        }
        // The codes 4 (clear), k and 5 (end) are packed from the low bit up, giving 0x144 with k
        // in bits 3 to 5. Colour 2 therefore becomes the bytes 0x54 and 0x01.
        const Bytes image = {0x2C, static_cast<std::uint8_t>(f.left), 0, static_cast<std::uint8_t>(f.top), 0, 1, 0, 1, 0,
                             0, 2, 2, static_cast<std::uint8_t>(0x44 | (f.colour << 3)), 0x01, 0};
        b.insert(b.end(), image.begin(), image.end());
    }
    b.push_back(0x3B);
    return b;
}

class AnimatedPicture : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
        ASSERT_TRUE(pic.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 40, 40), &parent, 123));
    }
    // Declared before the picture, so the parent object is destroyed after its child.
    CWnd parent;
    CAnimatedPicture pic;
};

TEST(AnimatedPictureTiming, ShortAndMissingDelaysWaitATenthOfASecond) {
    // Hundredths of a second become milliseconds by a factor of ten, but the short delays get 100
    // ms instead: 4 waits 100, while 5 waits 50.
    const struct {
        int delay;
        UINT ms;
    } cases[] = {{-1, 100}, {0, 100}, {4, 100}, {5, 50}, {20, 200}, {65535, 655350}};
    for (const auto& c : cases) EXPECT_EQ(CAnimatedPicture::FrameWaitMs(c.delay), c.ms) << c.delay;
}

TEST_F(AnimatedPicture, FramesCarryTheirPlaceDelayAndDisposal) {
    const Bytes gif = Gif({{0, 0, 1, 20, 0}, {2, 1, 2, 3, 2}, {3, 3, 3, -1, 0}});
    ASSERT_EQ(CAnimatedPicture::CountGraphicBlocks(gif.data(), gif.size(), 25), 3);
    ASSERT_TRUE(pic.LoadFromMemory(gif.data(), gif.size()));
    EXPECT_TRUE(pic.IsGif());
    ASSERT_EQ(pic.GetFrameCount(), 3);
    EXPECT_EQ(pic.GetImageSize(), CSize(4, 4));
    const CAnimatedPicture::Frame* f1 = pic.GetFrame(1);
    EXPECT_EQ(f1->left, 2);
    EXPECT_EQ(f1->top, 1);
    EXPECT_EQ(f1->width, 1);
    EXPECT_EQ(f1->delay, 3);
    EXPECT_EQ(f1->disposal, 2);
    // The record keeps -1 for a frame without a control extension; FrameWaitMs turns it into 100
    // ms.
    EXPECT_EQ(pic.GetFrame(2)->delay, -1);
    CRect wr;
    pic.GetWindowRect(&wr);
    EXPECT_EQ(wr.Width(), 4);  // the window takes the picture's size
}

TEST_F(AnimatedPicture, FramesComposeAndTheBufferClearsAfterTheLastFrame) {
    const Bytes gif = Gif({{0, 0, 1, 20, 0}, {2, 1, 2, 20, 2}, {3, 3, 3, 20, 0}});
    ASSERT_TRUE(pic.LoadFromMemory(gif.data(), gif.size()));
    pic.SetBackColor(RGB(9, 9, 9));
    // The first step after loading draws frame 0. A frame's disposal takes effect at the step
    // after it, so frame 1 is visible after the second step and gone after the third.
    pic.StepFrame();
    EXPECT_EQ(pic.GetBufferPixel(0, 0), RGB(255, 0, 0));
    EXPECT_EQ(pic.GetBufferPixel(1, 1), RGB(9, 9, 9));
    pic.StepFrame();
    EXPECT_EQ(pic.GetBufferPixel(0, 0), RGB(255, 0, 0));  // frame 0 stays (disposal 0)
    EXPECT_EQ(pic.GetBufferPixel(2, 1), RGB(0, 255, 0));
    pic.StepFrame();
    EXPECT_EQ(pic.GetBufferPixel(2, 1), RGB(9, 9, 9));  // frame 1 disposed to the background
    EXPECT_EQ(pic.GetBufferPixel(3, 3), RGB(0, 0, 255));
    // Frame 2 has disposal 0 and would otherwise stay, so the background at (3, 3) comes from the
    // clearing at the wrap.
    pic.StepFrame();
    EXPECT_EQ(pic.GetCurrentFrame(), 0);
    EXPECT_EQ(pic.GetBufferPixel(3, 3), RGB(9, 9, 9));  // cleared before frame 0 again
    EXPECT_EQ(pic.GetBufferPixel(0, 0), RGB(255, 0, 0));
}

TEST_F(AnimatedPicture, PlayRunsTheFramesOnATimerUntilStopped) {
    const Bytes gif = Gif({{0, 0, 1, 0, 0}, {1, 0, 2, 0, 0}});
    ASSERT_TRUE(pic.LoadFromMemory(gif.data(), gif.size()));
    // Play answers FALSE when it starts an animation and TRUE for a still picture, which needs no
    // timer.
    EXPECT_FALSE(pic.Play());
    EXPECT_TRUE(pic.IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return pic.GetCurrentFrame() == 1; }, 2000));
    pic.Stop();
    EXPECT_FALSE(pic.IsRunning());
    const int at = pic.GetCurrentFrame();
    PumpFor(250);
    EXPECT_EQ(pic.GetCurrentFrame(), at);
}

TEST_F(AnimatedPicture, ASingleImageGifIsAStillPicture) {
    const Bytes gif = Gif({{1, 1, 2, 20, 0}});
    ASSERT_TRUE(pic.LoadFromMemory(gif.data(), gif.size()));
    EXPECT_TRUE(pic.IsGif());
    // A single image leaves no frame records, yet the picture takes the 4 x 4 size of the screen
    // and the image keeps its place at (1, 1).
    EXPECT_EQ(pic.GetFrameCount(), 0);
    EXPECT_EQ(pic.GetImageSize(), CSize(4, 4));
    EXPECT_TRUE(pic.Play());
    EXPECT_FALSE(pic.IsRunning());
    EXPECT_EQ(pic.GetBufferPixel(1, 1), RGB(0, 255, 0));
}

TEST_F(AnimatedPicture, MalformedDataIsRefusedWithoutReadingPastIt) {
    const Bytes good = Gif({{0, 0, 1, 20, 0}, {1, 0, 2, 20, 0}});
    EXPECT_FALSE(pic.LoadFromMemory(good.data(), 10));  // header cut short
    EXPECT_FALSE(pic.LoadFromMemory(good.data(), 20));  // colour table cut short
    const Bytes none = Gif({});
    EXPECT_FALSE(pic.LoadFromMemory(none.data(), none.size()));  // no graphic block
    // Cut inside the second frame: only complete frames count.
    for (size_t cut = 26; cut < good.size(); ++cut) {
        CAnimatedPicture p;
        // The result is not checked, because a longer cut may still hold a complete image.
        p.LoadFromMemory(good.data(), cut);
        EXPECT_LE(p.GetFrameCount(), 2);
    }
    Bytes bad = good;
    // Offset 25 held the 0x21 that introduces the first extension, so the walk meets an unknown
    // block at once.
    bad[25] = 0x77;  // not a block
    EXPECT_FALSE(pic.LoadFromMemory(bad.data(), bad.size()));
}

TEST_F(AnimatedPicture, FramesOnAScreenWithNoPictureForItAreRefusedAndNeverStepped) {
    // Logical screens of no width and of a width no picture can have.
    for (int width : {0, 40000}) {
        Bytes gif = Gif({{0, 0, 1, 20, 2}, {1, 0, 2, 20, 2}});
        // The screen width is stored low byte first: 40000 is 0x9C40, written as 0x40 and then
        // 0x9C.
        gif[6] = static_cast<std::uint8_t>(width & 0xFF);
        gif[7] = static_cast<std::uint8_t>(width >> 8);
        EXPECT_FALSE(pic.LoadFromMemory(gif.data(), gif.size())) << width;
        EXPECT_EQ(pic.GetFrameCount(), 0) << width;
        pic.Play();
        EXPECT_FALSE(pic.IsRunning()) << width;
        for (int i = 0; i < 3; ++i) pic.StepFrame();  // wrapping round used to draw on no picture
        EXPECT_EQ(pic.GetBufferPixel(0, 0), CLR_INVALID) << width;
    }
}

TEST_F(AnimatedPicture, OtherPicturesShowStillAtTheirSize) {
    TempFolder tmp;
    CBitmap bmp;
    // Blue is in the low byte here, the reverse of a COLORREF, so the pixel reads back as
    // RGB(0x33, 0x66, 0x99).
    std::vector<uint32_t> px(7 * 5, 0x00336699);
    ASSERT_TRUE(bmp.CreateBitmap(7, 5, 1, 32, px.data()));
    const std::string path = tmp.File("still.bmp");
    ASSERT_TRUE(CScreenCapture().SaveBitmapToFile(&bmp, path.c_str()));
    ASSERT_TRUE(pic.LoadFromFile(path.c_str()));
    EXPECT_FALSE(pic.IsGif());
    EXPECT_EQ(pic.GetImageSize(), CSize(7, 5));
    EXPECT_TRUE(pic.Play());
    EXPECT_EQ(pic.GetBufferPixel(3, 2), RGB(0x33, 0x66, 0x99));
    EXPECT_FALSE(pic.LoadFromFile(tmp.File("missing.gif").c_str()));
    EXPECT_FALSE(pic.LoadFromResource(999999, "GIF"));
    // A failed load also drops the picture loaded before it, so the 7 x 5 size is gone.
    EXPECT_EQ(pic.GetImageSize(), CSize(0, 0));
}

}  // namespace
