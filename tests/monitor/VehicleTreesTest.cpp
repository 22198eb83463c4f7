// The vehicle trees: the plate search and its stepping, the colours they paint
// with, double-click and right-click, the vehicle menus, and the find dialogs.
#include "CarClassTree.h"
#include "CarStateTree.h"
#include "CarTreeTestHost.h"
#include "CustomDraw.h"
#include "DC.h"
#include "Edit.h"
#include "FindCarDlg.h"
#include "Menu.h"
#include "OrvekApp.h"
#include "QueryCarDlg.h"
#include "ResourceData.h"
#include "platform/ItemViewTestSupport.h"
#include "platform/ScreenTestSupport.h"

#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include <memory>
#include <unordered_map>

namespace {

// TVS_LINESATROOT matters beside TVS_HASBUTTONS: without it root items get no expand button, and
// one test below clicks the company's.
constexpr DWORD kTreeStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                             TVS_SHOWSELALWAYS;

using MenuItems = std::vector<std::pair<UINT, std::string>>;

// The items of a menu by position: separators as (0, ""), pop-ups as (-1, title).
MenuItems ItemsOf(CMenu& menu) {
    MenuItems items;
    for (UINT i = 0; i < menu.GetMenuItemCount(); ++i) {
        std::string text;
        menu.GetMenuString(i, text, MF_BYPOSITION);
        items.emplace_back(menu.GetMenuItemID(static_cast<int>(i)), text);
    }
    return items;
}

// A point on the item's label.
CPoint LabelPoint(CTreeCtrl& tree, HTREEITEM h) {
    // The rectangle exists only for an item that is showing, so callers expand its ancestors and
    // pump the events before they click.
    CRect r;
    EXPECT_TRUE(tree.GetItemRect(h, &r, TRUE));
    return CPoint(r.left + 4, (r.top + r.bottom) / 2);
}

void ClickItem(CTreeCtrl& tree, HTREEITEM h, Qt::MouseButton button = Qt::LeftButton, bool twice = false) {
    const CPoint p = LabelPoint(tree, h);
    MouseAt(&tree, p.x, p.y, button, Qt::NoModifier, twice);
}

// Colours as painted, and the menu a right-click would show.
template <class Base>
class CProbeTree : public Base {
public:
    using Base::OnCustomDraw;
    MenuItems shown;
    int menus = 0;
    CPoint shownAt;
    void ShowMenu(CMenu& menu, CPoint client) override {
        // The override records the menu and returns at once, where a real pop-up would wait for a
        // choice. The items are copied because the menu belongs to the caller.
        ++menus;
        shown = ItemsOf(menu);
        shownAt = client;
    }
    // The colours the item pre-paint answers.
    std::pair<COLORREF, COLORREF> Paint(HTREEITEM h) {
        NMTVCUSTOMDRAW cd{};
        cd.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
        cd.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(h);
        // The marker colours 1 and 2 come back unchanged when the tree has no colour of its own
        // for the item, so a test can tell an untouched colour from one set to 0.
        cd.clrText = 1;
        cd.clrTextBk = 2;
        LRESULT result = -1;
        // The handler gets a pointer to the header, which is the first member of the whole
        // structure, and can reach the item and colour fields through it.
        OnCustomDraw(&cd.nmcd.hdr, &result);
        EXPECT_EQ(result, CDRF_DODEFAULT);
        return {cd.clrText, cd.clrTextBk};
    }
};

// The fixture gives each test a host window, a classification tree with two teams and three
// vehicles, and a list of the message boxes raised. The host stands in for the frame: it supplies
// vehicles and rights and records what the tree opens.
class VehicleTrees : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    void SetUp() override {
        // An earlier test's application object may have gone with its test.
        if (!AfxGetApp()) m_app = std::make_unique<CWinApp>("VehicleTrees");
        ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 320, 400), nullptr, 0));
        AfxGetApp()->m_pMainWnd = &host;
        // A real message box would wait for a user. The hook answers OK and keeps caption and text
        // joined by a colon, so tests can compare them.
        AfxSetMessageBoxHook([this](const std::string& text, const std::string& caption, UINT) {
            boxes.push_back(caption + ":" + text);
            return IDOK;
        });
        ASSERT_TRUE(tree.Create(kTreeStyle, CRect(0, 0, 300, 380), &host, 1132));
        // 一公司 > 一队 > 沪A12345(行驶), 沪B12399(离线)**; 一公司 > 二队 > 沪C00001
        company = tree.InsertItem("一公司(1/3)");
        team1 = tree.InsertItem("一队(1/2)", company);
        carA = tree.InsertItem("沪A12345(行驶)", team1);
        carB = tree.InsertItem("沪B12399(离线)**", team1);
        team2 = tree.InsertItem("二队(0/1)", company);
        carC = tree.InsertItem("沪C00001", team2);
        // The search starts from these roots, and the paths below must name the same classes as
        // the tree items, without their counts, for a vehicle to be reached by its class path.
        host.classRoots = {company};
        host.cars = {{"沪A12345", {"一公司", "一队"}}, {"沪B12399", {"一公司", "一队"}}, {"沪C00001", {"一公司", "二队"}}};
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before anything it uses goes away. The
        // application's main window pointer is cleared for the same reason, because it points at a
        // member.
        AfxSetMessageBoxHook(nullptr);
        tree.DestroyWindow();
        AfxGetApp()->m_pMainWnd = nullptr;
        host.DestroyWindow();
    }

    // Declared first and so destroyed last: the windows below are members too and go before the
    // application object.
    std::unique_ptr<CWinApp> m_app;
    CTestTreeHost host;
    CProbeTree<CCarClassTree> tree;
    HTREEITEM company{}, team1{}, team2{}, carA{}, carB{}, carC{};
    std::vector<std::string> boxes;
};

// The text is cut at the first parenthesis even when another follows, so a(b(c) gives a, and a
// text that starts with one gives an empty name.
TEST(CarTreeTexts, StripCountCutsAtTheFirstParenthesis) {
    const std::pair<const char*, const char*> cases[] = {
        {"沪A12345(行驶)", "沪A12345"}, {"一公司(1/2)", "一公司"}, {"沪A12345(**)", "沪A12345"},
        {"沪A12345", "沪A12345"},       {"(0/0)", ""},             {"a(b(c)", "a"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(CCarClassTree::StripCount(text), expected) << text;
}

TEST_F(VehicleTrees, SearchFindsAPlateByAnyPartAndMarksEveryMatch) {
    const std::pair<const char*, std::vector<HTREEITEM>> cases[] = {
        {"沪A12345", {carA}}, {"沪A", {carA}}, {"123", {carA, carB}}, {"45", {carA}}, {"00001", {carC}},
    };
    for (const auto& [text, expected] : cases) {
        // The company is closed again before each search, so every case starts from a collapsed
        // tree.
        tree.Expand(company, TVE_COLLAPSE);
        tree.FindCar(text);
        // The matches are expected in tree order: 123 occurs in 沪A12345 and in 沪B12399, and the
        // first is listed first.
        EXPECT_EQ(tree.GetFoundItems(), expected) << text;
        EXPECT_EQ(tree.GetFoundCount(), static_cast<int>(expected.size()));
        EXPECT_EQ(tree.GetStep(), 0);
        ASSERT_EQ(tree.GetHighlights().size(), expected.size()) << text;
        for (HTREEITEM h : expected) {
            EXPECT_EQ(tree.GetHighlights().at(h), CCarClassTree::kFoundColor);
            EXPECT_EQ(tree.Paint(h).second, CCarClassTree::kFoundColor);
            // Its ancestors are open.
            EXPECT_TRUE(tree.GetItemState(tree.GetParentItem(h), TVIS_EXPANDED) & TVIS_EXPANDED);
        }
    }
    EXPECT_TRUE(boxes.empty());
    // Nothing found: the user is told, and nothing stays marked.
    tree.FindCar("粤Z");
    // The failed search also drops the matches and marks that the last successful one left behind.
    EXPECT_TRUE(tree.GetFoundItems().empty());
    EXPECT_TRUE(tree.GetHighlights().empty());
    EXPECT_EQ(boxes, std::vector<std::string>{"查找:没有查找到你要的数据！"});
}

// The step is 0 after a search, when no match is current, and otherwise counts matches from 1.
// Stepping back from 1 returns it to 0, yet the first match keeps the current colour, so step 0
// can go with two different pictures.
TEST_F(VehicleTrees, NextAndPreviousStepThroughTheMatchesAndStopAtTheEnds) {
    tree.FindCar("123");
    ASSERT_EQ(tree.GetFoundCount(), 2);
    // Reading with at() makes the test fail if a match loses its mark altogether and not just its
    // colour.
    auto colours = [&] { return std::vector<COLORREF>{tree.GetHighlights().at(carA), tree.GetHighlights().at(carB)}; };
    const COLORREF F = CCarClassTree::kFoundColor, C = CCarClassTree::kCurrentColor;
    tree.FindPrev();  // before the first step: nothing
    EXPECT_EQ(tree.GetStep(), 0);
    EXPECT_EQ(colours(), (std::vector<COLORREF>{F, F}));
    struct Step {
        bool next;
        int step;
        std::vector<COLORREF> colours;
    };
    const Step steps[] = {
        {true, 1, {C, F}},   // the first match becomes current first
        {true, 2, {F, C}},
        {true, 2, {F, C}},   // past the last: no change
        {false, 1, {C, F}},
        {false, 0, {C, F}},  // at the first match it stays current
        {false, 0, {C, F}},
    };
    for (const Step& s : steps) {
        s.next ? tree.FindNext() : tree.FindPrev();
        EXPECT_EQ(tree.GetStep(), s.step);
        EXPECT_EQ(colours(), s.colours);
    }
}

TEST_F(VehicleTrees, SearchFindsVehiclesWhoseClassPathNoLongerMatchesAndIgnoresAStaleIndex) {
    // The recorded path names a company the tree does not have, so following it leads nowhere and
    // the vehicle must be found by walking the items.
    host.cars = {{"沪C00001", {"改名公司", "二队"}}};
    tree.FindCar("沪C");
    EXPECT_EQ(tree.GetFoundItems(), std::vector<HTREEITEM>{carC});
    // An index entry whose item is gone is ignored; the walk finds the vehicle.
    const HTREEITEM gone = tree.InsertItem("沪C00001", team1);
    // The entry is made to point at an item that is deleted on the next line, which leaves the
    // index with a dead handle for this plate.
    tree.IndexVehicle("沪C00001", gone);
    tree.DeleteItem(gone);
    EXPECT_EQ(tree.FindVehicleItem(nullptr, "沪C00001"), carC);
    tree.IndexVehicle("沪C00001", carC);
    // The state text behind the plate is stripped before the lookup. The start item limits the
    // result: the vehicle lies below the company but not below the first team, so the next call
    // gives null although the index knows the plate.
    EXPECT_EQ(tree.FindVehicleItem(company, "沪C00001(行驶)"), carC);
    EXPECT_EQ(tree.FindVehicleItem(team1, "沪C00001"), nullptr);  // not under that class
    // Counts are ignored on both sides, so 二队(9/9) finds the item that reads 二队(0/1).
    EXPECT_EQ(tree.FindChildItem(company, "二队(9/9)"), team2);
    EXPECT_EQ(tree.FindChildItem(company, "三队"), nullptr);
}

TEST_F(VehicleTrees, PaintsKeyMonitoredTextAndHighlightsFromItsMaps) {
    EXPECT_EQ(tree.Paint(carA), std::make_pair(COLORREF(1), COLORREF(2)));  // defaults untouched
    tree.SetItemColor(carA, CCarClassTree::kKeyMonitorColor);
    tree.SetItemBkColor(carA, 0x123456);
    EXPECT_EQ(tree.Paint(carA), std::make_pair(COLORREF(0x0000FF), COLORREF(0x123456)));
    // Colour 0 is a real text colour and does not mean unset: painting then answers 0 and not the
    // marker 1. Clearing the highlights drops only the background, which falls back to the marker
    // 2.
    tree.SetItemColor(carA, 0);
    tree.ClearHighlights();
    EXPECT_EQ(tree.Paint(carA), std::make_pair(COLORREF(0), COLORREF(2)));
    NMTVCUSTOMDRAW cd{};
    cd.nmcd.dwDrawStage = CDDS_PREPAINT;
    LRESULT result = 0;
    tree.OnCustomDraw(&cd.nmcd.hdr, &result);
    // The control sends item stages only if the first stage asks for them; with another answer no
    // item would ever take its colour from the maps.
    EXPECT_EQ(result, CDRF_NOTIFYITEMDRAW);
}

// The classification tree holds its drawing back while vehicles are filed (ten
// repaints a second at most), but never before the screen shows its items: the
// companies filed just before the first vehicles are drawn with them at once, not
// a tenth of a second later, and what is filed while the drawing is held is drawn
// when it comes back on.
TEST_F(VehicleTrees, FilingHoldsTheDrawingBackOnlyOnceTheItemsAreDrawn) {
    CProbeTree<CCarClassTree> fresh;
    ASSERT_TRUE(fresh.Create(kTreeStyle, CRect(0, 0, 300, 380), &host, 1140));
    // Both trees cover the same rectangle of the host, so the fixture's tree must be hidden before
    // the screen is read.
    tree.ShowWindow(SW_HIDE);
    PumpFor(50);
    // Counts dark pixels in one row's label area, taking rows as 19 pixels high and leaving out
    // the edge lines. Row 1, for example, covers y from 21 to 35.
    auto ink = [&fresh](int row) {
        const QImage screen = ScreenOfClient(fresh);
        int dark = 0;
        for (int y = row * 19 + 2; y < row * 19 + 17; ++y)
            for (int x = 20; x < 120; ++x) dark += qGray(screen.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    // The empty baseline shows that ink counted later comes from item text.
    ASSERT_EQ(ink(0), 0);
    const HTREEITEM first = fresh.InsertItem("三公司");
    fresh.DeferRedraw();
    fresh.InsertItem("沪D00001", first);
    // 40 ms is well under the tenth of a second that drawing may be held, so text seen now was not
    // held back.
    PumpFor(40);
    EXPECT_GT(ink(0), 10) << "the company waits for the held drawing";
    fresh.InsertItem("四公司");
    fresh.DeferRedraw();
    // By now the items have been drawn once and holding is allowed, so the test waits for the new
    // row and sets no tight limit.
    EXPECT_TRUE(PumpUntil([&] { return ink(1) > 10; }));
    fresh.DestroyWindow();
}

TEST_F(VehicleTrees, DeletedItemsLeaveTheColourMapsWhileVehiclesMoveBetweenItems) {
    auto colours = [this] {
        // The copy is keyed by item handle, so an entry left behind by a deleted item shows up as
        // an extra element in the comparison.
        std::unordered_map<HTREEITEM, COLORREF> kept;
        tree.ForEachItemColor([&kept](HTREEITEM h, COLORREF colour) { kept[h] = colour; });
        return kept;
    };
    tree.SetItemColor(carA, CCarClassTree::kKeyMonitorColor);
    tree.SetItemColor(carB, 0);
    tree.SetItemBkColor(carB, CCarClassTree::kFoundColor);
    // A vehicle moved the way a state tree moves it: a new item, coloured, and the
    // old one deleted, many times over.
    HTREEITEM moving = carC;
    for (int i = 0; i < 500; ++i) {
        // The new item is made before the old one is deleted, so both exist for a moment and their
        // handles differ.
        const HTREEITEM next = tree.InsertItem("沪C00001", i % 2 ? team1 : team2);
        tree.SetItemColor(next, i % 3 ? 0 : CCarClassTree::kKeyMonitorColor);
        tree.DeleteItem(moving);
        moving = next;
    }
    tree.DeleteItem(carB);
    // The last pass has i = 499, and 499 % 3 is 1, so the surviving item holds colour 0. Of 500
    // moves only that entry remains, next to the untouched first vehicle.
    EXPECT_EQ(colours(), (std::unordered_map<HTREEITEM, COLORREF>{{carA, CCarClassTree::kKeyMonitorColor},
                                                                       {moving, 0}}));
    // The second vehicle had a background as well as a text colour; deleting the item removed it
    // from both maps.
    EXPECT_TRUE(tree.GetHighlights().empty());
    EXPECT_EQ(tree.Paint(carA).first, CCarClassTree::kKeyMonitorColor);
    // Deleting a class takes its vehicles' colours along.
    tree.DeleteItem(company);
    EXPECT_TRUE(colours().empty());
}

TEST_F(VehicleTrees, DoubleClickOpensTheVehicleOrItsPlaybackAndNeverAClass) {
    tree.Expand(company, TVE_EXPAND);
    tree.Expand(team1, TVE_EXPAND);
    PumpFor(20);
    // A mark on an unrelated vehicle, there to show that opening a vehicle clears the highlights
    // of the whole tree.
    tree.SetItemBkColor(carC, 0x123456);
    ClickItem(tree, carB, Qt::LeftButton, true);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0], std::make_pair(std::string("沪B12399"), TRUE));  // without state or mark
    EXPECT_EQ(host.curCarView, "沪B12399");
    EXPECT_TRUE(tree.GetHighlights().empty());
    ClickItem(tree, team1, Qt::LeftButton, true);
    EXPECT_EQ(host.opened.size(), 1u);
    // [HistoryView] flag "1": the track playback window for the plate.
    host.historyFlag = "1";
    // The double-click on the team also toggled it, so it is opened again to make its vehicles
    // clickable.
    tree.Expand(team1, TVE_EXPAND);
    PumpFor(20);
    ClickItem(tree, carA, Qt::LeftButton, true);
    ASSERT_EQ(host.opened.size(), 2u);
    EXPECT_EQ(host.opened[1], std::make_pair(std::string("轨迹回放窗口"), FALSE));
    EXPECT_EQ(host.historyPlate, "沪A12345");
    // Playback records its own plate and leaves the current vehicle as it was.
    EXPECT_EQ(host.curCarView, "沪B12399");
}

// After the user collapsed the tree to its companies, a double-click on anything
// but a vehicle opens nothing: not the vehicle still selected inside, not a
// company without vehicles, and no window without a title.
TEST_F(VehicleTrees, DoubleClickOnACollapsedTreeOpensOnlyAVehicleUnderThePointer) {
    // A company without children has the same shape as a vehicle item, so having no children
    // cannot be enough to open something.
    const HTREEITEM empty = tree.InsertItem("三公司(0/0)");
    tree.Expand(company, TVE_EXPAND);
    tree.Expand(team1, TVE_EXPAND);
    PumpFor(20);
    // Selecting the vehicle first sets up the trap: a handler that went by the selection and not
    // by the pointer would open it below.
    ClickItem(tree, carA);
    ASSERT_EQ(tree.GetSelectedItem(), carA);
    tree.Expand(company, TVE_COLLAPSE);
    PumpFor(20);
    CRect below;
    // The empty company is the last row, so a point 60 pixels under its rectangle hits no item.
    ASSERT_TRUE(tree.GetItemRect(empty, &below, FALSE));
    struct Case {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"empty space below the rows", [&] { MouseAt(&tree, 40, below.bottom + 60, Qt::LeftButton, Qt::NoModifier, true); }},
        {"the company's button", [&] {
             CRect r;
             tree.GetItemRect(company, &r, TRUE);
             // Ten pixels left of the label lies the expand button. The double-click may toggle
             // the company, so it is collapsed again for the next case.
             MouseAt(&tree, r.left - 10, (r.top + r.bottom) / 2, Qt::LeftButton, Qt::NoModifier, true);
             tree.Expand(company, TVE_COLLAPSE);
             PumpFor(20);
         }},
        {"a company without vehicles", [&] { ClickItem(tree, empty, Qt::LeftButton, true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        PumpFor(20);
        EXPECT_TRUE(host.opened.empty()) << (host.opened.empty() ? "" : "\"" + host.opened[0].first + "\"");
        // Clearing the list keeps one failing case from failing those after it.
        host.opened.clear();
    }
    tree.Expand(company, TVE_EXPAND);
    tree.Expand(team1, TVE_EXPAND);
    PumpFor(20);
    ClickItem(tree, carA, Qt::LeftButton, true);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].first, "沪A12345");
}

// The vehicle menu names the plate the frame's next command acts on; a menu closed
// without a choice takes it back, so no later report dialog names that vehicle.
TEST_F(VehicleTrees, AVehicleMenuClosedWithoutAChoiceLeavesNoPlate) {
    // A plain tree is used because the probe's ShowMenu only records; here the menu must really
    // open and close.
    CCarClassTree plain;
    ASSERT_TRUE(plain.Create(kTreeStyle, CRect(0, 0, 300, 380), &host, 1133));
    const HTREEITEM root = plain.InsertItem("一公司(1/1)");
    const HTREEITEM car = plain.InsertItem("沪A12345(行驶)", root);
    plain.Expand(root, TVE_EXPAND);
    PumpFor(20);
    // 0 closes the menu without a choice, and 33047 is the track report command from the vehicle
    // menu.
    for (const UINT chosen : {0u, 33047u}) {
        SCOPED_TRACE(chosen);
        host.reportPlate.clear();
        QObject timers;
        // The timer is set before the click so that it fires while the menu is up. Its context
        // object lives for one pass only, so a shot still pending cannot reach the next.
        QTimer::singleShot(100, &timers, [chosen] { EndMenu(chosen); });
        ClickItem(plain, car, Qt::RightButton);
        PumpFor(50);
        EXPECT_EQ(host.reportPlate, chosen ? "沪A12345" : "");
    }
    plain.DestroyWindow();
}

TEST_F(VehicleTrees, RightClickShowsTheVehicleMenuOnlyOnChildlessItemsWhileTheLinkIsOpen) {
    tree.Expand(company, TVE_EXPAND);
    tree.Expand(team1, TVE_EXPAND);
    PumpFor(20);
    ClickItem(tree, team1, Qt::RightButton);
    EXPECT_EQ(tree.menus, 0);  // a class with vehicles
    ClickItem(tree, carB, Qt::RightButton);
    ASSERT_EQ(tree.menus, 1);
    // The two asterisks in the item's text mark a key-monitored vehicle, so the first entry offers
    // to cancel that and not to set it.
    EXPECT_EQ(tree.shown.front(), std::make_pair(UINT(1244), std::string("取消重点监控")));
    EXPECT_EQ(host.curCarView, "沪B12399");
    EXPECT_EQ(tree.GetSelectedItem(), carB);
    // Below the last row the menu is reduced to the vehicle query, and this click counts as a
    // second menu.
    MouseAt(&tree, 100, 360, Qt::RightButton);  // empty space
    ASSERT_EQ(tree.menus, 2);
    EXPECT_EQ(tree.shown, (MenuItems{{33006, "查询车辆"}}));
    // With the link closed the right-click shows nothing, so the count stays at 2.
    host.linkOpen = FALSE;
    ClickItem(tree, carA, Qt::RightButton);
    EXPECT_EQ(tree.menus, 2);
}

TEST_F(VehicleTrees, TheMenuKeyShowsTheSelectedVehiclesMenuBelowItsLabel) {
    tree.Expand(company, TVE_EXPAND);
    tree.Expand(team1, TVE_EXPAND);
    PumpFor(20);
    tree.SelectItem(carB);
    KeyTo(&tree, Qt::Key_Menu);
    ASSERT_EQ(tree.menus, 1);
    EXPECT_EQ(tree.shown.front(), std::make_pair(UINT(1244), std::string("取消重点监控")));
    EXPECT_EQ(host.curCarView, "沪B12399");
    CRect label;
    ASSERT_TRUE(tree.GetItemRect(carB, &label, TRUE));
    // With no pointer position to go by, the keyboard menu opens at the lower left corner of the
    // selected label.
    EXPECT_EQ(tree.shownAt, CPoint(label.left, label.bottom));
    // A class with vehicles has no menu, from the keyboard either.
    tree.SelectItem(team1);
    KeyTo(&tree, Qt::Key_Menu);
    EXPECT_EQ(tree.menus, 1);
}

TEST_F(VehicleTrees, VehicleMenusFollowTheMarkTheRightsAndTheCameras) {
    const MenuItems head = {{1243, "设为重点监控"}, {33002, "历史数据回放"}, {33003, "取消历史回放"}, {0, ""},
                            {33047, "轨迹报表"},    {0, ""},               {33006, "查询车辆"},     {0, ""}};
    {
        CMenu menu;
        menu.CreatePopupMenu();
        tree.BuildVehicleMenu(&menu, "沪A12345", false);
        EXPECT_EQ(ItemsOf(menu), head);  // no rights: nothing more
        // Building the menu already stores the plate on the host, before any command is chosen.
        EXPECT_EQ(host.reportPlate, "沪A12345");
    }
    // Seven rights are switched on, and with them six commands and the camera pop-up join the
    // basic menu.
    host.rights = {1, 1, 1, 1, 1, 1, 1};
    host.cameras.found = true;
    host.cameras.cameraFlag = 1;
    // The channel number sets the command: 1 becomes 1347 and 3 becomes 1349, that is 1346 plus
    // the channel. Channel 5 gets no entry in the expected menu.
    host.cameras.channels = {{"1", "前门"}, {"3", "后门"}, {"5", "车顶"}};
    CMenu menu;
    menu.CreatePopupMenu();
    tree.BuildVehicleMenu(&menu, "沪B12399", true);
    MenuItems expected = head;
    expected[0] = {1244, "取消重点监控"};
    expected.insert(expected.end(), {{1238, "设备信息"},
                                     {1251, "发送GPRS信息"},
                                     {1324, "防盗器状态"},
                                     {1325, "远程锁车"},
                                     {1326, "远程解锁"},
                                     {1327, "远程断油"},
                                     {UINT(-1), "拍照"}});
    EXPECT_EQ(ItemsOf(menu), expected);
    // Position 14 is the camera pop-up: eight basic entries take 0 to 7 and the six commands 8 to
    // 13.
    EXPECT_EQ(ItemsOf(*menu.GetSubMenu(14)), (MenuItems{{1347, "前门"}, {1349, "后门"}}));
    // Without the camera right, or with a camera flag of 0, there is no 拍照.
    for (auto change : {+[](CTestTreeHost& h) { h.rights.VEHICLE_CAMERA = 0; },
                        +[](CTestTreeHost& h) { h.cameras.cameraFlag = 0; }}) {
        // Both conditions are restored on each pass, since the change made by the one before would
        // otherwise remain and the two would not be tested apart.
        host.rights.VEHICLE_CAMERA = 1;
        host.cameras.cameraFlag = 1;
        change(host);
        CMenu other;
        other.CreatePopupMenu();
        tree.BuildVehicleMenu(&other, "沪B12399", true);
        EXPECT_EQ(ItemsOf(other).back(), (std::pair<UINT, std::string>{1327, "远程断油"}));
    }
}

// Adds a state tree to the same host. It has one level more than the classification tree, a state
// between team and vehicle, so the same plates sit at depth 4.
class StateTree : public VehicleTrees {
protected:
    void SetUp() override {
        // The base set-up must run first because it creates the host that becomes this tree's
        // parent.
        VehicleTrees::SetUp();
        ASSERT_TRUE(states.Create(kTreeStyle, CRect(0, 0, 300, 380), &host, 1240));
        sCompany = states.InsertItem("一公司");
        sTeam = states.InsertItem("一队", sCompany);
        sState = states.InsertItem("行驶(2)", sTeam);
        sCarA = states.InsertItem("沪A12345", sState);
        sCarB = states.InsertItem("沪B12399(**)", sState);
        host.stateRoots = {sCompany};
        // The classification tree covers the same rectangle and would otherwise take the clicks.
        tree.ShowWindow(SW_HIDE);
    }
    void TearDown() override {
        // The tree goes before the base tear-down destroys its parent window.
        states.DestroyWindow();
        VehicleTrees::TearDown();
    }
    CProbeTree<CCarStateTree> states;
    HTREEITEM sCompany{}, sTeam{}, sState{}, sCarA{}, sCarB{};
};

TEST_F(StateTree, SearchUsesItsOwnColourAndRoots) {
    states.FindCar("12");
    EXPECT_EQ(states.GetFoundItems(), (std::vector<HTREEITEM>{sCarA, sCarB}));
    EXPECT_EQ(states.GetHighlights().at(sCarB), CCarStateTree::kStateFoundColor);
    states.FindNext();
    EXPECT_EQ(states.GetHighlights().at(sCarA), CCarClassTree::kCurrentColor);
    states.FindNext();
    // A match that was current and is stepped past takes the classification tree's found colour,
    // not the state tree's own one it had after the search.
    EXPECT_EQ(states.GetHighlights().at(sCarA), CCarClassTree::kFoundColor);
}

TEST_F(StateTree, OpensOnlyVehicleItemsWhileOnlineAndHasTheShortMenu) {
    states.Expand(sCompany, TVE_EXPAND);
    states.Expand(sTeam, TVE_EXPAND);
    states.Expand(sState, TVE_EXPAND);
    PumpFor(20);
    // Depth counts from 1 at the root: company, team, state, vehicle.
    EXPECT_EQ(states.ItemDepth(sCarB), 4);
    ClickItem(states, sCarB, Qt::LeftButton, true);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].first, "沪B12399");
    // A vehicle filed higher up (no class path) is not opened from this tree.
    const HTREEITEM shallow = states.InsertItem("沪Z00009", sTeam);
    PumpFor(20);
    ClickItem(states, shallow, Qt::LeftButton, true);
    EXPECT_EQ(host.opened.size(), 1u);
    host.linkOnline = FALSE;
    // While offline, a double-click opens nothing and a right-click shows no menu, even on a
    // proper vehicle item.
    ClickItem(states, sCarA, Qt::LeftButton, true);
    EXPECT_EQ(host.opened.size(), 1u);
    ClickItem(states, sCarA, Qt::RightButton);
    EXPECT_EQ(states.menus, 0);
    host.linkOnline = TRUE;
    host.linkOpen = FALSE;  // the state tree asks for the online flag only
    // This single right adds the separator and the message command 1252; the classification tree
    // uses 1251 for its own.
    host.rights.SendMessage = 1;
    ClickItem(states, sCarA, Qt::RightButton);
    ASSERT_EQ(states.menus, 1);
    EXPECT_EQ(states.shown, (MenuItems{{33002, "历史数据回放"},
                                       {33003, "取消历史回放"},
                                       {0, ""},
                                       {33006, "查询车辆"},
                                       {0, ""},
                                       {1252, "发送GPRS信息"}}));
}

TEST(FindCarDialogs, SearchIsEnabledByTextAndTheSpecialPlateNameRelabelsBoth) {
    EnsureUi();
    // Both dialogs are created from numbered templates, so the resource file has to be loaded
    // before any Create call.
    ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
    COrvekApp app;
    auto enabled = [](CDialog& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; };
    {
        CFindCarDlg dlg;
        ASSERT_TRUE(dlg.Create(167, nullptr));
        EXPECT_FALSE(enabled(dlg, IDOK));
        EXPECT_FALSE(enabled(dlg, 1405));
        EXPECT_FALSE(enabled(dlg, 1406));
        // Setting the text alone must enable the search button, through the edit's change
        // notification; no call is made to refresh it.
        dlg.GetDlgItem(1245)->SetWindowText("沪A");
        EXPECT_TRUE(enabled(dlg, IDOK));
        dlg.OnOK();  // no frame: nothing searched, the dialog stays and steps are offered
        EXPECT_EQ(dlg.m_strPlate, "沪A");
        EXPECT_TRUE(enabled(dlg, 1405));
        EXPECT_TRUE(enabled(dlg, 1406));
        dlg.GetDlgItem(1245)->SetWindowText("");
        EXPECT_FALSE(enabled(dlg, IDOK));
        std::string caption;
        dlg.GetWindowText(caption);
        EXPECT_EQ(caption, "查询车辆");
        dlg.DestroyWindow();
    }
    // The name is set before the dialogs are created, as their captions and labels are checked
    // right after Create. The dialog above was made without it and kept its default caption.
    app.m_strSpecialCarNum = "自编号";
    CFindCarDlg find;
    ASSERT_TRUE(find.Create(167, nullptr));
    CQueryCarDlg query;
    ASSERT_TRUE(query.Create(361, nullptr));
    for (CDialog* dlg : {static_cast<CDialog*>(&find), static_cast<CDialog*>(&query)}) {
        std::string caption, label;
        dlg->GetWindowText(caption);
        dlg->GetDlgItem(1421)->GetWindowText(label);
        EXPECT_EQ(caption, "查询自编号");
        EXPECT_EQ(label, "自编号:");
        CRect r;
        dlg->GetDlgItem(1421)->GetWindowRect(&r);
        // The rectangle is in screen coordinates until this call; the expected position is
        // relative to the dialog.
        dlg->ScreenToClient(&r);
        // At the place given, as high as the text's glyphs need (more than 12 pixels).
        EXPECT_EQ(r.TopLeft(), CPoint(0, 20));
        EXPECT_EQ(r.Width(), 85);
        CClientDC dc(dlg->GetDlgItem(1421));
        // The label's own font must be selected before measuring, or the text height would come
        // from the context's default font.
        CFont* old = dc.SelectObject(dlg->GetDlgItem(1421)->GetFont());
        EXPECT_GE(r.Height(), dc.GetTextExtent(label).cy * 3 / 2);
        EXPECT_GT(r.Height(), 12);
        // The old font goes back before the context is destroyed, so the label's font is not left
        // selected in it.
        dc.SelectObject(old);
    }
    query.GetDlgItem(1423)->SetWindowText("沪B1");
    query.OnOK();
    EXPECT_EQ(query.m_strPlate, "沪B1");
    find.DestroyWindow();
    // OnOK may already have closed this dialog, so it is destroyed only if its window still
    // exists.
    if (query.GetSafeHwnd()) query.DestroyWindow();
}

}  // namespace
