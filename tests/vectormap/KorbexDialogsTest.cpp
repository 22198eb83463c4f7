// The control's small dialogs from their resource data: data exchange and range
// checks, their lists, and a sign created through the real sign-name dialog with its
// OK button clicked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <functional>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "AlertZoneDlg.h"
#include "BusLineDlg.h"
#include "FindSignDlg.h"
#include "TreeCtrl.h"
#include "ComboBox.h"
#include "KorbexPropPage.h"
#include "KorbexTestSupport.h"
#include "ResourceData.h"
#include "RoadPropDlg.h"
#include "SignDlg.h"
#include "SignListDlg.h"
#include "SignNameDlg.h"
#include "GdiObjects.h"
#include "Static.h"
#include "ListCtrl.h"

namespace {

void LoadKorbexDialogs() {
    EnsureUi();
    static const bool loaded = CResourceData::Get().LoadFile(KORBEX_RC) != FALSE;
    ASSERT_TRUE(loaded);
}

// Message boxes answered at once and counted.
struct BoxCounter {
    int boxes = 0;
    BoxCounter() {
        AfxSetMessageBoxHook([this](const std::string&, const std::string&, UINT) {
            ++boxes;
            return IDOK;
        });
    }
    ~BoxCounter() { AfxSetMessageBoxHook(nullptr); }
};

// Runs `call` (which opens a modal dialog) while another thread waits for the window
// of that caption and does what a user does in it on the interface thread.
template <class Call>
auto WithUser(const char* caption, const std::function<void(CWnd*)>& act, Call&& call) {
    std::atomic<bool> done{false};
    std::thread user([&] {
        for (int i = 0; i < 300 && !done; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const LRESULT acted = RunOnUiThread([&]() -> LRESULT {
                CWnd* dlg = CWnd::FindWindow(nullptr, caption);
                if (!dlg) return 0;
                act(dlg);
                return 1;
            });
            if (acted) break;
        }
    });
    auto result = call();
    done = true;
    user.join();
    return result;
}

}  // namespace

TEST(KorbexDialogs, AlertZoneDialogRangesAndTheClickThatActsAsOk) {
    LoadKorbexDialogs();
    BoxCounter counter;
    struct Case {
        const char* name;
        const char* code;
        const char* colour;
        bool accepted;
    } cases[] = {{"东区", "ABCDEFGH", "0", true},
                 {"东区", "ABCDEFGH", "20", true},
                 {"东区", "ABCDEFGH", "21", false},
                 {"一二三四五六七八九", "A", "1", true},  // 18 bytes, the record's field
                 {"一二三四五六七八九十", "A", "1", false},
                 {"东区", "ABCDEFGHI", "1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.code + " " + c.colour);
        CAlertZoneDlg dlg;
        ASSERT_TRUE(dlg.Create(253));
        EXPECT_EQ(dlg.GetDlgItemInt(235), 1u);  // the initial colour value
        dlg.SetDlgItemText(233, c.name);
        dlg.SetDlgItemText(234, c.code);
        dlg.SetDlgItemText(235, c.colour);
        const int before = counter.boxes;
        EXPECT_EQ(dlg.UpdateData(TRUE) != FALSE, c.accepted);
        EXPECT_EQ(counter.boxes > before, !c.accepted);
        dlg.DestroyWindow();
    }
    // A left-button release in the client area ends the dialog as OK.
    class CAutoClick : public CAlertZoneDlg {
    public:
        BOOL OnInitDialog() override {
            CAlertZoneDlg::OnInitDialog();
            SetDlgItemText(233, "西区");
            PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
            return TRUE;
        }
    } clicked;
    EXPECT_EQ(clicked.DoModal(), IDOK);
    EXPECT_EQ(clicked.m_strName, "西区");
}

TEST(KorbexDialogs, SignNameAndRoadDialogsListsAndLimits) {
    LoadKorbexDialogs();
    BoxCounter counter;
    CSignNameDlg sign;
    sign.m_strName = "旧名";
    sign.m_nCategory = 13;
    ASSERT_TRUE(sign.Create(254));
    auto* categories = dynamic_cast<CComboBox*>(sign.GetDlgItem(278));
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->GetCount(), 17);
    std::string item;
    categories->GetLBText(13, item);
    EXPECT_EQ(item, "加  油  站");
    categories->GetLBText(8, item);
    EXPECT_EQ(item, "休闲购物");
    EXPECT_EQ(categories->GetCurSel(), 13);
    std::string text;
    sign.GetDlgItemText(234, text);
    EXPECT_EQ(text, "旧名");
    sign.GetDlgItemText(235, text);
    EXPECT_EQ(text, "请输入标志物名称:");
    categories->SetCurSel(2);
    sign.SetDlgItemText(234, "新名字");
    ASSERT_TRUE(sign.UpdateData(TRUE));
    EXPECT_EQ(sign.m_strName, "新名字");
    EXPECT_EQ(sign.m_nCategory, 2);
    sign.SetDlgItemText(234, std::string(31, 'a').c_str());
    EXPECT_FALSE(sign.UpdateData(TRUE));
    sign.DestroyWindow();

    CRoadPropDlg road;
    road.m_nNumber = 1002;
    road.m_nRoadLevel = 2;
    ASSERT_TRUE(road.Create(255));
    const std::pair<int, int> lists[] = {{240, 4}, {241, 5}, {242, 2}, {243, 6}, {244, 4}, {245, 3}};
    for (const auto& [id, n] : lists) EXPECT_EQ(dynamic_cast<CComboBox*>(road.GetDlgItem(id))->GetCount(), n) << id;
    EXPECT_EQ(road.GetDlgItemInt(246), 1002u);
    EXPECT_FALSE(road.GetDlgItem(246)->IsWindowEnabled());
    EXPECT_FALSE(road.GetDlgItem(237)->IsWindowEnabled());
    road.GetDlgItemText(238, text);
    EXPECT_EQ(text, "r");
    road.SetDlgItemText(236, "一二三四五六七八九十一二三四五六七八九十一二三四五");  // 25 characters
    EXPECT_FALSE(road.UpdateData(TRUE));
    road.SetDlgItemText(236, "环城大道");
    ASSERT_TRUE(road.UpdateData(TRUE));
    EXPECT_EQ(road.m_nRoadLevel, 2);
    road.DestroyWindow();
}

TEST(KorbexDialogs, ASignCreatedThroughTheDialogAndItsOkButton) {
    LoadKorbexDialogs();
    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    // The real dialogs this time.
    k.ctrl->SetDialogs(std::make_unique<CKorbexDialogs>());
    k.ctrl->SetMapFolder(folder.Path());
    std::filesystem::create_directories(folder.Path() + "/Map");
    // Types a name, picks a category and clicks OK.
    const BOOL created = WithUser(
        "标志物",
        [](CWnd* dlg) {
            dlg->GetDlgItem(234)->SetWindowText("用户标志");
            dynamic_cast<CComboBox*>(dlg->GetDlgItem(278))->SetCurSel(6);
            dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        [&] { return k.ctrl->CreateSignOnlyPoint(200, 150); });
    ASSERT_TRUE(created);
    ASSERT_EQ(k.ctrl->m_listUserSigns.size(), 1u);
    EXPECT_EQ(k.ctrl->m_listUserSigns.front().name, "用户标志");
    EXPECT_EQ(k.ctrl->m_listUserSigns.front().category, 7);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Map/Sign.sys"));
}

TEST(KorbexDialogs, SignListFiltersAndTheChosenSign) {
    LoadKorbexDialogs();
    auto sign = [](const char* name, int category, int x, int y) {
        CMapSign s;
        s.name = name;
        s.category = static_cast<BYTE>(category);
        s.x = x;
        s.y = y;
        return s;
    };
    std::list<CMapSign> signs = {sign("人民医院", 12, 100, 100),  sign("医院人民路店", 12, 5000, 5000),
                                 sign("人民加油站", 14, 150, 150), sign("人民公园", 4, 120, 130),
                                 sign("第一医院", 12, 90, 300)};
    // Mode 1: category and at least two pieces of the keyword, in any order; the
    // fuel-station category never.
    struct NameCase {
        const char* text;
        int category;
        std::vector<std::string> listed;
    } names[] = {{"人民", 12, {"人民医院", "医院人民路店"}},
                 {"民人", 12, {"人民医院", "医院人民路店"}},
                 {"人", 12, {}},
                 {"人民", 14, {}},
                 {"医院", 12, {"人民医院", "医院人民路店", "第一医院"}}};
    for (const auto& c : names) {
        SCOPED_TRACE(c.text);
        CSignListDlg dlg(signs, ViewRect{}, c.text, c.category, 1, nullptr);
        std::vector<std::string> listed;
        for (auto& s : signs)
            if (dlg.Listed(s)) listed.push_back(s.name);
        EXPECT_EQ(listed, c.listed);
    }
    EXPECT_EQ(signs.front().flag2, 2);  // pieces found by the last search ("医院")
    // Any other mode: the rectangle, bounds included, in either order.
    for (const ViewRect& r : {ViewRect{90, 90, 150, 300}, ViewRect{150, 300, 90, 90}}) {
        CSignListDlg dlg(signs, r, "", 0, 0, nullptr);
        std::vector<std::string> listed;
        for (auto& s : signs)
            if (dlg.Listed(s)) listed.push_back(s.name);
        EXPECT_EQ(listed, (std::vector<std::string>{"人民医院", "人民公园", "第一医院"}));
    }

    // With its window: the rows, a double click shows the sign on the map and keeps
    // the dialog open, OK chooses.
    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    CSignListDlg dlg(signs, ViewRect{90, 90, 150, 300}, "", 0, 0, k.ctrl);
    ASSERT_TRUE(dlg.Create(258));
    auto* list = dynamic_cast<CListCtrl*>(dlg.GetDlgItem(208));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);
    EXPECT_EQ(list->GetItemText(2, 0), "第一医院");
    list->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    NMHDR hdr{list->GetSafeHwnd(), 208, NM_DBLCLK};
    dlg.SendMessage(WM_NOTIFY, 208, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_EQ(k.ctrl->m_markedSign.name, "第一医院");
    EXPECT_TRUE(dlg.GetSafeHwnd() != nullptr);
    list->SetItemState(-1, 0, LVIS_SELECTED);
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(dlg.m_bChosen);
    EXPECT_EQ(dlg.m_chosen.name, "人民医院");
    if (dlg.GetSafeHwnd()) dlg.DestroyWindow();
}

TEST(KorbexDialogs, BusLineDialogShowsTheSelectedLines) {
    LoadKorbexDialogs();
    ResetKorbexProcessState();
    mapgen::CityOptions o;
    o.grid = 12;
    const mapgen::City city = mapgen::GenerateCity(o);
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "/Map");
    mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
    KorbexHost k;
    k.Create(folder.Path());
    k.ctrl->SetDialogs(std::make_unique<CKorbexDialogs>());
    auto& lines = k.ctrl->m_MapFile.m_vecBusLines;
    ASSERT_GE(lines.size(), 2u);
    k.ctrl->IShowBusLine();
    CBusLineDlg* dlg = k.ctrl->Dialogs().BusLineDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    auto* list = dynamic_cast<CListCtrl*>(dlg->GetDlgItem(228));
    ASSERT_EQ(list->GetItemCount(), static_cast<int>(lines.size()));
    EXPECT_EQ(list->GetItemText(1, 0), lines[1]->name);
    EXPECT_EQ(list->GetItemText(1, 1), std::to_string(lines[1]->numberA));
    // No row selected: "显示" clears every shown flag.
    lines[0]->shown = 1;
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    for (const auto& l : lines) EXPECT_EQ(l->shown, 0);
    // Two rows as the diagram.
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    dlg->CheckRadioButton(229, 230, 230);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(lines[0]->shown, 1);
    EXPECT_EQ(lines[1]->shown, 1);
    EXPECT_TRUE(k.ctrl->m_bBusSchematic);
    EXPECT_TRUE(dlg->IsWindowVisible());  // stays open
    // "关闭" hides; the next IShowBusLine shows the same dialog.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dlg->IsWindowVisible());
    k.ctrl->IShowBusLine();
    EXPECT_EQ(k.ctrl->Dialogs().BusLineDialog(), dlg);
    EXPECT_TRUE(dlg->IsWindowVisible());
    EXPECT_TRUE(k.ctrl->ReleaseSysRm());
    EXPECT_EQ(k.ctrl->Dialogs().BusLineDialog(), nullptr);
}

TEST(KorbexDialogs, SignDialogCategoriesAndKeywordSearch) {
    LoadKorbexDialogs();
    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    auto sign = [](const char* name, int category) {
        CMapSign s;
        s.name = name;
        s.category = static_cast<BYTE>(category);
        s.nameLength = 40;
        return s;
    };
    k.ctrl->m_lstViewSigns = {sign("人民医院", 12), sign("民生加油站", 14), sign("人民公园", 4), sign("医院人民路店", 12),
                              sign("中国石化", 14)};
    k.ctrl->m_listUserSigns = {sign("人民服务点", 11), sign("人民大厦", 1)};

    // Browse mode: every box clear, "全选"; pick mode: every box ticked, "清除".
    for (int mode : {0, 1}) {
        CSignDlg dlg(*k.ctrl, mode, k.ctrl);
        ASSERT_TRUE(dlg.Create(246));
        int ticked = 0;
        for (const auto& [box, type] : CSignDlg::kBoxes) ticked += dlg.IsDlgButtonChecked(box) == BST_CHECKED;
        EXPECT_EQ(ticked, mode == 1 ? 17 : 0);
        std::string text;
        dlg.GetDlgItemText(232, text);
        EXPECT_EQ(text, mode == 1 ? "清除" : "全选");
        dlg.GetDlgItemText(IDOK, text);
        EXPECT_EQ(text, mode == 1 ? "获取(&G)" : "显示(&D)");
        EXPECT_FALSE(dlg.GetDlgItem(225)->IsWindowEnabled());
        dlg.DestroyWindow();
    }

    CSignDlg dlg(*k.ctrl, 1, k.ctrl);
    ASSERT_TRUE(dlg.Create(246));
    auto search = [&](const char* keyword, bool fuzzy) {
        dlg.SetDlgItemText(222, keyword);
        dlg.CheckRadioButton(226, 227, fuzzy ? 227 : 226);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(225, BN_CLICKED), 0);
        return dlg.Results();
    };
    // The search button follows the keyword's length (more than 2 bytes).
    dlg.SetDlgItemText(222, "人");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(222, EN_CHANGE), 0);
    EXPECT_FALSE(dlg.GetDlgItem(225)->IsWindowEnabled());
    dlg.SetDlgItemText(222, "人民");
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(222, EN_CHANGE), 0);
    EXPECT_TRUE(dlg.GetDlgItem(225)->IsWindowEnabled());
    // Exact: the name as typed, whatever the category (gas stations too).
    EXPECT_EQ(search("中国石化", false), std::vector<std::string>{"中国石化"});
    // Fuzzy: two pieces in any order; most pieces first; gas stations never; user
    // signs of the service-point category only.
    EXPECT_EQ(search("民人", true), (std::vector<std::string>{"人民医院", "人民公园", "医院人民路店", "人民服务点"}));
    EXPECT_EQ(search("人民医院", true),
              (std::vector<std::string>{"人民医院", "医院人民路店", "人民公园", "人民服务点"}));
    // With the 加油站 box off: exact search still finds the station, fuzzy search not.
    EXPECT_EQ(search("石化", true), std::vector<std::string>{"中国石化"});
    dlg.CheckDlgButton(235, BST_UNCHECKED);
    EXPECT_TRUE(search("石化", true).empty());
    EXPECT_EQ(search("中国石化", false), std::vector<std::string>{"中国石化"});
    // Door plates: one item per plate of a road of that name; a double click shows a
    // sign named by the item at the plate.
    CMapBusLine road;
    road.lineName = "中山路";
    for (WORD n : {12, 14}) {
        CRoadVertex plate;
        plate.stationValue = n;
        plate.x = 40000000 + n;
        plate.y = 8000000;
        road.stations.push_back(plate);
    }
    k.ctrl->m_lstBlockBusLines = {road};
    EXPECT_EQ(search("中山路", false), (std::vector<std::string>{"中山路[12]", "中山路[14]"}));
    dynamic_cast<CListCtrl*>(dlg.GetDlgItem(224))->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    NMHDR hdr{dlg.GetDlgItem(224)->GetSafeHwnd(), 224, NM_DBLCLK};
    dlg.SendMessage(WM_NOTIFY, 224, reinterpret_cast<LPARAM>(&hdr));
    EXPECT_EQ(k.ctrl->m_markedSign.name, "中山路[14]");
    EXPECT_EQ(k.ctrl->m_markedSign.x, 40000014);
    dynamic_cast<CListCtrl*>(dlg.GetDlgItem(224))->SetItemState(-1, 0, LVIS_SELECTED);
    // "清除", then exact search, select, "获取(&G)": the result is picked.
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(232, BN_CLICKED), 0);
    int ticked = 0;
    for (const auto& [box, type] : CSignDlg::kBoxes) ticked += dlg.IsDlgButtonChecked(box) == BST_CHECKED;
    EXPECT_EQ(ticked, 0);
    ASSERT_EQ(search("人民公园", false).size(), 1u);
    dynamic_cast<CListCtrl*>(dlg.GetDlgItem(224))->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_TRUE(dlg.m_bPicked);
    EXPECT_EQ(dlg.m_picked.name, "人民公园");
    if (dlg.GetSafeHwnd()) dlg.DestroyWindow();

    // IDrawSignPoint takes the ticked categories when the dialog ends with OK.
    k.ctrl->SetDialogs(std::make_unique<CKorbexDialogs>());
    const BOOL shown = WithUser(
        "标志物",
        [](CWnd* w) {
            static_cast<CDialog*>(w)->CheckDlgButton(235, BST_CHECKED);  // 加油站
            w->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        },
        [&] { return k.ctrl->IDrawSignPoint(); });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(k.ctrl->m_bShowCategorySigns);
    EXPECT_TRUE(k.ctrl->m_bCategoryShown[14]);
    EXPECT_FALSE(k.ctrl->m_bCategoryShown[1]);

    // Opened again, it shows the categories shown: 加油站 ticked, the others not,
    // "全选"; with every category shown, "清除"; after ICancelDrawSign, none.
    const struct {
        const char* what;
        std::vector<int> ticked;
        const char* allButton;
    } reopened[] = {{"after 加油站", {235}, "全选"}, {"after 全选", {}, "清除"}, {"after ICancelDrawSign", {}, "全选"}};
    for (const auto& c : reopened) {
        if (std::string(c.what) == "after ICancelDrawSign") k.ctrl->ICancelDrawSign();
        std::vector<int> seen;
        std::string allText;
        WithUser(
            "标志物",
            [&](CWnd* w) {
                auto* d = static_cast<CDialog*>(w);
                for (const auto& [box, type] : CSignDlg::kBoxes)
                    if (d->IsDlgButtonChecked(box) == BST_CHECKED) seen.push_back(box);
                d->GetDlgItemText(232, allText);
                // Everything ticked for the next round.
                if (allText == "全选") d->SendMessage(WM_COMMAND, MAKEWPARAM(232, BN_CLICKED), 0);
                d->SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            },
            [&] { return k.ctrl->IDrawSignPoint(); });
        if (std::string(c.what) == "after 全选") {
            EXPECT_EQ(seen.size(), CSignDlg::kBoxes.size()) << c.what;
        } else {
            EXPECT_EQ(seen, c.ticked) << c.what;
        }
        EXPECT_EQ(allText, c.allButton) << c.what;
    }
}

// Each check box of the sign dialog has the picture of its own category at its left,
// on its row, at the 16 pixels of the lists; the dialog has the control's icon.
TEST(KorbexDialogs, SignDialogShowsEachCategoryPictureBesideItsBox) {
    LoadKorbexDialogs();
    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    CSignDlg dlg(*k.ctrl, 0, k.ctrl);
    ASSERT_TRUE(dlg.Create(246));
    auto rectOf = [&](int id) {
        RECT rc{};
        dlg.GetDlgItem(id)->GetWindowRect(&rc);
        return rc;
    };
    std::set<int> boxesWithPicture;
    for (const auto& [staticId, iconId] : CSignDlg::kBoxIcons) {
        auto* picture = dynamic_cast<CStatic*>(dlg.GetDlgItem(staticId));
        ASSERT_NE(picture, nullptr) << staticId;
        ASSERT_NE(picture->GetIcon(), nullptr) << staticId;
        EXPECT_EQ(GetIconSize(picture->GetIcon()), CSize(16, 16)) << staticId;
        const RECT pic = rectOf(staticId);
        int beside = 0, type = 0;
        for (const auto& [box, boxType] : CSignDlg::kBoxes) {
            const RECT rc = rectOf(box);
            if (rc.top == pic.top && rc.left >= pic.right && rc.left - pic.right < 12) beside = box, type = boxType;
        }
        ASSERT_NE(beside, 0) << "no box beside picture " << staticId;
        EXPECT_EQ(CSignDlg::IconCategory(iconId), type == 18 ? 16 : type) << staticId;
        boxesWithPicture.insert(beside);
    }
    EXPECT_EQ(boxesWithPicture.size(), CSignDlg::kBoxes.size());
    // The pictures are those of the map's signs.
    EXPECT_EQ(CSignDlg::IconCategory(231), 9);
    EXPECT_EQ(CSignDlg::IconCategory(237), 10);
    // The dialog's big icon is the control's own, 32 pixels.
    ASSERT_NE(dlg.GetIcon(TRUE), nullptr);
    EXPECT_EQ(dlg.GetIcon(TRUE), k.ctrl->DialogIcon());
    EXPECT_EQ(GetIconSize(dlg.GetIcon(TRUE)), CSize(32, 32));
    dlg.DestroyWindow();
}

TEST(KorbexDialogs, FindSignDialogRegionsCategoriesAndShow) {
    LoadKorbexDialogs();
    ResetKorbexProcessState();
    mapgen::CityOptions o;
    o.grid = 24;
    const mapgen::City city = mapgen::GenerateCity(o);
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() + "/Map");
    mapgen::WriteMapFile(city.content, folder.Path() + "/Map/Map.bin");
    KorbexHost k;
    k.Create(folder.Path());
    k.ctrl->SetDialogs(std::make_unique<CKorbexDialogs>());
    const mapgen::Pt p = city.crossings[3 * 24 + 3];
    k.ctrl->IChangeMap(MapUnitsToDdmm(p.x), MapUnitsToDdmm(p.y));
    ASSERT_FALSE(k.ctrl->m_lstViewSigns.empty());

    k.ctrl->ISearchGpsSign();
    CFindSignDlg* dlg = k.ctrl->Dialogs().FindSignDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->IsWindowVisible());
    // The region tree: 中国 > 广东省 > 广州市 > the counties.
    auto* tree = dynamic_cast<CTreeCtrl*>(dlg->GetDlgItem(1024));
    ASSERT_NE(tree, nullptr);
    HTREEITEM root = tree->GetChildItem(TVI_ROOT);
    EXPECT_EQ(tree->GetItemText(root), "中国");
    HTREEITEM province = tree->GetChildItem(root);
    EXPECT_EQ(tree->GetItemText(province), "广东省");
    HTREEITEM cityItem = tree->GetChildItem(province);
    EXPECT_EQ(tree->GetItemText(cityItem), "广州市");
    int counties = 0;
    for (HTREEITEM c = tree->GetChildItem(cityItem); c; c = tree->GetNextSiblingItem(c)) ++counties;
    EXPECT_EQ(counties, static_cast<int>(city.countyKeys.size()));
    EXPECT_FALSE(tree->IsWindowVisible());

    // Categories: all but gas stations; 14 lists nothing; 18 only door plates.
    auto* combo = dynamic_cast<CComboBox*>(dlg->GetDlgItem(1029));
    ASSERT_EQ(combo->GetCount(), 19);
    const auto all = dlg->Items();
    EXPECT_FALSE(all.empty());
    combo->SetCurSel(14);
    dlg->FillList();
    EXPECT_TRUE(dlg->Items().empty());
    combo->SetCurSel(18);
    dlg->FillList();
    for (const auto& item : dlg->Items()) EXPECT_NE(item.find('['), std::string::npos) << item;
    combo->SetCurSel(4);
    dlg->FillList();
    const auto tourism = dlg->Items();
    ASSERT_FALSE(tourism.empty());

    // "显示" with nothing selected does nothing; with a row, the sign is marked.
    k.ctrl->m_markedSign.name.clear();
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED), 0);
    EXPECT_TRUE(k.ctrl->m_markedSign.name.empty());
    dynamic_cast<CListCtrl*>(dlg->GetDlgItem(208))->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1025, BN_CLICKED), 0);
    EXPECT_EQ(k.ctrl->m_markedSign.name, tourism[0]);

    // Another county: a province loads nothing; a county loads its signs.
    EXPECT_FALSE(dlg->LoadCounty("广东省"));
    dlg->CheckRadioButton(1026, 1027, 1027);
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(1027, BN_CLICKED), 0);
    EXPECT_TRUE(tree->IsWindowVisible());
    combo->SetCurSel(0);
    const std::string county = tree->GetItemText(tree->GetChildItem(cityItem));
    ASSERT_TRUE(dlg->LoadCounty(county));
    // The county's signs are the ones the generator put in its region: as many, and
    // each named one by its name and its values (the nameless ones of category 14
    // hold nothing to compare).
    std::string countyKey;
    for (const mapgen::AdminBlock& admin : city.content.adminBlocks)
        for (const mapgen::AdminName& name : admin.kinds[4])
            if (name.name == county) countyKey = name.countyKey;
    ASSERT_FALSE(countyKey.empty()) << county;
    std::vector<std::tuple<std::string, int, unsigned>> generated, loaded;
    std::size_t generatedCount = 0;
    for (const mapgen::SignBlock& block : city.content.signBlocks)
        if (block.key == countyKey)
            for (const auto& category : block.categories)
                for (const mapgen::Sign& sign : category) {
                    ++generatedCount;
                    if (!sign.name.empty()) generated.emplace_back(sign.name, sign.valueC, sign.valueD);
                }
    for (const CMapSign& sign : dlg->m_otherSigns)
        if (!sign.name.empty()) loaded.emplace_back(sign.name, sign.valueC, sign.valueD);
    std::sort(generated.begin(), generated.end());
    std::sort(loaded.begin(), loaded.end());
    ASSERT_FALSE(generated.empty());
    EXPECT_EQ(dlg->m_otherSigns.size(), generatedCount);
    EXPECT_EQ(loaded, generated);
    EXPECT_FALSE(dlg->Items().empty());
    // Closing hides; ISearchGpsSign makes a new one.
    dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(dlg->IsWindowVisible());
    k.ctrl->ISearchGpsSign();
    EXPECT_TRUE(k.ctrl->Dialogs().FindSignDialog()->IsWindowVisible());
}

namespace {

// A control with the four properties of the page that records what is read and
// written.
class CRecordingControl : public COleControl {
public:
    std::vector<std::string> calls;
    std::string host = "map.example.com", url, mapFile = "Map.bin";
    short port = 8089;
    CRecordingControl() {
        DispProperty(1, &CRecordingControl::GetHost, &CRecordingControl::SetHost);
        DispProperty(2, &CRecordingControl::GetPort, &CRecordingControl::SetPort);
        DispProperty(3, &CRecordingControl::GetUrl, &CRecordingControl::SetUrl);
        DispProperty(4, &CRecordingControl::GetMapFile, &CRecordingControl::SetMapFile);
        DispName(1, "HostName");
        DispName(2, "Port");
        DispName(3, "URL");
        DispName(4, "MapFile");
    }
    std::string GetHost() { return calls.push_back("get HostName"), host; }
    void SetHost(LPCTSTR v) { calls.push_back("put HostName"), host = v; }
    short GetPort() { return calls.push_back("get Port"), port; }
    void SetPort(short v) { calls.push_back("put Port"), port = v; }
    std::string GetUrl() { return calls.push_back("get URL"), url; }
    void SetUrl(LPCTSTR v) { calls.push_back("put URL"), url = v; }
    std::string GetMapFile() { return calls.push_back("get MapFile"), mapFile; }
    void SetMapFile(LPCTSTR v) { calls.push_back("put MapFile"), mapFile = v; }
};

}  // namespace

// The page reads the four properties in its exchange order, writes back only what was
// typed, to every control it edits, and keeps a port that does not fit a short from
// reaching any of them.
TEST(KorbexDialogs, PropertyPageExchangeOrderAndChangedValuesOnly) {
    LoadKorbexDialogs();
    BoxCounter counter;
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "sheet", WS_OVERLAPPEDWINDOW, RECT{0, 0, 500, 200}, nullptr, 0));
    CRecordingControl first, second;
    CKorbexPropPage page;
    page.SetObjectArray({&first, &second});
    ASSERT_TRUE(page.CreatePage(&host));
    EXPECT_EQ(page.GetCaption(), "General");
    EXPECT_EQ(first.calls, (std::vector<std::string>{"get HostName", "get MapFile", "get Port", "get URL"}));
    EXPECT_TRUE(second.calls.empty());
    std::string text;
    page.GetDlgItemText(202, text);
    EXPECT_EQ(text, "8089");
    page.GetDlgItemText(204, text);
    EXPECT_EQ(text, "Map.bin");
    EXPECT_FALSE(page.IsModified());

    first.calls.clear();
    page.SetDlgItemText(203, "http://maps.example.com/");
    page.SetDlgItemText(202, "8090");
    EXPECT_TRUE(page.IsModified());
    ASSERT_TRUE(page.Apply());
    const std::vector<std::string> writes{"put Port", "put URL"};
    EXPECT_EQ(first.calls, writes);
    EXPECT_EQ(second.calls, writes);
    for (const auto* c : {&first, &second}) {
        EXPECT_EQ(c->port, 8090);
        EXPECT_EQ(c->url, "http://maps.example.com/");
        EXPECT_EQ(c->host, "map.example.com");
    }
    // Applied once: nothing more to write.
    first.calls.clear();
    EXPECT_TRUE(page.Apply());
    EXPECT_TRUE(first.calls.empty());

    page.SetDlgItemText(202, "70000");
    EXPECT_FALSE(page.Apply());
    EXPECT_EQ(counter.boxes, 1);
    EXPECT_TRUE(first.calls.empty());
    EXPECT_EQ(first.port, 8090);
    page.DestroyWindow();
    host.DestroyWindow();
}

// SetMapFont opens the chooser on 12-point 楷体_GB2312 every time; OK makes the font
// and colour chosen the labels', Cancel keeps the last ones; the map is redrawn
// either way.
TEST(KorbexDialogs, MapFontChosenOrKept) {
    struct FontAnswers : CScriptedDialogs {
        std::vector<LOGFONT> shown;
        std::deque<std::function<bool(LOGFONT&, COLORREF&)>> answers;
        bool ChooseFont(CWnd*, LOGFONT& font, COLORREF& colour) override {
            shown.push_back(font);
            auto answer = answers.front();
            answers.pop_front();
            return answer(font, colour);
        }
    };
    EnsureUi();
    TempFolder folder;
    KorbexHost k;
    k.Create(folder.Path());
    auto owned = std::make_unique<FontAnswers>();
    FontAnswers* dialogs = owned.get();
    k.ctrl->SetDialogs(std::move(owned));
    dialogs->answers.push_back([](LOGFONT& font, COLORREF& colour) {
        std::strcpy(font.lfFaceName, "宋体");
        font.lfHeight = -21;
        font.lfWeight = FW_BOLD;
        colour = RGB(0, 0, 255);
        return true;
    });
    dialogs->answers.push_back([](LOGFONT& font, COLORREF& colour) {
        font.lfHeight = -40;
        colour = RGB(255, 0, 0);
        return false;
    });
    for (int run = 0; run < 2; ++run) {
        const int redraws = k.ctrl->redraws;
        EXPECT_TRUE(k.ctrl->SetMapFont());
        EXPECT_GT(k.ctrl->redraws, redraws);
        ASSERT_TRUE(k.ctrl->m_pMapFont);
        LOGFONT lf{};
        k.ctrl->m_pMapFont->GetLogFont(&lf);
        EXPECT_STREQ(lf.lfFaceName, "宋体");
        EXPECT_EQ(lf.lfHeight, -21);
        EXPECT_EQ(lf.lfWeight, FW_BOLD);
        EXPECT_EQ(k.ctrl->m_rgbMapText, RGB(0, 0, 255));
    }
    ASSERT_EQ(dialogs->shown.size(), 2u);
    for (const LOGFONT& shown : dialogs->shown) {
        EXPECT_STREQ(shown.lfFaceName, "楷体_GB2312");
        EXPECT_EQ(shown.lfHeight, -16);  // 12 points at 96 pixels per inch
    }
}
