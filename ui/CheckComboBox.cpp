#include "CheckComboBox.h"

#include "DropDownButton.h"
#include "Log.h"

IMPLEMENT_DYNAMIC(CCheckComboBox, CButton)

namespace {
constexpr UINT kVkF4 = 0x73;
}  // namespace

CCheckComboBox::CCheckComboBox() = default;
CCheckComboBox::~CCheckComboBox() = default;

BOOL CCheckComboBox::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CCheckComboBox::AddItem(const std::string& text, int id, int level) {
    if (m_items.GetCount() == 0) m_items.AddItem(text, -1, 0);
    m_items.AddItem(text, id, level);
}

void CCheckComboBox::CheckAll(BOOL bCheck) {
    m_items.CheckAll(bCheck);
    RefreshCaption();
}

void CCheckComboBox::SetCheck(int id, BOOL bCheck) {
    m_items.SetCheck(id, bCheck);
    RefreshCaption();
}

std::string CCheckComboBox::TipForCaption(const std::string& caption) {
    // Characters, not bytes: a cut never splits a double-byte character.
    size_t chars = 0, cut = std::string::npos;
    for (size_t i = 0; i < caption.size(); ++chars) {
        if (chars == 997) cut = i;
        const auto c = static_cast<unsigned char>(caption[i]);
        i += (c >= 0x81 && c <= 0xFE && i + 1 < caption.size()) ? 2 : 1;
    }
    if (chars <= 1000) return caption;
    return caption.substr(0, cut) + "...";
}

void CCheckComboBox::SetToolTipText(const std::string& text, BOOL bActivate) {
    m_tipText = text;
    m_tipActive = bActivate;
}

void CCheckComboBox::RefreshCaption() {
    const std::string caption = m_items.GetCheckedText();
    if (m_hWnd) {
        SetWindowText(caption.c_str());
        Invalidate();
    }
    SetToolTipText(TipForCaption(caption), TRUE);
}

BOOL CCheckComboBox::IsToggleKey(UINT message, UINT nChar) {
    if (nChar == kVkF4 && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)) return TRUE;
    return message == WM_SYSKEYDOWN && (nChar == VK_UP || nChar == VK_DOWN);
}

void CCheckComboBox::ToggleDropDown() {
    if (m_dropWidth < 0 && m_hWnd) {
        CRect rc;
        GetWindowRect(&rc);
        m_dropWidth = rc.Width();
    }
    // The tree drop-down comes with the platform's tree control; until then the
    // state toggles and the caption is brought up to date on closing.
    m_dropped = !m_dropped;
    if (!m_dropped) RefreshCaption();
}

void CCheckComboBox::DrawItem(LPDRAWITEMSTRUCT lpDIS) { CDropDownButton::DrawDropDownField(this, lpDIS); }

BOOL CCheckComboBox::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN)) {
        const UINT key = static_cast<UINT>(pMsg->wParam);
        if (IsToggleKey(pMsg->message, key)) {
            ToggleDropDown();
            return TRUE;
        }
        if (key == VK_SPACE || key == VK_UP || key == VK_DOWN) return TRUE;  // swallowed
    }
    if (pMsg->hwnd == m_hWnd && (pMsg->message == WM_LBUTTONDOWN || pMsg->message == WM_LBUTTONDBLCLK)) {
        ToggleDropDown();
    }
    return CButton::PreTranslateMessage(pMsg);
}
