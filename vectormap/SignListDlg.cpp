/*
 * Fills a list with those signs of the caller's list that pass Listed, and turns the selected row
 * back into a sign by its name. A double click and OK both copy the sign into m_chosen and set
 * m_bChosen, which the caller reads afterwards. The dialog works on the caller's list by
 * reference, and a keyword match writes its counts into those signs, so the list must outlive the
 * dialog.
 */
#include "SignListDlg.h"

#include <algorithm>

#include "KorbexCtrl.h"
#include "ListCtrl.h"
#include "MapFile.h"
#include "SignKeyword.h"

BEGIN_MESSAGE_MAP(CSignListDlg, CDialog)
    ON_NOTIFY(NM_DBLCLK, 208, OnDblClk)
END_MESSAGE_MAP()

CSignListDlg::CSignListDlg(std::list<CMapSign>& signs, const ViewRect& rect, const std::string& text, int category,
                           int mode, CWnd* pNotify, CWnd* pParent)
    : CDialog(258, pParent), m_signs(signs), m_rect(rect), m_strText(text), m_nCategory(category), m_nMode(mode),
      m_pNotify(pNotify) {
    m_chosen.nameLength = 40;
}

// Has to be called before the dialog is opened, because OnInitDialog reads these values once.
void CSignListDlg::SetIcons(IconSource source, void* owner, HICON hBigIcon) {
    m_iconSource = source;
    m_pIconOwner = owner;
    m_hBigIcon = hBigIcon;
}

BOOL CSignListDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    if (m_hBigIcon) SetIcon(m_hBigIcon, TRUE);
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(208));
    if (list) {
        if (m_iconSource && m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 18, 1)) {
            for (int category = 1; category <= 18; ++category) {
                // Category 9 takes the picture of 10 and the other way round; 18 borrows that of
                // 16. The position in the image list stays category - 1, as FillList expects.
                const int shown = category == 9 ? 10 : (category == 10 ? 9 : (category == 18 ? 16 : category));
                if (CBitmap* icon = m_iconSource(m_pIconOwner, shown)) m_images.Add(icon, RGB(255, 0, 255));
            }
            list->SetImageList(&m_images, LVSIL_SMALL);
        }
        list->InsertColumn(0, g_nNameMode == 0 ? "标志物名称" : "Name", LVCFMT_LEFT, 300);
    }
    FillList();
    CRect rc;
    GetWindowRect(&rc);
    // Moves the window to a fixed place near the top left and keeps its size.
    MoveWindow(2, 73, rc.Width(), rc.Height());
    return TRUE;
}

bool CSignListDlg::Listed(CMapSign& sign) const {
    // Category 14 is left out in both modes, before any other test.
    if (sign.category == 14) return false;
    if (m_nMode == 1) {
        if (sign.category != m_nCategory) return false;
        CSignKeyword keyword(m_strText, g_nNameMode == 1);
        if (!keyword.Match(sign)) return false;
        // Match has succeeded here, so firstPiece is not -1 and piecesFound is at least 2. Both
        // are stored as single bytes.
        sign.flag1 = static_cast<BYTE>(sign.firstPiece);
        sign.flag2 = static_cast<BYTE>(sign.piecesFound);
        return true;
    }
    const auto u = [](int v) { return static_cast<long long>(v); };
    // Taking the smaller and larger edge makes the order of the edges irrelevant: top 500 and
    // bottom 100 accept y from 100 to 500, borders included.
    return u(sign.x) >= std::min(u(m_rect.left), u(m_rect.right)) && u(sign.x) <= std::max(u(m_rect.left), u(m_rect.right)) &&
           u(sign.y) >= std::min(u(m_rect.top), u(m_rect.bottom)) && u(sign.y) <= std::max(u(m_rect.top), u(m_rect.bottom));
}

void CSignListDlg::FillList() {
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(208));
    if (!list) return;
    list->DeleteAllItems();
    for (auto& sign : m_signs)
        if (Listed(sign)) list->InsertItem(list->GetItemCount(), sign.name.c_str(), sign.category - 1);
}

// The first sign with the row's name is returned, as a pointer into the caller's list; null when
// nothing is selected or no name fits.
CMapSign* CSignListDlg::SelectedSign() {
    auto* list = dynamic_cast<CListCtrl*>(GetDlgItem(208));
    if (!list) return nullptr;
    const int row = list->GetNextItem(-1, LVNI_SELECTED);
    if (row < 0) return nullptr;
    const std::string name = list->GetItemText(row, 0);
    for (auto& sign : m_signs)
        if (sign.name == name) return &sign;
    return nullptr;
}

void CSignListDlg::OnDblClk(NMHDR*, LRESULT* pResult) {
    if (CMapSign* sign = SelectedSign()) {
        // The choice is recorded before the message goes out, and also when there is no window to
        // notify.
        m_chosen = *sign;
        m_bChosen = true;
        if (m_pNotify && m_pNotify->GetSafeHwnd())
            m_pNotify->SendMessage(WM_MAP_SHOW_SIGN, reinterpret_cast<WPARAM>(sign), 0);
    }
    if (pResult) *pResult = 0;
}

void CSignListDlg::OnOK() {
    if (CMapSign* sign = SelectedSign()) {
        m_chosen = *sign;
        m_bChosen = true;
    }
    // Closes with IDOK even without a selection; m_bChosen tells the caller whether there is a
    // sign.
    EndDialog(IDOK);
}
