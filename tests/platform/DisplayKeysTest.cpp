// Dialogs and message boxes on a real X display without a window manager, driven
// by real keys: a window that opens takes the keyboard, Esc and Enter end it, the
// letters reach its first field, and a message box answers its buttons' letters.
// Run by CTest under xvfb-run; elsewhere the tests skip.
#include "Button.h"
#include "ComboBox.h"
#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "Edit.h"
#include "FileDialog.h"
#include "GbkText.h"
#include "RealKeys.h"
#include "ResourceData.h"
#include "UiTestSupport.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Two fields, 确定 the default button. Both dialogs are centred, so neither is under
// the pointer in its corner.
const char8_t* kTemplates = u8R"rc(
30401 DIALOG 0, 0, 200, 80
STYLE 0x80C800C0
CAPTION "输入坐标"
FONT 9, "宋体"
BEGIN
    CONTROL "", 1024, "Edit", 0x50810080, 10, 10, 100, 14
    CONTROL "", 1025, "Edit", 0x50810080, 10, 30, 100, 14
    CONTROL "确定", 1, "Button", 0x50010001, 40, 55, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 110, 55, 50, 14
END
)rc";

// A field with a list that opens as the user types, as the plate choosers do.
const char8_t* kChooser = u8R"rc(
30402 DIALOG 0, 0, 141, 79
STYLE 0x80C800C0
CAPTION "选择车辆"
FONT 10, "宋体"
BEGIN
    CONTROL "", 1311, "ComboBox", 0x50210002, 46, 18, 84, 80
    CONTROL "发送", 1, "Button", 0x50010001, 22, 54, 45, 14
    CONTROL "取消", 2, "Button", 0x50010000, 76, 54, 45, 14
END
)rc";

// The phone-text dialog's two kinds of multi-line field: one that wants Enter (the
// numbers, a number a line) and one that leaves Enter to the default button.
const char8_t* kLines = u8R"rc(
30403 DIALOG 0, 0, 230, 120
STYLE 0x80C800C0
CAPTION "多行输入"
FONT 9, "宋体"
BEGIN
    CONTROL "", 1024, "Edit", 0x50A11044, 10, 10, 160, 40
    CONTROL "", 1025, "Edit", 0x50A10044, 10, 55, 160, 40
    CONTROL "发送", 1, "Button", 0x50010001, 60, 100, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 120, 100, 50, 14
END
)rc";

QString Utf(const char* gbkText) { return QString::fromUtf8(gbk::ToUtf8(gbkText)); }

class DisplayKeys : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        if (!OnRealDisplay()) GTEST_SKIP() << "needs an X display and xdotool (run under xvfb-run)";
        static const bool loaded =
            CResourceData::Get().LoadText(reinterpret_cast<const char*>(kTemplates), "display-keys") != FALSE &&
            CResourceData::Get().LoadText(reinterpret_cast<const char*>(kChooser), "display-chooser") != FALSE &&
            CResourceData::Get().LoadText(reinterpret_cast<const char*>(kLines), "display-lines") != FALSE;
        ASSERT_TRUE(loaded);
        PointerAwayFromWindows();
    }
};

class CPointDlg : public CDialog {
public:
    CPointDlg() : CDialog(30401) {}
    std::string first, second;
    int focusField = 0;  // 0: the dialog's own choice, else the field OnInitDialog focuses
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        if (focusField == 0) return TRUE;
        GetDlgItem(focusField)->SetFocus();
        return FALSE;
    }
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, 1024, first);
        DDX_Text(pDX, 1025, second);
    }
};

void EndDlg(QWidget* w) {
    if (auto* dlg = dynamic_cast<CDialog*>(WndFromWidget(w))) dlg->EndDialog(-2);
}

TEST_F(DisplayKeys, AModalDialogTakesTheKeysTheMomentItOpens) {
    const struct {
        const char* name;
        int focusField;
        QStringList keys;
        INT_PTR result;
        const char* first;
        const char* second;
    } cases[] = {
        {"esc cancels", 0, {"Escape"}, IDCANCEL, "", ""},
        {"enter runs the default button", 0, {"Return"}, IDOK, "", ""},
        {"letters go to the first field", 0, {"1", "2", "period", "5", "Return"}, IDOK, "12.5", ""},
        {"or to the field OnInitDialog chose", 1025, {"3", "1", "Return"}, IDOK, "", "31"},
        {"tab moves on", 0, {"7", "Tab", "8", "Return"}, IDOK, "7", "8"},
    };
    for (const auto& c : cases) {
        CPointDlg dlg;
        dlg.focusField = c.focusField;
        KeysWhenShown keys(Utf("输入坐标"), c.keys, EndDlg, c.focusField == 1025 ? "dialog-focus-chosen" : c.result == IDCANCEL ? "dialog-opened" : "");
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_FALSE(keys.lost) << c.name << ": the keys reached nothing";
        if (c.result == IDOK) {
            EXPECT_EQ(dlg.first, c.first) << c.name;
            EXPECT_EQ(dlg.second, c.second) << c.name;
        }
    }
}

// As a user meets it: the dialog comes from the main window's menu and the pointer
// rests on the main window, which takes no input while the dialog runs.
TEST_F(DisplayKeys, ADialogOverTheMainWindowTakesTheKeys) {
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1600, 900), nullptr, 0));
    main.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([] { return ExposedWindow(Utf("主窗口")) != nullptr; }));
    XdoTool({"mousemove", "100", "100"});
    CPointDlg dlg;
    dlg.m_pParentWnd = &main;
    KeysWhenShown keys(Utf("输入坐标"), {"6", "Return"}, EndDlg, "dialog-over-main-window");
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(keys.lost) << "the keys reached nothing";
    EXPECT_EQ(dlg.first, "6");
    EXPECT_TRUE(main.IsWindowEnabled());
    main.DestroyWindow();
    PointerAwayFromWindows();
}

// What a question that comes in does while the user works a dialog: the main window
// is maximised, brought to the front and made the foreground window, and the page
// that shows the question (a window the main window owns, here over the whole
// screen) is shown and brought to the front. The dialog stays over both and keeps
// the keys, so the user can still answer it by the keys and by the mouse (its 确定
// clicked where the user sees it).
TEST_F(DisplayKeys, WhatPopsUpWhileADialogRunsStaysUnderIt) {
    for (const bool page : {false, true}) {
        const char* name = page ? "a page pops up" : "the main window to the front";
        CWnd main;
        ASSERT_TRUE(main.CreateEx(0, nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1600, 900), nullptr, 0));
        main.ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([] { return ExposedWindow(Utf("主窗口")) != nullptr; }));
        XdoTool({"mousemove", "100", "100"});
        CWnd popUp;
        CPointDlg dlg;
        dlg.m_pParentWnd = &main;
        int ticks = -1;
        bool lost = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* shown = ExposedWindow(Utf("输入坐标"));
            if (ticks < 0) {
                if (shown == nullptr) return;
                main.ShowWindow(SW_SHOWMAXIMIZED);
                main.BringWindowToTop();
                main.SetForegroundWindow();
                if (page) {
                    popUp.CreateEx(0, nullptr, "问题", WS_POPUP, CRect(0, 0, 1600, 900), &main, 0);
                    popUp.ShowWindow(SW_SHOW);
                    popUp.BringWindowToTop();
                }
                ticks = 0;
                return;
            }
            ++ticks;
            if (ticks == 10) {
                ShootScreen(page ? "page-over-a-dialog" : "main-window-over-a-dialog");
                XdoTool({"key", "6"});
                CRect ok;
                dlg.GetDlgItem(IDOK)->GetWindowRect(&ok);
                XdoTool({"mousemove", QString::number(ok.CenterPoint().x), QString::number(ok.CenterPoint().y),
                         "sleep", "0.2", "click", "1"});
            } else if (ticks > 100 && shown != nullptr) {
                lost = true;
                timer.stop();
                dlg.EndDialog(-2);
            }
        });
        timer.start(30);
        EXPECT_EQ(dlg.DoModal(), IDOK) << name;
        EXPECT_FALSE(lost) << name << ": the dialog went under another window";
        EXPECT_EQ(dlg.first, "6") << name << ": the keys went elsewhere";
        if (popUp.GetSafeHwnd() != nullptr) popUp.DestroyWindow();
        main.DestroyWindow();
        PointerAwayFromWindows();
    }
}

TEST_F(DisplayKeys, AModelessDialogTakesTheKeysWhenShown) {
    CPointDlg dlg;
    ASSERT_TRUE(dlg.Create(30401));
    dlg.ShowWindow(SW_SHOW);
    PumpUntil([] { return ExposedWindow(Utf("输入坐标")) != nullptr; });
    PumpFor(200);
    XdoTool({"key", "--delay", "60", "4", "2"});
    EXPECT_TRUE(PumpUntil([&] { return dlg.GetDlgItem(1024)->GetWindowText() == "42"; }))
        << "the field shows \"" << dlg.GetDlgItem(1024)->GetWindowText() << "\"";
    XdoTool({"key", "Escape"});
    EXPECT_TRUE(PumpUntil([&] { return !dlg.IsWindowVisible(); })) << "esc did not end it";
    dlg.DestroyWindow();
}

class CLinesDlg : public CDialog {
public:
    CLinesDlg() : CDialog(30403) {}
    int focusField = 1024;
    std::string numbers, message;  // the fields' texts as the dialog ended
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        GetDlgItem(focusField)->SetFocus();
        return FALSE;
    }
    void OnOK() override { Keep(), CDialog::OnOK(); }
    void OnCancel() override { Keep(), CDialog::OnCancel(); }

private:
    void Keep() {
        GetDlgItemText(1024, numbers);
        GetDlgItemText(1025, message);
    }
};

// Ctrl+Enter starts a new line in both kinds of field; Enter only in the one that
// wants it, and in the other runs the default button.
TEST_F(DisplayKeys, CtrlEnterStartsANewLineInAMultiLineField) {
    const struct {
        const char* name;
        int focusField;
        QStringList keys;
        INT_PTR result;
        const char* numbers;
        const char* message;
    } cases[] = {
        {"numbers, Ctrl+Enter and Enter", 1024, {"1", "ctrl+Return", "2", "Return", "3", "Escape"}, IDCANCEL,
         "1\r\n2\r\n3", ""},
        {"message, Ctrl+Enter", 1025, {"4", "ctrl+Return", "5", "Escape"}, IDCANCEL, "", "4\r\n5"},
        {"message, Enter sends", 1025, {"6", "Return"}, IDOK, "", "6"},
    };
    for (const auto& c : cases) {
        CLinesDlg dlg;
        dlg.focusField = c.focusField;
        KeysWhenShown keys(Utf("多行输入"), c.keys, EndDlg, c.focusField == 1024 ? "multi-line-numbers" : "");
        EXPECT_EQ(dlg.DoModal(), c.result) << c.name;
        EXPECT_FALSE(keys.lost) << c.name << ": the keys did not end the dialog";
        EXPECT_EQ(dlg.numbers, c.numbers) << c.name;
        EXPECT_EQ(dlg.message, c.message) << c.name;
    }
}

class CChooserDlg : public CDialog {
public:
    CChooserDlg() : CDialog(30402) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        for (const char* plate : {"A10000", "A10001", "B20000"}) Combo()->AddString(plate);
        return TRUE;
    }
    CComboBox* Combo() { return dynamic_cast<CComboBox*>(GetDlgItem(1311)); }
    std::string plate;
    void DoDataExchange(CDataExchange* pDX) override {
        if (pDX->m_bSaveAndValidate) DDX_CBString(pDX, 1311, plate);
    }
    void OnEditUpdate() {
        if (!Combo()->GetDroppedState()) Combo()->ShowDropDown(TRUE);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CChooserDlg, CDialog)
    ON_CBN_EDITUPDATE(1311, OnEditUpdate)
END_MESSAGE_MAP()

// The list opened by the first letter takes nothing from the field: the rest of
// the plate goes on into it, Backspace too; Enter closes the list keeping what was
// typed unless the arrows chose an entry, and the next Enter sends.
TEST_F(DisplayKeys, TypingGoesOnIntoAFieldWhoseListOpened) {
    const struct {
        const char* name;
        QStringList keys;
        const char* plate;
    } cases[] = {
        {"typed", {"shift+b", "2", "0", "0", "9", "BackSpace", "1", "Return", "Return"}, "B2001"},
        {"chosen with the arrows", {"shift+b", "Down", "Return", "Return"}, "A10001"},
    };
    for (const auto& c : cases) {
        CChooserDlg dlg;
        KeysWhenShown keys(Utf("选择车辆"), c.keys, EndDlg, c.plate == std::string("B2001") ? "chooser-typing" : "");
        EXPECT_EQ(dlg.DoModal(), IDOK) << c.name;
        EXPECT_FALSE(keys.lost) << c.name << ": the keys did not end the dialog";
        EXPECT_EQ(dlg.plate, c.plate) << c.name;
    }
}

TEST_F(DisplayKeys, AMessageBoxAnswersItsButtonsLetters) {
    const struct {
        const char* name;
        UINT type;
        QStringList keys;
        int answer;
    } cases[] = {
        {"y", MB_YESNO, {"y"}, IDYES},
        {"n", MB_YESNO, {"n"}, IDNO},
        {"alt+y", MB_YESNO, {"alt+y"}, IDYES},
        {"alt+n", MB_YESNO | MB_DEFBUTTON2, {"alt+n"}, IDNO},
        {"y with no the default", MB_YESNO | MB_DEFBUTTON2, {"y"}, IDYES},
        {"enter takes the default", MB_YESNO, {"Return"}, IDYES},
        {"enter takes the second default", MB_YESNO | MB_DEFBUTTON2, {"Return"}, IDNO},
        {"enter takes the button tab moved to", MB_YESNO | MB_DEFBUTTON2, {"Tab", "Return"}, IDYES},
        {"esc is no", MB_YESNO, {"Escape"}, IDNO},
        {"esc is cancel", MB_YESNOCANCEL, {"Escape"}, IDCANCEL},
        {"n in three", MB_YESNOCANCEL, {"n"}, IDNO},
        {"esc cancels ok/cancel", MB_OKCANCEL, {"Escape"}, IDCANCEL},
        {"enter on ok", MB_OK, {"Return"}, IDOK},
        {"esc on ok", MB_OK, {"Escape"}, IDOK},
        {"r", MB_RETRYCANCEL, {"r"}, IDRETRY},
    };
    for (const auto& c : cases) {
        KeysWhenShown keys(Utf("确认"), c.keys, EndQtDialog, c.type == MB_YESNOCANCEL ? "message-box-yes-no-cancel" : "");
        EXPECT_EQ(MessageBox(nullptr, "要继续吗？", "确认", c.type), c.answer) << c.name;
        EXPECT_FALSE(keys.lost) << c.name << ": the keys reached nothing";
    }
}

// A dialog that answers its first 确定 with a message box, as the login dialog
// answers a wrong password; the user closes the box by the keys and goes on typing
// into the dialog. The keys come back to the dialog when the box ends, into the
// field the user was in: they went nowhere (the X focus left on the root window)
// until the dialog was clicked, and then into the first field.
class CRefusedOnceDlg : public CPointDlg {
public:
    int refusals = 0;
    bool boxLost = false;
    void OnOK() override {
        if (refusals++ > 0) {
            CPointDlg::OnOK();
            return;
        }
        {
            KeysWhenShown box(Utf("登录"), {"Return"}, EndQtDialog);
            ::MessageBox(m_hWnd, "用户名或密码错误!", "登录", MB_OK);
            boxLost = box.lost;
        }
        QTimer::singleShot(300, [] { XdoTool({"key", "--delay", "60", "2", "Return"}); });
        // Keys that reached nothing leave the dialog open: it is ended for the verdict.
        const HWND self = m_hWnd;
        QTimer::singleShot(3000, [self, this] {
            if (::IsWindow(self) && refusals < 2) EndDialog(-2);
        });
    }
};

TEST_F(DisplayKeys, TheDialogTakesTheKeysBackFromItsMessageBox) {
    CRefusedOnceDlg dlg;
    KeysWhenShown keys(Utf("输入坐标"), {"1", "Tab", "3", "Return"}, EndDlg, QString(), 8000);
    EXPECT_EQ(dlg.DoModal(), IDOK) << "the keys after the box reached nothing";
    EXPECT_FALSE(dlg.boxLost) << "the box took no keys";
    EXPECT_EQ(dlg.refusals, 2);
    EXPECT_EQ(dlg.first, "1");
    EXPECT_EQ(dlg.second, "32");
}

// Alt+F4 closes the window in front, as a window manager or the system closes it:
// from the window itself, from a native control in it, and from a dialog, whose
// close is its cancel.
class CCloseCounter : public CWnd {
public:
    int closes = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_CLOSE) {
            ++closes;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(DisplayKeys, AltF4ClosesTheWindowInFrontOnce) {
    for (const bool inField : {false, true}) {
        SCOPED_TRACE(inField ? "the keys in a field" : "the keys in the window");
        CCloseCounter wnd;
        ASSERT_TRUE(wnd.CreateEx(0, nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(100, 100, 700, 500), nullptr, 0));
        CEdit field;
        if (inField) ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 200, 34), &wnd, 1001));
        wnd.ShowWindow(SW_SHOW);
        wnd.SetForegroundWindow();
        if (inField) field.SetFocus();
        else wnd.SetFocus();
        ASSERT_TRUE(PumpUntil([] { return ExposedWindow(Utf("主窗口")) != nullptr && QApplication::focusWidget(); }));
        PumpFor(150);
        XdoTool({"key", "alt+F4"});
        EXPECT_TRUE(PumpUntil([&] { return wnd.closes > 0; })) << "Alt+F4 did not close the window";
        PumpFor(200);
        EXPECT_EQ(wnd.closes, 1);
        wnd.DestroyWindow();
    }
    CPointDlg dlg;
    KeysWhenShown keys(Utf("输入坐标"), {"alt+F4"}, EndDlg);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(keys.lost) << "Alt+F4 left the dialog open";
    PointerAwayFromWindows();
}

// The close box of a window manager (the display has none), clicked on the window.
void ClickCloseBox(CWnd& wnd) {
    QWidget* top = WidgetOf(&wnd)->window();
    QProcess::execute(QStringLiteral("python3"),
                      {QStringLiteral(ORVEK_CLOSE_WINDOW), QString::number(top->winId())});
}

// The close box of a main window that runs a dialog does nothing but bring the
// dialog forward, as on the original, where the disabled window's box cannot be
// pressed: the program ended under the open dialog. Once the dialog has ended, it
// closes the window.
TEST_F(DisplayKeys, TheCloseBoxOfAWindowUnderItsDialogLeavesItOpen) {
    CCloseCounter main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 1600, 900), nullptr, 0));
    main.ShowWindow(SW_SHOW);
    ASSERT_TRUE(PumpUntil([] { return ExposedWindow(Utf("主窗口")) != nullptr; }));
    CPointDlg dlg;
    dlg.m_pParentWnd = &main;
    int closesWhileOpen = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (closesWhileOpen >= 0 || ExposedWindow(Utf("输入坐标")) == nullptr) return;
        ClickCloseBox(main);
        PumpFor(400);
        closesWhileOpen = main.closes;
    });
    watch.start(50);
    // Esc after the close box: the dialog still has the keys.
    KeysWhenShown keys(Utf("输入坐标"), {"Escape"}, EndDlg, QString(), 4000);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    watch.stop();
    EXPECT_EQ(closesWhileOpen, 0) << "the window under the dialog closed";
    EXPECT_FALSE(keys.lost) << "the dialog lost the keys";
    ClickCloseBox(main);
    EXPECT_TRUE(PumpUntil([&] { return main.closes == 1; })) << "the close box did nothing after the dialog";
    main.DestroyWindow();
    PointerAwayFromWindows();
}

// Qt's own dialogs take the keyboard too (and speak Chinese, for the picture).
TEST_F(DisplayKeys, AFileDialogTakesTheKeys) {
    CFileDialog dlg(TRUE, "trk", nullptr, 0, "轨迹文件 (*.trk)|*.trk|所有文件 (*.*)|*.*||");
    dlg.m_strTitle = "打开轨迹";
    KeysWhenShown keys(Utf("打开轨迹"), {"Escape"}, EndQtDialog, "file-dialog");
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(keys.lost) << "esc reached nothing";
}

// What Qt's file dialog lists and what a date control's calendar names are written
// in Chinese: a folder is "文件夹", a size counts 字节, dates and months are not
// English ("Folder", "25 Dec").
TEST_F(DisplayKeys, QtsOwnDialogsAndCalendarsSpeakChinese) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("tracks")));
    QFile file(dir.filePath(QStringLiteral("a.trk")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x", 1) == 1);
    file.close();
    CFileDialog dlg(TRUE, "trk", nullptr, 0, "轨迹文件 (*.trk)|*.trk||");
    dlg.m_strTitle = "打开轨迹";
    dlg.m_strInitialDir = gbk::FromUtf8(dir.path().toStdString());
    QStringList folderRow, fileRow;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QFileDialog*>(ExposedWindow(Utf("打开轨迹")));
        if (shown == nullptr) return;
        for (auto* view : shown->findChildren<QAbstractItemView*>()) {
            QAbstractItemModel* model = view->model();
            if (model == nullptr || model->columnCount(view->rootIndex()) < 4) continue;
            folderRow.clear(), fileRow.clear();
            for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
                QStringList row;
                for (int c = 0; c < 4; ++c) row << model->index(r, c, view->rootIndex()).data().toString();
                (row[0] == "tracks" ? folderRow : row[0] == "a.trk" ? fileRow : row) = row;
            }
        }
        if (folderRow.isEmpty() || fileRow.isEmpty()) return;
        look.stop();
        PumpFor(300);
        ShootScreen("file-dialog-chinese");
        shown->reject();
    });
    look.start(50);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    ASSERT_EQ(folderRow.size(), 4) << "the list never showed the folder";
    ASSERT_EQ(fileRow.size(), 4);
    EXPECT_EQ(folderRow[2], QStringLiteral("文件夹"));
    EXPECT_EQ(fileRow[1], QStringLiteral("1 字节"));
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("a.trk"))).lastModified();
    EXPECT_EQ(fileRow[3], modified.toString(QStringLiteral("yyyy/M/d HH:mm"))) << fileRow[3].toStdString();

    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, "主窗口", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300), nullptr, 0));
    CDateTimeCtrl date;
    ASSERT_TRUE(date.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 34), &main, 1001));
    SYSTEMTIME christmas{2026, 12, 5, 25, 10, 0, 0, 0};
    ASSERT_TRUE(date.SetTime(&christmas));
    auto* edit = qobject_cast<QDateTimeEdit*>(WidgetOf(&date));
    ASSERT_TRUE(edit != nullptr && edit->calendarWidget() != nullptr);
    auto* month = edit->calendarWidget()->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
    ASSERT_NE(month, nullptr);
    EXPECT_EQ(month->text(), QStringLiteral("十二月"));
    main.DestroyWindow();
}

// A window that acts on the release of the left button over its tool buttons, as
// it watches every release of itself and of its children before dispatch (the
// video windows' way), and a push button that acts on its click. Each action may
// tell the user by a message box.
class CToolsDlg : public CDialog {
public:
    CToolsDlg() : CDialog(30401) {}
    enum { kTool = 3369, kQuiet = 3370, kPush = 3371 };
    CButton tool, quiet, push;
    int actions = 0;
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        // Owner-drawn child buttons without WS_TABSTOP, made as the video tool
        // buttons are; a plain push button beside them.
        tool.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 90, 40, 120), this, kTool);
        quiet.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(50, 90, 80, 120), this, kQuiet);
        push.Create("保存", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, CRect(90, 90, 150, 120), this, kPush);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override {
        if (pMsg->message == WM_LBUTTONUP && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
            for (CButton* b : {&tool, &quiet}) {
                CRect rc;
                b->GetWindowRect(&rc);
                if (!rc.PtInRect(CPoint(pMsg->pt.x, pMsg->pt.y))) continue;
                ++actions;
                if (b == &tool) AfxMessageBox("图片保存成功!");
            }
        }
        return CDialog::PreTranslateMessage(pMsg);
    }
    void OnPush() {
        ++actions;
        AfxMessageBox("视频保存成功!");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CToolsDlg, CDialog)
    ON_BN_CLICKED(CToolsDlg::kPush, OnPush)
END_MESSAGE_MAP()

// Answers every message box that shows with Enter, as the user does, and counts them.
class BoxAnswerer : public QObject {
public:
    explicit BoxAnswerer(QString shot) : m_shot(std::move(shot)) {
        connect(&m_timer, &QTimer::timeout, this, [this] { Tick(); });
        m_timer.start(30);
    }
    int answered = 0;

private:
    void Tick() {
        QWidget* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed())
                box = w;
        if (box != m_box) {
            m_box = box;
            m_ticks = 0;
            return;
        }
        if (box == nullptr || ++m_ticks != 6) return;
        if (answered == 0) ShootScreen(m_shot);
        ++answered;
        XdoTool({"key", "Return"});
    }
    QString m_shot;
    QWidget* m_box = nullptr;
    int m_ticks = 0;
    QTimer m_timer;
};

// One click on a button is one action, whether or not a message box shows in it:
// the release a button took is not handed to the window under it once the box has
// gone, where the watching window would act on it a second time.
TEST_F(DisplayKeys, OneClickOnAButtonActsOnce) {
    const struct {
        const char* name;
        int id;
        int boxes;
    } cases[] = {
        {"a watched tool button that shows a box", CToolsDlg::kTool, 1},
        {"a watched tool button that shows none", CToolsDlg::kQuiet, 0},
        {"a push button whose click shows a box", CToolsDlg::kPush, 1},
    };
    for (const auto& c : cases) {
        CToolsDlg dlg;
        ASSERT_TRUE(dlg.Create(30401));
        dlg.ShowWindow(SW_SHOW);
        ASSERT_TRUE(PumpUntil([] { return ExposedWindow(Utf("输入坐标")) != nullptr; }));
        PumpFor(200);
        BoxAnswerer boxes(c.id == CToolsDlg::kTool ? "tool-button-box" : "");
        CRect rc;
        dlg.GetDlgItem(c.id)->GetWindowRect(&rc);
        XdoTool({"mousemove", QString::number(rc.CenterPoint().x), QString::number(rc.CenterPoint().y), "sleep", "0.2",
                 "click", "1"});
        // Long enough for a second box to show and be answered.
        PumpUntil([&] { return boxes.answered >= c.boxes; });
        PumpFor(1500);
        EXPECT_EQ(dlg.actions, 1) << c.name;
        EXPECT_EQ(boxes.answered, c.boxes) << c.name;
        dlg.DestroyWindow();
        PointerAwayFromWindows();
    }
}

}  // namespace
