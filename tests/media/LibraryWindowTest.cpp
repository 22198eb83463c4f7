// The shared library as a host program loads it: the host owns the window layer,
// makes a window and hands its handle over; the library must draw into that very
// window and with the host's fonts, which it can only do through the host's layer.
// Pixels are judged against ffmpeg's own decode and conversion of the stream.
#include "DC.h"
#include "SampleCaptureInfo.h"
#include "TestStreams.h"
#include "Wnd.h"
#include "ZorfAVDecoder.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class HostWindow : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(MakeClip(dir, 352, 288, 8, clip));
        // ffmpeg's conversion of its own last picture to B, G, R, A.
        dir.Write("last.yuv", clip.pictures.back());
        ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s 352x288 -i " +
                               dir.File("last.yuv") + " -f rawvideo -pix_fmt bgra " + dir.File("last.bgra")));
        reference = dir.Read("last.bgra");
        ASSERT_EQ(reference.size(), 352u * 288 * 4);
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(0, 0, 352, 288), nullptr, 0));
        PumpFor(20);  // the window's own first painting, which would cover a picture
        int32_t error = 1;
        handle = Zorf_AV_InitDecodeLib(wnd.m_hWnd, &error);
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(error, 0);
    }
    void TearDown() override {
        if (handle) Zorf_AV_CloseDecodeLib(handle);
        if (wnd.m_hWnd) wnd.DestroyWindow();
    }
    void Feed() {
        for (size_t pos = 0; pos < clip.device.size(); pos += 4000) {
            const int chunk = static_cast<int>(std::min<size_t>(4000, clip.device.size() - pos));
            ASSERT_EQ(Zorf_AV_InputData(reinterpret_cast<const unsigned char*>(clip.device.data()) + pos, chunk,
                                        handle),
                      1);
        }
    }
    // Share of sampled channel values of the window within 6 levels of ffmpeg's.
    double ShareLikeTheReference() {
        CClientDC dc(&wnd);
        double near = 0, n = 0;
        for (int y = 0; y < 288; y += 3) {
            for (int x = 0; x < 352; x += 3) {
                const COLORREF c = dc.GetPixel(x, y);
                const auto* p = reinterpret_cast<const unsigned char*>(reference.data()) + (y * 352 + x) * 4;
                near += (std::abs(GetBValue(c) - p[0]) <= 6) + (std::abs(GetGValue(c) - p[1]) <= 6) +
                        (std::abs(GetRValue(c) - p[2]) <= 6);
                n += 3;
            }
        }
        return near / n;
    }

    TempFolder dir;
    TestClip clip;
    std::string reference;
    CWnd wnd;
    ZORF_AV_HANDLE handle = nullptr;
};

TEST_F(HostWindow, LibraryDrawsTheDecodedPictureIntoTheHostsWindow) {
    // The window starts as its own background, far from the picture.
    EXPECT_LT(ShareLikeTheReference(), 0.5);
    Feed();
    double share = 0;
    EXPECT_TRUE(PumpUntil([&] { return (share = ShareLikeTheReference()) > 0.99; }, 5000)) << share;
}

TEST_F(HostWindow, StillCardRowsAreDrawnWithTheHostsFonts) {
    Feed();
    std::string bgr(352u * 288 * 3, '\0');
    ASSERT_TRUE(PumpUntil([&] { return Zorf_AV_CaptureIamgeData(reinterpret_cast<unsigned char*>(bgr.data()), handle) == 1; }));
    const CaptureInfo info = SampleCaptureInfo();
    ASSERT_EQ(Zorf_AV_CaptureIamge(dir.File("still.jpg").c_str(), &info, handle), 1);
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -i " + dir.File("still.jpg") + " -f rawvideo -pix_fmt rgb24 " +
                           dir.File("still.rgb")));
    const std::string card = dir.Read("still.rgb");
    const int w = 352, h = 288, cw = 364;
    ASSERT_EQ(card.size(), static_cast<size_t>(cw) * (h + 60) * 3);
    // White text on the grey card in the first row's left cell ("驾驶员ID: ...").
    int bright = 0;
    for (int y = h - 39; y < h - 23; ++y) {
        for (int x = 7; x < (w + 10) * 3 / 5; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(card.data()) + (y * cw + x) * 3;
            bright += p[0] > 180 && p[1] > 180 && p[2] > 180;
        }
    }
    EXPECT_GT(bright, 30);
}

}  // namespace
