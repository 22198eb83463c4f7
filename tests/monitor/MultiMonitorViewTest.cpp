// "多选监控" as a dispatcher meets it: clicks on the check tree's tick icons open
// the window and start a track per ticked vehicle, the link's records grow the
// tracks, unticking drops them, closing unticks the tree; and the tracks as they
// land in the picture map's layer.
#include "CarInfo.h"
#include "ComboBox.h"
#include "MultiCarFilterBar.h"
#include "ShowMapView.h"
#include "ClientMessages.h"
#include "DC.h"
#include "FrameWithSim.h"
#include "MapViews.h"
#include "GdiObjects.h"
#include "MultiMonitorTree.h"
#include "MultiMonitorView.h"
#include "TavlinVer2.h"
#include "SendGRPSMsgDlg.h"
#include "VehicleCheckTree.h"
#include "Menu.h"
#include "platform/ItemViewTestSupport.h"

#include <QMenu>
#include <QTimer>

#include <functional>

#include <string>
#include <vector>

namespace {

constexpr const char* kTitle = "多选监控";

class MultiSelectView : public FrameWithSim {
protected:
    void SetUp() override {
        FrameWithSim::SetUp();
        if (HasFatalFailure()) return;
        tree = m_frame->GetCheckTree();
        ASSERT_NE(tree, nullptr);
        // The frame keeps the tree without a page; the test shows it to click it.
        tree->SetWindowPos(nullptr, 0, 0, 240, 320, SWP_NOZORDER);
        tree->ShowWindow(SW_SHOW);
        root = tree->GetRootItem();
        if (!root) root = tree->InsertItem("一队", 0, 0);
        {
            CCarTableLock lock(m_frame->m_SocketManager);
            for (const auto& [id, car] : m_frame->m_SocketManager.m_mapCarList) {
                if (ids.size() == 2) break;
                ids.push_back(id);
            }
        }
        ASSERT_EQ(ids.size(), 2u);
        a = AddVehicle("甲", ids[0]);
        b = AddVehicle("乙", ids[1]);
        unknown = AddVehicle("无此车", "no-such-id");
        tree->Expand(root, TVE_EXPAND);
        PumpFor(20);
    }
    HTREEITEM AddVehicle(const char* text, const std::string& id) {
        HTREEITEM h = tree->InsertItem(text, 0, 0, root);
        tree->SetVehicleId(h, id);
        return h;
    }
    void ClickIcon(HTREEITEM h) {
        tree->EnsureVisible(h);
        PumpFor(10);
        CRect r;
        ASSERT_TRUE(tree->GetItemRect(h, &r, FALSE));
        const int y = (r.top + r.bottom) / 2;
        for (int x = 0; x < 240; ++x) {
            UINT flags = 0;
            if (tree->HitTest(CPoint(x, y), &flags) == h && (flags & TVHT_ONITEMICON)) {
                MouseAt(tree, x + 2, y);
                return;
            }
        }
        FAIL() << "no icon";
    }
    CMultiMonitorView* View() { return dynamic_cast<CMultiMonitorView*>(m_frame->FindView(kTitle)); }
    std::size_t TrackSize(const std::string& id) {
        CMultiMonitorView* view = View();
        if (!view) return 0;
        const auto tracks = view->Tracks();
        auto t = tracks.find(id);
        return t == tracks.end() ? 0 : t->second.size();
    }

    CMultiMonitorTree* tree = nullptr;
    HTREEITEM root = nullptr, a = nullptr, b = nullptr, unknown = nullptr;
    std::vector<std::string> ids;
};

TEST_F(MultiSelectView, TicksOpenTheWindowAndStartTracksThatTheLinkGrows) {
    ASSERT_EQ(View(), nullptr);
    ClickIcon(a);
    ASSERT_NE(View(), nullptr) << "the first tick opens the window";
    ASSERT_NE(View()->GetMap(), nullptr) << "the picture map is made from components.ini";
    EXPECT_EQ(View()->Tracks().size(), 1u);
    EXPECT_GE(TrackSize(ids[0]), 1u);
    // The simulator moves every vehicle ten times a second.
    EXPECT_TRUE(PumpUntil([&] { return TrackSize(ids[0]) >= 4; }, 5000));
    // A vehicle the table does not know adds nothing.
    ClickIcon(unknown);
    EXPECT_EQ(View()->Tracks().count("no-such-id"), 0u);
    ClickIcon(b);
    EXPECT_EQ(View()->Tracks().size(), 2u);
    // Unticking drops the track at once; ticking again starts a new one.
    const std::size_t before = TrackSize(ids[0]);
    ClickIcon(a);
    EXPECT_EQ(View()->Tracks().count(ids[0]), 0u);
    EXPECT_TRUE(tree->RemovedIds().empty()) << "the window empties the removed IDs";
    ClickIcon(a);
    EXPECT_GE(TrackSize(ids[0]), 1u);
    EXPECT_LT(TrackSize(ids[0]), before);
    // Only the ticked vehicles are tracked, whatever the link sends; the link is told
    // which they are, and hands the window no other vehicle's records.
    PumpFor(300);
    EXPECT_EQ(View()->Tracks().size(), 2u);
    CCarInfo probe;
    for (const std::string& id : ids) {
        probe.m_strCarID = id;
        EXPECT_EQ(m_frame->ViewWants(View()->GetSafeHwnd(), probe), View()->Tracks().count(id) == 1) << id;
    }

    // Closing unticks the first class and everything under it.
    CFrameWnd* child = m_frame->FindFrameByTitle(kTitle);
    ASSERT_NE(child, nullptr);
    child->SendMessage(WM_CLOSE);
    EXPECT_TRUE(PumpUntil([&] { return m_frame->FindFrameByTitle(kTitle) == nullptr; }, 2000));
    for (HTREEITEM h : {root, a, b, unknown}) EXPECT_EQ(tree->GetTick(h), 0) << tree->GetItemText(h);
    probe.m_strCarID = ids[0];
    EXPECT_TRUE(m_frame->ViewWants(nullptr, probe)) << "a window without a filter takes every record";
    const int* open = m_frame->ViewFlag(kTitle);
    EXPECT_TRUE(!open || *open == 0);
    // The next tick opens a new window with a single new track; the old selection
    // is reported as removed, which does no harm.
    ClickIcon(b);
    ASSERT_NE(View(), nullptr);
    EXPECT_EQ(View()->Tracks().size(), 1u);
    EXPECT_GE(TrackSize(ids[1]), 1u);
}

// A quiet simulator: the records the test sends are the only updates.
class MultiSelectDrawing : public MultiSelectView {
protected:
    void ConfigureSim(SimConfig& config) override { config.intervalMs = 600000; }
    void Place(const std::string& id, double lng, double lat, int heading) {
        CCarTableLock lock(m_frame->m_SocketManager);
        CCarInfo& car = *m_frame->m_SocketManager.m_mapCarList.at(id);
        car.m_dRawLng = lng;
        car.m_dRawLat = lat;
        car.m_nDirection = static_cast<std::int16_t>(heading);
        car.m_strStateText = "行驶";
    }
    void Send(const std::string& id, double lng, double lat, int heading) {
        CCarInfo car;
        car.m_strCarID = id;
        car.m_dRawLng = lng;
        car.m_dRawLat = lat;
        car.m_nDirection = static_cast<std::int16_t>(heading);
        car.m_strStateText = "行驶";
        View()->SendMessage(WM_CAR_DATA_UPDATE, reinterpret_cast<WPARAM>(&car), 0);
    }
};

TEST_F(MultiSelectDrawing, TracksAreBlueLinesWithHeadingMarksInTheLayer) {
    Place(ids[0], 121.50, 31.20, 90);
    Place(ids[1], 121.50, 31.21, 0);
    ClickIcon(a);
    ClickIcon(b);
    ASSERT_NE(View(), nullptr);
    CTavlinVer2* map = View()->GetMap();
    ASSERT_NE(map, nullptr);
    Send(ids[0], 121.52, 31.20, 90);
    Send("not-ticked", 121.53, 31.20, 90);  // ignored
    const auto tracks = View()->Tracks();
    ASSERT_EQ(tracks.at(ids[0]).size(), 2u);
    ASSERT_EQ(tracks.at(ids[1]).size(), 1u);

    // Where the points land: the same corrections and projection as the layer's.
    auto mapPoint = [&](double lng, double lat) {
        map->EncryptGPSUseCache(&lng, &lat);
        return std::pair<LONG, LONG>(map->getXbyLng(lng), map->getYbyLat(lat));
    };
    const auto p0 = mapPoint(121.50, 31.20), p1 = mapPoint(121.52, 31.20), q = mapPoint(121.50, 31.21);
    short shift = 0;
    while (((p1.first - p0.first) >> shift) > 200) ++shift;
    const LONG x0 = p0.first - (40 << shift), y0 = p0.second - (150 << shift);
    auto px = [&](std::pair<LONG, LONG> p) { return CPoint(int((p.first - x0) >> shift), int((p.second - y0) >> shift)); };
    const CPoint a0 = px(p0), a1 = px(p1), b0 = px(q);
    ASSERT_EQ(a0, CPoint(40, 150));
    ASSERT_GT(a1.x - a0.x, 60);
    ASSERT_LT(b0.y, a0.y - 20);

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 320, 240));
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 320, 240, RGB(255, 255, 255));
    View()->OnMemDCDraw(0, &dc, x0, y0, shift, 320, 240);
    const COLORREF track = 0xFF0000;
    // The line between the two points, away from the marks and the icon.
    EXPECT_EQ(dc.GetPixel((a0.x + a1.x) / 2, a0.y), track);
    // The heading mark (east): its corners lie 6 pixels out; inside it is filled.
    EXPECT_EQ(dc.GetPixel(a0.x - 2, a0.y + 3), track);
    EXPECT_EQ(dc.GetPixel(a0.x - 2, a0.y - 3), track);
    EXPECT_EQ(dc.GetPixel(a0.x - 9, a0.y + 6), RGB(255, 255, 255));
    // A track of one point: no line (its mark lies under its icon).
    EXPECT_EQ(dc.GetPixel(b0.x + 20, b0.y), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(b0.x - 20, b0.y), RGB(255, 255, 255));
    dc.SelectObject(old);
}

// "多车监控" on the big screen: the filter strip across the top of the window, and
// its "刷新" hands the choices to the window's filters.
class BigScreenFilter : public FrameWithSim {
protected:
    static void SetUpTestSuite() {
        FrameWithSim::SetUpTestSuite();
        InstallMapViews(nullptr);
    }
    void BeforeFrame() override {
        m_app->m_strServerFlag = "1";
        m_app->m_strBigScreenUrl = "http://127.0.0.1:9/bigscreen";
    }
};

TEST_F(BigScreenFilter, TheStripSitsAtTheTopAndRefreshSetsTheWindowsFilters) {
    if (!m_frame->FindView("多车监控")) m_frame->OpenView("多车监控", FALSE);
    auto* view = dynamic_cast<CShowMapView*>(m_frame->FindView("多车监控"));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_pFilterBar, nullptr);
    EXPECT_TRUE(view->m_bMultiTavlinCreated) << "the picture map";
    auto* bar = dynamic_cast<CMultiCarFilterBar*>(view->m_pFilterBar->GetBarWindow());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return bar->IsWindowVisible() != FALSE; }, 2000));
    EXPECT_EQ(bar->GetParent(), view);
    CRect rc, window;
    bar->GetWindowRect(&rc);
    view->ScreenToClient(&rc);
    view->GetWindowRect(&window);
    view->ScreenToClient(&window);
    EXPECT_EQ(rc.top, window.top + 2);
    EXPECT_GE(rc.Height(), 45);
    EXPECT_EQ(rc.Width(), window.Width());
    // Every filter and "刷新" inside the strip, however narrow the window.
    for (CWnd* c = bar->GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        CRect control;
        c->GetWindowRect(&control);
        bar->ScreenToClient(&control);
        EXPECT_LE(control.right, rc.Width()) << c->GetDlgCtrlID();
        EXPECT_LE(control.bottom, rc.Height()) << c->GetDlgCtrlID();
    }

    auto* type = dynamic_cast<CComboBox*>(bar->GetDlgItem(1435));
    auto* area = dynamic_cast<CComboBox*>(bar->GetDlgItem(1439));
    ASSERT_TRUE(type && area);
    type->SetCurSel(type->FindStringExact(-1, "叉车"));
    area->SetCurSel(area->FindStringExact(-1, "B区"));
    bar->GetDlgItem(1440)->SetWindowText("A1");
    CWnd* refresh = bar->GetDlgItem(1438);
    ASSERT_NE(refresh, nullptr);
    CRect button;
    refresh->GetClientRect(&button);
    MouseAt(refresh, button.Width() / 2, button.Height() / 2);
    EXPECT_TRUE(PumpUntil([&] { return view->m_strFilterType == "叉车"; }, 2000));
    EXPECT_EQ(view->m_strFilterArea, "B区");
    EXPECT_EQ(view->m_strFilterPlate, "A1");
    EXPECT_EQ(view->m_strFilterDept, "所有部门");
    EXPECT_EQ(view->m_strFilterTask, "所有任务");
}

TEST(MultiCarFilterBarFences, PolygonsReachTheWindowAsPairs) {
    CMultiCarFilterBar bar;
    bar.m_polygons[1] = CMultiCarFilterBar::ParsePolygon("121.1,31.1;121.2,31.2;121.3,31.1;tail");
    const auto fences = bar.GetFences();
    EXPECT_TRUE(fences[0].empty());
    EXPECT_EQ(fences[1], (std::vector<double>{121.1, 31.1, 121.2, 31.2, 121.3, 31.1}));
    bar.m_strCarType = "叉车";
    bar.m_strPlate = "A1";
    const auto texts = bar.GetFilterTexts();
    EXPECT_EQ(texts[0], "叉车");
    EXPECT_EQ(texts[5], "A1");
}

TEST(MultiMonitorViewRules, HeadingMarksAndTrackPoints) {
    struct Case {
        int heading;
        POINT corners[3];
    } cases[] = {
        {0, {{50, 44}, {55, 53}, {44, 53}}},    // sin/cos truncated towards zero
        {90, {{56, 50}, {47, 55}, {47, 44}}},
        {180, {{50, 56}, {44, 47}, {55, 47}}},
    };
    for (const Case& c : cases) {
        POINT got[3];
        CMultiMonitorView::HeadingMark(50, 50, c.heading, got);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].x, c.corners[i].x) << c.heading << " corner " << i;
            EXPECT_EQ(got[i].y, c.corners[i].y) << c.heading << " corner " << i;
        }
    }
    CCarInfo car;
    car.m_strCarID = "7";
    car.m_dRawLat = 31.5;
    car.m_dRawLng = 121.25;
    car.m_byListByte1 = 2;
    car.m_strStateText = "熄火";
    car.m_nDirection = 275;
    car.EditDispatch().m_strDispatchState = "空闲中";
    car.m_nSpeed = 40;
    const MultiTrackPoint p = CMultiMonitorView::PointOf(car);
    EXPECT_EQ(p.lat, 31.5);
    EXPECT_EQ(p.lng, 121.25);
    EXPECT_EQ(p.type, 2);
    EXPECT_EQ(p.state, "熄火");
    EXPECT_EQ(p.heading, 275);
    EXPECT_EQ(p.dispatch, "空闲中");
}

}  // namespace

// "多车监控" over the picture map: "发送...信息" of its menu, picked with the mouse or
// with the keys, opens the send-message dialog for the vehicles inside the window,
// the first chosen and every other one ticked; with none inside nothing opens and
// the status bar says so.
class MultiCarSendMessage : public FrameWithSim {
protected:
    static void SetUpTestSuite() {
        FrameWithSim::SetUpTestSuite();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
        InstallMapViews(nullptr);
    }
    void BeforeFrame() override { m_app->m_strServerFlag = "1"; }
    // A right click in the window; pick(menu) runs in the menu's loop.
    void RightClickAndPick(CShowMapView* view, const std::function<void(QMenu*)>& pick) {
        bool picked = false;
        QObject timers;  // the timers go with it
        QTimer::singleShot(100, &timers, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                picked = true;
                pick(menu);
            }
        });
        // A menu that stays open would hold the test: closed at the latest here.
        QTimer::singleShot(3000, &timers, [] { EndMenu(0); });
        MouseAt(view, 200, 150, Qt::RightButton);
        EXPECT_TRUE(picked) << "no menu";
    }
    // A left click on the menu's entry of the command.
    static void ClickEntry(QMenu* menu, UINT id) {
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == id) entry = a;
        ASSERT_NE(entry, nullptr);
        const QPoint at = menu->actionGeometry(entry).center(), global = menu->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(menu, &release);
    }
};

// Each right click lands in the window while another one is active (the news the
// start-up opens): the click makes it active, so its menu's commands reach it.
TEST_F(MultiCarSendMessage, TheMenuEntrySendsToTheVehiclesInTheWindowByClickAndByKey) {
    m_frame->m_rights.SendMessage = 1;
    ASSERT_TRUE(PumpUntil([&] { return m_frame->FindView("最新消息") != nullptr; }, 5000));
    m_frame->OpenView("多车监控", FALSE);
    auto* view = dynamic_cast<CShowMapView*>(m_frame->FindView("多车监控"));
    ASSERT_NE(view, nullptr);
    CView* news = m_frame->FindView("最新消息");
    auto newsActive = [&] {
        m_frame->MDIActivate(news->GetParentFrame());
        ASSERT_EQ(m_frame->GetActiveView(), news);
    };
    ASSERT_TRUE(view->m_bMultiTavlinCreated) << "the picture map";
    CTavlinVer2& map = *view->m_pMultiTavlinVer2;
    // Far from the demo city: no vehicle inside, nothing opens.
    map.setZoom(2);
    map.setCenter(100.0, 45.0);
    ASSERT_TRUE(view->PlatesInView().empty());
    newsActive();
    RightClickAndPick(view, [](QMenu* menu) { ClickEntry(menu, 1351); });
    EXPECT_TRUE(PumpUntil([&] { return m_frame->GetPaneText(0) == "视图内没有车辆"; }, 2000)) << m_frame->GetPaneText(0);
    EXPECT_EQ(m_frame->GetSendMsgDlg(), nullptr);

    // Over the city, coarse enough to hold it all: every vehicle is inside.
    short zoom = 3;
    map.setCenter(121.48, 31.23);
    for (; zoom <= 15 && view->PlatesInView().size() < static_cast<std::size_t>(m_fleetSize); ++zoom) {
        map.setZoom(zoom);
        map.setCenter(121.48, 31.23);
    }
    const std::vector<std::string> inside = view->PlatesInView();
    ASSERT_EQ(inside.size(), static_cast<std::size_t>(m_fleetSize));
    struct Case {
        const char* name;
        std::function<void(QMenu*)> pick;
    } cases[] = {
        {"a click on the entry", [](QMenu* menu) { ClickEntry(menu, 1351); }},
        {"Down to the entry, then Enter",
         [](QMenu* menu) {
             auto key = [menu](int k) {
                 QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
                 QApplication::sendEvent(menu, &press);
             };
             for (int i = 0; i < 10 && !(menu->activeAction() && menu->activeAction()->data().toUInt() == 1351); ++i)
                 key(Qt::Key_Down);
             key(Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (CSendGRPSMsgDlg* dlg = m_frame->GetSendMsgDlg()) dlg->ShowWindow(SW_HIDE);
        newsActive();
        RightClickAndPick(view, c.pick);
        ASSERT_TRUE(PumpUntil([&] {
            CSendGRPSMsgDlg* dlg = m_frame->GetSendMsgDlg();
            return dlg && dlg->IsWindowVisible();
        }, 3000));
        const auto& ticked = m_frame->GetSendMsgDlg()->GetTree()->GetChecked();
        EXPECT_EQ(ticked.size(), inside.size());
        for (const std::string& plate : inside) EXPECT_EQ(ticked.count(plate), 1u) << plate;
    }
}
