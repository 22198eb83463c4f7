// The demo host of Korbex as a user meets it: mouse and key messages on the control
// pass the host on their way (as the layer delivers input) and move and zoom the map;
// its buttons open the control's dialogs and draw a route between two clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "CityGenerator.h"
#include "KorbexDemoHost.h"
#include "MapWriter.h"
#include "Paths.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "platform/UiTestSupport.h"

namespace {

// Turns map units into ddmm.mmmm. Integer division takes whole degrees of 360000 units, and the
// rest is divided by 6000 for minutes: 40860000 gives 113 * 100 + 180000 / 6000.0 = 11330.0.
double Ddmm(int units) { return (units / 360000) * 100 + (units % 360000) / 6000.0; }

// Each test gets its own host window on a freshly generated city, with the view on the middle
// crossing. The helpers send input by control pixels and read the result back as map units, so the
// tests judge what the user would see and not the control's inner state.
class KorbexDemoHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(KORBEX_RC));
        mapgen::CityOptions o;
        o.grid = 16;
        city = mapgen::GenerateCity(o);
        // The map file has to exist before the host is created with its path.
        mapgen::WriteMapFile(city.content, folder.Path() + "/Map.bin");
        ASSERT_TRUE(host.Create("host", RECT{0, 0, 640, 480 + CKorbexDemoHost::kBarHeight},
                                paths::FromFsPath(folder.Path() + "/Map.bin")));
        host.ShowWindow(SW_SHOW);
        // Crossings lie in rows of 16, so this factor must follow o.grid; index 136 is row 8,
        // column 8.
        const mapgen::Pt centre = city.crossings[8 * 16 + 8];
        host.Map().IChangeMap(Ddmm(centre.x), Ddmm(centre.y));
        host.Map().GetClientRect(&client);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, and then there may be no window to
        // destroy.
        if (host.GetSafeHwnd()) host.DestroyWindow();
    }
    // A message to the control, delivered as the layer delivers input.
    void Input(UINT message, WPARAM wParam, LPARAM lParam) {
        // The walk starts at the control and goes up through its parents, which gives the host the
        // first chance at the message. Only what nobody consumed reaches the control, so a key
        // handled by the host is not handled twice.
        MSG msg{host.Map().GetSafeHwnd(), message, wParam, lParam, 0, {0, 0}};
        if (!CWnd::WalkPreTranslateTree(nullptr, &msg)) host.Map().SendMessage(message, wParam, lParam);
    }
    // The button is already up when WM_LBUTTONUP arrives, so its key state is 0; the other
    // messages report it as held.
    void Mouse(UINT message, CPoint p) { Input(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y)); }
    void Drag(CPoint from, CPoint to) {
        Mouse(WM_LBUTTONDOWN, from);
        // One stop halfway, so that the drag is followed over several moves: (200,200) to
        // (260,230) passes (230,215).
        Mouse(WM_MOUSEMOVE, CPoint((from.x + to.x) / 2, (from.y + to.y) / 2));
        Mouse(WM_MOUSEMOVE, to);
        Mouse(WM_LBUTTONUP, to);
    }
    // The map units under a point of the control.
    CPoint Ground(CPoint p) {
        LONG x = 0, y = 0;
        host.Map().ICalcXYToNE(short(p.x), short(p.y), &x, &y);
        return CPoint(x, y);
    }
    // Map units from the left edge to the right edge.
    long Span() { return Ground(CPoint(client.right, 100)).x - Ground(CPoint(0, 100)).x; }
    // The way back from Ground, except that the control wants ddmm values here, not map units.
    CPoint Screen(const mapgen::Pt& p) {
        LONG x = 0, y = 0;
        host.Map().ICalcNE2XY(Ddmm(p.x), Ddmm(p.y), &x, &y);
        return CPoint(x, y);
    }
    // SendMessage returns after the handler has run, so the status text and windows can be checked
    // right away.
    void Command(UINT id) { host.SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

    // Members are destroyed in reverse order, so the folder with the map file outlives the host.
    TempFolder folder;
    mapgen::City city;
    CKorbexDemoHost host;
    CRect client;
};

}  // namespace

TEST_F(KorbexDemoHostTest, DragMovesTheGroundWithThePointerAndAClickMovesNothing) {
    // Pixel positions are whole numbers, so comparisons on the ground allow two pixels' worth of
    // units; the lower bound of 1 keeps that tolerance from becoming zero.
    const long unitsPerPixel = std::max(1L, Span() / client.Width());
    const CPoint under = Ground(CPoint(200, 200));
    Drag(CPoint(200, 200), CPoint(260, 230));
    const CPoint now = Ground(CPoint(260, 230));
    EXPECT_LE(std::abs(now.x - under.x), 2 * unitsPerPixel) << now.x << " " << under.x;
    EXPECT_LE(std::abs(now.y - under.y), 2 * unitsPerPixel) << now.y << " " << under.y;

    const CPoint before = Ground(CPoint(300, 300));
    Mouse(WM_LBUTTONDOWN, CPoint(300, 300));
    Mouse(WM_MOUSEMOVE, CPoint(302, 301));  // a hand's tremble, not a drag
    Mouse(WM_LBUTTONUP, CPoint(302, 301));
    // Compared exactly: a move of two pixels across and one down must not shift the view at all.
    EXPECT_EQ(Ground(CPoint(300, 300)), before);
}

TEST_F(KorbexDemoHostTest, WheelAndPlusMinusKeysZoomByHalvesAndArrowsShowWhatLiesThatWay) {
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        double ratio;  // the new span over the old one
    } cases[] = {
        {"wheel forward", WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0.5},
        {"wheel back", WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), 2.0},
        {"+ of the keypad", WM_KEYDOWN, VK_ADD, 0.5},
        {"- of the keypad", WM_KEYDOWN, VK_SUBTRACT, 2.0},
        {"+ of the main keys", WM_KEYDOWN, VK_OEM_PLUS, 0.5},
        {"- of the main keys", WM_KEYDOWN, VK_OEM_MINUS, 2.0},
    };
    // The cases come in pairs that halve and then double the span, so the scale returns after each
    // pair and does not run into a zoom limit. The wheel's delta sits in the high word, where
    // WORD(-120) keeps the sign bits.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double before = double(Span());
        Input(c.message, c.wParam, 0);
        EXPECT_NEAR(double(Span()) / before, c.ratio, 0.05);
    }
    const long unitsPerPixel = std::max(1L, Span() / client.Width());
    const CPoint centre = client.CenterPoint();
    // An arrow key moves the view by a quarter of its size: the ground a quarter to the right of
    // the centre must be at the centre afterwards.
    const CPoint east = Ground(CPoint(centre.x + client.Width() / 4, centre.y));
    Input(WM_KEYDOWN, VK_RIGHT, 0);
    EXPECT_LE(std::abs(Ground(centre).x - east.x), 2 * unitsPerPixel);
    // Taken anew, because the first arrow has already moved the view.
    const CPoint south = Ground(CPoint(centre.x, centre.y + client.Height() / 4));
    Input(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_LE(std::abs(Ground(centre).y - south.y), 2 * unitsPerPixel);
}

TEST_F(KorbexDemoHostTest, RouteRunsBetweenTwoClicksAndButtonsOpenTheControlsDialogs) {
    Command(CKorbexDemoHost::kRoute);
    EXPECT_EQ(host.StatusText(), "路线：在地图上点击起点");
    const CPoint from = Screen(city.crossings[6 * 16 + 6]), to = Screen(city.crossings[10 * 16 + 10]);
    // A crossing outside the control could not be clicked, so the test stops here if the view does
    // not show both ends.
    ASSERT_TRUE(client.PtInRect(from) && client.PtInRect(to)) << from.x << "," << from.y << " " << to.x << "," << to.y;
    Mouse(WM_LBUTTONDOWN, from);
    Mouse(WM_LBUTTONUP, from);
    EXPECT_EQ(host.StatusText(), "路线：在地图上点击终点");
    Mouse(WM_LBUTTONDOWN, to);
    Mouse(WM_LBUTTONUP, to);
    // rfind with position 0 tests for a prefix; the text after it depends on the route.
    EXPECT_EQ(host.StatusText().rfind("路线经过 ", 0), 0u) << host.StatusText();
    Command(CKorbexDemoHost::kClearRoute);
    EXPECT_EQ(host.StatusText().find("路线"), std::string::npos);

    Command(CKorbexDemoHost::kFindSign);
    // The command returned with the dialog still open, so the dialog must not be modal; a modal
    // one would hold the test inside Command.
    CWnd* find = CWnd::FindWindow(nullptr, "查找标志物");
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->IsWindowVisible());
    Command(CKorbexDemoHost::kBusLines);
    CWnd* lines = CWnd::FindWindow(nullptr, "公交线路");
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->IsWindowVisible());
}

// Zoomed out to the coarsest view and dragged far away, the user gets the city back
// by "回到城市" or the Home key: its place in the middle, at the scale it had.
TEST_F(KorbexDemoHostTest, HomeButtonAndKeyBringTheCityBack) {
    const mapgen::Pt centre = city.crossings[8 * 16 + 8];
    host.SetHome(Ddmm(centre.x), Ddmm(centre.y));
    const CPoint middle = client.CenterPoint();
    const long span = Span();
    const long unitsPerPixel = std::max(1L, span / client.Width());
    struct Way {
        const char* what;
        std::function<void()> home;
    } ways[] = {{"the button", [&] { Command(CKorbexDemoHost::kHome); }},
                {"the Home key", [&] { Input(WM_KEYDOWN, VK_HOME, 0); }}};
    // The second way starts from the view the first one restored, so a failed return also spoils
    // the next round.
    for (const Way& w : ways) {
        SCOPED_TRACE(w.what);
        // Four steps out and two in would leave four times the span, but the coarsest view may
        // stop the zoom earlier; the check below therefore asks only for more than one and a half
        // times.
        for (int i = 0; i < 4; ++i) Input(WM_KEYDOWN, VK_SUBTRACT, 0);
        for (int i = 0; i < 6; ++i) Drag(CPoint(600, 400), CPoint(40, 40));
        for (int i = 0; i < 2; ++i) Input(WM_KEYDOWN, VK_ADD, 0);
        ASSERT_GT(Span(), span * 3 / 2);
        w.home();
        EXPECT_NEAR(double(Span()) / span, 1.0, 0.05);
        const CPoint at = Screen(centre);
        EXPECT_LE(std::abs(at.x - middle.x), 2) << at.x << "," << at.y;
        EXPECT_LE(std::abs(at.y - middle.y), 2) << at.x << "," << at.y;
        EXPECT_LE(std::abs(Ground(middle).x - centre.x), 2 * unitsPerPixel);
    }
}
