// The vehicle photo window: its caption, a file name that outside text cannot turn
// into another path, and the capture written as a BMP file.
#include "Paths.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "VehiclePhotoDlg.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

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
    paths::SetDriveFolder('D', dir.Path());
    CVehiclePhotoDlg dlg;
    ASSERT_TRUE(dlg.Create(288, nullptr));
    EXPECT_FALSE(dlg.OnSave());  // nothing shown yet
    dlg.ShowPhoto("http://127.0.0.1:1/photo.jpg", "沪A1", "08:30:15");
    EXPECT_EQ(dlg.GetCaption(), "车牌:沪A1 时间:08:30:15");
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(dlg.OnSave());
    std::ifstream in(paths::ToFsPath(dir.Path() + "/沪A1 083015.bmp"), std::ios::binary);
    char magic[2] = {};
    in.read(magic, 2);
    EXPECT_EQ(std::string(magic, 2), "BM");
    dlg.ClearPhoto();
    EXPECT_EQ(dlg.GetCaption(), "");
    dlg.DestroyWindow();
}

}  // namespace
