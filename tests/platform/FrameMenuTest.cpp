// Menu bars of frames: built from the resource data, the update pass when a
// pop-up opens, commands into the frame's routing, the MDI window list, and the
// owner-draw hook of a derived menu class.
#include "FrameWnd.h"
#include "MDIChildWnd.h"
#include "MDIFrameWnd.h"
#include "CmdUI.h"
#include "Menu.h"
#include "ResourceData.h"
#include "UiTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

#include "qt/MenuQt.h"
#include "qt/WndPrivate.h"

namespace {

QString U(const char8_t* s) { return QString::fromUtf8(reinterpret_cast<const char*>(s)); }

const char8_t kMenus[] = u8R"rc(
7901 MENU
BEGIN
    POPUP "文件(&F)"
    BEGIN
        MENUITEM "打开(&O)\tCtrl+O", 7001
        MENUITEM "禁用", 7002
        MENUITEM SEPARATOR
        MENUITEM "勾选", 7003
        MENUITEM "无处理", 7004
        MENUITEM SEPARATOR
        MENUITEM "退出(&X)", 57665
    END
    POPUP "窗口(&W)"
    BEGIN
        MENUITEM "层叠窗口", 57650
        MENUITEM "平铺窗口", 57651
    END
    MENUITEM "帮助", 7006
END
7901 ACCELERATORS
BEGIN
    0x4F, 7001, VIRTKEY, CONTROL
END
STRINGTABLE
BEGIN
    7901, "菜单测试\nDoc"
END
)rc";

void LoadMenus() {
    static const bool loaded = CResourceData::Get().LoadText(reinterpret_cast<const char*>(kMenus), "FrameMenuTest") != FALSE;
    ASSERT_TRUE(loaded);
}

QMenuBar* BarOfTopLevel(const CWnd& frame) {
    CRect r;
    frame.GetWindowRect(&r);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->geometry().topLeft() != QPoint(r.left, r.top)) continue;
        if (auto* bar = w->findChild<QMenuBar*>()) return bar;
    }
    return nullptr;
}

QMenu* OpenPopup(QMenuBar* bar, int index) {
    QMenu* m = bar->actions().at(index)->menu();
    if (m != nullptr) emit m->aboutToShow();
    return m;
}

QAction* ActionFor(QMenu* m, UINT id) {
    for (QAction* a : m->actions())
        if (a->data().toUInt() == id && !a->isSeparator()) return a;
    return nullptr;
}

class CMenuFrame;
QWidget* WidgetOfFrameClient(CWnd& frame);

class CMenuFrame : public CFrameWnd {
public:
    int opened = 0;
    int helped = 0;
    int closes = 0;
    bool keepOpen = false;

protected:
    afx_msg void OnClose() {
        ++closes;
        if (!keepOpen) CFrameWnd::OnClose();
    }
    void OnOpen() { ++opened; }
    void OnDisabled() {}
    void OnChecked() {}
    void OnHelp() { ++helped; }
    void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    void OnUpdateChecked(CCmdUI* pCmdUI) {
        pCmdUI->SetCheck(1);
        pCmdUI->SetText("新文字");
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuFrame, CFrameWnd)
    ON_WM_CLOSE()
    ON_COMMAND(7001, OnOpen)
    ON_COMMAND(7002, OnDisabled)
    ON_COMMAND(7003, OnChecked)
    ON_COMMAND(7006, OnHelp)
    ON_UPDATE_COMMAND_UI(7002, OnUpdateDisabled)
    ON_UPDATE_COMMAND_UI(7003, OnUpdateChecked)
END_MESSAGE_MAP()

// An owner-drawn menu class: the frame answers nothing, so the items come here.
class COwnerMenu : public CMenu {
public:
    int measured = 0;
    std::uintptr_t lastData = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override {
        ++measured;
        lastData = mis->itemData;
        mis->itemWidth = 120;
        mis->itemHeight = 22;
    }
};

TEST(FrameMenu, BarFromResourceRunsUpdatePassAndRoutesCommands) {
    EnsureUi();
    LoadMenus();
    auto* frame = new CMenuFrame;
    ASSERT_TRUE(frame->LoadFrame(7901, WS_OVERLAPPEDWINDOW));
    EXPECT_EQ(frame->GetTitle(), "菜单测试");
    frame->SetWindowPos(nullptr, 30, 40, 640, 480, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    ASSERT_NE(frame->GetMenu(), nullptr);
    EXPECT_EQ(frame->GetMenu()->GetMenuItemCount(), 3u);

    QMenuBar* bar = BarOfTopLevel(*frame);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions().at(0)->text(), U(u8"文件(&F)"));

    // The bar sits above the client area, outside it.
    CRect window, client;
    frame->GetWindowRect(&window);
    frame->GetClientRect(&client);
    CPoint origin(0, 0);
    frame->ClientToScreen(&origin);
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(origin.y - window.top, bar->height());
    EXPECT_EQ(client.Height(), window.Height() - bar->height());

    // Opening the pop-up runs the update handlers through the frame.
    QMenu* file = OpenPopup(bar, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(ActionFor(file, 7002), nullptr);
    EXPECT_TRUE(ActionFor(file, 7001)->isEnabled());
    EXPECT_FALSE(ActionFor(file, 7002)->isEnabled());
    EXPECT_TRUE(ActionFor(file, 7003)->isChecked());
    EXPECT_EQ(ActionFor(file, 7003)->text(), U(u8"新文字"));
    EXPECT_FALSE(ActionFor(file, 7004)->isEnabled());  // nobody handles it
    EXPECT_EQ(frame->GetMenu()->GetMenuState(7002, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    // A chosen item and a top-level command item reach the frame's map.
    ActionFor(file, 7001)->trigger();
    bar->actions().at(2)->trigger();
    EXPECT_TRUE(PumpUntil([&] { return frame->opened == 1 && frame->helped == 1; }));

    // The accelerator table of the same id works in the frame.
    QWidget* top = bar->parentWidget();
    top->activateWindow();
    QTest::keyClick(top, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return frame->opened == 2; }, 1000));

    // A context menu with the frame as owner gets the same update pass.
    CMenu context;
    context.CreatePopupMenu();
    context.AppendMenu(MF_STRING, 7002, "禁用");
    context.AppendMenu(MF_STRING, 7001, "打开");
    QTimer::singleShot(50, [] { EndMenu(7001); });
    EXPECT_EQ(context.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100, frame), 7001);
    EXPECT_EQ(context.GetMenuState(7002, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);

    // A derived menu class draws its own owner-drawn items.
    COwnerMenu od;
    od.CreatePopupMenu();
    od.AppendMenu(MF_OWNERDRAW, 7001, reinterpret_cast<LPCTSTR>(static_cast<std::uintptr_t>(0x5150)));
    frame->GetMenu()->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(od.m_hMenu), "自绘");
    frame->DrawMenuBar();
    bar = BarOfTopLevel(*frame);
    ASSERT_EQ(bar->actions().size(), 4);
    OpenPopup(bar, 3);
    EXPECT_EQ(od.measured, 1);
    EXPECT_EQ(od.lastData, 0x5150u);

    // Without a menu the client area takes the strip back.
    EXPECT_TRUE(frame->SetMenu(nullptr));
    frame->GetClientRect(&client);
    EXPECT_EQ(client.Height(), window.Height());
    frame->DestroyWindow();
}

// The widget of the frame's client area, where keys arrive when nothing else has the focus.
QWidget* WidgetOfFrameClient(CWnd& frame) { return WidgetOf(&frame); }

TEST(FrameMenu, ExitIsEnabledEverywhereAndClosesTheMainWindow) {
    // The application object answers "退出" for every program: the main window gets
    // the close its close box sends, so it may still ask and stay.
    EnsureUi();
    LoadMenus();
    auto* frame = new CMenuFrame;
    ASSERT_TRUE(frame->LoadFrame(7901, WS_OVERLAPPEDWINDOW));
    frame->ShowWindow(SW_SHOW);
    CWinApp* app = AfxGetApp();
    CWnd* oldMain = app->m_pMainWnd;
    app->m_pMainWnd = frame;
    QMenuBar* bar = BarOfTopLevel(*frame);
    ASSERT_NE(bar, nullptr);
    QMenu* file = OpenPopup(bar, 0);
    ASSERT_NE(ActionFor(file, ID_APP_EXIT), nullptr);
    EXPECT_TRUE(ActionFor(file, ID_APP_EXIT)->isEnabled());
    frame->keepOpen = true;
    ActionFor(file, ID_APP_EXIT)->trigger();
    EXPECT_TRUE(PumpUntil([&] { return frame->closes == 1; }));
    EXPECT_TRUE(::IsWindow(frame->GetSafeHwnd()));
    // A context menu owned by the frame offers it too.
    CMenu context;
    context.CreatePopupMenu();
    context.AppendMenu(MF_STRING, ID_APP_EXIT, "退出");
    QTimer::singleShot(50, [] { EndMenu(0); });
    context.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100, frame);
    EXPECT_EQ(context.GetMenuState(ID_APP_EXIT, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // Not kept open, the window goes.
    app->m_pMainWnd = nullptr;
    frame->keepOpen = false;
    const HWND h = frame->GetSafeHwnd();
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_EQ(frame->closes, 1);  // not the main window any more: nothing to close
    app->m_pMainWnd = frame;
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(app->m_pMainWnd, nullptr);
    // The main window gone, the application quits: its loop takes the quit and ends
    // (and no later modal loop of this program ends by it). A quit that never came
    // ends the loop with 1 instead of hanging.
    QTimer missing;
    missing.setSingleShot(true);
    QObject::connect(&missing, &QTimer::timeout, [] { PostQuitMessage(1); });
    missing.start(10000);
    EXPECT_EQ(app->Run(), 0);
    app->m_pMainWnd = oldMain;
}

TEST(FrameMenu, TitlesOpenFromTheKeyboard) {
    // Alt with a title's underlined letter opens its pop-up; F10 and Alt alone put
    // the bar in keyboard mode on its first title.
    EnsureUi();
    LoadMenus();
    auto* frame = new CMenuFrame;
    ASSERT_TRUE(frame->LoadFrame(7901, WS_OVERLAPPEDWINDOW));
    frame->ShowWindow(SW_SHOW);
    QMenuBar* bar = BarOfTopLevel(*frame);
    ASSERT_NE(bar, nullptr);
    QWidget* top = bar->parentWidget();
    top->activateWindow();
    auto closeAll = [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QTest::keyClick(bar, Qt::Key_Escape);
        QTest::keyClick(bar, Qt::Key_Escape);
        PumpFor(30);
    };
    struct Case {
        const char* name;
        std::function<void()> press;
        int popupIndex;  // the pop-up that opens, -1: the bar highlights its first title only
    } cases[] = {
        {"Alt+F", [&] { QTest::keyClick(WidgetOfFrameClient(*frame), Qt::Key_F, Qt::AltModifier); }, 0},
        {"Alt+W", [&] { QTest::keyClick(WidgetOfFrameClient(*frame), Qt::Key_W, Qt::AltModifier); }, 1},
        {"F10", [&] { QTest::keyClick(WidgetOfFrameClient(*frame), Qt::Key_F10); }, -1},
        {"Alt alone",
         [&] {
             QWidget* w = WidgetOfFrameClient(*frame);
             QTest::keyPress(w, Qt::Key_Alt, Qt::AltModifier);
             QTest::keyRelease(w, Qt::Key_Alt, Qt::NoModifier);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        if (c.popupIndex >= 0) {
            QMenu* expected = bar->actions().at(c.popupIndex)->menu();
            EXPECT_TRUE(PumpUntil([&] { return expected->isVisible(); }, 1000));
        } else {
            EXPECT_TRUE(PumpUntil([&] { return bar->activeAction() == bar->actions().at(0); }, 1000));
        }
        closeAll();
    }
    frame->DestroyWindow();
}

class CListMain : public CMDIFrameWnd {};

TEST(FrameMenu, MdiWindowMenuListsChildrenAndActivates) {
    EnsureUi();
    LoadMenus();
    auto* frame = new CListMain;
    ASSERT_TRUE(frame->LoadFrame(7901, WS_OVERLAPPEDWINDOW));
    frame->SetWindowPos(nullptr, 60, 70, 700, 500, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    CWnd* oldMain = AfxGetApp()->m_pMainWnd;
    AfxGetApp()->m_pMainWnd = frame;
    auto* a = new CMDIChildWnd;
    auto* b = new CMDIChildWnd;
    ASSERT_TRUE(a->Create(nullptr, "车辆一", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame));
    ASSERT_TRUE(b->Create(nullptr, "车辆二", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, frame));
    b->MDIActivate();
    ASSERT_EQ(frame->MDIGetActive(), b);

    QMenuBar* bar = BarOfTopLevel(*frame);
    ASSERT_NE(bar, nullptr);
    for (int round = 0; round < 2; ++round) {  // the list is not added twice
        QMenu* windows = OpenPopup(bar, 1);
        ASSERT_NE(windows, nullptr);
        QAction* first = ActionFor(windows, CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD);
        QAction* second = ActionFor(windows, CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD + 1);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->text(), U(u8"&1 车辆一"));
        EXPECT_FALSE(first->isChecked());
        EXPECT_TRUE(second->isChecked());
        EXPECT_TRUE(ActionFor(windows, 57650)->isEnabled());  // cascade has its handler
        EXPECT_EQ(windows->actions().size(), 2 + 1 + 2);
    }
    CMenu* windowMenu = frame->GetMenu()->GetSubMenu(1);
    EXPECT_EQ(windowMenu->GetMenuItemCount(), 5u);

    ActionFor(OpenPopup(bar, 1), CMDIFrameWnd::AFX_IDM_FIRST_MDICHILD)->trigger();
    EXPECT_TRUE(PumpUntil([&] { return frame->MDIGetActive() == a; }));

    AfxGetApp()->m_pMainWnd = oldMain;
    frame->DestroyWindow();
    PumpFor(10);
}

// The bar's extension button shows only when its titles overflow the window: its
// picture is read when the button is first drawn, and it is the style's own.
TEST(FrameMenu, TheExtensionButtonReadsItsPictureWhenItFirstShows) {
    EnsureUi();
    LoadMenus();
    const int readsBefore = menuqt::DeferredStandardIconReads();
    auto* frame = new CMenuFrame;
    ASSERT_TRUE(frame->LoadFrame(7901, WS_OVERLAPPEDWINDOW));
    frame->SetWindowPos(nullptr, 30, 40, 640, 480, SWP_NOZORDER);
    frame->ShowWindow(SW_SHOW);
    QMenuBar* bar = BarOfTopLevel(*frame);
    ASSERT_NE(bar, nullptr);
    auto* extension = bar->findChild<QToolButton*>("qt_menubar_ext_button");
    ASSERT_NE(extension, nullptr);
    PumpFor(50);
    EXPECT_FALSE(extension->isVisible());
    EXPECT_EQ(menuqt::DeferredStandardIconReads(), readsBefore);

    // Narrower than its titles, the bar shows the button, which opens the rest.
    frame->SetWindowPos(nullptr, 0, 0, 90, 480, SWP_NOZORDER | SWP_NOMOVE);
    ASSERT_TRUE(PumpUntil([&] { return extension->isVisible(); }));
    extension->repaint();
    EXPECT_EQ(menuqt::DeferredStandardIconReads(), readsBefore + 1);
    auto* style = dynamic_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    const QIcon own = style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar);
    for (int side : {8, 16, 32}) {
        const QImage shown = extension->icon().pixmap(QSize(side, side)).toImage();
        EXPECT_FALSE(shown.isNull()) << side;
        EXPECT_EQ(shown, own.pixmap(QSize(side, side)).toImage()) << side;
    }
    EXPECT_EQ(extension->icon().actualSize(QSize(64, 64)), own.actualSize(QSize(64, 64)));
    frame->DestroyWindow();
    PumpFor(10);
}

}  // namespace
