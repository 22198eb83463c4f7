// What selects things for the map windows: the multi-vehicle filter bar (its lists,
// its fence files, what 刷新 takes) and the tick-icon trees of the geographic
// information and of the multi-select window.
#include "ComboBox.h"
#include "GisInfoTree.h"
#include "MultiCarFilterBar.h"
#include "MultiMonitorTree.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ResourceData.h"
#include "TempFolder.h"
#include "TreeTestSupport.h"
#include "WebGisView.h"
#include "mapviews/MapViewTestHost.h"
#include "platform/ItemViewTestSupport.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <fstream>

namespace {

// Table cases run through ParsePolygon alone; the second half writes real files and goes through
// LoadPolygons, which fills the bar's four polygons.
TEST(MultiCarFilterBar, FenceFilesGiveUpToAThousandPointsOfCompleteRecords) {
    std::string many;
    // The last coordinates tell the records apart: record 1000 is 121.999, while record 1001 is
    // 121.1000, which reads as 121.1. A parser that took one record too many would therefore fail
    // on the point as well as on the count.
    for (int i = 0; i < 1001; ++i) many += "121." + std::to_string(i) + ",31.5;";
    struct Case {
        std::string text;
        int count;
        FilterPoint last;
    };
    const Case cases[] = {
        {"121.1,31.2;121.3,31.4;121.5,31.6", 2, {121.3, 31.4}},  // the third has no ";"
        {"121.1,31.2;", 1, {121.1, 31.2}},
        {"", 0, {}},
        {"no numbers;", 1, {0, 0}},
        {" 121.25 , 31.75 ;\r\n", 1, {121.25, 31.75}},
        {many, 1000, {121.999, 31.5}},
    };
    for (const Case& c : cases) {
        const CMultiCarFilterBar::Polygon p = CMultiCarFilterBar::ParsePolygon(c.text);
        EXPECT_EQ(p.count, c.count) << c.text.substr(0, 40);
        // The count is kept beside the vector, so the two have to agree. A mismatch stops the test
        // here, before back() is read.
        ASSERT_EQ(p.points.size(), static_cast<size_t>(c.count));
        // back() on an empty vector is undefined, so the case without points ends here.
        if (c.count == 0) continue;
        EXPECT_DOUBLE_EQ(p.points.back().lng, c.last.lng);
        EXPECT_DOUBLE_EQ(p.points.back().lat, c.last.lat);
    }
    // The four files of the program folder; a missing one leaves its fence empty.
    TempFolder dir;
    std::filesystem::create_directories(paths::ToFsPath(dir.Path() + "/PointInfo"));
    // The stream is a temporary: it closes at the end of the statement, so the text is on disk
    // before LoadPolygons reads it. A区 belongs to index 0 and C区 to index 2; indexes 1 and 3 get
    // no file.
    std::ofstream(paths::ToFsPath(dir.Path() + "/PointInfo/A区.txt")) << "121.1,31.2;121.3,31.4;121.5,31.6";
    std::ofstream(paths::ToFsPath(dir.Path() + "/PointInfo/C区.txt")) << many;
    CMultiCarFilterBar bar;
    // A count left from an earlier load. It must drop to 0 below, which shows that a missing file
    // clears its fence rather than leaving the old one.
    bar.m_polygons[1].count = 5;
    bar.LoadPolygons(dir.Path());
    EXPECT_EQ(bar.m_polygons[0].count, 2);
    EXPECT_EQ(bar.m_polygons[1].count, 0);
    EXPECT_EQ(bar.m_polygons[2].count, 1000);
    EXPECT_EQ(bar.m_polygons[3].count, 0);
}

TEST(MultiCarFilterBar, ListsOfferEachDepartmentOnceAndTheCountedStates) {
    // A department is what follows the first colon, so "丙:一队:x" gives "一队:x". The entry without a
    // colon gives nothing, the second 一队 is dropped, and the order is that of first appearance,
    // not a sorted one.
    EXPECT_EQ(CMultiCarFilterBar::Departments({"甲公司:一队", "乙公司:一队", "无冒号", "甲公司:二队", "丙:一队:x"}),
              (std::vector<std::string>{"一队", "二队", "一队:x"}));
    const std::vector<std::string> names = {"行驶", "停车", "熄火", "离线", "", "", "", ""};
    // 其他 matches no name and gives no entry. In the next call 离线 comes out twice when the states
    // name it themselves, and an empty list of states stays empty.
    EXPECT_EQ(CMultiCarFilterBar::MonitorStates(names, {"停车", "离线ABC", "其他"}),
              (std::vector<std::string>{"停车", "离线"}));
    EXPECT_EQ(CMultiCarFilterBar::MonitorStates(names, {"行驶", "离线"}),
              (std::vector<std::string>{"行驶", "离线", "离线"}));
    EXPECT_TRUE(CMultiCarFilterBar::MonitorStates(names, {}).empty());
}

// The strip made in a window of its own, without a main frame.
class MultiCarFilterStrip : public ::testing::Test {
protected:
    // The resource script has to be loaded before Create, which builds the strip from its dialog
    // template. A fatal failure here keeps the test body from running on a strip without a window.
    void SetUp() override {
        EnsureUi();
        ASSERT_TRUE(CResourceData::Get().LoadFile(ORVEK_RESOURCES_DIR "/rc/orvek.rc"));
        ASSERT_TRUE(parent.Make(2000, 300));
        ASSERT_TRUE(bar.Create(CMultiCarFilterBar::IDD, &parent));
    }
    void TearDown() override { bar.DestroyWindow(); }
    // Declared before the bar because the bar's initializer takes its address. Members are
    // destroyed in reverse order, so the parent also outlives the bar.
    CNotifyParent parent;
    CMultiCarFilterBar bar {&parent};
};

TEST_F(MultiCarFilterStrip, RefreshTakesTheChoicesAndThePlate) {
    // Without a main frame each list holds its "all" entry only.
    const std::pair<int, const char*> alls[] = {
        {1437, "所有任务"}, {1436, "所有状态"}, {1434, "所有部门"}, {1435, "所有类型"}, {1439, "所有区域"}};
    for (const auto& [id, all] : alls) {
        auto* box = dynamic_cast<CComboBox*>(bar.GetDlgItem(id));
        ASSERT_NE(box, nullptr) << id;
        EXPECT_EQ(box->GetCount(), 1) << id;
        std::string text;
        // Reading at GetCurSel also checks that the "all" entry is selected, not just present.
        box->GetLBText(box->GetCurSel(), text);
        EXPECT_EQ(text, all);
    }
    // The filter members hold the "all" texts before any click on 刷新.
    EXPECT_EQ(bar.m_strTaskState, "所有任务");
    EXPECT_EQ(bar.m_strArea, "所有区域");
    auto* types = dynamic_cast<CComboBox*>(bar.GetDlgItem(1435));
    // In Win32, SetCurSel sends no selection notice to the parent, so it is the button message
    // below that carries the choice into m_strCarType.
    types->AddString("叉车");
    types->SetCurSel(1);
    // A leftover value, so that the empty plate box is seen to overwrite it.
    bar.m_strPlate = "old";
    // The message a pressed button sends to its parent: ID and notification code in wParam, the
    // button's handle in lParam.
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(1438, BN_CLICKED), reinterpret_cast<LPARAM>(bar.GetDlgItem(1438)->m_hWnd));
    EXPECT_EQ(bar.m_strCarType, "叉车");
    EXPECT_EQ(bar.m_strPlate, "");
    bar.GetDlgItem(1440)->SetWindowText("沪A");
    bar.SendMessage(WM_COMMAND, MAKEWPARAM(1438, BN_CLICKED), reinterpret_cast<LPARAM>(bar.GetDlgItem(1438)->m_hWnd));
    EXPECT_EQ(bar.m_strPlate, "沪A");
}

// A window narrower than the strip: the filters flow into more rows instead of
// running off its right edge (where "刷新", the only way to apply them, was lost).
TEST_F(MultiCarFilterStrip, FlowsIntoRowsThatFitTheWidth) {
    // Taken once, before the first FitWidth, so the widths and the one-row height below keep
    // referring to the original strip.
    CRect strip;
    bar.GetClientRect(&strip);
    // Converts screen coordinates to the strip's own, so that the edges can be compared with the
    // width and height given to FitWidth.
    auto rectOf = [&](CWnd* w) {
        CRect rc;
        w->GetWindowRect(&rc);
        bar.ScreenToClient(&rc);
        return rc;
    };
    std::vector<CWnd*> controls;
    std::vector<CRect> before;
    // The walk yields captions and boxes in turn: even indexes are captions, odd ones their boxes.
    // The thirteenth control, index 12, has no partner.
    for (CWnd* c = bar.GetWindow(GW_CHILD); c; c = c->GetWindow(GW_HWNDNEXT)) {
        controls.push_back(c);
        before.push_back(rectOf(c));
    }
    ASSERT_EQ(controls.size(), 13u);
    // A third of the width needs four rows, not three: a caption and its box move together, which
    // leaves room unused at row ends. The cases run on the same strip, so each new layout starts
    // from the one before.
    const struct {
        int width, rows;
    } cases[] = {{strip.Width() + 40, 1}, {strip.Width() * 2 / 3, 2}, {strip.Width() / 3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const int height = bar.FitWidth(c.width);
        EXPECT_EQ(height, c.rows * strip.Height());
        std::vector<CRect> now;
        for (CWnd* w : controls) now.push_back(rectOf(w));
        for (std::size_t i = 0; i < now.size(); ++i) {
            EXPECT_LE(now[i].right, c.width) << i;
            EXPECT_LE(now[i].bottom, height) << i;
            EXPECT_EQ(now[i].Size(), before[i].Size()) << i;
            // Compares each pair once. Rectangles that merely touch have an empty intersection and
            // pass.
            for (std::size_t k = 0; k < i; ++k) EXPECT_FALSE(CRect().IntersectRect(now[i], now[k])) << i << " over " << k;
        }
        // Each caption stays just before its box, on the same row.
        for (std::size_t i = 0; i + 1 < now.size(); i += 2) {
            EXPECT_EQ(now[i + 1].left - now[i].right, before[i + 1].left - before[i].right) << i;
            EXPECT_EQ(now[i + 1].top - now[i].top, before[i + 1].top - before[i].top) << i;
        }
        // With room to spare the layout must be exactly the one the strip was created with.
        if (c.rows == 1) EXPECT_EQ(now, before);
    }
}

// 上海行政区域 (branch) > 静安区 (areas a1, a2, a3); 线路 (lines l1); a class
// without a name or data list.
const char* const kClassXml = R"(<Root><LineClassList>
  <LineClass><IsBranch>0</IsBranch><ClassName>上海行政区域</ClassName>
    <LineClass><IsBranch>1</IsBranch><ClassType>1</ClassType><ClassName>静安区</ClassName>
      <DataList><Data><FKId>a1</FKId></Data><Data><FKId>a2</FKId></Data><Data><FKId>a3</FKId></Data></DataList>
    </LineClass>
  </LineClass>
  <LineClass><IsBranch>1</IsBranch><ClassType>2</ClassType><ClassName>线路</ClassName>
    <DataList><Data><FKId>l1</FKId></Data><Data></Data></DataList></LineClass>
  <LineClass><IsBranch>1</IsBranch></LineClass>
</LineClassList></Root>)";

// Each test gets a fresh tree filled from kClassXml, with the name lookup already in place when
// the classes are loaded.
class GisTrees : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureUi(); }
    void SetUp() override {
        ASSERT_TRUE(parent.Make(320, 400));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                                CRect(0, 0, 300, 380), &parent, 1132));
        tree.SetImageList(tree.GetTickImages(), TVSIL_NORMAL);
        // Type "1" are areas and type "2" lines. a3 gets an empty name on purpose, to test the
        // fallback to the key. The explicit std::string values are needed because all returns of a
        // lambda without a declared type must agree.
        tree.SetNameLookup([](const std::string& type, const std::string& key) {
            if (type == "1" && key != "a3") return "区域" + key;
            if (type == "2" && key == "l1") return std::string("一号线");
            return std::string();
        });
        doc.Parse(kClassXml, nullptr, TIXML_ENCODING_LEGACY);
        // Stops before RootElement is dereferenced for a document that did not parse.
        ASSERT_FALSE(doc.Error()) << doc.ErrorDesc();
        // Hands over the top-level classes with no parent item; LoadClassTree goes down to nested
        // ones such as 静安区 itself.
        for (const TiXmlElement* c = doc.RootElement()->FirstChildElement("LineClassList")->FirstChildElement("LineClass");
             c; c = c->NextSiblingElement("LineClass"))
            tree.LoadClassTree(c, nullptr);
    }
    HTREEITEM Find(const std::string& text) { return FindItemByText(tree, text); }
    // Ticks in the order of the texts: 0 is unticked, 1 ticked, 2 partly ticked.
    std::vector<int> Ticks(std::initializer_list<const char*> texts) {
        std::vector<int> ticks;
        for (const char* t : texts) ticks.push_back(tree.GetTick(Find(t)));
        return ticks;
    }
    CNotifyParent parent;
    CGisInfoTree tree;
    TiXmlDocument doc;
};

TEST_F(GisTrees, ClassesAndDataItemsComeFromTheDocumentWithTheirNamesAndKeys) {
    std::vector<std::string> roots;
    for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextSiblingItem(h)) roots.push_back(tree.GetItemText(h));
    EXPECT_EQ(roots, (std::vector<std::string>{"上海行政区域", "线路", ""}));
    HTREEITEM jingan = Find("静安区");
    ASSERT_NE(jingan, nullptr);
    std::vector<std::string> areas;
    for (HTREEITEM h = tree.GetChildItem(jingan); h; h = tree.GetNextSiblingItem(h)) areas.push_back(tree.GetItemText(h));
    EXPECT_EQ(areas, (std::vector<std::string>{"区域a1", "区域a2", "a3"}));  // a key without a name shows itself
    EXPECT_EQ(tree.Selection().m_mapItemId.at(Find("一号线")), "l1");
    EXPECT_EQ(tree.Selection().m_mapItemType.at(Find("一号线")), "2");
    // Five is a1, a2, a3, l1 and the empty key, so the four class items have no entry in this map.
    EXPECT_EQ(tree.Selection().m_mapItemId.size(), 5u);  // the data without FKId too, with an empty key
}

TEST_F(GisTrees, TicksSpreadToTheSubtreeAndSetTheAncestors) {
    tree.ToggleTick(Find("静安区"));
    EXPECT_EQ(Ticks({"上海行政区域", "静安区", "区域a1", "区域a2", "a3"}), (std::vector<int>{1, 1, 1, 1, 1}));
    tree.Selection().UpdateCheckedLists(true);
    EXPECT_EQ(tree.Selection().m_arrCheckedAreas, (std::vector<std::string>{"a1", "a2", "a3"}));
    // The children now read 1, 0, 1. They disagree, so 静安区 becomes 2, and its parent takes 2 from
    // it.
    tree.ToggleTick(Find("区域a2"));
    EXPECT_EQ(Ticks({"上海行政区域", "静安区", "区域a1", "区域a2", "a3"}), (std::vector<int>{2, 2, 1, 0, 1}));
    tree.Selection().UpdateCheckedLists(true);
    // Three keys became two: the update rebuilds the list rather than adding to it.
    EXPECT_EQ(tree.Selection().m_arrCheckedAreas, (std::vector<std::string>{"a1", "a3"}));
    tree.ToggleTick(Find("区域a2"));  // the last unticked child ticks the class and, agreeing, the branch
    EXPECT_EQ(Ticks({"上海行政区域", "静安区", "区域a2"}), (std::vector<int>{1, 1, 1}));
    // A root without children: only its own image changes.
    tree.ToggleTick(Find(""));
    // 线路 staying at 0 shows that no item below it was ticked, since one of its two would have made
    // it 2.
    EXPECT_EQ(Ticks({"", "线路"}), (std::vector<int>{1, 0}));
}

TEST_F(GisTrees, AClickOnTheIconTicksZoomsToKnownPlacesAndOpensTheView) {
    // An item under a collapsed parent has no rectangle, so the branch is opened before 静安区 is
    // clicked.
    tree.Expand(Find("上海行政区域"), TVE_EXPAND);
    PumpFor(20);
    // Finds the icon by hit-testing along the middle of the row, then clicks two pixels inside its
    // left edge. ASSERT_TRUE and FAIL return from the lambda alone, so the test itself goes on
    // after them.
    auto clickIcon = [&](HTREEITEM h) {
        CRect r;
        ASSERT_TRUE(tree.GetItemRect(h, &r, FALSE));
        const int y = (r.top + r.bottom) / 2;
        for (int x = 0; x < 300; ++x) {
            UINT flags = 0;
            if (tree.HitTest(CPoint(x, y), &flags) == h && (flags & TVHT_ONITEMICON)) {
                MouseAt(&tree, x + 2, y);
                return;
            }
        }
        FAIL() << "no icon";
    };
    // Without a main window nothing happens, not even the selection.
    clickIcon(Find("静安区"));
    EXPECT_EQ(tree.GetTick(Find("静安区")), 0);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    COrvekApp app;
    app.m_nMapZoom = 14;
    CTestMapHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100}, nullptr, 0));
    AfxGetApp()->m_pMainWnd = &host;
    // The same click as before, now with a main window: the name 静安区 takes the zoom from 14 to 13.
    clickIcon(Find("静安区"));
    EXPECT_EQ(tree.GetTick(Find("静安区")), 1);
    EXPECT_EQ(app.m_nMapZoom, 13);
    ASSERT_EQ(host.opened.size(), 1u);
    EXPECT_EQ(host.opened[0].first, "地理信息");
    // UpdateCheckedLists is not called here; the click has refreshed the lists by itself.
    EXPECT_EQ(tree.Selection().m_arrCheckedAreas.size(), 3u);
    clickIcon(Find("线路"));  // another name keeps the zoom
    EXPECT_EQ(app.m_nMapZoom, 13);
    EXPECT_EQ(tree.Selection().m_arrCheckedLines, (std::vector<std::string>{"l1", ""}));
    // A click on the label only selects.
    tree.Expand(Find("静安区"), TVE_EXPAND);
    PumpFor(20);
    CRect r;
    ASSERT_TRUE(tree.GetItemRect(Find("区域a1"), &r, TRUE));
    MouseAt(&tree, r.left + 3, (r.top + r.bottom) / 2);
    // Still 1 from the tick on 静安区; a label click that toggled would have made it 0.
    EXPECT_EQ(tree.GetTick(Find("区域a1")), 1);
    EXPECT_EQ(tree.GetSelectedItem(), Find("区域a1"));
    // The host is a local object, so the application must let go of it before it is destroyed.
    AfxGetApp()->m_pMainWnd = nullptr;
    host.DestroyWindow();
}

// The view opened for the tree is found by its title (opening answers no view):
// a ticked leaf hands it the place, which it goes to once its page is ready.
TEST_F(GisTrees, ATickedLeafHandsItsPlaceToTheGeographicView) {
    tree.Expand(Find("上海行政区域"), TVE_EXPAND);
    tree.Expand(Find("静安区"), TVE_EXPAND);
    PumpFor(20);
    COrvekApp app;
    CTestMapHost host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_OVERLAPPEDWINDOW, RECT{0, 0, 200, 100}, nullptr, 0));
    AfxGetApp()->m_pMainWnd = &host;
    // The point holds two coordinate pairs. The view is expected to take the second, 121.42 and
    // 31.22, so mixing them up would show.
    GisArea area;
    area.polygons.emplace_back();
    area.polygons.back().points.push_back({121.41, 31.21, 121.42, 31.22});
    // The key has to equal the leaf's FKId, as that is how the place is found.
    host.data.m_mapAreaInfo["a1"] = area;
    CWebGisView view;  // no window: its page is not ready
    host.gisView = &view;
    CRect r;
    ASSERT_TRUE(tree.GetItemRect(Find("区域a1"), &r, FALSE));
    const int y = (r.top + r.bottom) / 2;
    for (int x = 0; x < 300; ++x) {
        UINT flags = 0;
        if (tree.HitTest(CPoint(x, y), &flags) == Find("区域a1") && (flags & TVHT_ONITEMICON)) {
            MouseAt(&tree, x + 2, y);
            break;
        }
    }
    // Also catches a search that met no icon, since the tick would then still be 0.
    EXPECT_EQ(tree.GetTick(Find("区域a1")), 1);
    // The values are handed on without arithmetic, so exact equality is right. With no page ready,
    // they wait in the view's centre members.
    EXPECT_EQ(view.m_dCenterLng, 121.42);
    EXPECT_EQ(view.m_dCenterLat, 31.22);
    AfxGetApp()->m_pMainWnd = nullptr;
    host.DestroyWindow();
}

TEST(MultiMonitorTree, ASelectionChangeNamesTheVehiclesThatLeftIt) {
    EnsureUi();
    CNotifyParent parent;
    ASSERT_TRUE(parent.Make());
    CMultiMonitorTree tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), &parent, 1459));
    HTREEITEM team = tree.InsertItem("一队", 0, 0);
    HTREEITEM a = tree.InsertItem("沪A1", 0, 0, team);
    HTREEITEM b = tree.InsertItem("沪B1", 0, 0, team);
    HTREEITEM empty = tree.InsertItem("二队", 0, 0);  // a class leaf: booked, but no vehicle
    // The ID makes an item a vehicle: the ticked 二队 has none and is missing from the selection
    // below.
    tree.SetVehicleId(a, "100");
    tree.SetVehicleId(b, "200");
    tree.ToggleTick(a);
    tree.ToggleTick(b);
    tree.ToggleTick(empty);
    // Ticking alone does not settle the selection; the rebuild collects the ticked IDs and
    // compares them with those of the rebuild before.
    tree.RebuildSelection();
    EXPECT_EQ(tree.GetSelectionIds(), (std::vector<std::string>{"100", "200"}));
    // Nothing was selected before the first rebuild, so nothing can have left.
    EXPECT_TRUE(tree.RemovedIds().empty());
    EXPECT_EQ(tree.GetTick(team), 1);
    tree.ToggleTick(a);
    tree.RebuildSelection();
    EXPECT_EQ(tree.GetSelectionIds(), std::vector<std::string>{"200"});
    EXPECT_EQ(tree.RemovedIds(), std::vector<std::string>{"100"});
    // After a rebuild the previous IDs already equal the current ones, ready for the next
    // comparison; what left is read from RemovedIds.
    EXPECT_EQ(tree.PreviousIds(), std::vector<std::string>{"200"});
    EXPECT_EQ(tree.GetTick(team), 2);
}

}  // namespace
