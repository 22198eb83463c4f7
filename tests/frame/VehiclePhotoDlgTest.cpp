// The vehicle photo window: its caption, a file name that outside text cannot turn
// into another path, and the capture written as a BMP file.
#include "DC.h"
#include "Paths.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "VehiclePhotoDlg.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// The caption shows both texts unchanged, while the file name turns slashes and backslashes into
// underscores and drops the colons of the time: 1:2:3 becomes 123.
TEST(VehiclePhotoDlg, CaptionAndFileNameComeFromPlateAndTime) {
    struct Case {
        std::string plate, time, caption, file;
    } cases[] = {
        {"P", "08:30:15", "车牌:P 时间:08:30:15", "P 083015.bmp"},
        {"沪A12345", "23:59:59", "车牌:沪A12345 时间:23:59:59", "沪A12345 235959.bmp"},
        {"../../etc/x", "1:2:3", "车牌:../../etc/x 时间:1:2:3", ".._.._etc_x 123.bmp"},
        {"a\\b", "..", "车牌:a\\b 时间:..", "a_b _.bmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CVehiclePhotoDlg::CaptionText(c.plate, c.time), c.caption);
        const std::string file = CVehiclePhotoDlg::PhotoFileName(c.plate, c.time);
        EXPECT_EQ(file, c.file);
        EXPECT_EQ(file.find('/'), std::string::npos);
    }
}

TEST(VehiclePhotoDlg, SavesTheWindowIntoTheDriveFolder) {
    EnsureUi();
    ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
    TempFolder dir;
    // Drive D has to point at the temporary folder before anything is saved, since the file is
    // looked for there.
    paths::SetDriveFolder('D', dir.Path());
    CVehiclePhotoDlg dlg;
    ASSERT_TRUE(dlg.Create(288, nullptr));
    EXPECT_FALSE(dlg.OnSave());  // nothing shown yet
    // The test does not wait for a picture to arrive: it compares the file with whatever the
    // window shows, so the address need not answer.
    dlg.ShowPhoto("http://127.0.0.1:1/photo.jpg", "沪A1", "08:30:15");
    EXPECT_EQ(dlg.GetCaption(), "车牌:沪A1 时间:08:30:15");
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(dlg.OnSave());
    // The picture is the window's client area: its size, and its pixels as the
    // window shows them (the save button aside, which is hidden while it is taken).
    std::ifstream in(paths::ToFsPath(dir.Path() + "/沪A1 083015.bmp"), std::ios::binary);
    const std::string bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 54 bytes are the 14-byte file header and the 40-byte info header, which covers the fixed
    // offsets read below.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // BMP numbers are little-endian; the cast to unsigned char keeps bytes above 127 from
    // spreading their sign into the upper bits.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 3])) << 24;
    };
    const std::uint32_t offset = u32(10);
    const int width = static_cast<int>(u32(18));
    // A negative height marks rows stored from the top down, a positive one rows stored from the
    // bottom up.
    const int rawHeight = static_cast<int>(u32(22));
    const int height = rawHeight < 0 ? -rawHeight : rawHeight;
    const int bits = static_cast<unsigned char>(bmp[28]) | static_cast<unsigned char>(bmp[29]) << 8;
    CRect client;
    dlg.GetClientRect(&client);
    EXPECT_EQ(width, client.Width());
    EXPECT_EQ(height, client.Height());
    ASSERT_TRUE(bits == 24 || bits == 32) << bits;
    // Rows are padded to a multiple of four bytes: at 24 bits a width of 181 takes 543 bytes and
    // is stored in 544.
    const std::size_t stride = (static_cast<std::size_t>(width) * (bits / 8) + 3) / 4 * 4;
    ASSERT_GE(bmp.size(), offset + stride * static_cast<std::size_t>(height));
    auto pixel = [&](int x, int y) {
        // In a bottom-up file the window's row 0 is the last one stored, height - 1.
        const int row = rawHeight < 0 ? y : height - 1 - y;
        const std::size_t at = offset + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x) * (bits / 8);
        // Each pixel is stored blue, green, red, so the bytes are read backwards for RGB.
        return RGB(static_cast<unsigned char>(bmp[at + 2]), static_cast<unsigned char>(bmp[at + 1]),
                   static_cast<unsigned char>(bmp[at]));
    };
    CRect button;
    if (CWnd* save = dlg.GetDlgItem(1384)) {  // "保存"
        save->GetWindowRect(&button);
        // The button's rectangle comes in screen coordinates, but the loop below counts in client
        // ones.
        dlg.ScreenToClient(&button);
    }
    CClientDC window(&dlg);
    // Every third pixel both ways is sampled, and differences are counted so that a mismatch gives
    // one failure instead of thousands.
    int compared = 0, differing = 0;
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3) {
            if (button.PtInRect(CPoint(x, y))) continue;
            ++compared;
            differing += pixel(x, y) != window.GetPixel(x, y);
        }
    // Guards against a tiny or fully skipped window, where zero differences would prove nothing.
    EXPECT_GT(compared, 100);
    EXPECT_EQ(differing, 0);
    dlg.ClearPhoto();
    EXPECT_EQ(dlg.GetCaption(), "");
    dlg.DestroyWindow();
}

}  // namespace
