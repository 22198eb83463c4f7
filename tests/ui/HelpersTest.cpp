// Small window helpers: BMP stills read back by the picture loader, transparency
// values, and the rule for addresses the controls open.
#include "DC.h"
#include "LayeredWindowHelper.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "UrlRules.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

std::uint32_t Le32(const std::string& b, size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8) |
           (static_cast<std::uint8_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24);
}
unsigned Le16(const std::string& b, size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (static_cast<std::uint8_t>(b[at + 1]) << 8);
}

TEST(ScreenCapture, WritesABmpThatTheLoaderReadsBack) {
    EnsureUi();
    TempFolder tmp;
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap canvas;
    canvas.CreateBitmap(120, 120, 1, 32, nullptr);
    CBitmap* old = mem.SelectObject(&canvas);
    mem.FillSolidRect(0, 0, 120, 120, RGB(10, 20, 30));
    mem.FillSolidRect(10, 10, 1, 1, RGB(250, 0, 0));  // top-left of the captured rectangle
    mem.FillSolidRect(12, 11, 1, 1, RGB(0, 250, 0));

    CScreenCapture cap;
    const struct {
        CRect rect;
        std::uint32_t fileSize;
    } cases[] = {{CRect(10, 10, 13, 12), 54 + 12 * 2}, {CRect(10, 10, 110, 110), 54 + 30000}};
    for (const auto& c : cases) {
        const std::string path = tmp.File("still.bmp");
        ASSERT_TRUE(cap.SaveRectToBmp(&mem, c.rect, path.c_str()));
        const std::string b = tmp.Read("still.bmp");
        ASSERT_EQ(b.size(), c.fileSize);
        EXPECT_EQ(b.substr(0, 2), "BM");
        EXPECT_EQ(Le32(b, 2), c.fileSize);
        EXPECT_EQ(Le32(b, 10), 54u);
        EXPECT_EQ(Le32(b, 14), 40u);
        EXPECT_EQ(Le32(b, 18), static_cast<std::uint32_t>(c.rect.Width()));
        EXPECT_EQ(Le32(b, 22), static_cast<std::uint32_t>(c.rect.Height()));
        EXPECT_EQ(Le16(b, 26), 1u);
        EXPECT_EQ(Le16(b, 28), 24u);
        EXPECT_EQ(Le32(b, 30), 0u);
        EXPECT_EQ(Le32(b, 34), c.fileSize - 54);
        CBitmap back;
        ASSERT_TRUE(back.LoadFromFile(path.c_str()));
        CDC rd;
        rd.CreateCompatibleDC(nullptr);
        CBitmap* o = rd.SelectObject(&back);
        EXPECT_EQ(rd.GetPixel(0, 0), RGB(250, 0, 0));
        EXPECT_EQ(rd.GetPixel(2, 1), RGB(0, 250, 0));
        EXPECT_EQ(rd.GetPixel(1, 0), RGB(10, 20, 30));
        rd.SelectObject(o);
    }
    EXPECT_FALSE(cap.SaveRectToBmp(&mem, CRect(5, 5, 5, 9), tmp.File("empty.bmp").c_str()));
    EXPECT_FALSE(cap.SaveRectToBmp(&mem, CRect(0, 0, 4, 4), tmp.File("no/such/folder.bmp").c_str()));
    EXPECT_EQ(CScreenCapture::FileDepth(32), 24);
    EXPECT_EQ(CScreenCapture::FileDepth(8), 8);
    EXPECT_EQ(CScreenCapture::FileDepth(1), 1);
    mem.SelectObject(old);
}

TEST(LayeredWindow, TransparencyTakesTheLowByteCappedAtAHundred) {
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(150), 255);
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(50), 127);
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(0), 0);
    EXPECT_EQ(CLayeredWindowHelper::AlphaForPercent(256 + 40), 102);
    CLayeredWindowHelper helper;
    EXPECT_FALSE(helper.SetTransparency(nullptr, 50));  // a failure is never reported as success
}

TEST(UrlRules, OnlyWebAddressesAreOpened) {
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://www.example.com/a?b=1", true}, {"HTTPS://host", true}, {"https://", false},
        {"file:///etc/passwd", false},          {"telnet:host", false},  {"mailto:a@b", false},
        {"www.example.com", false},             {"javascript:alert(1)", false}, {" http://x", false},
        {"http://x y", false},                  {"http:///path", false}, {"http://host\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.ok) << c.url;
}

}  // namespace
