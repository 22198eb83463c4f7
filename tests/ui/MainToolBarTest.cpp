// The main toolbar: names to commands, pictures per look, button size and clicks,
// with the picture folders made in a temporary folder.
#include "DC.h"
#include "FrameWnd.h"
#include "MainToolBar.h"
#include "Paths.h"
#include "ScreenCapture.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Receives what the bar sends as its parent and keeps the ids in arrival order, so a test can
// check both which command came and how many. Returning TRUE reports each command as handled.
class CSink : public CFrameWnd {
public:
    std::vector<UINT> commands;
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        // The command id is the low word of wParam; the high word carries a notification code and
        // is dropped.
        commands.push_back(LOWORD(wParam));
        return TRUE;
    }
};

CRect ItemRect(const CMainToolBar& bar, int i) {
    CRect r;
    bar.GetItemRect(i, &r);
    return r;
}

// The three strings are joined as folder + look + "/" + name, so folder must already end in a
// slash. Writing the same look and name again replaces the earlier picture.
void WritePicture(const std::string& folder, const std::string& look, const std::string& name, COLORREF c) {
    std::filesystem::create_directories(paths::ToFsPath(folder + look));
    CBitmap bmp;
    // A COLORREF keeps red in its lowest byte, while these pixels want it in bits 16 to 23, so red
    // and blue change places: RGB(200, 0, 0) is 0x0000C8 and becomes 0xC80000.
    std::vector<uint32_t> px(32 * 32, (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c));
    bmp.CreateBitmap(32, 32, 1, 32, px.data());
    CScreenCapture().SaveBitmapToFile(&bmp, (folder + look + "/" + name + ".bmp").c_str());
}

class MainToolBar : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        // The sink is a member of the fixture, so it must not delete itself when its window is
        // destroyed.
        sink.m_bAutoDelete = FALSE;
        ASSERT_TRUE(sink.Create(nullptr, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 200)));
        bar.m_folder = tmp.Path() + "/toolbar/";
        ASSERT_TRUE(bar.Create(&sink, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        bar.MoveWindow(0, 0, 600, 44);
    }
    // Members are destroyed in reverse order: the bar goes before its parent window, and the
    // folder goes last.
    TempFolder tmp;
    CSink sink;
    CMainToolBar bar;
};

TEST(MainToolBarTable, NamesMapToTheFramesCommands) {
    const struct {
        const char* name;
        UINT id;
    } cases[] = {{"连接", 32997}, {"断开", 32989}, {"放大", 33000}, {"在线地图", 1813}, {"未授权车辆", 33084},
                 {"启动外部程序3", 59153}, {"Velnor平台", 33071}, {"不存在的按钮", 0}, {"", 0}};
    for (const auto& c : cases) EXPECT_EQ(CMainToolBar::CommandIdForName(c.name), c.id) << c.name;
}

TEST_F(MainToolBar, ListedNamesBecomeButtonsInOrder) {
    ASSERT_TRUE(bar.CreateButtons({"连接", "断开", "放大"}));
    ASSERT_EQ(bar.GetCount(), 3);
    EXPECT_EQ(bar.GetItemID(0), 32997u);
    EXPECT_EQ(bar.GetItemID(1), 32989u);
    EXPECT_EQ(bar.GetItemID(2), 33000u);
    // No pictures were written here, so the size does not depend on finding them: 32x32 plus 10
    // across and 6 down gives 42x38.
    EXPECT_EQ(ItemRect(bar, 0).Size(), CSize(42, 38));
    EXPECT_EQ(bar.GetButtonSize(), CSize(42, 38));
    EXPECT_EQ(bar.GetImageSize(), CSize(32, 32));

    // Each call replaces the former buttons, so an empty list succeeds and leaves none.
    EXPECT_TRUE(bar.CreateButtons({}));
    EXPECT_EQ(bar.GetCount(), 0);
    EXPECT_TRUE(bar.CreateButtons({"放大", "放大"}));
    EXPECT_EQ(bar.GetItemID(0), bar.GetItemID(1));
}

TEST_F(MainToolBar, AnUnknownNameIsASeparatorAndShiftsNoPictures) {
    const std::string folder = bar.m_folder;
    // The unknown name gets pictures too; if the bar loaded them, the third button's picture index
    // would move from 1 to 2.
    for (const char* name : {"连接", "未知", "放大"}) {
        for (const char* look : {"normal", "hot", "disable"}) WritePicture(folder, look, name, RGB(0, 128, 0));
    }
    WritePicture(folder, "normal", "放大", RGB(200, 0, 0));
    ASSERT_TRUE(bar.CreateButtons({"连接", "未知", "放大"}));
    EXPECT_EQ(bar.GetItemID(1), 0u);
    EXPECT_EQ(bar.GetButtonImage(0), 0);
    EXPECT_EQ(bar.GetButtonImage(1), -1);
    EXPECT_EQ(bar.GetButtonImage(2), 1);
    EXPECT_EQ(bar.GetNormalImages().GetImageCount(), 2);
    // The third button shows its own picture (red), not the unknown name's.
    bar.RedrawWindow();
    CBitmap shot;
    ASSERT_TRUE(bar.CaptureClient(shot));
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap* old = mem.SelectObject(&shot);
    const CRect r2 = ItemRect(bar, 2);
    const CPoint c2 = r2.CenterPoint();
    EXPECT_EQ(mem.GetPixel(c2.x, c2.y), RGB(200, 0, 0));
    const CRect r0 = ItemRect(bar, 0);
    const CPoint c0 = r0.CenterPoint();
    EXPECT_EQ(mem.GetPixel(c0.x, c0.y), RGB(0, 128, 0));
    mem.SelectObject(old);
}

TEST_F(MainToolBar, AMissingPictureLeavesTheButtonWithoutThatLook) {
    WritePicture(bar.m_folder, "normal", "连接", RGB(0, 0, 200));
    ASSERT_TRUE(bar.CreateButtons({"连接", "断开"}));
    EXPECT_EQ(bar.GetCount(), 2);
    // The lists hold only the pictures that were found, so their counts may differ from each other
    // and from the number of buttons.
    EXPECT_EQ(bar.GetNormalImages().GetImageCount(), 1);
    EXPECT_EQ(bar.GetHotImages().GetImageCount(), 0);
}

TEST_F(MainToolBar, AClickSendsTheButtonsCommand) {
    ASSERT_TRUE(bar.CreateButtons({"连接", "断开"}));
    const CPoint p = ItemRect(bar, 1).CenterPoint();
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    ASSERT_TRUE(PumpUntil([&] { return !sink.commands.empty(); }));
    EXPECT_EQ(sink.commands[0], 32989u);
    // Pressing and leaving the button sends nothing.
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    // Buttons are 42 pixels wide, so a release 200 pixels to the right is well outside the pressed
    // one.
    bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x + 200, p.y));
    PumpFor(30);
    EXPECT_EQ(sink.commands.size(), 1u);
}

}  // namespace
