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
#include "WebBrowserDlg.h"
#include "platform/ItemViewTestSupport.h"
#include "platform/MenuPicker.h"
#include "SysColors.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <cmath>
#include <filesystem>

namespace {

constexpr const char* kTitle = "多车监控";
constexpr UINT kBigScreen = 32770;

bool Visible(CControlBar* bar) { return bar && bar->GetSafeHwnd() && bar->IsVisible(); }

QMenuBar* MenuBarOf(CMainFrame* frame) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* bar = w->findChild<QMenuBar*>(); bar && w->isVisible() && w == WidgetOf(frame)->window()) return bar;
    return nullptr;
}

// The "查看" pop-up, its update pass run, and its big-screen entry.
QAction* BigScreenEntry(CMainFrame* frame, QMenu** popup = nullptr) {
    QMenuBar* bar = MenuBarOf(frame);
    if (!bar || bar->actions().size() < 2) return nullptr;
    QMenu* view = bar->actions().at(1)->menu();
    if (!view) return nullptr;
    emit view->aboutToShow();
    if (popup) *popup = view;
    for (QAction* a : view->actions())
        if (a->data().toUInt() == kBigScreen) return a;
    return nullptr;
}

// The menu's title is clicked, then the entry.
void ClickBigScreenEntry(CMainFrame* frame) {
    QMenu* popup = nullptr;
    QAction* entry = BigScreenEntry(frame, &popup);
    ASSERT_TRUE(entry && entry->isEnabled());
    QMenuBar* bar = MenuBarOf(frame);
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
    ASSERT_TRUE(PumpUntil([&] { return frame->IsBigScreen() != FALSE; }, 2000));
}

// Alt+V opens "查看"; its last entry is the big screen, one step up from the top.
void ChooseBigScreenByKeys(CMainFrame* frame) {
    QMenu* popup = nullptr;
    ASSERT_NE(BigScreenEntry(frame, &popup), nullptr);
    WidgetOf(frame)->window()->activateWindow();
    QTest::keyClick(WidgetOf(frame), Qt::Key_V, Qt::AltModifier);
    ASSERT_TRUE(PumpUntil([&] { return popup->isVisible(); }, 2000));
    QTest::keyClick(popup, Qt::Key_Up);
    QTest::keyClick(popup, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return frame->IsBigScreen() != FALSE; }, 2000));
}

// The bars of the big screen (the client area alone, the big-screen page beside
// it), or of the frame as it was.
void ExpectBars(CMainFrame* frame, bool bigScreen) {
    EXPECT_EQ(frame->IsBigScreen() != FALSE, bigScreen);
    EXPECT_EQ(frame->GetClientWrapper()->IsFullScreen() != FALSE, bigScreen);
    EXPECT_EQ(Visible(frame->GetTreeBar()), !bigScreen);
    EXPECT_EQ(Visible(frame->GetAlarmBar()), !bigScreen);
    if (bigScreen) {
        EXPECT_FALSE(Visible(frame->GetVideoBar()));
    }
    EXPECT_EQ(Visible(frame->GetBrowserBar()), bigScreen) << "the big-screen page";
}

// The frame with the map views and the tile stand-in.
class MapWindowFrame : public FrameWithSim {
protected:
    static void SetUpTestSuite() {
        FrameWithSim::SetUpTestSuite();
        // The picture panel and the big-screen page's dialog.
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/pages.rc"));
        InstallMapViews(nullptr);
    }
    void WriteSettings() override {
        ASSERT_TRUE(m_tiles.Start(0));
        FrameWithSim::WriteSettings();
    }
    void TearDown() override {
        FrameWithSim::TearDown();
        m_tiles.Stop();
    }

    CTileServer m_tiles;
};

// Picture-map mode, the control's tiles from the tile stand-in.
class PictureMapWindow : public MapWindowFrame {
protected:
    void BeforeFrame() override {
        m_app->m_strServerFlag = "1";
        m_app->m_strBigScreenUrl = BigScreenUrl();
        m_app->m_strProxyIP = "127.0.0.1";
        m_app->m_nProxyPort = m_tiles.GetPort();
    }
    virtual std::string BigScreenUrl() { return {}; }
    CShowMapView* View() { return dynamic_cast<CShowMapView*>(m_frame->FindView(kTitle)); }
    CShowMapView* Open() {
        if (!View()) m_frame->OpenView(kTitle, FALSE);
        return View();
    }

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

    void ExpectBigScreen(CShowMapView* view) {
        ExpectBars(m_frame, true);
        // The window went back to its overview of the whole port.
        EXPECT_NEAR(view->m_pMultiTavlinVer2->getCenterLat(), 31.397654, 1e-3);
        EXPECT_EQ(view->m_pMultiTavlinVer2->getZoom(), 3);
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
    QAction* entry = BigScreenEntry(m_frame);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), QString::fromUtf8(reinterpret_cast<const char*>(u8"大屏演示")));
    EXPECT_FALSE(entry->isEnabled()) << "no multi-vehicle window yet";
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(BigScreenEntry(m_frame)->isEnabled());
    m_app->m_strBigScreenUrl.clear();
    EXPECT_FALSE(BigScreenEntry(m_frame)->isEnabled()) << "no big-screen address";
    // A command that arrives anyway (a posted one) changes nothing.
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    EXPECT_FALSE(m_frame->IsBigScreen());
}

TEST_F(BigScreenWindow, EnteredByMenuClickAndLeftByTheWindowsMenu) {
    CShowMapView* view = Open();
    ASSERT_NE(view, nullptr);
    MoveAway(view);
    ClickBigScreenEntry(m_frame);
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
    ExpectBars(m_frame, false);
    picker.DestroyWindow();
}

TEST_F(BigScreenWindow, EnteredByKeysAndLeftByEscOrTheMenuAgain) {
    CShowMapView* view = Open();
    ASSERT_NE(view, nullptr);
    auto enterByKeys = [&] {
        MoveAway(view);
        ChooseBigScreenByKeys(m_frame);
        ExpectBigScreen(view);
    };
    enterByKeys();
    // Esc ends the whole presentation, not only its full screen.
    QTest::keyClick(WidgetOf(view), Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() == FALSE; }, 2000));
    ExpectBars(m_frame, false);
    enterByKeys();
    // The same entry, chosen again, ends it.
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    ExpectBars(m_frame, false);
}

// The multi-vehicle window closed under the presentation (a user switch, "关闭全部
// 窗口", a server given up close every window): the entry that ends it stays there.
TEST_F(BigScreenWindow, ItsWindowClosedTheEntryStillEndsIt) {
    CShowMapView* view = Open();
    ASSERT_NE(view, nullptr);
    MoveAway(view);
    ClickBigScreenEntry(m_frame);
    ExpectBigScreen(view);
    view->GetParentFrame()->SendMessage(WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->FindView(kTitle) == nullptr; }, 3000));
    ASSERT_TRUE(m_frame->IsBigScreen());
    QAction* entry = BigScreenEntry(m_frame);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isEnabled());
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    EXPECT_FALSE(m_frame->IsBigScreen());
    ExpectBars(m_frame, false);
}

// The web map (ServerFlag other than "1") with a big-screen address: the
// presentation has its page beside the map as over the picture map, and the page's
// map goes to the same overview of the port.
class WebMapBigScreen : public MapWindowFrame {
protected:
    void WriteSettings() override {
        MapWindowFrame::WriteSettings();
        // The map pages as the build packs them, over the tile stand-in.
        std::filesystem::copy(ORVEK_BIN_DIR "/mapabc", m_dir.Path() + "/mapabc", std::filesystem::copy_options::recursive);
        m_dir.Write("config.dat", m_dir.Read("config.dat") + "[MapSelect]\r\nTileUrl=http://127.0.0.1:" +
                                      std::to_string(m_tiles.GetPort()) + "/demo/{z}/{x}/{y}.gif\r\n");
    }
    void BeforeFrame() override {
        m_app->m_strServerFlag = "0";
        m_app->m_strBigScreenUrl = "http://127.0.0.1:9/bigscreen";
        m_app->m_strMapPage = "mapabc\\mapabc.html";
    }
    // The multi-vehicle window with its page ready, off the overview.
    CShowMapView* OpenAway() {
        m_frame->OpenView(kTitle, FALSE);
        auto* view = dynamic_cast<CShowMapView*>(m_frame->FindView(kTitle));
        if (!view || !PumpUntil([&] { return view->m_bMultiPageReady != FALSE && view->GetLngLatBounds(); }, 30000))
            return nullptr;
        view->CallPageFunction("setMCenterAndZoom", {CVariant(121.47), CVariant(31.23), CVariant(10L)});
        return view;
    }
    // The page's map shows the port at the picture map's overview level: the
    // control's level 3 is the page's 14, a tile of the one being a tile of the other.
    bool ShowsTheOverview(CShowMapView* view) {
        if (!view->GetLngLatBounds() || view->m_nZoom != 14) return false;
        const double lng = (view->m_dX0 + view->m_dX1) / 2 / view->m_nScale;
        const double lat = (view->m_dY0 + view->m_dY1) / 2 / view->m_nScale;
        return std::fabs(lng - 121.667391) < 1e-3 && std::fabs(lat - 31.397654) < 1e-3;
    }
};

TEST_F(WebMapBigScreen, ShowsThePageBesideTheMapAtTheOverviewByClickAndByKeys) {
    EXPECT_NE(m_frame->GetBrowserBar(), nullptr) << "the big-screen page's bar";
    EXPECT_FALSE(Visible(m_frame->GetBrowserBar()));
    CShowMapView* view = OpenAway();
    ASSERT_NE(view, nullptr) << "the page never got ready";
    ASSERT_FALSE(ShowsTheOverview(view));
    ClickBigScreenEntry(m_frame);
    ExpectBars(m_frame, true);
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheOverview(view); }, 5000))
        << "level " << view->m_nZoom << " at " << view->m_dX0 / view->m_nScale << ", " << view->m_dY0 / view->m_nScale;
    QTest::keyClick(WidgetOf(view), Qt::Key_Escape);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() == FALSE; }, 2000));
    ExpectBars(m_frame, false);

    view->CallPageFunction("setMCenterAndZoom", {CVariant(121.47), CVariant(31.23), CVariant(10L)});
    ASSERT_TRUE(PumpUntil([&] { return !ShowsTheOverview(view); }, 5000));
    ChooseBigScreenByKeys(m_frame);
    ExpectBars(m_frame, true);
    EXPECT_TRUE(PumpUntil([&] { return ShowsTheOverview(view); }, 5000));
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    ExpectBars(m_frame, false);
}

// Left again, the window's child frame looks as before: its border drawn all round
// at its old size, not only as far as the big screen's narrower area reached.
TEST_F(WebMapBigScreen, LeftAgainTheChildFrameDrawsItsBorderAllRound) {
    CShowMapView* view = OpenAway();
    ASSERT_NE(view, nullptr) << "the page never got ready";
    CWnd* child = view->GetParentFrame();
    ASSERT_NE(child, nullptr);
    m_frame->SetWindowPos(nullptr, 0, 0, 800, 800, SWP_NOZORDER);
    m_frame->MDIMaximize(child);
    PumpFor(300);
    ClickBigScreenEntry(m_frame);
    PumpFor(500);
    QTest::keyClick(WidgetOf(view), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return m_frame->IsBigScreen() == FALSE; }, 2000));
    PumpFor(500);
    CRect client;
    child->GetClientRect(&client);
    // What the main window shows there, as it is, not painted afresh.
    QWidget* top = WidgetOf(child)->window();
    const QPoint origin = WidgetOf(child)->mapTo(top, QPoint(1, 1));
    const QImage screen = QGuiApplication::primaryScreen()
                              ->grabWindow(top->winId(), origin.x() - 1, origin.y() - 1, client.Width() + 2,
                                           client.Height() + 2)
                              .toImage();
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const QRgb want = qRgb(GetRValue(frame), GetGValue(frame), GetBValue(frame)) & 0xFFFFFF;
    const int right = client.Width() + 1, bottom = client.Height() + 1;
    EXPECT_EQ(screen.pixel(right - 5, 0) & 0xFFFFFF, want) << "the top line at the right";
    EXPECT_EQ(screen.pixel(right - 5, bottom) & 0xFFFFFF, want) << "the bottom line at the right";
    EXPECT_EQ(screen.pixel(right, bottom / 2) & 0xFFFFFF, want) << "the right line";
    EXPECT_EQ(screen.pixel(0, bottom / 2) & 0xFFFFFF, want) << "the left line";
}

// Chosen while the map page still loads, the big-screen page, held till then, is
// asked for as its bar shows, not when the map page gets ready.
TEST_F(WebMapBigScreen, EnteredBeforeTheMapPageIsReadyAsksForItsPageAtOnce) {
    CVideoPageBar* bar = m_frame->GetBrowserBar();
    ASSERT_TRUE(bar && bar->GetPageCount() == 1);
    auto* dlg = dynamic_cast<CWebBrowserDlg*>(bar->GetPageItem(0)->window);
    ASSERT_NE(dlg, nullptr);
    m_frame->OpenView(kTitle, FALSE);
    auto* view = dynamic_cast<CShowMapView*>(m_frame->FindView(kTitle));
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->m_bMultiPageReady);
    EXPECT_TRUE(dlg->IsPageHeld());
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    ExpectBars(m_frame, true);
    EXPECT_FALSE(dlg->IsPageHeld());
    m_frame->SendMessage(WM_COMMAND, kBigScreen, 0);
    ExpectBars(m_frame, false);
}

}  // namespace
