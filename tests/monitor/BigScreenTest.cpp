// "多车监控" over the picture map as the user sees it: the map's tiles and not an
// empty page, and the big-screen presentation "大屏演示" entered from the frame's
// menu by click and by key, left by the window's "退出大屏", by the menu and by Esc.
#include "AlarmPageBar.h"
#include "DockTreePageBar.h"
#include "FrameWithSim.h"
#include "MDIClientWndEx.h"
#include "MapViews.h"
#include "PictureDlg.h"
#include "ShowMapView.h"
#include "TavlinVer2.h"
#include "TileServer.h"
#include "VideoPageBar.h"
#include "platform/ItemViewTestSupport.h"
#include "platform/MenuPicker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <cmath>

namespace {

constexpr const char* kTitle = "多车监控";
constexpr UINT kBigScreen = 32770;

// Picture-map mode, the control's tiles from the tile stand-in.
class PictureMapWindow : public FrameWithSim {
protected:
    static void SetUpTestSuite() {
        FrameWithSim::SetUpTestSuite();
        // The picture panel and the big-screen page's dialog.
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/pages.rc"));
        InstallMapViews(nullptr);
    }
    void BeforeFrame() override {
        ASSERT_TRUE(m_tiles.Start(0));
        m_app->m_strServerFlag = "1";
        m_app->m_strBigScreenUrl = BigScreenUrl();
        m_app->m_strProxyIP = "127.0.0.1";
        m_app->m_nProxyPort = m_tiles.GetPort();
    }
    void TearDown() override {
        FrameWithSim::TearDown();
        m_tiles.Stop();
    }
    virtual std::string BigScreenUrl() { return {}; }
    CShowMapView* View() { return dynamic_cast<CShowMapView*>(m_frame->FindView(kTitle)); }
    CShowMapView* Open() {
        if (!View()) m_frame->OpenView(kTitle, FALSE);
        return View();
    }

    CTileServer m_tiles;
};

TEST_F(PictureMapWindow, ShowsTheControlsTilesAndNoEmptyPageOverThem) {
    CShowMapView* view = Open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->m_bMultiTavlinCreated);
    CWnd* doc = view->GetDocumentWindow();
    EXPECT_TRUE(doc == nullptr || !doc->IsWindowVisible()) << "the page's window would cover the map";
    for (QWidget* w : WidgetOf(view)->findChildren<QWidget*>())
        EXPECT_FALSE(w->isVisible() && std::string(w->metaObject()->className()) == "QWebEngineView")
            << "an empty page over the map";
    CTavlinVer2* map = view->m_pMultiTavlinVer2.get();
    CRect rc;
    map->GetClientRect(&rc);
    ASSERT_GT(rc.Width(), 100);
    // What the window shows is what the control draws: its tiles, not a blank page.
    const CPoint points[] = {rc.CenterPoint(), {rc.Width() / 4, rc.Height() / 4}, {rc.Width() * 3 / 4, rc.Height() / 3}};
    auto showsTheMap = [&] {
        CSnapshot window(view), control(map);
        for (const CPoint& p : points) {
            const COLORREF c = control.At(p.x, p.y);
            if (c == RGB(255, 255, 255) || c == CLR_INVALID || window.At(p.x, p.y) != c) return false;
        }
        return true;
    };
    EXPECT_TRUE(PumpUntil(showsTheMap, 15000));
}

class BigScreenWindow : public PictureMapWindow {
protected:
    std::string BigScreenUrl() override { return "http://127.0.0.1:9/bigscreen"; }

    QMenuBar* MenuBar() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* bar = w->findChild<QMenuBar*>(); bar && w->isVisible() && w == WidgetOf(m_frame)->window())
                return bar;
        return nullptr;
    }
    // The "查看" pop-up, its update pass run, and its big-screen entry.
    QAction* BigScreenEntry(QMenu** popup = nullptr) {
        QMenuBar* bar = MenuBar();
        if (!bar || bar->actions().size() < 2) return nullptr;
        QMenu* view = bar->actions().at(1)->menu();
        if (!view) return nullptr;
        emit view->aboutToShow();
        if (popup) *popup = view;
        for (QAction* a : view->actions())
            if (a->data().toUInt() == kBigScreen) return a;
        return nullptr;
    }
    bool Visible(CControlBar* bar) { return bar && bar->GetSafeHwnd() && bar->IsVisible(); }
    void ExpectBigScreen(CShowMapView* view) {
        EXPECT_TRUE(m_frame->IsBigScreen());
        EXPECT_TRUE(m_frame->GetClientWrapper()->IsFullScreen());
        EXPECT_FALSE(Visible(m_frame->GetTreeBar()));
        EXPECT_FALSE(Visible(m_frame->GetAlarmBar()));
        EXPECT_FALSE(Visible(m_frame->GetVideoBar()));
        EXPECT_TRUE(Visible(m_frame->GetBrowserBar()));
        // The window went back to its overview of the whole port.
        EXPECT_NEAR(view->m_pMultiTavlinVer2->getCenterLat(), 31.397654, 1e-3);
        EXPECT_EQ(view->m_pMultiTavlinVer2->getZoom(), 3);
    }
    void ExpectNormal() {
        EXPECT_FALSE(m_frame->IsBigScreen());
        EXPECT_FALSE(m_frame->GetClientWrapper()->IsFullScreen());
        EXPECT_TRUE(Visible(m_frame->GetTreeBar()));
        EXPECT_TRUE(Visible(m_frame->GetAlarmBar()));
        EXPECT_FALSE(Visible(m_frame->GetBrowserBar()));
    }
    // Moves the map off its overview, so that entering shows the reset.
    void MoveAway(CShowMapView* view) {
        view->m_pMultiTavlinVer2->setCenter(121.5, 31.2);
        view->m_pMultiTavlinVer2->setZoom(5);
    }
};

TEST_F(BigScreenWindow, TheEntryNeedsTheWindowAndTheAddress) {
    ASSERT_NE(m_frame->GetBrowserBar(), nullptr) << "picture-map mode has the big-screen page's bar";
    EXPECT_FALSE(Visible(m_frame->GetBrowserBar()));
    QAction* entry = BigScreenEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QString::fromUtf8(reinterpret_cast<const char*>(u8"大屏演示")));
    EXPECT_FALSE(entry->isEnabled()) << "no multi-vehicle window yet";
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(BigScreenEntry()->isEnabled());
    m_app->m_strBigScreenUrl.clear();
    EXPECT_FALSE(BigScreenEntry()->isEnabled()) << "no big-screen address";
    // A command that arrives anyway (a posted one) changes nothing.
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    EXPECT_FALSE(m_frame->IsBigScreen());
}

TEST_F(BigScreenWindow, EnteredByMenuClickAndLeftByTheWindowsMenu) {
    CShowMapView* view = Open();
    ASSERT_NE(view, nullptr);
    MoveAway(view);
    QMenu* popup = nullptr;
    QAction* entry = BigScreenEntry(&popup);
    ASSERT_TRUE(entry && entry->isEnabled());
    // The title is clicked, then the entry.
    QMenuBar* bar = MenuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(bar->actions().at(1)).center());
    ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); }, 2000));
    // Opening the pop-up made its entries anew.
    entry = nullptr;
    for (QAction* a : popup->actions())
        if (a->data().toUInt() == kBigScreen) entry = a;
    ASSERT_TRUE(entry && entry->isEnabled());
    const QPoint at = popup->actionGeometry(entry).center();
    QTest::mouseMove(popup, at);
    QTest::mouseMove(popup, at + QPoint(1, 0));
    QTest::mouseClick(popup, Qt::LeftButton, {}, at);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() != FALSE; }, 2000));
    ExpectBigScreen(view);

    // The big-screen layout: the strip across the top, the picture at the bottom left.
    ASSERT_NE(view->m_pPictureDlg, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return view->m_pPictureDlg->IsWindowVisible() != FALSE; }, 2000));
    CRect picture, window;
    view->m_pPictureDlg->GetWindowRect(&picture);
    view->ScreenToClient(&picture);
    view->GetClientRect(&window);
    EXPECT_EQ(picture.left, 0);
    EXPECT_EQ(picture.Width(), 180);
    EXPECT_EQ(picture.Height(), 180);
    EXPECT_EQ(picture.bottom, window.bottom);
    EXPECT_EQ(view->m_pPictureDlg->GetParent(), view);

    // The window's menu, opened with the right button on the map, offers the way back.
    CWnd* control = view->m_pMultiTavlinVer2->GetWindow(GW_CHILD);
    if (!control) control = view->m_pMultiTavlinVer2.get();
    CMenuPicker picker;
    picker.CreateEx(0, nullptr, "picker", WS_POPUP, RECT {0, 0, 1, 1}, nullptr, 0);
    picker.command = kBigScreen;
    picker.SetTimer(1, 100);
    MouseAt(control, 200, 200, Qt::RightButton);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() == FALSE; }, 3000));
    ExpectNormal();
    picker.DestroyWindow();
}

TEST_F(BigScreenWindow, EnteredByKeysAndLeftByEscOrTheMenuAgain) {
    CShowMapView* view = Open();
    ASSERT_NE(view, nullptr);
    QMenu* popup = nullptr;
    ASSERT_NE(BigScreenEntry(&popup), nullptr);
    QWidget* top = WidgetOf(m_frame)->window();
    auto enterByKeys = [&] {
        MoveAway(view);
        top->activateWindow();
        // Alt+V opens "查看"; its last entry is the big screen, one step up from the top.
        QTest::keyClick(WidgetOf(m_frame), Qt::Key_V, Qt::AltModifier);
        ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); }, 2000));
        QTest::keyClick(popup, Qt::Key_Up);
        QTest::keyClick(popup, Qt::Key_Return);
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() != FALSE; }, 2000));
        ExpectBigScreen(view);
    };
    enterByKeys();
    // Esc ends the whole presentation, not only its full screen.
    QTest::keyClick(WidgetOf(view), Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() == FALSE; }, 2000));
    ExpectNormal();
    enterByKeys();
    // The same entry, chosen again, ends it.
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    ExpectNormal();
}

}  // namespace
