// The vehicle icon dialog: its sample icons, the size mode that starts at "默认",
// and what OK answers with and without sample icons.
#include "CarIconDlg.h"
#include "DC.h"
#include "GdiObjects.h"
#include "IconComboBox.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(CarIconDlg, ListsTheSampleIconsAndAnswersTheChoice) {
    EnsureUi();
    ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
    TempFolder dir;
    COrvekApp app;
    app.m_strAppPath = dir.Path();
    app.m_nDefIcon = 1;
    app.m_nIconSizeMode = 2;
    EXPECT_EQ(CCarIconDlg::SampleFolder("/p"), "/p\\GpsIcon\\SampleIcon\\");
    EXPECT_EQ(CCarIconDlg::SampleFolder("/p\\"), "/p\\GpsIcon\\SampleIcon\\");
    {
        // No sample folder: an empty list, and OK answers -1, which the frame does not take.
        CCarIconDlg dlg;
        ASSERT_TRUE(dlg.Create(238, nullptr));
        ASSERT_NE(dlg.GetIconList(), nullptr);
        EXPECT_EQ(dlg.GetIconList()->GetCount(), 0);
        EXPECT_EQ(dlg.m_nSizeMode, 0);  // "默认" whatever was chosen before
        dlg.OnOK();
        EXPECT_EQ(dlg.m_nChosen, -1);
        dlg.DestroyWindow();
    }
    const std::filesystem::path samples = std::filesystem::path(dir.Path()) / "GpsIcon" / "SampleIcon";
    std::filesystem::create_directories(samples);
    for (int i = 0; i < 3; ++i)
        std::filesystem::copy_file(std::string(ORVEK_BIN_DIR) + "/GpsIcon/SampleIcon/sample" + std::to_string(i) + ".ico",
                                   samples / ("sample" + std::to_string(i) + ".ico"));
    std::filesystem::create_directories(samples / "not-an-icon.ico.d");
    EXPECT_EQ(CCarIconDlg::CountSampleIcons(CCarIconDlg::SampleFolder(dir.Path())), 3);
    CCarIconDlg dlg;
    ASSERT_TRUE(dlg.Create(238, nullptr));
    EXPECT_EQ(dlg.GetIconList()->GetCount(), 3);
    EXPECT_EQ(dlg.GetIconList()->GetCurSel(), 1);  // the current icon kind
    // The state legend: each swatch in its state's colour.
    const std::pair<UINT, COLORREF> legend[] = {{1367, 0x00FF00}, {1368, 0xFF0000}, {1369, 0x0080FF},
                                                {1370, 0x00FFFF}, {1371, 0x808080}, {1372, 0x0000FF}};
    for (const auto& [id, color] : legend) {
        SCOPED_TRACE(id);
        CWnd* swatch = dlg.GetDlgItem(static_cast<int>(id));
        ASSERT_NE(swatch, nullptr);
        CBitmap shot;
        ASSERT_TRUE(swatch->CaptureClient(shot));
        BITMAP info{};
        shot.GetBitmap(&info);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap* old = dc.SelectObject(&shot);
        EXPECT_EQ(dc.GetPixel(info.bmWidth / 2, info.bmHeight / 2), color);
        dc.SelectObject(old);
    }
    dlg.GetIconList()->SetCurSel(2);
    dlg.OnOK();
    EXPECT_EQ(dlg.m_nChosen, 2);
    dlg.DestroyWindow();
}

}  // namespace
