// A vehicle map window over a real map page, following live positions as the
// server link sends them: the vehicle lands on the page's own pixels, the
// right-click menu's commands go to the main window, and a destination picked on
// the page fills and opens the send-destination dialog.
#include "CarInfo.h"
#include "ClientMessages.h"
#include "DC.h"
#include "MapViewTestHost.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "OrvekView.h"
#include "ResourceData.h"
#include "GdiObjects.h"
#include "SendDestDlg.h"
#include "SpeedCurveWnd.h"
#include "TempFolder.h"
#include "TileServer.h"
#include "WinApp.h"
#include "platform/MenuCloser.h"
#include "qt/WndPrivate.h"
#include "platform/UiTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kLng = 121.47012, kLat = 31.23126;
constexpr COLORREF kMovingDisc = RGB(0, 160, 60);  // the view's own mark of a moving vehicle

// The main window: records the commands it gets and passes them to the view, as
// the frame routes what it does not handle to the active view; makes the real
// send-destination dialog.
class CVehicleTestHost : public CTestMapHost {
public:
    std::vector<UINT> commands;
    CView* view = nullptr;
    std::unique_ptr<CDialog> CreateSendDestDlg() override {
        auto dlg = std::make_unique<CSendDestDlg>();
        if (!dlg->Create(231, nullptr)) return nullptr;
        ++dialogsMade;
        return dlg;
    }
    void ShowSendDestDlg(CDialog* dlg, const SendDestPoint& p) override {
        if (auto* dest = dynamic_cast<CSendDestDlg*>(dlg))
            dest->ShowFor(p.plate, p.text, p.lngDegrees, p.lngMinutes, p.lngSeconds, p.latDegrees, p.latMinutes,
                          p.latSeconds);
    }
    int dialogsMade = 0;
    CSpeedCurveWnd* GetSpeedCurveWnd() override { return curve.m_hWnd ? &curve : nullptr; }
    BOOL IsSpeedCurveOn() override { return curveOn; }
    CSpeedCurveWnd curve;
    BOOL curveOn = FALSE;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
        commands.push_back(static_cast<UINT>(wParam & 0xFFFF));
        return CTestMapHost::OnCommand(wParam, lParam);
    }
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (view && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
        return CTestMapHost::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
};


class VehicleWindowPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 0);
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/messages.rc"));
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
    }
    void SetUp() override {
        ASSERT_TRUE(m_tiles.Start(0));
        std::filesystem::copy(ORVEK_PROGRAM_DIR "/mapabc", m_dir.Path() + "/mapabc",
                              std::filesystem::copy_options::recursive);
        m_dir.Write("config.dat", "[MapSelect]\r\nTileUrl=http://127.0.0.1:" + std::to_string(m_tiles.GetPort()) +
                                      "/demo/{z}/{x}/{y}.gif\r\n");
        AfxSetMessageBoxHook([this](const std::string& text, const std::string&, UINT) {
            m_boxes.push_back(text);
            return IDOK;
        });
        m_app = std::make_unique<COrvekApp>();
        m_app->m_strAppPath = m_dir.Path();
        m_app->m_strConfigFile = "config.dat";
        m_app->m_strMapPage = "mapabc\\mapabc.html";
        m_app->m_nMapZoom = 15;
        m_host = std::make_unique<CVehicleTestHost>();
        m_host->rights.SendDestAddress = 1;
        ASSERT_TRUE(m_host->CreateEx(0, nullptr, "沪A10000", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 800, 600},
                                     nullptr, 0));
        m_app->m_pMainWnd = m_host.get();
        m_car = m_host->AddCar("10000001", "沪A10000", kLng, kLat);
        m_view = new COrvekView;  // a view: it deletes itself with its window
        m_host->view = m_view;
        RECT rc;
        m_host->GetClientRect(&rc);
        ASSERT_TRUE(m_view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, rc, m_host.get(), AFX_IDW_PANE_FIRST));
        m_view->OnInitialUpdate();
        ASSERT_TRUE(PumpUntil([this] { return m_view->m_bPageReady != FALSE; }, 30000)) << "the page never got ready";
        m_view->SetMonitorCar("沪A10000");
    }
    void TearDown() override {
        g_bCarListReady = 0;
        m_app->m_pMainWnd = nullptr;
        if (m_host) m_host->DestroyWindow();
        m_host.reset();
        m_app.reset();
        AfxSetMessageBoxHook(nullptr);
        m_tiles.Stop();
        CWebGisView::s_bPageReady = FALSE;
    }
    // The server link's way: the table's record changes, then the window gets it.
    void SendPosition(double lng, double lat) {
        m_car->m_dLng2 = m_car->m_dRawLng = m_car->m_dWebLng = lng;
        m_car->m_dLat2 = m_car->m_dRawLat = m_car->m_dWebLat = lat;
        m_view->SendMessage(WM_MONITOR_CAR_UPDATE, reinterpret_cast<WPARAM>(m_car.get()), 0);
    }
    // The page's own marker, "x,y" in map pixels.
    bool PageMarker(POINT* pt) {
        std::string marker;
        if (!m_view->CHtmlView::CallPageFunction("orvekMarkerPoint", {}, &marker) || marker.empty()) return false;
        *pt = POINT{std::atoi(marker.c_str()), std::atoi(marker.c_str() + marker.find(',') + 1)};
        return true;
    }
    COLORREF DiscAt(POINT pt) { return m_view->m_dcOverlay->GetPixel(pt.x - 3, pt.y + 3); }
    // After a position far off the shown map: the page moves onto the vehicle and,
    // once it stands still, the vehicle is drawn on its marker's pixel.
    bool MarkerSettlesUnderTheVehicle(POINT* marker) {
        POINT before{};
        return PumpUntil([&] {
            if (!PageMarker(&before)) return false;
            PumpFor(150);
            if (!PageMarker(marker) || before.x != marker->x || before.y != marker->y) return false;
            m_view->RedrawMap();
            return std::abs(marker->x - 400) < 40 && DiscAt(*marker) == kMovingDisc;
        }, 20000);
    }
    // Right-clicks the page (a press of the right button on the widget the page is
    // drawn in, as the window system delivers it) and picks the command from the
    // menu that opens.
    void PickFromMenu(UINT command) {
        CMenuCloser closer;
        closer.m_nCommand = command;
        ASSERT_TRUE(closer.CreateEx(0, nullptr, "closer", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0));
        closer.SetTimer(9, 200, nullptr);
        QWidget* top = WidgetOf(m_view);
        ASSERT_NE(top, nullptr);
        const QPoint at(top->width() / 2, top->height() / 2);
        QWidget* page = top->childAt(at);
        ASSERT_NE(page, nullptr);
        const QPointF p(page->mapFrom(top, at));
        QMouseEvent press(QEvent::MouseButtonPress, p, p, QPointF(page->mapToGlobal(p.toPoint())), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QApplication::sendEvent(page, &press);
        PumpUntil([&] { return closer.m_nClosed > 0; }, 5000);
        PumpFor(100);  // the chosen command is posted: it runs after the menu closed
        closer.DestroyWindow();
    }
    std::string DlgText(UINT id) {
        std::string text;
        m_view->m_pSendDestDlg->GetDlgItemText(id, text);
        return text;
    }

    TempFolder m_dir;
    CTileServer m_tiles;
    std::unique_ptr<COrvekApp> m_app;
    std::unique_ptr<CVehicleTestHost> m_host;
    std::shared_ptr<CCarInfo> m_car;
    COrvekView* m_view = nullptr;
    std::vector<std::string> m_boxes;
};

TEST_F(VehicleWindowPageTest, LivePositionsLandOnThePagesPixels) {
    // Far off the shown map: the page is moved onto the vehicle and puts its marker
    // there; the vehicle is drawn on that pixel once the page has stood still.
    SendPosition(kLng + 0.05, kLat + 0.01);
    POINT marker{};
    ASSERT_TRUE(MarkerSettlesUnderTheVehicle(&marker)) << "marker " << marker.x << "," << marker.y;
    ASSERT_TRUE(m_view->GetLngLatBounds());
    const int zoom = m_view->m_nZoom;
    EXPECT_EQ(zoom, 15);

    // A step of 0.002 degree east, inside the map: the page stays, the vehicle moves
    // by the page's own scale (256 pixels per tile, 2^zoom tiles round the world).
    const std::size_t trail = m_view->m_vecTrail.size();
    SendPosition(kLng + 0.052, kLat + 0.01);
    const int dx = static_cast<int>(std::lround(0.002 * 256 * std::pow(2.0, zoom) / 360));
    POINT moved{marker.x + dx, marker.y};
    EXPECT_EQ(DiscAt(moved), kMovingDisc) << "expected at " << moved.x << "," << moved.y;
    EXPECT_NE(DiscAt(marker), kMovingDisc);
    POINT stays{};
    ASSERT_TRUE(PageMarker(&stays));
    EXPECT_EQ(stays.x, marker.x);
    // The live track goes on to the new position.
    EXPECT_EQ(m_view->m_vecTrail.size(), trail + 1);
    EXPECT_TRUE(m_boxes.empty());
}

// The page tells of every move and zoom of its map: positions inside a map that
// stands still are drawn with the bounds read last, without a question to the page
// (each was a nested loop, for every position of every window), and after the map
// moved the next drawing asks again and lands on the page's pixels.
TEST_F(VehicleWindowPageTest, PositionsOnAStillMapAskThePageNothingAndAMovedMapIsAskedAgain) {
    SendPosition(kLng + 0.05, kLat + 0.01);
    POINT marker{};
    ASSERT_TRUE(MarkerSettlesUnderTheVehicle(&marker)) << "marker " << marker.x << "," << marker.y;
    // The page counts the questions for its bounds.
    ASSERT_TRUE(m_view->ExecScript("(function () { var ask = window.GetMapLngLat; window.orvekBoundsAsked = 0;"
                                   " window.GetMapLngLat = function () { window.orvekBoundsAsked++; return ask(); };"
                                   " window.orvekAsked = function () { return window.orvekBoundsAsked; }; })();"));
    std::string asked;
    auto askedCount = [&] { return m_view->CHtmlView::CallPageFunction("orvekAsked", {}, &asked) ? std::atoi(asked.c_str()) : -1; };
    ASSERT_TRUE(PumpUntil([&] { return askedCount() == 0; }, 5000));
    const int zoom = m_view->m_nZoom;
    const int step = static_cast<int>(std::lround(0.0005 * 256 * std::pow(2.0, zoom) / 360));
    for (int k = 1; k <= 5; ++k) {
        SendPosition(kLng + 0.05 + 0.0005 * k, kLat + 0.01);
        EXPECT_EQ(DiscAt(POINT{marker.x + step * k, marker.y}), kMovingDisc) << k;
    }
    EXPECT_EQ(askedCount(), 0);
    // The map moved under the vehicle: its events make the next drawing ask, and the
    // vehicle is drawn where the page now shows it.
    ASSERT_TRUE(m_view->CHtmlView::CallPageFunction(
        "setMCenterAndZoom", {CVariant(kLng + 0.06), CVariant(kLat + 0.01), CVariant(static_cast<long>(zoom))}));
    const int shift = static_cast<int>(std::lround(0.01 * 256 * std::pow(2.0, zoom) / 360));
    POINT moved{};
    ASSERT_TRUE(PumpUntil([&] {
        if (askedCount() < 1 || !PageMarker(&moved) || moved.x > marker.x - shift / 2) return false;
        SendPosition(kLng + 0.0525, kLat + 0.01);
        return DiscAt(POINT{moved.x + step * 5, moved.y}) == kMovingDisc;
    }, 10000)) << "marker " << moved.x << "," << moved.y << " asked " << askedCount();
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(VehicleWindowPageTest, MenuCommandsGoToTheMainWindowAndTheDestinationOpensTheDialog) {
    g_bCarListReady = 1;
    PickFromMenu(33047);  // "轨迹报表": a command of the frame
    EXPECT_EQ(m_host->commands, (std::vector<UINT>{33047}));
    EXPECT_EQ(m_host->curCarView, "沪A10000");

    // Before a point is picked the send command does nothing.
    PickFromMenu(1355);
    EXPECT_EQ(m_view->m_pSendDestDlg, nullptr);

    // The page reports a picked point: the route is asked for and the dialog opens,
    // filled for the vehicle and the point, over the window.
    m_view->OnMapEvent("cmd=sendDest&des=人民广场&x=121.470120&y=31.231260");
    ASSERT_NE(m_view->m_pSendDestDlg, nullptr);
    CDialog* dlg = m_view->m_pSendDestDlg.get();
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(DlgText(1295), "沪A10000");
    EXPECT_EQ(DlgText(1274), "请按语音提示前往人民广场!");
    const std::vector<std::pair<UINT, double>> fields{{1296, 121}, {1297, 28}, {1298, 12.43},
                                                      {1299, 31},  {1300, 13}, {1301, 52.53}};
    // The picked point is kept in single precision: a hundredth of a second of arc
    // may go either way.
    for (const auto& [id, value] : fields) EXPECT_NEAR(std::atof(DlgText(id).c_str()), value, 0.011) << id;
    RECT view, box;
    m_view->GetClientRect(&view);
    m_view->ClientToScreen(&view);
    dlg->GetWindowRect(&box);
    EXPECT_NEAR((box.left + box.right) / 2, (view.left + view.right) / 2, 1);
    EXPECT_NEAR((box.top + box.bottom) / 2, (view.top + view.bottom) / 2, 1);

    // Closed by its own button, it comes back from the menu with the plain prompt.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(dlg->IsWindowVisible());
    PickFromMenu(1355);
    EXPECT_EQ(m_view->m_pSendDestDlg.get(), dlg);
    EXPECT_EQ(m_host->dialogsMade, 1);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_EQ(DlgText(1274), "请按语音提示前往目的地!");

    // During a replay a picked point is refused with a box.
    dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
    m_view->m_bHistoryMode = TRUE;
    m_view->OnMapEvent("cmd=sendDest&des=外滩&x=121.49&y=31.24");
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"正在历史回放，请取消后再发送目标地址!"}));
    EXPECT_FALSE(dlg->IsWindowVisible());
    m_view->m_bHistoryMode = FALSE;
}

// The colour at a point of what a window shows now.
COLORREF ShownAt(CWnd* wnd, int x, int y) {
    CBitmap shot;
    if (!wnd->CaptureClient(shot)) return CLR_INVALID;
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap* old = dc.SelectObject(&shot);
    const COLORREF c = dc.GetPixel(x, y);
    dc.SelectObject(old);
    return c;
}

TEST_F(VehicleWindowPageTest, SpeedChartGoesToTheFramesWindowInTheSingleWindowMode) {
    ASSERT_TRUE(m_host->curve.Create(244, m_host.get()));
    m_host->curveOn = TRUE;
    const RECT pic = m_host->curve.GetPictureRect();
    ASSERT_GT(pic.right, 200);
    m_view->SendMessage(WM_MAPVIEW_ACTIVATE, 1, 0);
    m_view->OnCmdMsg(33014, 0, nullptr, nullptr);
    EXPECT_TRUE(m_host->curve.IsWindowVisible());
    EXPECT_EQ(m_view->m_nWindowSize, 60);
    ASSERT_NE(m_view->m_dcChart, nullptr);
    EXPECT_EQ(m_host->curve.GetMemDC(), m_view->m_dcChart.get());
    // Positions at 45 km/h: the curve's line stands 30 pixels above its base line,
    // in the window, and the overlay has no chart.
    m_car->m_nSpeed = 45;
    for (int k = 0; k < 5; ++k) SendPosition(kLng + 0.0005 * k, kLat);
    PumpFor(100);
    const int h = pic.bottom - pic.top;
    const int x0 = pic.left + 6, y0 = pic.top + 20, H = h > 200 ? h - 100 : h - 60;
    const int y = y0 + H - COrvekView::ChartHeight(45);
    EXPECT_EQ(m_view->m_dcChart->GetPixel(x0 + 7, y), RGB(223, 202, 13));
    EXPECT_EQ(m_view->m_dcChart->GetPixel(x0 + 7, y0 + H - 35), RGB(0, 0, 0));  // between grid lines
    EXPECT_EQ(ShownAt(&m_host->curve, x0 + 7, y), RGB(223, 202, 13));
    EXPECT_NE(m_view->m_dcOverlay->GetPixel(m_view->m_rcClient.right - 150, 100), RGB(0, 0, 1));
    // Not the active window: the chart window goes; back: it comes.
    m_view->SendMessage(WM_MAPVIEW_ACTIVATE, 0, 0);
    EXPECT_FALSE(m_host->curve.IsWindowVisible());
    m_view->SendMessage(WM_MAPVIEW_ACTIVATE, 1, 0);
    EXPECT_TRUE(m_host->curve.IsWindowVisible());
    // Off: hidden. The window gone: the frame's window keeps no DC of it.
    m_view->OnCmdMsg(33014, 0, nullptr, nullptr);
    EXPECT_FALSE(m_host->curve.IsWindowVisible());
    m_view->OnCmdMsg(33014, 0, nullptr, nullptr);
    EXPECT_TRUE(m_host->curve.IsWindowVisible());
    m_view->DestroyWindow();
    m_view = nullptr;
    EXPECT_EQ(m_host->curve.GetMemDC(), nullptr);
    EXPECT_FALSE(m_host->curve.IsWindowVisible());
    m_host->curve.DestroyWindow();
}

TEST_F(VehicleWindowPageTest, MapPictureIsSavedAsTheWindowShowsIt) {
    const std::string path = m_dir.Path() + "/picture.bmp";
    ASSERT_EQ(m_view->SaveMapToBitmap(path), path);
    std::ifstream in(path, std::ios::binary);
    char header[26] = {};
    ASSERT_TRUE(in.read(header, sizeof header));
    EXPECT_EQ(std::string(header, 2), "BM");
    auto le32 = [&](int at) {
        return static_cast<int>(static_cast<unsigned char>(header[at]) | static_cast<unsigned char>(header[at + 1]) << 8 |
                                static_cast<unsigned char>(header[at + 2]) << 16 |
                                static_cast<unsigned char>(header[at + 3]) << 24);
    };
    RECT rc;
    m_view->GetClientRect(&rc);
    EXPECT_EQ(le32(18), rc.right);
    EXPECT_EQ(std::abs(le32(22)), rc.bottom);
    // A folder that does not exist: nothing saved, and said so.
    EXPECT_EQ(m_view->SaveMapToBitmap(m_dir.Path() + "/none/picture.bmp"), "");
}

}  // namespace

// The page may change while the view waits for its answer (the wait is an event
// loop, and the page tells of the change before its answer arrives): the view
// draws with the bounds after the change, not with the answer given before it.
TEST_F(VehicleWindowPageTest, APageThatChangesWhileItAnswersIsDrawnWithItsNewBounds) {
    SendPosition(kLng + 0.05, kLat + 0.01);
    POINT marker{};
    ASSERT_TRUE(MarkerSettlesUnderTheVehicle(&marker)) << "marker " << marker.x << "," << marker.y;
    struct Case {
        const char* what;
        const char* change;  // run by the page right after it made its answer
    };
    const Case cases[] = {
        {"moved", "setMCenterAndZoom(121.40, 31.30, 15);"},
        {"zoomed", "setMapZoom(13);"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_view->ExecScript((std::string("(function () { var ask = window.GetMapLngLat;"
                                                    " window.GetMapLngLat = function () { var r = ask();"
                                                    " window.GetMapLngLat = ask; ") + c.change +
                                        " return r; }; })();").c_str()));
        PumpFor(100);
        m_view->ForgetLngLatBounds();
        m_view->RedrawMap();
        PumpFor(500);
        std::string now;
        ASSERT_TRUE(m_view->CHtmlView::CallPageFunction("GetMapLngLat", {}, &now));
        const double x0 = std::strtod(CWebGisView::GetParam(now, "x0=").c_str(), nullptr) * m_view->m_nScale;
        const double y0 = std::strtod(CWebGisView::GetParam(now, "y0=").c_str(), nullptr) * m_view->m_nScale;
        ASSERT_TRUE(m_view->CurrentLngLatBounds());
        EXPECT_NEAR(m_view->m_dX0, x0, 1) << "the page now: " << now;
        EXPECT_NEAR(m_view->m_dY0, y0, 1) << "the page now: " << now;
        // Back onto the vehicle for the next case.
        SendPosition(kLng + 0.05, kLat + 0.01);
        ASSERT_TRUE(MarkerSettlesUnderTheVehicle(&marker)) << "marker " << marker.x << "," << marker.y;
    }
    EXPECT_TRUE(m_boxes.empty());
}
