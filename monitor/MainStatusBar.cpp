/*
 * Counts vehicles by state name and paints the non-zero counts as a coloured strip in one
 * owner-drawn pane. UpdateStateCount changes only the numbers; the repaint is asked for
 * separately, through InvalidateStatePaneLater. Texts and repaints that can wait are stored,
 * ArmPaint starts one timer for all of them, and PaintPending stops it and hands everything to the
 * bar together. DrawItem reads the counts at the moment of painting, so changes made in between
 * need no queue of their own.
 */
#include "MainStatusBar.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "SysColors.h"

#include <algorithm>

namespace {
constexpr UINT_PTR kPaintTimer = 0x5B1;
}

BEGIN_MESSAGE_MAP(CMainStatusBar, CStatusBar)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CMainStatusBar::CMainStatusBar() { ResetStateCounts(); }

CMainStatusBar::~CMainStatusBar() = default;

BOOL CMainStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    if (!CStatusBar::Create(pParentWnd, dwStyle, nID)) return FALSE;
    ResetStateCounts();
    m_nStatePane = 1;
    m_font = std::make_unique<CFont>();
    // 宋体's 12-pixel cell was all character; this face's cell is about half as
    // high again as its characters, so a cell of 12 gave characters of 8 pixels
    // beside labels of 12. The characters get the 12 pixels, as tall as the bar's
    // own font, whose line the bar is made high enough for.
    m_font->CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, 0, DEFAULT_CHARSET, 0, 0, 0, FF_SWISS, "宋体");
    return TRUE;
}

BOOL CMainStatusBar::DestroyWindow() {
    m_pendingTexts.clear();
    // The timer goes with the window. Were m_bPaintArmed left true, ArmPaint would return early
    // after a new Create and nothing deferred would be shown.
    m_bStatePending = m_bPaintArmed = false;
    const BOOL done = CStatusBar::DestroyWindow();
    m_font.reset();
    return done;
}

void CMainStatusBar::ResetStateCounts() {
    m_counts.clear();
    for (int i = 0; i < CVehicleStateTable::kStateCount; ++i) m_counts.emplace_back(m_stateTable.GetStateName(i), 0);
}

// The first name in table order that occurs anywhere in the state text takes the change, so one
// text never counts twice. A text that contains none of the names changes nothing.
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

// Pieces come strictly in threes, and DrawItem relies on that to find the block and its state name
// by index.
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
        // Measured with the pane font already selected above; the width of the two spaces is what
        // makes the coloured block visible.
        const int width = dc->GetTextExtent(text).cx;
        RECT rc {x, pane.top, std::min<int>(x + width, pane.right), pane.bottom};
        dc->FillSolidRect(&rc, back);
        dc->DrawText(text, &rc, DT_SINGLELINE | DT_BOTTOM | DT_NOPREFIX);
        x += width;
    }
    dc->SetBkMode(oldMode);
    if (oldFont) dc->SelectObject(oldFont);
}

BOOL CMainStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL bUpdate) {
    // A text still waiting for this pane is older than this one and would overwrite it at the next
    // tick.
    std::erase_if(m_pendingTexts, [nIndex](const auto& p) { return p.first == nIndex; });
    return CStatusBar::SetPaneText(nIndex, lpszNewText, bUpdate);
}

void CMainStatusBar::SetPaneTextLater(int nIndex, const std::string& text) {
    auto it = std::find_if(m_pendingTexts.begin(), m_pendingTexts.end(),
                           [nIndex](const auto& p) { return p.first == nIndex; });
    if (it != m_pendingTexts.end()) it->second = text;
    else m_pendingTexts.emplace_back(nIndex, text);
    ArmPaint();
}

void CMainStatusBar::InvalidateStatePaneLater() {
    m_bStatePending = true;
    ArmPaint();
}

void CMainStatusBar::ArmPaint() {
    // A running timer is not restarted, so a steady stream of changes cannot keep pushing the
    // paint back.
    if (m_bPaintArmed) return;
    // Without a window there can be no timer, so the change is applied at once; the same happens
    // below when SetTimer fails.
    if (!GetSafeHwnd()) {
        PaintPending();
        return;
    }
    m_bPaintArmed = SetTimer(kPaintTimer, kPaintPeriodMs, nullptr) != 0;
    if (!m_bPaintArmed) PaintPending();
}

void CMainStatusBar::PaintPending() {
    if (m_bPaintArmed && GetSafeHwnd()) KillTimer(kPaintTimer);
    m_bPaintArmed = false;
    // The waiting work is taken out of the members before it is applied, which leaves them empty
    // for the next round.
    const auto texts = std::move(m_pendingTexts);
    m_pendingTexts.clear();
    const bool state = m_bStatePending;
    m_bStatePending = false;
    // Invalidated only: the bar paints once for everything that waited.
    for (const auto& [index, text] : texts) CStatusBar::SetPaneText(index, text.c_str(), FALSE);
    if (state && GetSafeHwnd()) {
        RECT rc {};
        GetItemRect(m_nStatePane, &rc);
        InvalidateRect(&rc, FALSE);
    }
}

void CMainStatusBar::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == kPaintTimer) PaintPending();
    else CStatusBar::OnTimer(nIDEvent);
}
