// The display settings dialogs as a user fills them: the speed colour table's rows
// from the file, the order check, what OK writes back.
#include "ColorPickerButton.h"
#include "ResourceData.h"
#include "SpeedColorDlg.h"
#include "SpeedColorTable.h"
#include "TempFolder.h"
#include "platform/DialogDriver.h"
#include "platform/UiTestSupport.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Drives the speed colour dialog against small XML tables in a temporary folder and checks the
// edits, swatches, messages and saved values. Overriding ShowMessage collects each text in a
// vector, so a refusal can be asserted on. The resource script is loaded once for the suite,
// before a test builds dialog 308 from it. Saved values are checked by reading the file back into
// the global speed table, which the test resets before and after.
class CQuietSpeedColorDlg : public CSpeedColorDlg {
public:
    using CSpeedColorDlg::CSpeedColorDlg;
    std::vector<std::string> messages;
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

class DisplayDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/playback.rc"));
    }
    std::string WriteTable(int rows) {
        std::string text = "<SpeedColorTable>";
        // Row i gets speed 10 * i, so WriteTable(3) gives 10, 20 and 30, all green, with blue as
        // the default.
        for (int i = 1; i <= rows; ++i)
            text += "<rel><speed>" + std::to_string(10 * i) + "</speed><color>#00FF00</color></rel>";
        text += "<default>#0000FF</default></SpeedColorTable>";
        const std::string path = m_temp.File("SpeedColorTable.xml");
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the dialog opens it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    TempFolder m_temp;
};

TEST_F(DisplayDialogsTest, SpeedColourRowsOrderAndSave) {
    const std::string path = WriteTable(3);
    CQuietSpeedColorDlg dlg(nullptr, path);
    ASSERT_TRUE(dlg.Create(308));
    EXPECT_EQ(dlg.SpeedEdit(1)->GetWindowText(), "10");
    EXPECT_EQ(dlg.SpeedEdit(3)->GetWindowText(), "30");
    EXPECT_EQ(dlg.SpeedEdit(4)->GetWindowText(), "");
    EXPECT_FALSE(dlg.SpeedEdit(4)->IsWindowEnabled());  // no element to write it into
    EXPECT_EQ(dlg.ColorButton(1)->GetColor(), RGB(0, 255, 0));
    // Button 6 shows the default element's colour, not that of a sixth row.
    EXPECT_EQ(dlg.ColorButton(6)->GetColor(), RGB(0, 0, 255));

    // Out of order: refused, nothing written.
    const std::string before = Read(path);
    // Makes the speeds 10, 5, 30, so row 2 falls below row 1.
    dlg.SpeedEdit(2)->SetWindowText("5");
    dlg.OnOK();
    EXPECT_EQ(dlg.messages, (std::vector<std::string>{"配置错误！\r\n请按速度从小到大的顺序设置！"}));
    EXPECT_EQ(Read(path), before);
    EXPECT_TRUE(dlg.IsWindowVisible() || dlg.m_hWnd);

    // Equal speeds are accepted; the three rows and the default are written.
    dlg.messages.clear();
    dlg.SpeedEdit(2)->SetWindowText("10");
    dlg.ColorButton(3)->SetColor(RGB(255, 0, 0));
    dlg.ColorButton(6)->SetColor(RGB(1, 2, 3));
    dlg.OnOK();
    EXPECT_TRUE(dlg.messages.empty());
    std::string error;
    // Clears earlier values first, so what is asserted comes from the file or from the built-in
    // defaults. The dialog counts rows from 1 and the arrays from 0: row 2 is g_nSpeedBounds[1],
    // button 6 is g_clrSpeedColors[5].
    ResetSpeedColorTable();
    ASSERT_TRUE(ReadSpeedColorTable(path, &error));
    EXPECT_EQ(g_nSpeedBounds[1], 10);
    EXPECT_EQ(g_clrSpeedColors[2], RGB(255, 0, 0));
    EXPECT_EQ(g_nSpeedBounds[3], 150);  // untouched: the file has three rows
    EXPECT_EQ(g_clrSpeedColors[5], RGB(1, 2, 3));
    // The table is global and would carry the edited values into later tests.
    ResetSpeedColorTable();
    dlg.DestroyWindow();
}

// The swatches the dialog took over from its buttons paint their colours, and a
// click on one opens the palette.
TEST_F(DisplayDialogsTest, SpeedColourSwatchesShowTheirColoursAndOpenThePalette) {
    const std::string path = WriteTable(3);
    CQuietSpeedColorDlg dlg(nullptr, path);
    ASSERT_TRUE(dlg.Create(308));
    dlg.ShowWindow(SW_SHOW);
    PumpFor(20);
    struct Case {
        int row;
        COLORREF color;
    };
    for (const Case& c : {Case{1, RGB(0, 255, 0)}, Case{3, RGB(0, 255, 0)}, Case{6, RGB(0, 0, 255)}}) {
        SCOPED_TRACE(c.row);
        QWidget* w = WidgetOf(dlg.ColorButton(c.row));
        ASSERT_NE(w, nullptr);
        const QImage picture = w->grab().toImage();
        const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
        // QRgb keeps red in the high colour byte and COLORREF in the low one, so the channels are
        // repacked before comparing.
        EXPECT_EQ(RGB(qRed(middle), qGreen(middle), qBlue(middle)), c.color);
    }
    CColorPickerButton* first = dlg.ColorButton(1);
    ClickDlgItem(&dlg, first->GetDlgCtrlID());
    EXPECT_TRUE(PumpUntil([&] { return first->IsPaletteOpen() != FALSE; }, 2000)) << "a click opened no palette";
    first->ClosePalette();
    dlg.DestroyWindow();
}

TEST_F(DisplayDialogsTest, SpeedColourWithoutFile) {
    CQuietSpeedColorDlg dlg(nullptr, m_temp.File("none.xml"));
    ASSERT_TRUE(dlg.Create(308));
    // A missing file does not fail Create; it is reported while the dialog is being created.
    EXPECT_EQ(dlg.messages, (std::vector<std::string>{"无法获取配置文件！"}));
    EXPECT_EQ(dlg.SpeedEdit(1)->GetWindowText(), "");
    dlg.OnOK();
    EXPECT_EQ(dlg.messages.size(), 2u);
    // Opening for reading never creates a file, so this shows that OK did not write one.
    EXPECT_FALSE(std::ifstream(m_temp.File("none.xml")).good());
    dlg.DestroyWindow();
}

}  // namespace
