#include "MainStatusBar.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "SysColors.h"

#include <algorithm>

CMainStatusBar::CMainStatusBar() { ResetStateCounts(); }

CMainStatusBar::~CMainStatusBar() = default;

BOOL CMainStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (!CStatusBar::Create(pParentWnd, dwStyle, nID)) return FALSE;
    ResetStateCounts();
    m_nStatePane = 1;
    m_font = std::make_unique<CFont>();
    m_font->CreateFont(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    return TRUE;
}

BOOL CMainStatusBar::DestroyWindow() {
    const BOOL done = CStatusBar::DestroyWindow();
    m_font.reset();
    return done;
}

void CMainStatusBar::ResetStateCounts() {
    m_counts.clear();
    for (int i = 0; i < CVehicleStateTable::kStateCount; ++i) m_counts.emplace_back(m_stateTable.GetStateName(i), 0);
}

void CMainStatusBar::UpdateStateCount(const std::string& state, BOOL add) {
    for (auto& [name, count] : m_counts) {
        if (state.find(name) == std::string::npos) continue;
        count += add ? 1 : -1;
        return;
    }
}

void CMainStatusBar::ClearStatePane() {
    ResetStateCounts();
    if (!GetSafeHwnd()) return;
    RECT rc {};
    GetItemRect(m_nStatePane, &rc);
    CDC* dc = GetDC();
    if (!dc) return;
    dc->FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    ReleaseDC(dc);
}

std::vector<std::string> CMainStatusBar::GetPaneTexts() const {
    std::vector<std::string> pieces;
    for (const auto& [name, count] : m_counts) {
        if (count == 0) continue;
        pieces.push_back(name);
        pieces.push_back("  ");
        pieces.push_back(StrFormat("[%d]", count));
    }
    return pieces;
}

void CMainStatusBar::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (static_cast<int>(lpDrawItemStruct->itemID) != m_nStatePane) return;
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (!dc) return;
    const RECT pane = lpDrawItemStruct->rcItem;
    CFont* oldFont = m_font ? dc->SelectObject(m_font.get()) : nullptr;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    int x = pane.left;
    const std::vector<std::string> pieces = GetPaneTexts();
    for (std::size_t i = 0; i < pieces.size() && x < pane.right; ++i) {
        const std::string& text = pieces[i];
        // Every second piece of three is the coloured block of the state before it.
        const COLORREF back = i % 3 == 1 ? m_stateTable.GetStateColor(pieces[i - 1]) : face;
        const int width = dc->GetTextExtent(text).cx;
        RECT rc {x, pane.top, std::min<int>(x + width, pane.right), pane.bottom};
        dc->FillSolidRect(&rc, back);
        dc->DrawText(text, &rc, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
        x += width;
    }
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}
