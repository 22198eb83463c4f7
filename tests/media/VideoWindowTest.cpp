// The decoder showing its pictures in a real window of the window layer, and the
// still's text rows drawn by the layer's fonts. Pixels are read back from what the
// window shows; the pictures are judged against ffmpeg's own conversion to RGB, the
// stills through ffmpeg's JPEG decoder.
#include "CaptureCard.h"
#include "DC.h"
#include "DecodeRealStreamData.h"
#include "LastPicture.h"
#include "SampleCaptureInfo.h"
#include "TestStreams.h"
#include "VideoSurface.h"
#include "WindowPicture.h"
#include "WindowVideoPresenter.h"
#include "Wnd.h"
#include "ZorfAVDecoder.h"
#include "platform/UiTestSupport.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// ffmpeg's conversion of an I420 picture to B, G, R, A, nearest chroma.
std::string FfmpegBgra(const TempFolder& dir, const std::string& i420, int w, int h) {
    dir.Write("picture.yuv", i420);
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    if (!RunCommand("ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt yuv420p -s " + size + " -i " +
                    dir.File("picture.yuv") + " -sws_flags neighbor -f rawvideo -pix_fmt bgra " + dir.File("picture.bgra")))
        return std::string();
    return dir.Read("picture.bgra");
}

// How far the window's pixels lie from the reference, which is sampled at
// (x * sw / cw, y * sh / ch) as a nearest-pixel scaling does.
struct Difference {
    double mean = 255;
    double within6 = 0;  // share of channel values within 6 levels
};

Difference Compare(CWnd& wnd, const std::string& bgra, int sw, int sh) {
    CRect rc;
    wnd.GetClientRect(&rc);
    CClientDC dc(&wnd);
    Difference d;
    if (bgra.size() != static_cast<size_t>(sw) * sh * 4 || rc.Width() <= 0) return d;
    double sum = 0, near = 0, n = 0;
    for (int y = 0; y < rc.Height(); y += 3) {
        for (int x = 0; x < rc.Width(); x += 3) {
            const COLORREF c = dc.GetPixel(x, y);
            const size_t at = (static_cast<size_t>(y * sh / rc.Height()) * sw + x * sw / rc.Width()) * 4;
            const int diffs[3] = {std::abs(GetBValue(c) - static_cast<unsigned char>(bgra[at])),
                                  std::abs(GetGValue(c) - static_cast<unsigned char>(bgra[at + 1])),
                                  std::abs(GetRValue(c) - static_cast<unsigned char>(bgra[at + 2]))};
            for (int v : diffs) {
                sum += v;
                near += v <= 6 ? 1 : 0;
                n += 1;
            }
        }
    }
    d.mean = sum / n;
    d.within6 = near / n;
    return d;
}

bool Matches(const Difference& d) { return d.mean < 2.0 && d.within6 > 0.99; }

// The label of plate 粤B12345, channel 3, on an opaque box.
void SetPlateLabel(CDecodeRealStreamData& decoder, BOOL show) {
    DisplayLabel label{};
    std::memcpy(label.name, "粤B12345", std::strlen("粤B12345"));
    label.channel = 2;
    decoder.SetDisplayInfo(&label, 0, show, TRUE, nullptr);
}

void Feed(ZORF_AV_HANDLE handle, const TestClip& clip) {
    for (size_t pos = 0; pos < clip.device.size(); pos += 4000) {
        const int chunk = static_cast<int>(std::min<size_t>(4000, clip.device.size() - pos));
        ASSERT_EQ(Zorf_AV_InputData(reinterpret_cast<const unsigned char*>(clip.device.data()) + pos, chunk, handle), 1);
    }
}

class VideoWindow : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(MakeClip(dir, 352, 288, 8, clip));
        reference = FfmpegBgra(dir, clip.pictures.back(), clip.width, clip.height);
        ASSERT_EQ(reference.size(), 352u * 288 * 4);
    }
    bool Open(DWORD style, int cx, int cy) {
        if (!wnd.CreateEx(0, nullptr, "video", WS_POPUP | style, CRect(0, 0, cx, cy), nullptr, 0)) return false;
        // The window's own first painting goes before the stream: it would cover the
        // last picture of a stream that ends at once.
        PumpFor(20);
        int32_t error = 1;
        handle = Zorf_AV_InitDecodeLib(wnd.m_hWnd, &error);
        return handle != nullptr && (error == 0 || error == -3);
    }
    void TearDown() override {
        if (handle) Zorf_AV_CloseDecodeLib(handle);
        if (wnd.m_hWnd) wnd.DestroyWindow();
    }
    bool ShowsTheLastPicture() {
        return PumpUntil([&] { return Matches(Compare(wnd, reference, clip.width, clip.height)); }, 5000);
    }

    TempFolder dir;
    TestClip clip;
    std::string reference;
    CWnd wnd;
    ZORF_AV_HANDLE handle = nullptr;
};

TEST_F(VideoWindow, ShowsTheStreamAsAnotherDecoderConvertsIt) {
    ASSERT_TRUE(Open(WS_VISIBLE, 352, 288));
    Feed(handle, clip);
    EXPECT_TRUE(ShowsTheLastPicture());
    const Difference d = Compare(wnd, reference, clip.width, clip.height);
    EXPECT_LT(d.mean, 2.0);
    EXPECT_GT(d.within6, 0.99);
}

TEST_F(VideoWindow, ScalesThePictureToTheClientAreaAndFollowsAResize) {
    ASSERT_TRUE(Open(WS_VISIBLE, 704, 576));
    Feed(handle, clip);
    EXPECT_TRUE(ShowsTheLastPicture());

    // The window shrinks: the next pictures are set up for the new client area.
    wnd.MoveWindow(0, 0, 176, 144);
    PumpFor(20);
    Feed(handle, clip);
    EXPECT_TRUE(ShowsTheLastPicture());
    CRect rc;
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 176);
}

TEST_F(VideoWindow, HiddenWindowIsLeftAsItIs) {
    ASSERT_TRUE(Open(0, 352, 288));
    COLORREF background;
    {
        CClientDC before(&wnd);
        background = before.GetPixel(100, 100);
    }
    Feed(handle, clip);
    // The pictures were decoded (a raw copy has the last one), but none was shown.
    std::string bgr(352u * 288 * 3, '\0');
    const std::string expected = ExpectedBgr(clip.pictures.back(), 352, 288);
    EXPECT_TRUE(PumpUntil([&] {
        return Zorf_AV_CaptureIamgeData(reinterpret_cast<unsigned char*>(bgr.data()), handle) == 1 && bgr == expected;
    }));
    PumpFor(100);
    CClientDC after(&wnd);
    for (int y = 0; y < 288; y += 16)
        for (int x = 0; x < 352; x += 16) ASSERT_EQ(after.GetPixel(x, y), background) << x << "," << y;
}

TEST_F(VideoWindow, DrawsTheLabelOverThePictureWithItsBackground) {
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(0, 0, 352, 288), nullptr, 0));
    PumpFor(20);
    CWindowVideoPresenter::InstallForProcess();
    CDecodeRealStreamData decoder;
    int32_t error = 1;
    ASSERT_EQ(decoder.Init(wnd.m_hWnd, &error), 1);
    SetPlateLabel(decoder, TRUE);
    ASSERT_EQ(decoder.InputData(reinterpret_cast<const BYTE*>(clip.device.data()), clip.device.size()), 1);

    // The label's box at (15, 10): white text on RGB(71, 71, 71); the picture
    // around it as ffmpeg converts it.
    int white = 0, grey = 0;
    EXPECT_TRUE(PumpUntil([&] {
        CClientDC dc(&wnd);
        white = grey = 0;
        for (int y = 10; y < 26; ++y) {
            for (int x = 15; x < 115; ++x) {
                const COLORREF c = dc.GetPixel(x, y);
                white += c == RGB(255, 255, 255);
                grey += c == RGB(71, 71, 71);
            }
        }
        return white > 40 && grey > 400;
    }, 5000)) << white << " white, " << grey << " grey";
    EXPECT_TRUE(PumpUntil([&] {
        CClientDC dc(&wnd);
        const size_t at = (static_cast<size_t>(200) * 352 + 200) * 4;
        const COLORREF c = dc.GetPixel(200, 200);
        return std::abs(GetBValue(c) - static_cast<unsigned char>(reference[at])) <= 6 &&
               std::abs(GetGValue(c) - static_cast<unsigned char>(reference[at + 1])) <= 6 &&
               std::abs(GetRValue(c) - static_cast<unsigned char>(reference[at + 2])) <= 6;
    }, 5000));
    decoder.Close();
}

TEST_F(VideoWindow, StillCarriesItsTextRowsInWhite) {
    ASSERT_TRUE(Open(WS_VISIBLE, 352, 288));
    ASSERT_TRUE(FeedAndWaitForLastPicture(handle, clip, 3));
    const CaptureInfo info = SampleCaptureInfo();
    ASSERT_EQ(Zorf_AV_CaptureIamge(dir.File("still.jpg").c_str(), &info, handle), 1);
    ASSERT_TRUE(RunCommand("ffmpeg -nostdin -v error -y -i " + dir.File("still.jpg") + " -f rawvideo -pix_fmt rgb24 " +
                           dir.File("still.rgb")));
    const std::string card = dir.Read("still.rgb");
    const int w = 352, h = 288, cw = CCaptureCard::CardWidth(w), ch = CCaptureCard::CardHeight(h);
    ASSERT_EQ(card.size(), static_cast<size_t>(cw) * ch * 3);

    // Each cell of the four rows: bright text pixels on the grey card, except the
    // empty right cell of the last row.
    auto brightIn = [&](int left, int top, int right, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                const unsigned char* p = reinterpret_cast<const unsigned char*>(card.data()) + (y * cw + x) * 3;
                n += p[0] > 180 && p[1] > 180 && p[2] > 180;
            }
        }
        return n;
    };
    const int split = (w + 10) * 3 / 5;
    const int rows[4] = {h - 39, h - 22, h - 4, h + 14};
    for (int r = 0; r < 4; ++r) {
        EXPECT_GT(brightIn(7, rows[r], split, rows[r] + 16), 30) << "row " << r + 1 << " left";
        if (r < 3) {
            EXPECT_GT(brightIn(split, rows[r] + 1, w + 5, rows[r] + 17), 30) << "row " << r + 1 << " right";
        }
    }
    EXPECT_EQ(brightIn(split, rows[3] + 1, w + 5, rows[3] + 17), 0);

    // The rows are what the card drawing made with the window system's fonts: far
    // closer to that card than to the same card without texts.
    const std::string last = ExpectedBgr(clip.pictures.back(), w, h);
    const std::vector<BYTE> bgr(last.begin(), last.end());
    std::vector<BYTE> withText, withoutText;
    int dw = 0, dh = 0;
    ASSERT_TRUE(CCaptureCard::Build(bgr.data(), w, h, info, withText, dw, dh));
    CVideoPresenter* presenter = CVideoPresenter::Current();
    CVideoPresenter::Install(nullptr);
    ASSERT_TRUE(CCaptureCard::Build(bgr.data(), w, h, info, withoutText, dw, dh));
    CVideoPresenter::Install(presenter);
    auto psnr = [&](const std::vector<BYTE>& drawn, int top, int bottom) {
        double sum = 0;
        const size_t from = static_cast<size_t>(top) * cw * 3, to = static_cast<size_t>(bottom) * cw * 3;
        for (size_t i = from; i < to; ++i) {
            const double d = static_cast<unsigned char>(card[i]) - drawn[i];
            sum += d * d;
        }
        return 10 * std::log10(255.0 * 255.0 / (sum / (to - from) + 1e-9));
    };
    const double with = psnr(withText, h - 40, ch), without = psnr(withoutText, h - 40, ch);
    EXPECT_GT(with, without + 6.0) << with << " dB against " << without << " dB";
    EXPECT_GT(with, 25.0);
}

TEST_F(VideoWindow, DecodingGoesOnAfterTheWindowIsGone) {
    ASSERT_TRUE(Open(WS_VISIBLE, 352, 288));
    Feed(handle, clip);
    PumpFor(50);
    wnd.DestroyWindow();
    // Pictures for a window that is gone are refused; the stream is still decoded.
    Feed(handle, clip);
    PumpFor(100);
    EXPECT_TRUE(FeedAndWaitForLastPicture(handle, clip, 5));
}

TEST(VideoWindowPresenter, ABusyUiThreadShowsOnlyTheNewestPicture) {
    EnsureUi();
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(0, 0, 64, 48), nullptr, 0));
    PumpFor(20);  // the window's own first painting, which would cover a picture
    CWindowVideoPresenter presenter;
    const HWND h = wnd.m_hWnd;
    int width = 0, height = 0;
    ASSERT_TRUE(presenter.GetClientSize(h, width, height));  // the UI thread: current at once
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);

    // A worker hands three pictures over while the UI thread does not look; each is
    // copied at once, so the worker may reuse its surface.
    std::thread worker([&] {
        CVideoSurface picture;
        picture.Create(32, 24, CVideoSurface::Rgb32);
        for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)}) {
            picture.FillRect(0, 0, 32, 24, colour);
            EXPECT_TRUE(presenter.Present(h, picture));
        }
        CVideoSurface yuy2;
        yuy2.Create(32, 24, CVideoSurface::Yuy2);
        EXPECT_FALSE(presenter.Present(h, yuy2));  // the window system takes no YUV
    });
    worker.join();
    COLORREF corners[2] = {};
    EXPECT_TRUE(PumpUntil([&] {
        CClientDC dc(&wnd);
        corners[0] = dc.GetPixel(0, 0);
        corners[1] = dc.GetPixel(63, 47);
        return corners[0] == RGB(0, 0, 255) && corners[1] == RGB(0, 0, 255);
    })) << std::hex << corners[0] << " " << corners[1];

    // The size a worker reads follows the window.
    wnd.MoveWindow(0, 0, 80, 40);
    PumpFor(20);
    std::thread reader([&] {
        int w = 0, hh = 0;
        EXPECT_TRUE(presenter.GetClientSize(h, w, hh));
        EXPECT_EQ(w, 80);
        EXPECT_EQ(hh, 40);
        EXPECT_TRUE(presenter.IsWindowVisible(h));
    });
    reader.join();
    wnd.ShowWindow(SW_HIDE);
    PumpFor(20);
    std::thread hidden([&] { EXPECT_FALSE(presenter.IsWindowVisible(h)); });
    hidden.join();

    wnd.DestroyWindow();
    std::thread late([&] {
        CVideoSurface picture;
        picture.Create(32, 24, CVideoSurface::Rgb32);
        int w = 0, hh = 0;
        EXPECT_FALSE(presenter.GetClientSize(h, w, hh));
        EXPECT_FALSE(presenter.Present(h, picture));
    });
    late.join();
}

// Pictures of the window's own size, one after another as a video gives them: each
// is shown pixel for pixel, and one handed over while another is on screen leaves
// that one as it is until the UI thread takes the new one (buffers go round between
// the worker and the window), whether it was copied or drawn into a buffer the
// window lent.
TEST(VideoWindowPresenter, PicturesOfTheWindowsSizeAreShownExactlyOneAfterAnother) {
    EnsureUi();
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(0, 0, 66, 48), nullptr, 0));
    PumpFor(20);
    CWindowVideoPresenter presenter;
    const HWND h = wnd.m_hWnd;
    int width = 0, height = 0;
    ASSERT_TRUE(presenter.GetClientSize(h, width, height));
    std::mt19937 rng(7);
    auto picture = [&](int format) {
        CVideoSurface s;
        s.Create(66, 48, format);  // 66: a row ends between blocks of four
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < s.Pitch(); ++x) s.Row(y)[x] = static_cast<BYTE>(rng());
        return s;
    };
    auto shows = [&](const CVideoSurface& s) {
        CClientDC dc(&wnd);
        const int bpp = CVideoSurface::BytesPerPixel(s.Format());
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 66; ++x) {
                const BYTE* p = s.Row(y) + x * bpp;
                if (dc.GetPixel(x, y) != RGB(p[2], p[1], p[0])) return false;
            }
        return true;
    };
    auto shownCount = [&] {
        long long handed = 0, shown = 0;
        GetWindowPictureCounts(h, &handed, &shown);
        return shown;
    };
    const CVideoSurface* onScreen = nullptr;
    std::vector<CVideoSurface> pictures;
    for (int format : {CVideoSurface::Rgb32, CVideoSurface::Rgb32, CVideoSurface::Rgb32, CVideoSurface::Rgb24,
                       CVideoSurface::Rgb32, CVideoSurface::Rgb32})
        pictures.push_back(picture(format));
    bool borrow = false;
    for (const CVideoSurface& next : pictures) {
        const long long before = shownCount();
        std::thread worker([&] {
            CVideoSurface lent;
            if (!borrow || next.Format() != CVideoSurface::Rgb32) {
                EXPECT_TRUE(presenter.Present(h, next));
                return;
            }
            ASSERT_TRUE(presenter.BorrowPicture(h, 66, 48, lent));
            ASSERT_EQ(lent.Format(), CVideoSurface::Rgb32);
            for (int y = 0; y < 48; ++y)
                for (int x = 0; x < 66; ++x) {
                    std::memcpy(lent.Row(y) + x * 4, next.Row(y) + x * 4, 3);
                    lent.Row(y)[x * 4 + 3] = 0xFF;
                }
            EXPECT_TRUE(presenter.PresentBorrowed(h, lent));
        });
        worker.join();
        borrow = !borrow;
        if (onScreen) EXPECT_TRUE(shows(*onScreen)) << "the picture on screen changed before the next was taken";
        ASSERT_TRUE(PumpUntil([&] { return shownCount() > before; }));
        PumpFor(5);
        EXPECT_TRUE(shows(next)) << "format " << next.Format();
        onScreen = &next;
    }
    wnd.DestroyWindow();
}

// A picture of the window's size goes to the interface thread as the decoder's
// planes and is converted there straight into the window's pixels on the screen.
// The screen shows, pixel for pixel, what the decode thread's conversion into the
// window's buffer showed (the layer told to take no pictures to draw), label
// included, for rows that end on the conversion's blocks and between them.
TEST(VideoWindowScreen, PicturesConvertedWhenShownLookAsThoseConvertedOnTheDecodeThread) {
    EnsureUi();
    CWindowVideoPresenter::InstallForProcess();
    TempFolder dir;
    for (const bool labelled : {true, false}) {
        const int w = labelled ? 338 : 352, h = labelled ? 250 : 288;  // 338: 10 blocks of 32, one of 16, 2 more
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestClip clip;
        ASSERT_TRUE(MakeClip(dir, w, h, 8, clip));
        QImage screen[2];
        long long inPlace[2] = {};
        for (int way = 0; way < 2; ++way) {
            SetWindowPicturesDrawnInPlace(way == 0);
            CWnd wnd;
            ASSERT_TRUE(wnd.CreateEx(0, nullptr, "video", WS_POPUP | WS_VISIBLE, CRect(20, 20, 20 + w, 20 + h), nullptr, 0));
            PumpFor(20);
            CDecodeRealStreamData decoder;
            int32_t error = 1;
            ASSERT_EQ(decoder.Init(wnd.m_hWnd, &error), 1);
            SetPlateLabel(decoder, labelled ? TRUE : FALSE);
            ASSERT_EQ(decoder.InputData(reinterpret_cast<const BYTE*>(clip.device.data()), clip.device.size()), 1);
            long long handed = 0, shown = 0;
            EXPECT_TRUE(PumpUntil([&] {
                GetWindowPictureCounts(wnd.m_hWnd, &handed, &shown, &inPlace[way]);
                return handed == static_cast<long long>(clip.pictures.size());
            }, 10000)) << handed << " pictures handed over";
            PumpFor(50);
            GetWindowPictureCounts(wnd.m_hWnd, &handed, &shown, &inPlace[way]);
            screen[way] = QGuiApplication::primaryScreen()->grabWindow(0, 20, 20, w, h).toImage().convertToFormat(
                QImage::Format_RGB32);
            decoder.Close();
            wnd.DestroyWindow();
        }
        SetWindowPicturesDrawnInPlace(true);
        EXPECT_GT(inPlace[0], 0) << "no picture was converted straight to the screen";
        EXPECT_EQ(inPlace[1], 0);
        ASSERT_EQ(screen[0].size(), QSize(w, h));
        ASSERT_EQ(screen[1].size(), QSize(w, h));
        int differ = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) differ += screen[0].pixel(x, y) != screen[1].pixel(x, y);
        EXPECT_EQ(differ, 0);
        // The last picture it is: near ffmpeg's conversion away from the label.
        const std::string reference = FfmpegBgra(dir, clip.pictures.back(), w, h);
        ASSERT_EQ(reference.size(), static_cast<size_t>(w) * h * 4);
        double sum = 0;
        for (int y = 40; y < h; ++y)
            for (int x = 0; x < w; ++x)
                sum += std::abs(qBlue(screen[0].pixel(x, y)) - static_cast<unsigned char>(reference[(static_cast<size_t>(y) * w + x) * 4]));
        EXPECT_LT(sum / (static_cast<double>(w) * (h - 40)), 2.0);
    }
}

TEST(VideoWindowText, DrawsTextOnlyOnThirtyTwoBitSurfacesAndClipsIt) {
    EnsureUi();
    CWindowVideoPresenter presenter;
    VideoTextStyle style;
    style.face = "楷体";
    style.height = 16;
    CVideoSurface rgb16;
    ASSERT_TRUE(rgb16.Create(64, 32, CVideoSurface::Rgb565));
    EXPECT_FALSE(presenter.DrawText(rgb16, 0, 0, "ABC", style));

    CVideoSurface surface;
    ASSERT_TRUE(surface.Create(40, 20, CVideoSurface::Rgb32));
    style.maxWidth = 10;
    ASSERT_TRUE(presenter.DrawText(surface, 2, 2, "通道通道通道", style));
    int lit = 0;
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool on = surface.Row(y)[x * 4] != 0;
            lit += on;
            if (on) {
                EXPECT_GE(x, 2);
                EXPECT_LT(x, 12);  // cut at the cell's width
            }
        }
    }
    EXPECT_GT(lit, 5);
    EXPECT_FALSE(presenter.DrawText(surface, 40, 0, "A", style));  // nothing of it on the surface
}

}  // namespace
