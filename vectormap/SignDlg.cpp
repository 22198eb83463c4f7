/*
 * Runs a dialog with two jobs on the map control's signs: ticking sign categories and searching
 * names by keyword. The ticks, the keyword and the radio choice live in members that
 * DoDataExchange moves to and from the controls, so handlers call UpdateData(TRUE) before reading
 * them and UpdateData(FALSE) after changing them. OnSearch fills the list with plain names, and
 * SelectedSign later turns a row's name back into a sign. Mode 1 also keeps a copy of the chosen
 * sign in m_picked; other modes just show it on the map.
 */
#include "SignDlg.h"

#include <algorithm>

#include "GbkText.h"
#include "KorbexCtrl.h"
#include "ListCtrl.h"
#include "SignKeyword.h"
#include "Static.h"

namespace {
constexpr int IDC_KEYWORD = 222, IDC_SEARCH = 225, IDC_EXACT = 226, IDC_RESULTS = 224, IDC_ALL = 232;
}

// The order matters: SetTexts pairs entry i with the i-th caption of its two text tables. Type 6
// has no box, and boxes 219 and 218 stand for types 9 and 10 in that order.
const std::array<std::pair<int, int>, 17> CSignDlg::kBoxes = {{{210, 1},  {211, 2},  {212, 3},  {213, 4},  {214, 5},
                                                             {216, 7},  {217, 8},  {219, 9},  {218, 10}, {220, 11},
                                                             {221, 12}, {234, 13}, {235, 14}, {236, 15}, {237, 16},
                                                             {238, 17}, {223, 18}}};

BEGIN_MESSAGE_MAP(CSignDlg, CDialog)
    ON_EN_CHANGE(IDC_KEYWORD, OnKeywordChange)
    ON_BN_CLICKED(IDC_SEARCH, OnSearch)
    ON_BN_CLICKED(IDC_ALL, OnSelectAll)
    ON_NOTIFY(NM_DBLCLK, IDC_RESULTS, OnDblClk)
END_MESSAGE_MAP()

const std::array<std::pair<int, int>, 17> CSignDlg::kBoxIcons = {
    {{257, 225}, {258, 224}, {259, 234}, {260, 233}, {261, 239}, {262, 237}, {263, 231}, {264, 238}, {265, 235},
     {266, 223}, {267, 236}, {268, 235}, {269, 230}, {270, 228}, {271, 229}, {272, 232}, {273, 227}}};

// Looks the icon up by its distance from 223: icon 225 gives categories[2], which is type 1. An id
// outside 223 to 239 gives 0, which is no category.
int CSignDlg::IconCategory(int iconId) {
    // Icons 223 to 239 by id; 231 and 237 as the map draws them.
    static const int categories[17] = {11, 2, 1, 6, 5, 15, 14, 8, 9, 17, 4, 3, 16, 13, 10, 12, 7};
    return iconId >= 223 && iconId <= 239 ? categories[iconId - 223] : 0;
}

CSignDlg::CSignDlg(CKorbexCtrl& ctrl, int mode, CWnd* pParent) : CDialog(246, pParent), m_ctrl(ctrl), m_nMode(mode) {
    // Ticks the types that have a box; entries 0 and 6 stay 0 because kBoxes names neither.
    for (const auto& [box, type] : kBoxes) m_nSwitch[type] = 1;
    m_picked.nameLength = 40;
}

CSignDlg::~CSignDlg() {
    // ExtractIcon hands over icons the caller must destroy, and a static control does not free the
    // icon it shows.
    for (HICON icon : m_boxIcons) DestroyIcon(icon);
}

// The category pictures beside the check boxes: the control's own sign icons at 16
// pixels, as the result list shows them.
void CSignDlg::ShowBoxIcons() {
    CImageList pictures;
    // The image list is a local helper: it turns each bitmap into an icon with a mask, and the
    // extracted icons outlive it.
    if (!pictures.Create(16, 16, ILC_COLOR32 | ILC_MASK, 17, 1)) return;
    for (const auto& [staticId, iconId] : kBoxIcons) {
        auto* picture = dynamic_cast<CStatic*>(GetDlgItem(staticId));
        CBitmap* icon = m_ctrl.SignIcon(IconCategory(iconId), 16);
        if (!picture || !icon) continue;
        // Pixels of the colour RGB(255, 0, 255) become the transparent part of the picture.
        const int image = pictures.Add(icon, RGB(255, 0, 255));
        if (HICON handle = pictures.ExtractIcon(image)) {
            m_boxIcons.push_back(handle);
            picture->SetIcon(handle);
        }
    }
}

void CSignDlg::SetTexts() {
    const bool english = g_nKorbexLanguage == 1;
    static const char* const chinese[17] = {"大厦小区", "餐饮酒店", "企业单位", "旅游娱乐", "地名",   "政府机关",
                                            "交通场所", "科教文体", "休闲购物", "服务点",   "医疗卫生", "事业单位与金融",
                                            "加油站",   "高速入口", "生活服务", "路口",     "路名与门牌号"};
    static const char* const inEnglish[17] = {"Building",  "Food Hotel", "Corporation", "Tourism",  "Place",
                                              "Govt",      "Transport",  "School",      "Shopping", "Aftersale",
                                              "Hospital",  "Business",   "Gas station", "Highway",  "Service",
                                              "Crossing",  "Road DoorPlate"};
    SetDlgItemText(IDC_SEARCH, english ? "Find" : "查找(&G)");
    SetDlgItemText(IDOK, m_nMode == 1 ? (english ? "gain" : "获取(&G)") : (english ? "Show" : "显示(&D)"));
    SetWindowText(english ? "Sign" : "标志物");
    for (std::size_t i = 0; i < kBoxes.size(); ++i) {
        std::string text = english ? inEnglish[i] : chinese[i];
        // Box 220, type 11, is the one caption that can be replaced by a configured label, and not
        // in English.
        if (kBoxes[i].first == 220 && !english && !g_strServicePointLabel.empty()) text = g_strServicePointLabel;
        SetDlgItemText(kBoxes[i].first, text.c_str());
    }
    if (english) {
        SetDlgItemText(247, "Name：");
        SetDlgItemText(248, "By keyword");
        SetDlgItemText(249, "By type");
        SetDlgItemText(226, "Exact Find");
        SetDlgItemText(227, "Slur Find");
    }
    // The caption names what the next click will do: with everything ticked the button offers to
    // clear.
    SetDlgItemText(IDC_ALL, m_bAll ? (english ? "Clean" : "清除") : (english ? "Choose" : "全选"));
}

BOOL CSignDlg::OnInitDialog() {
    if (m_nMode == 1) {
        // The constructor has ticked the boxes already, so the flag just has to agree with them.
        m_bAll = true;
    } else {
        // The categories the map shows are ticked, so that the user changes what is
        // shown instead of choosing it again; none while no category sign is shown.
        std::size_t on = 0;
        // Counts the ticked types while setting them; the button starts as "clear" when the count
        // reaches 17, the size of kBoxes.
        for (const auto& [box, type] : kBoxes) {
            m_nSwitch[type] = m_ctrl.m_bShowCategorySigns && m_ctrl.m_bCategoryShown[type] ? 1 : 0;
            on += m_nSwitch[type];
        }
        m_bAll = on == kBoxes.size();
    }
    // The switches are set before this call because the base class moves the members into the
    // controls here.
    CDialog::OnInitDialog();
    SetIcon(m_ctrl.DialogIcon(), TRUE);
    ShowBoxIcons();
    // There is no keyword yet; OnKeywordChange enables the button once enough has been typed.
    if (CWnd* search = GetDlgItem(IDC_SEARCH)) search->EnableWindow(FALSE);
    if (g_nKorbexLanguage != 2) {
        SetTexts();
        auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_RESULTS));
        if (list) {
            if (m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 18, 1)) {
                // Pictures are added in category order so that category n sits at n - 1, the image
                // number OnSearch passes with a row. The eighteenth repeats the picture of
                // category 16.
                for (int category = 1; category <= 18; ++category) {
                    const int shown = category == 18 ? 16 : category;
                    if (CBitmap* icon = m_ctrl.SignIcon(shown, 16)) m_images.Add(icon, RGB(255, 0, 255));
                }
                // The list refers to the image list without owning it, so m_images is a member and
                // not a local.
                list->SetImageList(&m_images, LVSIL_SMALL);
            }
            list->InsertColumn(0, g_nKorbexLanguage == 1 ? "Name" : "名称", LVCFMT_LEFT, 300);
        }
    }
    UpdateData(FALSE);
    return TRUE;
}

void CSignDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_KEYWORD, m_strKeyword);
    DDX_Radio(pDX, IDC_EXACT, m_nFuzzy);
    for (const auto& [box, type] : kBoxes) DDX_Check(pDX, box, m_nSwitch[type]);
}

void CSignDlg::OnKeywordChange() {
    std::string keyword;
    GetDlgItemText(IDC_KEYWORD, keyword);
    // The size is in bytes: one double-byte character (2) is too short, two of them (4) are
    // enough. A fuzzy match needs two pieces of 2 bytes to succeed.
    if (CWnd* search = GetDlgItem(IDC_SEARCH)) search->EnableWindow(keyword.size() > 2);
}

// Collects pointers to matching signs from the view's list and then the user's list, writes their
// names as rows, and appends the door plates of matching roads. The rows carry no link to their
// signs, which is why SelectedSign has to search by name.
void CSignDlg::OnSearch() {
    if (!UpdateData(TRUE)) return;
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_RESULTS));
    if (!list) return;
    list->DeleteAllItems();
    const bool english = g_nKorbexLanguage == 1;
    CSignKeyword keyword(gbk::ToUpper(m_strKeyword), english);
    std::vector<const CMapSign*> found;
    // The exact search ignores the category ticks; they count in the fuzzy branch.
    if (m_nFuzzy == 0) {
        found = keyword.ExactSearch(m_ctrl.m_lstViewSigns);
        const auto user = keyword.ExactSearch(m_ctrl.m_listUserSigns);
        found.insert(found.end(), user.begin(), user.end());
    } else {
        bool switches[18] = {};
        for (int type = 1; type <= 17; ++type) switches[type] = type != 6 && m_nSwitch[type] != 0;
        found = keyword.FuzzySearch(m_ctrl.m_lstViewSigns, switches);
        // Of the user's signs, the fuzzy search considers category 11 alone, and just while its
        // box is ticked.
        bool service[18] = {};
        service[11] = m_nSwitch[11] != 0;
        const auto user = keyword.FuzzySearch(m_ctrl.m_listUserSigns, service);
        found.insert(found.end(), user.begin(), user.end());
        // Both lists arrive sorted on their own, so the joined list must be sorted again by the
        // same rule. The sort is stable: on equal counts and positions the view's signs stay
        // before the user's. The counts are those that FuzzySearch left in the signs.
        std::stable_sort(found.begin(), found.end(), [](const CMapSign* a, const CMapSign* b) {
            if (a->piecesFound != b->piecesFound) return a->piecesFound > b->piecesFound;
            return a->firstPiece < b->firstPiece;
        });
    }
    for (const CMapSign* sign : found) list->InsertItem(list->GetItemCount(), sign->name.c_str(), sign->category - 1);
    // Then the door plates of the roads whose name equals or matches the keyword.
    for (const auto& road : m_ctrl.m_lstBlockBusLines) {
        // Match writes its counts into a sign, so the road's name is put into a throwaway one.
        CMapSign probe;
        probe.name = road.lineName;
        const bool hit = m_nFuzzy == 0 ? keyword.EqualsName(road.lineName) : keyword.Match(probe);
        if (!hit) continue;
        for (const auto& plate : road.stations)
            list->InsertItem(list->GetItemCount(), DoorPlateText(road, plate).c_str(), 15);
    }
}

// SelectedSign finds a plate again by building this text and comparing it with the row, so list
// and lookup must both use this method.
std::string CSignDlg::DoorPlateText(const CMapBusLine& road, const CRoadVertex& plate) {
    return road.lineName + "[" + std::to_string(plate.stationValue) + "]";
}

std::vector<std::string> CSignDlg::Results() const {
    std::vector<std::string> names;
    if (auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_RESULTS)))
        for (int i = 0; i < list->GetItemCount(); ++i) names.push_back(list->GetItemText(i, 0));
    return names;
}

void CSignDlg::OnSelectAll() {
    // Fetches the keyword and the radio choice first; otherwise the UpdateData(FALSE) below would
    // overwrite what the user has typed with the old members.
    UpdateData(TRUE);
    m_bAll = !m_bAll;
    for (const auto& [box, type] : kBoxes) m_nSwitch[type] = m_bAll ? 1 : 0;
    const bool english = g_nKorbexLanguage == 1;
    SetDlgItemText(IDC_ALL, m_bAll ? (english ? "Clean" : "清除") : (english ? "Choose" : "全选"));
    UpdateData(FALSE);
}

// Resolves the selected row by its name: the view's signs first, then the user's, then the door
// plates, taking the first that fits. The pointer leads into the control's lists or to m_plate,
// whose contents the next plate lookup replaces, so callers copy what they want to keep. Null
// means no list, no selection or an empty name.
const CMapSign* CSignDlg::SelectedSign() {
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_RESULTS));
    if (!list) return nullptr;
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return nullptr;
    const std::string name = list->GetItemText(row, 0);
    if (name.empty()) return nullptr;
    for (const auto* signs : {&m_ctrl.m_lstViewSigns, &m_ctrl.m_listUserSigns})
        for (const auto& sign : *signs)
            if (sign.name == name) return &sign;
    // A door plate: a sign of its own at the plate, named by the item.
    for (const auto& road : m_ctrl.m_lstBlockBusLines)
        for (const auto& plate : road.stations)
            if (DoorPlateText(road, plate) == name) {
                // Starts from a fresh sign so that nothing of an earlier plate remains.
                m_plate = CMapSign();
                m_plate.nameLength = 40;
                m_plate.x = plate.x;
                m_plate.y = plate.y;
                m_plate.sx = plate.sx;
                m_plate.sy = plate.sy;
                // The name is cut to the 40 bytes given as nameLength.
                m_plate.name = name.substr(0, 40);
                return &m_plate;
            }
    return nullptr;
}

void CSignDlg::OnDblClk(NMHDR*, LRESULT* pResult) {
    if (const CMapSign* sign = SelectedSign()) {
        if (m_nMode == 1) {
            // Copied before the message is sent, since the pointer leads into lists that belong to
            // the control.
            m_picked = *sign;
            m_bPicked = true;
        }
        // SendMessage returns after the handler has run, so the pointer is needed just for the
        // length of this call.
        m_ctrl.SendMessage(WM_MAP_SHOW_SIGN, reinterpret_cast<WPARAM>(sign), 0);
    }
    if (pResult) *pResult = 0;
}

void CSignDlg::OnOK() {
    if (!UpdateData(TRUE)) return;
    // With no row selected, a sign picked by an earlier double click stays picked.
    if (m_nMode == 1)
        if (const CMapSign* sign = SelectedSign()) {
            m_picked = *sign;
            m_bPicked = true;
        }
    EndDialog(IDOK);
}
