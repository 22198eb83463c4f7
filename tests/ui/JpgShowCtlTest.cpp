// The photo control's host against the stand-in picture control (libJpgShow.so,
// registered in the test programs' components.ini) and a picture server on
// 127.0.0.1: a JPEG made here with libjpeg, a 404, a slow reply, replies that are
// no picture. What the control shows is read back as pixels.
#include "DC.h"
#include "GdiObjects.h"
#include "JpgShowCtl.h"
#include "platform/LoopbackServer.h"
#include "platform/UiTestSupport.h"

#include <jpeglib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// A JPEG of w x h with the colour of each pixel from `colour`.
std::string MakeJpeg(int w, int h, const std::function<COLORREF(int x, int y)>& colour) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(w);
    cinfo.image_height = static_cast<JDIMENSION>(h);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::string row(static_cast<size_t>(w) * 3, '\0');
    while (cinfo.next_scanline < cinfo.image_height) {
        for (int x = 0; x < w; ++x) {
            const COLORREF c = colour(x, static_cast<int>(cinfo.next_scanline));
            row[static_cast<size_t>(x) * 3] = static_cast<char>(GetRValue(c));
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<char>(GetGValue(c));
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<char>(GetBValue(c));
        }
        JSAMPROW rows[1] = {reinterpret_cast<unsigned char*>(row.data())};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string data(reinterpret_cast<char*>(out), size);
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    return data;
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) < 40 && std::abs(GetGValue(a) - GetGValue(b)) < 40 &&
           std::abs(GetBValue(a) - GetBValue(b)) < 40;
}

// The picture server: paths to replies; "/slow.jpg" answers only when released.
class PictureServer {
public:
    PictureServer()
        // Red left, blue right, the bottom quarter black: which way up and which
        // way round it shows can be told.
        : m_wide(MakeJpeg(64, 32, [](int x, int y) { return y >= 24 ? kBlack : x < 32 ? kRed : kBlue; })),
          m_tall(MakeJpeg(20, 80, [](int, int) { return kGreen; })),
          m_server([this](int& fd) { Serve(fd); }) {}

    std::string Url(const std::string& path) const { return m_server.Url(path); }
    int Requests() const { return m_requests; }
    void ReleaseSlow() { m_releaseSlow = true; }
    const std::string& Wide() const { return m_wide; }

private:
    void Serve(int fd) {
        const std::string request = LoopbackServer::ReadRequest(fd);
        if (request.empty()) return;
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        ++m_requests;
        auto reply = [&](const char* status, const char* type, const std::string& body) {
            LoopbackServer::SendText(fd, std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                                             "\r\nContent-Length: " + std::to_string(body.size()) +
                                             "\r\nConnection: close\r\n\r\n" + body);
        };
        if (path == "/car.jpg") {
            reply("200 OK", "image/jpeg", m_wide);
        } else if (path == "/slow.jpg") {
            // Nothing until the test releases it (or the server stops).
            while (!m_releaseSlow && !m_server.Stopping()) m_server.WaitStop(20);
            if (!m_server.Stopping()) reply("200 OK", "image/jpeg", m_tall);
        } else if (path == "/page.jpg") {
            reply("200 OK", "text/html", "<html><body>no picture here</body></html>");
        } else if (path == "/cut.jpg") {
            reply("200 OK", "image/jpeg", m_wide.substr(0, m_wide.size() / 3));
        } else if (path == "/short.jpg") {
            // Announces the whole picture, sends half and hangs up.
            LoopbackServer::SendText(fd, "HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: " +
                                             std::to_string(m_wide.size()) + "\r\n\r\n" +
                                             m_wide.substr(0, m_wide.size() / 2));
        } else if (path == "/huge.jpg") {
            // A picture followed by 9 MB of anything: no photo is that large.
            reply("200 OK", "image/jpeg", m_wide + std::string(9u << 20, 'x'));
        } else if (path == "/error.jpg") {
            reply("500 Internal Server Error", "image/jpeg", m_wide);
        } else {
            reply("404 Not Found", "text/html", "<html>404</html>");
        }
    }

    std::string m_wide;
    std::string m_tall;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_releaseSlow{false};
    LoopbackServer m_server;  // last: its threads stop before the rest goes
};

class JpgShowCtlTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(m_parent.CreateEx(0, nullptr, "photo", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
        ASSERT_TRUE(m_ctl.Create("", WS_CHILD | WS_VISIBLE, CRect(10, 10, 210, 210), &m_parent, 1290));
    }
    void TearDown() override {
        if (m_ctl.GetSafeHwnd()) m_ctl.DestroyWindow();
        m_parent.DestroyWindow();
        PumpFor(10);
    }
    // The control's pixel at (x, y) of its 200 x 200 client area, as shown.
    COLORREF PixelAt(int x, int y) {
        CBitmap shot;
        if (!m_ctl.CaptureClient(shot)) return CLR_INVALID;
        CDC mem;
        mem.CreateCompatibleDC(nullptr);
        CBitmap* old = mem.SelectObject(&shot);
        const COLORREF c = mem.GetPixel(x, y);
        mem.SelectObject(old);
        return c;
    }
    bool Shows(int x, int y, COLORREF colour, int ms = 3000) {
        return PumpUntil([&] { return Near(PixelAt(x, y), colour); }, ms);
    }
    // The wide 64 x 32 picture fits the 200 x 200 area as 200 x 100, centred
    // (rows 50 to 149, the black quarter from row 125).
    bool ShowsWidePicture() {
        return Shows(50, 100, kRed) && Near(PixelAt(150, 100), kBlue) && Near(PixelAt(100, 30), kWhite) &&
               Near(PixelAt(100, 170), kWhite) && Near(PixelAt(2, 55), kRed) && Near(PixelAt(197, 55), kBlue) &&
               Near(PixelAt(50, 140), kBlack) && Near(PixelAt(150, 145), kBlack);
    }
    bool ShowsNothing() {
        return Near(PixelAt(50, 100), kWhite) && Near(PixelAt(150, 100), kWhite) && Near(PixelAt(100, 100), kWhite);
    }

    CWnd m_parent;
    CJpgShowCtl m_ctl;
    PictureServer m_pictures;
};

TEST_F(JpgShowCtlTest, ShowsThePictureScaledToFitAndClearShowsNothing) {
    EXPECT_TRUE(ShowsNothing());
    m_ctl.ShowPicture(m_pictures.Url("/car.jpg"));
    EXPECT_TRUE(ShowsWidePicture());
    // The control follows its site's size: 100 x 200 fits the picture as 100 x 50
    // (rows 75 to 124).
    m_ctl.MoveWindow(10, 10, 100, 200);
    EXPECT_TRUE(Shows(25, 85, kRed));
    EXPECT_TRUE(Near(PixelAt(75, 85), kBlue));
    EXPECT_TRUE(Near(PixelAt(50, 121), kBlack));
    EXPECT_TRUE(Near(PixelAt(50, 70), kWhite));
    EXPECT_TRUE(Near(PixelAt(50, 130), kWhite));
    m_ctl.MoveWindow(10, 10, 200, 200);
    EXPECT_TRUE(ShowsWidePicture());

    m_ctl.Clear();
    EXPECT_TRUE(PumpUntil([&] { return ShowsNothing(); }, 2000));
    // Clearing twice, or with nothing shown, is harmless.
    m_ctl.Clear();
    EXPECT_TRUE(ShowsNothing());
}

TEST_F(JpgShowCtlTest, ANewAddressClearsTheOldPictureBeforeItsOwnArrives) {
    m_ctl.ShowPicture(m_pictures.Url("/car.jpg"));
    ASSERT_TRUE(ShowsWidePicture());
    m_ctl.ShowPicture(m_pictures.Url("/slow.jpg"));
    EXPECT_TRUE(PumpUntil([&] { return ShowsNothing(); }, 1000));
    PumpFor(200);
    EXPECT_TRUE(ShowsNothing());
    // The tall 20 x 80 picture fits as 50 x 200, centred.
    m_pictures.ReleaseSlow();
    EXPECT_TRUE(Shows(100, 100, kGreen));
    EXPECT_TRUE(Near(PixelAt(60, 100), kWhite));
    EXPECT_TRUE(Near(PixelAt(140, 100), kWhite));
}

TEST_F(JpgShowCtlTest, AClearOrANewAddressWinsOverAFetchStillRunning) {
    // The slow picture arrives after a Clear: it is not shown.
    m_ctl.ShowPicture(m_pictures.Url("/slow.jpg"));
    EXPECT_TRUE(PumpUntil([&] { return m_pictures.Requests() == 1; }, 2000));
    m_ctl.Clear();
    m_pictures.ReleaseSlow();
    PumpFor(400);
    EXPECT_TRUE(ShowsNothing());
    EXPECT_FALSE(Near(PixelAt(100, 100), kGreen));
    // Nor when another address came after it.
    m_ctl.ShowPicture(m_pictures.Url("/slow.jpg"));
    m_ctl.ShowPicture(m_pictures.Url("/car.jpg"));
    EXPECT_TRUE(ShowsWidePicture());
    PumpFor(300);
    EXPECT_FALSE(Near(PixelAt(100, 100), kGreen));
}

TEST_F(JpgShowCtlTest, AFailedFetchShowsNothingAndTheControlKeepsAnswering) {
    // A port nobody listens on: bound, then closed again.
    std::string refused;
    {
        LoopbackServer closed(nullptr);
        refused = closed.Url("/car.jpg");
    }
    const struct {
        const char* what;
        std::string url;
        bool reachesServer;
        int settleMs = 300;  // for the fetch to end
    } rows[] = {
        {"not found", m_pictures.Url("/none.jpg"), true},
        {"server error with a picture body", m_pictures.Url("/error.jpg"), true},
        {"a page, not a picture", m_pictures.Url("/page.jpg"), true},
        {"a picture cut inside its header", m_pictures.Url("/cut.jpg"), true},
        {"a reply shorter than it announced", m_pictures.Url("/short.jpg"), true},
        {"a reply over the size limit", m_pictures.Url("/huge.jpg"), true, 2000},
        {"connection refused", refused, false},
        {"not a web address", "file:///etc/passwd", false},
        {"a local path", "/tmp/car.jpg", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        m_ctl.ShowPicture(m_pictures.Url("/car.jpg"));
        ASSERT_TRUE(ShowsWidePicture());
        const int before = m_pictures.Requests();
        m_ctl.ShowPicture(row.url);
        if (row.reachesServer) {
            EXPECT_TRUE(PumpUntil([&] { return m_pictures.Requests() == before + 1; }, 3000));
        }
        PumpFor(row.settleMs);
        // Never the picture asked for before: that would be another vehicle's.
        EXPECT_TRUE(ShowsNothing());
        EXPECT_EQ(m_pictures.Requests(), before + (row.reachesServer ? 1 : 0));
    }
    // Still answering.
    m_ctl.ShowPicture(m_pictures.Url("/car.jpg"));
    EXPECT_TRUE(ShowsWidePicture());
}

TEST_F(JpgShowCtlTest, ClosingTheWindowDuringAFetchIsSafeAndQuick) {
    m_ctl.ShowPicture(m_pictures.Url("/slow.jpg"));
    ASSERT_TRUE(PumpUntil([&] { return m_pictures.Requests() == 1; }, 2000));
    const auto start = std::chrono::steady_clock::now();
    m_ctl.DestroyWindow();
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::milliseconds(2500));
    // Calls after the window went are quiet no-ops.
    m_ctl.ShowPicture(m_pictures.Url("/car.jpg"));
    m_ctl.Clear();
    m_pictures.ReleaseSlow();
    PumpFor(200);
    EXPECT_EQ(m_pictures.Requests(), 1);

    // The same with the parent going, the control inside it.
    CJpgShowCtl other;
    ASSERT_TRUE(other.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &m_parent, 1291));
    other.ShowPicture(m_pictures.Url("/slow.jpg"));
    m_parent.DestroyWindow();
    EXPECT_FALSE(other.GetSafeHwnd());
}

}  // namespace
