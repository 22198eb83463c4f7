/*
 * Lists named signs and door plates from one of two sources, the control's own lists or those of a
 * county loaded through the tree, and shows or hands back the selected one. The radio buttons hold
 * the choice of source; FillList and SelectedSign both ask Other(), so they work on the same
 * lists. Rows carry only text, so a selection is found again by comparing names. In mode 1 the
 * found sign is copied to m_picked and closing ends the dialog; otherwise closing hides it.
 */
#include "FindSignDlg.h"

#include "ComboBox.h"
#include "GbkText.h"
#include "KorbexCtrl.h"
#include "ListCtrl.h"
#include "SignDlg.h"
#include "TreeCtrl.h"

namespace {
constexpr int IDC_LIST = 208, IDC_TREE = 1024, IDC_CURRENT = 1026, IDC_OTHER = 1027, IDC_INFO = 1028,
              IDC_INFO_LABEL = 1032, IDC_SHOW = 1025, IDC_CATEGORY = 1029;
// The position is the category number: FillList compares the combo's selection with sign.category,
// with 0 for everything and 18 for roads and door plates. kEnglish must keep the same order.
const char* const kChinese[19] = {"所有标志物", "大厦与小区", "餐饮酒店", "企业单位", "旅游娱乐", "地名",
                                  "道路与街道", "政府机关",   "交通场所", "科教文体", "休闲购物", "服务点",
                                  "医疗卫生",   "事业单位与金融", "加油站", "高速入口", "生活服务", "路口层",
                                  "路名与门牌号"};
const char* const kEnglish[19] = {"All Type",  "Building", "Food Hotel", "Corporation", "Tourism",     "Place",
                                  "Street",    "Govt",     "Transport",  "School",      "Shopping",    "Aftersale",
                                  "Hospital",  "Business", "Gas station", "Highway",    "Service",     "Crossing",
                                  "Road DoorPlate"};
}  // namespace

BEGIN_MESSAGE_MAP(CFindSignDlg, CDialog)
    ON_BN_CLICKED(IDC_CURRENT, OnCurrent)
    ON_BN_CLICKED(IDC_OTHER, OnOther)
    ON_BN_CLICKED(IDC_SHOW, OnShow)
    ON_CBN_SELCHANGE(IDC_CATEGORY, OnCategory)
    ON_NOTIFY(NM_DBLCLK, IDC_LIST, OnListDblClk)
    ON_NOTIFY(NM_DBLCLK, IDC_TREE, OnTreeDblClk)
END_MESSAGE_MAP()

CFindSignDlg::CFindSignDlg(CKorbexCtrl& ctrl, int mode, CWnd* pParent)
    : CDialog(214, pParent), m_ctrl(ctrl), m_nMode(mode) {
    m_picked.nameLength = 40;
}

CFindSignDlg::~CFindSignDlg() = default;

BOOL CFindSignDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    SetIcon(m_ctrl.DialogIcon(), TRUE);
    const int language = g_nKorbexLanguage;
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    if (list && m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 18, 1)) {
        // FillList passes category - 1 as the image index, so the icons go in by ascending
        // category; 18 borrows the icon of 16.
        for (int category = 1; category <= 18; ++category)
            if (CBitmap* icon = m_ctrl.SignIcon(category == 18 ? 16 : category, 16)) m_images.Add(icon, RGB(255, 0, 255));
        list->SetImageList(&m_images, LVSIL_SMALL);
    }
    if (language != 2) {
        if (list) list->InsertColumn(0, language == 1 ? "Name" : "名称", LVCFMT_LEFT, 300);
        if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CATEGORY)))
            for (int i = 0; i < 19; ++i) {
                std::string text = language == 1 ? kEnglish[i] : kChinese[i];
                if (i == 11 && language == 0 && !g_strServicePointLabel.empty()) text = g_strServicePointLabel;
                combo->AddString(text.c_str());
            }
        if (language == 1) {
            SetWindowText("Search Sign");
            SetDlgItemText(IDC_CURRENT, "Local search");
            SetDlgItemText(IDC_OTHER, "Regional search");
            SetDlgItemText(IDC_INFO_LABEL, "Ad Info");
            SetDlgItemText(250, "Area Search");
            SetDlgItemText(251, "Find Type");
            SetDlgItemText(252, "Choose Type");
            SetDlgItemText(IDC_SHOW, "Show");
        }
        // The cancel button reads as a confirmation because in mode 1 OnCancel takes over the
        // selected sign.
        SetDlgItemText(IDCANCEL, m_nMode == 1 ? (language == 1 ? "Gain" : "获取(&G)") : (language == 1 ? "OK" : "确定(&O)"));
    }
    SetDlgItemText(IDC_INFO, "");
    // The category and the radio button are set before FillList runs, since it reads both.
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CATEGORY))) combo->SetCurSel(0);
    CheckRadioButton(IDC_CURRENT, IDC_OTHER, IDC_CURRENT);
    if (CWnd* tree = GetDlgItem(IDC_TREE)) tree->ShowWindow(SW_HIDE);
    FillList();
    FillTree();
    CenterWindow();
    return TRUE;
}

bool CFindSignDlg::Other() const { return IsDlgButtonChecked(IDC_OTHER) == BST_CHECKED; }

void CFindSignDlg::FillList() {
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    if (!list) return;
    auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_CATEGORY));
    // GetCurSel gives -1 when nothing is selected; that, like a missing combo box, counts as 0,
    // everything.
    const int c = combo ? std::max(combo->GetCurSel(), 0) : 0;
    list->DeleteAllItems();
    const auto& signs = Other() ? m_otherSigns : m_ctrl.m_lstViewSigns;
    const auto& plates = Other() ? m_otherPlates : m_ctrl.m_lstBlockBusLines;
    // The user's signs follow the signs of either source. SelectedSign searches in this same
    // order.
    for (const std::list<CMapSign>* from : std::initializer_list<const std::list<CMapSign>*>{&signs, &m_ctrl.m_listUserSigns})
        for (const auto& sign : *from) {
            // A sign without a name gets no row, as SelectedSign could not find it again by its
            // text.
            if (sign.name.empty() || sign.category == 14 || (c != 0 && sign.category != c)) continue;
            list->InsertItem(list->GetItemCount(), sign.name.c_str(), sign.category - 1);
        }
    if (c == 0 || c == 18)
        for (const auto& road : plates) {
            // A road without door plates still gets one row under its own name, but SelectedSign
            // finds no plate for it.
            if (road.stations.empty()) {
                list->InsertItem(list->GetItemCount(), road.lineName.c_str(), 15);
                continue;
            }
            for (const auto& plate : road.stations)
                list->InsertItem(list->GetItemCount(), CSignDlg::DoorPlateText(road, plate).c_str(), 15);
        }
}

std::vector<std::string> CFindSignDlg::Items() const {
    std::vector<std::string> names;
    if (auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST)))
        for (int i = 0; i < list->GetItemCount(); ++i) names.push_back(list->GetItemText(i, 0));
    return names;
}

// Builds the tree from key prefixes: a province shares 2 characters with the root, a city 4 with
// its province, a county 6 with its city. Root AA000000, province AABB0000, city AABBCC00 and
// county AABBCC07 thus form one branch. An area whose parent is not found is left out. Nothing is
// cleared first, so a second call would add the branches again.
void CFindSignDlg::FillTree() {
    auto* tree = dynamic_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
    if (!tree) return;
    const auto& admins = m_ctrl.m_listAdminAreas;
    const CAdminArea* root = nullptr;
    // The first area of kind 1 becomes the root; without one the tree stays empty.
    for (const auto& a : admins)
        if (a.kind == 1) {
            root = &a;
            break;
        }
    if (!root) return;
    // False when the parent's key is shorter than n, so such a parent gets no children.
    auto starts = [](const std::string& key, const std::string& of, std::size_t n) {
        return of.size() >= n && key.compare(0, n, of, 0, n) == 0;
    };
    HTREEITEM top = tree->InsertItem(root->name.c_str());
    for (const auto& p : admins) {
        if (p.kind != 2 || !starts(p.key, root->key, 2)) continue;
        HTREEITEM province = tree->InsertItem(p.name.c_str(), top);
        for (const auto& c : admins) {
            if (c.kind != 3 || !starts(c.key, p.key, 4)) continue;
            HTREEITEM city = tree->InsertItem(c.name.c_str(), province);
            for (const auto& k : admins)
                if (k.kind == 4 && starts(k.key, c.key, 6)) tree->InsertItem(k.name.c_str(), city);
        }
    }
    tree->Expand(top, TVE_EXPAND);
}

// The info controls and the tree swap places. FillList must run again because the radio button has
// changed what Other() returns.
void CFindSignDlg::OnCurrent() {
    const bool on = IsDlgButtonChecked(IDC_CURRENT) == BST_CHECKED;
    for (int id : {IDC_INFO, IDC_INFO_LABEL})
        if (CWnd* w = GetDlgItem(id)) {
            w->ShowWindow(on ? SW_SHOW : SW_HIDE);
            w->EnableWindow(on);
        }
    if (CWnd* tree = GetDlgItem(IDC_TREE)) {
        tree->ShowWindow(on ? SW_HIDE : SW_SHOW);
        tree->EnableWindow(!on);
    }
    FillList();
}

// Until a county is loaded the other lists are empty, and only the user's signs can appear. The
// lists of a loaded county are kept while the user switches to the current region and back.
void CFindSignDlg::OnOther() {
    const bool on = IsDlgButtonChecked(IDC_OTHER) == BST_CHECKED;
    if (CWnd* info = GetDlgItem(IDC_INFO)) info->ShowWindow(on ? SW_HIDE : SW_SHOW);
    if (CWnd* tree = GetDlgItem(IDC_TREE)) {
        tree->ShowWindow(on ? SW_SHOW : SW_HIDE);
        tree->EnableWindow(on);
    }
    FillList();
}

void CFindSignDlg::OnCategory() { FillList(); }

// Loads the first county with this name, so a later one of the same name is not reached. The
// result tells that the county was found, not that the load brought any signs.
bool CFindSignDlg::LoadCounty(const std::string& name) {
    for (const auto& a : m_ctrl.m_listAdminAreas) {
        if (a.kind != 4 || a.name != name) continue;
        // Emptied before the load, so that no entry of the previous county is left behind.
        m_otherSigns.clear();
        m_otherPlates.clear();
        // At most nine characters are used; a shorter key is taken whole.
        m_strOtherKey = gbk::ToUpper(a.countyKey).substr(0, 9);
        CLoadRegionRequest request{&m_otherSigns, &m_otherPlates, m_strOtherKey};
        // SendMessage returns only after the handler has run, so the request may live on the stack
        // and FillList already sees the loaded lists. A posted message would be left with a
        // dangling pointer.
        m_ctrl.SendMessage(WM_MAP_LOAD_REGION, reinterpret_cast<WPARAM>(&request), 0);
        FillList();
        return true;
    }
    return false;
}

void CFindSignDlg::OnTreeDblClk(NMHDR*, LRESULT* pResult) {
    // A province or city name normally matches no area of kind 4, so LoadCounty then returns false
    // and the list stays as it was.
    if (auto* tree = dynamic_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE)))
        if (HTREEITEM item = tree->GetSelectedItem()) LoadCounty(tree->GetItemText(item));
    if (pResult) *pResult = 0;
}

// Returns the first entry whose text equals that of the first selected row, or null. The pointer
// leads into one of the source lists or to m_plate, so it holds only until that list changes or
// the next door plate is looked up; callers that keep the sign copy it.
const CMapSign* CFindSignDlg::SelectedSign() {
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST));
    if (!list) return nullptr;
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return nullptr;
    const std::string name = list->GetItemText(row, 0);
    if (name.empty()) return nullptr;
    const auto& signs = Other() ? m_otherSigns : m_ctrl.m_lstViewSigns;
    const auto& plates = Other() ? m_otherPlates : m_ctrl.m_lstBlockBusLines;
    for (const std::list<CMapSign>* from : std::initializer_list<const std::list<CMapSign>*>{&signs, &m_ctrl.m_listUserSigns})
        for (const auto& sign : *from)
            if (sign.name == name) return &sign;
    for (const auto& road : plates)
        for (const auto& plate : road.stations)
            if (CSignDlg::DoorPlateText(road, plate) == name) {
                // A door plate is no CMapSign, so one is made up from its position and text. It is
                // a member because the returned pointer must outlive this call, and it is reset so
                // that nothing remains of an earlier plate.
                m_plate = CMapSign();
                m_plate.nameLength = 40;
                m_plate.x = plate.x;
                m_plate.y = plate.y;
                m_plate.name = name.substr(0, 40);
                return &m_plate;
            }
    return nullptr;
}

void CFindSignDlg::OnShow() {
    const CMapSign* sign = SelectedSign();
    if (!sign) return;
    if (m_nMode == 1) {
        // A copy, since the pointer may lead to m_plate, which the next lookup overwrites.
        m_picked = *sign;
        m_bPicked = true;
    }
    m_ctrl.SendMessage(WM_MAP_SHOW_SIGN, reinterpret_cast<WPARAM>(sign), 0);
}

void CFindSignDlg::OnListDblClk(NMHDR*, LRESULT* pResult) {
    OnShow();
    if (pResult) *pResult = 0;
}

// Enter does what the close button does.
void CFindSignDlg::OnOK() { OnCancel(); }

void CFindSignDlg::OnCancel() {
    if (m_nMode == 1) {
        // The selection at closing replaces a sign picked earlier by OnShow; with nothing selected
        // the earlier pick stands.
        if (const CMapSign* sign = SelectedSign()) {
            m_picked = *sign;
            m_bPicked = true;
        }
        // The dialog ends with IDCANCEL even after a pick, so the caller has to look at m_bPicked,
        // not at the dialog's result.
        EndDialog(IDCANCEL);
        return;
    }
    // Browse mode: the dialog belongs to the control; closing hides it.
    ShowWindow(SW_HIDE);
}
