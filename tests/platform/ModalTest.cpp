// Modal windows keep the user out of their owner: while a dialog or a message box
// runs, no click or key reaches the owner's tool bar, menu keys, child windows
// or MDI children; the modal window itself and what it opens work; the owner
// takes input again when it ends (and stays disabled when it was before). The
// input is sent to the top-level windows as the window system sends it, so Qt
// picks the widget under the point and the focus widget for keys.
#include "ColorDialog.h"
#include "Dialog.h"
#include "DialogDriver.h"
#include "FileDialog.h"
#include "FontDialog.h"
#include "ListBox.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "ResourceData.h"
#include "ToolBar.h"
#include "UiTestSupport.h"
#include "WinApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

constexpr UINT kOpen = 7701;
constexpr int kCount = 1001, kNested = 1002;

const char8_t kResources[] = u8R"rc(
7971 MENU
BEGIN
    POPUP "文件(&F)"
    BEGIN
        MENUITEM "打开(&O)\tCtrl+O", 7701
    END
END
7971 ACCELERATORS
BEGIN
    0x4F, 7701, VIRTKEY, CONTROL
    0x70, 7701, VIRTKEY
END
STRINGTABLE
BEGIN
    7971, "模态测试"
    7701, "打开\n打开"
END
7972 DIALOG 0, 0, 200, 80
STYLE 0x80C800C0
CAPTION "外层对话框"
FONT 9, "宋体"
BEGIN
    CONTROL "计数", 1001, "Button", 0x50010000, 10, 10, 50, 14
    CONTROL "嵌套", 1002, "Button", 0x50010000, 70, 10, 50, 14
    CONTROL "确定", 1, "Button", 0x50010001, 40, 50, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 110, 50, 50, 14
END
7973 DIALOG 0, 0, 160, 60
STYLE 0x80C800C0
CAPTION "内层对话框"
FONT 9, "宋体"
BEGIN
    CONTROL "确定", 1, "Button", 0x50010001, 20, 30, 50, 14
    CONTROL "取消", 2, "Button", 0x50010000, 90, 30, 50, 14
END
)rc";

void LoadResources() {
    static const bool loaded =
        CResourceData::Get().LoadText(reinterpret_cast<const char*>(kResources), "ModalTest") != FALSE;
    ASSERT_TRUE(loaded);
}

// A left click at a client point of the window, sent to its top-level window.
void ClickAt(CWnd* wnd, CPoint client) {
    wnd->ClientToScreen(&client);
    QWindow* top = WidgetOf(wnd)->window()->windowHandle();
    ASSERT_NE(top, nullptr);
    QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFromGlobal(QPoint(client.x, client.y)));
}

void ClickCentre(CWnd* wnd) {
    CRect r;
    wnd->GetClientRect(&r);
    ClickAt(wnd, r.CenterPoint());
}

// Ctrl+O at the top-level window of wnd.
void MenuKeyAt(CWnd* wnd) {
    QWindow* top = WidgetOf(wnd)->window()->windowHandle();
    ASSERT_NE(top, nullptr);
    QTest::keyClick(top, Qt::Key_O, Qt::ControlModifier);
}

// A window that counts the presses it gets.
class CPressCounter : public CWnd {
public:
    int presses = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_LBUTTONDOWN) ++presses;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CModalFrame : public CMDIFrameWnd {
public:
    CToolBar m_wndToolBar;
    int opened = 0;

protected:
    void OnOpen() { ++opened; }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CModalFrame, CMDIFrameWnd)
    ON_COMMAND(kOpen, OnOpen)
END_MESSAGE_MAP()

// An MDI child with a window that counts presses over its upper half and a list
// box (a native control) over the lower half.
struct Child {
    CMDIChildWnd* frame = nullptr;
    CPressCounter* view = nullptr;
    CListBox* list = nullptr;
};

class CCountDlg : public CDialog {
public:
    explicit CCountDlg(CWnd* parent) : CDialog(7972, parent) {}
    int counted = 0;
    std::function<void()> nested;

protected:
    void OnCount() { ++counted; }
    void OnNested() {
        if (nested) nested();
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCountDlg, CDialog)
    ON_BN_CLICKED(kCount, OnCount)
    ON_BN_CLICKED(kNested, OnNested)
END_MESSAGE_MAP()

class ModalTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        LoadResources();
        AfxSetMessageBoxHook(nullptr);
        m_frame = new CModalFrame;
        ASSERT_TRUE(m_frame->LoadFrame(7971, WS_OVERLAPPEDWINDOW));
        m_frame->SetWindowPos(nullptr, 20, 20, 900, 640, SWP_NOZORDER);
        m_frame->EnableDocking(CBRS_ALIGN_ANY);
        CToolBar& tb = m_frame->m_wndToolBar;
        ASSERT_TRUE(tb.CreateEx(m_frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC));
        const UINT ids[] = {kOpen};
        ASSERT_TRUE(tb.SetButtons(ids, 1));
        tb.SetSizes(SIZE{42, 38}, SIZE{32, 32});
        tb.EnableDocking(CBRS_ALIGN_ANY);
        m_frame->DockControlBar(&tb, AFX_IDW_DOCKBAR_TOP);
        m_frame->ShowWindow(SW_SHOW);
        m_frame->RecalcLayout();
        for (Child* c : {&m_a, &m_b}) {
            c->frame = new CMDIChildWnd;
            ASSERT_TRUE(c->frame->Create(nullptr, c == &m_a ? "甲" : "乙", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                         CFrameWnd::rectDefault, m_frame));
            c->view = new CPressCounter;
            ASSERT_TRUE(c->view->CreateEx(0, nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 60), c->frame,
                                          AFX_IDW_PANE_FIRST));
            c->list = new CListBox;
            ASSERT_TRUE(c->list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 70, 200, 140), c->frame, 100));
            c->list->AddString("一");
        }
        m_frame->MDITile(MDITILE_VERTICAL);
        m_a.frame->MDIActivate();
        tb.OnUpdateCmdUI(m_frame, TRUE);
        ASSERT_TRUE(tb.IsButtonEnabled(kOpen));
        PumpFor(20);
    }
    void TearDown() override {
        for (Child* c : {&m_a, &m_b}) {
            delete c->view;
            delete c->list;
        }
        m_frame->DestroyWindow();
        PumpFor(10);
    }

    // Clicks the tool bar button, presses the menu key, clicks the view and the
    // list of the inactive child; answers what reached the frame: the commands
    // and whether the child was activated or its view pressed.
    struct Reached {
        int commands = 0;
        bool activated = false;
        bool pressed = false;
    };
    Reached UseTheFrame() {
        const int opened = m_frame->opened;
        const int presses = m_b.view->presses;
        CRect button;
        m_frame->m_wndToolBar.GetItemRect(0, &button);
        ClickAt(&m_frame->m_wndToolBar, button.CenterPoint());
        MenuKeyAt(m_frame);
        // A key message posted to the frame meets its accelerators too (F1).
        m_frame->PostMessage(WM_KEYDOWN, VK_F1, 1);
        Reached r;
        ClickCentre(m_b.view);
        Flush();
        r.activated = m_frame->MDIGetActive() == m_b.frame;
        m_a.frame->MDIActivate();
        ClickCentre(m_b.list);
        Flush();
        r.activated = r.activated || m_frame->MDIGetActive() == m_b.frame;
        m_a.frame->MDIActivate();
        r.commands = m_frame->opened - opened;
        r.pressed = m_b.view->presses != presses;
        return r;
    }

    // Everything posted so far has been handled when this returns.
    void Flush() {
        bool done = false;
        QTimer::singleShot(0, [&] { done = true; });
        EXPECT_TRUE(PumpUntil([&] { return done; }));
        PumpWaitingMessages();
    }

    CModalFrame* m_frame = nullptr;
    Child m_a, m_b;
};

TEST_F(ModalTest, TheFrameTakesInputBeforeAndAfterADialogButNotWhileItRuns) {
    const Reached before = UseTheFrame();
    EXPECT_EQ(before.commands, 3);  // the button and the two keys
    EXPECT_TRUE(before.pressed);
    EXPECT_TRUE(before.activated);

    CCountDlg dlg(m_frame);
    Reached during;
    BOOL frameEnabled = TRUE;
    int countedByClick = 0;
    bool dialogForward = false;
    CDialogDriver driver("外层对话框", [&](CWnd* active) {
        frameEnabled = m_frame->IsWindowEnabled();
        during = UseTheFrame();
        // A press on the frame brings the dialog forward, where the next keys go.
        m_frame->SetActiveWindow();
        PumpUntil([&] { return CWnd::GetActiveWindow() == m_frame; }, 1000);
        ClickCentre(m_b.view);
        dialogForward = PumpUntil([&] { return CWnd::GetActiveWindow() == active; }, 1000);
        // The dialog's own buttons work meanwhile.
        ClickCentre(active->GetDlgItem(kCount));
        Flush();
        countedByClick = dlg.counted;
        ClickCentre(active->GetDlgItem(IDOK));
    });
    ASSERT_TRUE(driver.Start());
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_TRUE(driver.m_bActed);
    EXPECT_FALSE(frameEnabled);
    EXPECT_EQ(during.commands, 0) << "the tool bar button or a menu key reached the frame";
    EXPECT_FALSE(during.pressed) << "a click reached a child window of the frame";
    EXPECT_FALSE(during.activated) << "a click activated an MDI child of the frame";
    EXPECT_EQ(countedByClick, 1);
    EXPECT_TRUE(dialogForward) << "a press on the frame left the dialog behind";

    EXPECT_TRUE(m_frame->IsWindowEnabled());
    const Reached after = UseTheFrame();
    EXPECT_EQ(after.commands, 3);
    EXPECT_TRUE(after.pressed);
    EXPECT_TRUE(after.activated);
}

TEST_F(ModalTest, AFrameDisabledBeforeTheDialogStaysDisabled) {
    m_frame->EnableWindow(FALSE);
    CCountDlg dlg(m_frame);
    CDialogDriver driver("外层对话框", [](CWnd* active) { ClickCentre(active->GetDlgItem(IDCANCEL)); });
    ASSERT_TRUE(driver.Start());
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(m_frame->IsWindowEnabled());
    const Reached r = UseTheFrame();
    EXPECT_EQ(r.commands, 0);
    EXPECT_FALSE(r.pressed);
    m_frame->EnableWindow(TRUE);
}

// A message box, a common dialog or a second dialog opened from the dialog: while it runs the dialog
// takes no input either; when it ends the dialog works again and the frame stays
// disabled; when the dialog ends the frame works again.
TEST_F(ModalTest, NestedModalWindowsRestoreEachLevel) {
    struct Case {
        const char* name;
        std::function<void(CCountDlg&)> open;  // runs the nested modal window from the dialog
    };
    const Case cases[] = {
        {"message box of the dialog", [](CCountDlg& dlg) { dlg.MessageBox("嵌套的提示", "提示", MB_OKCANCEL); }},
        {"message box of the program", [](CCountDlg&) { AfxMessageBox("嵌套的提示", MB_OKCANCEL); }},
        {"dialog without a parent", [](CCountDlg&) {
             CDialog inner(7973);
             inner.DoModal();
         }},
        {"file dialog of the dialog", [](CCountDlg& dlg) { CFileDialog(TRUE, nullptr, nullptr, 0, "全部|*.*||", &dlg).DoModal(); }},
        {"colour dialog of the dialog", [](CCountDlg& dlg) { CColorDialog(RGB(1, 2, 3), 0, &dlg).DoModal(); }},
        {"font dialog of the dialog", [](CCountDlg& dlg) { CFontDialog(nullptr, CF_SCREENFONTS, nullptr, &dlg).DoModal(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCountDlg dlg(m_frame);
        BOOL dlgEnabledInside = TRUE, frameEnabledInside = TRUE, dlgEnabledAfter = FALSE, frameEnabledAfter = TRUE;
        int countedInside = -1, countedAfter = -1;
        Reached frameInside;
        bool nestedSeen = false;
        // Checks made while the nested window runs, then a click that ends it.
        auto inside = [&](QWidget* end) {
            nestedSeen = true;
            dlgEnabledInside = dlg.IsWindowEnabled();
            frameEnabledInside = m_frame->IsWindowEnabled();
            ClickCentre(dlg.GetDlgItem(kCount));
            frameInside = UseTheFrame();
            Flush();
            countedInside = dlg.counted;
            QTest::mouseClick(end, Qt::LeftButton);
        };
        dlg.nested = [&] {
            // Message boxes and common dialogs are Qt's; the second dialog is one of ours.
            std::function<void()> poll;
            poll = [&] {
                // Qt's dialogs end by their button box's cancel button (a box of one
                // button by that one).
                if (auto* qdlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    auto* buttons = qdlg->findChild<QDialogButtonBox*>();
                    if (buttons != nullptr && !buttons->buttons().isEmpty()) {
                        QAbstractButton* end = buttons->buttons().front();
                        for (QAbstractButton* b : buttons->buttons())
                            if (buttons->buttonRole(b) == QDialogButtonBox::RejectRole) end = b;
                        inside(end);
                        return;
                    }
                }
                CWnd* active = CWnd::GetActiveWindow();
                if (active != nullptr && active->GetWindowText() == "内层对话框") {
                    inside(WidgetOf(active->GetDlgItem(IDOK)));
                    return;
                }
                QTimer::singleShot(20, poll);
            };
            QTimer::singleShot(20, poll);
            c.open(dlg);
            dlgEnabledAfter = dlg.IsWindowEnabled();
            frameEnabledAfter = m_frame->IsWindowEnabled();
        };
        CDialogDriver driver("外层对话框", [&](CWnd* active) {
            ClickCentre(active->GetDlgItem(kNested));
            Flush();
            countedAfter = dlg.counted;
            ClickCentre(active->GetDlgItem(kCount));
            Flush();
            countedAfter = dlg.counted - countedAfter;
            ClickCentre(active->GetDlgItem(IDCANCEL));
        });
        ASSERT_TRUE(driver.Start());
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        ASSERT_TRUE(nestedSeen);
        EXPECT_FALSE(dlgEnabledInside);
        EXPECT_FALSE(frameEnabledInside);
        EXPECT_EQ(countedInside, 0) << "a click reached the dialog under the nested window";
        EXPECT_EQ(frameInside.commands, 0);
        EXPECT_FALSE(frameInside.pressed);
        EXPECT_TRUE(dlgEnabledAfter);
        EXPECT_FALSE(frameEnabledAfter);
        EXPECT_EQ(countedAfter, 1) << "the dialog took no input after the nested window";
        EXPECT_TRUE(m_frame->IsWindowEnabled());
        const Reached after = UseTheFrame();
        EXPECT_EQ(after.commands, 3);
        EXPECT_TRUE(after.pressed);
    }
}

// A program made of one dialog makes it its main window before it runs it: the
// dialog is then its own would-be owner and must not lock itself out.
TEST(ModalMainWindowTest, ADialogThatIsTheMainWindowTakesInputAndEnds) {
    EnsureUi();
    LoadResources();
    AfxSetMessageBoxHook(nullptr);
    CWinApp* app = AfxGetApp();
    ASSERT_NE(app, nullptr);
    CWnd* oldMain = app->m_pMainWnd;
    CCountDlg dlg(nullptr);
    app->m_pMainWnd = &dlg;
    BOOL enabledWhileRunning = FALSE;
    int counted = -1;
    CDialogDriver driver("外层对话框", [&](CWnd* active) {
        enabledWhileRunning = active->IsWindowEnabled();
        if (!enabledWhileRunning) {
            app->m_pMainWnd = oldMain;
            dlg.EndDialog(IDABORT);  // no click or key could end it
            return;
        }
        ClickCentre(active->GetDlgItem(kCount));
        PumpUntil([&] { return dlg.counted > 0; }, 1000);
        counted = dlg.counted;
        // The main window's end would ask the whole program to quit, which the
        // tests after this one in the same process must not inherit.
        app->m_pMainWnd = oldMain;
        QTest::keyClick(WidgetOf(active)->window()->windowHandle(), Qt::Key_Escape);
    });
    ASSERT_TRUE(driver.Start());
    const INT_PTR result = dlg.DoModal();
    app->m_pMainWnd = oldMain;
    ASSERT_TRUE(driver.m_bActed);
    EXPECT_TRUE(enabledWhileRunning) << "the dialog disabled itself";
    EXPECT_EQ(counted, 1) << "a click on the dialog's button did nothing";
    EXPECT_EQ(result, IDCANCEL) << "Esc did not end the dialog";
}

}  // namespace

// A box with a short message is still as wide as its caption and the buttons of a
// title bar, so a window manager shows the whole caption.
TEST(MessageBoxWidthTest, TheBoxIsAsWideAsItsCaption) {
    EnsureUi();
    AfxSetMessageBoxHook(nullptr);
    const struct {
        const char* text;
        const char* caption;
    } cases[] = {{"用户名或密码错误", "KVPLA"}, {"错", "区域规则设置模块 - 一个很长的标题"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        int width = 0, needed = 0;
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            width = box->width();
            needed = QFontMetrics(box->font()).horizontalAdvance(box->windowTitle()) + 100;
            box->reject();
        });
        timer->start();
        MessageBox(nullptr, c.text, c.caption, MB_OK);
        EXPECT_GT(width, 0);
        EXPECT_GE(width, needed);
    }
}
