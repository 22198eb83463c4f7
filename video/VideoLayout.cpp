/*
 * Computes rectangles into the slot records, then moves and shows the real windows from them.
 * Resize drives both steps; ToggleMaximised only flips the state, so a Resize must follow before
 * the screen changes. The slots belong to the caller, and the array must hold kSlots entries even
 * when fewer windows are used, because showing and hiding walk all of them.
 */
#include "VideoLayout.h"

#include "Wnd.h"

CVideoLayout::CVideoLayout(int nCount) : m_nCount(nCount) {}

CVideoLayout::~CVideoLayout() = default;

void CVideoLayout::Resize(int cx, int cy) {
    // Must come first: ShowMaximised overwrites the target's own rectangles, and only a fresh
    // computation brings its grid place back.
    ComputeRects(cx, cy);
    if (IsMaximised()) ShowMaximised(m_nMaxIndex);
    else ShowAll();
}

void CVideoLayout::ComputeRects(int, int) {}

void CVideoLayout::ComputeGrid(int columns, int cx, int cy) {
    if (m_pSlots == nullptr) return;
    // Columns are 5 pixels apart. With 2 columns and 800 x 600, w is 397 and d is 290, so window 3
    // starts at x 402, its title band spans 310 to 330 and its video 330 to 600.
    const int w = (cx - 5 * (columns - 1)) / columns;
    const int d = cy / 2 - 10;
    for (int i = 0; i < m_nCount && i < kSlots; ++i) {
        CVideoSlot& s = m_pSlots[i];
        const int x = (i % columns) * (w + 5);
        const int y = (i / columns) * d;
        s.m_title.m_rect.SetRect(x, 20 + y, x + w - 100, 40 + y);
        s.m_rect.SetRect(x, 40 + y, x + w, cy / 2 + 10 + y);
        // Five buttons of 20 pixels fill the 100 pixels the title leaves free at the right.
        for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k)
            s.ButtonAt(k).m_rect.SetRect(x + w - 100 + 20 * k, 20 + y, x + w - 80 + 20 * k, 40 + y);
    }
    // A maximised window covers the grid below the remaining-time label and keeps
    // the buttons of the top-right window.
    m_max.m_title.m_rect.SetRect(0, 20, cx - 100, 40);
    m_max.m_rect.SetRect(0, 40, cx, cy);
    const CVideoSlot& topRight = m_pSlots[columns - 1];
    for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k)
        m_max.ButtonAt(k).m_rect = topRight.ButtonAt(k).m_rect;
}

BOOL CVideoLayout::IsMaximised() const { return m_max.m_bOpen ? TRUE : FALSE; }

int CVideoLayout::GetMaximisedIndex() const { return m_nMaxIndex; }

void CVideoLayout::ToggleMaximised(int i) {
    if (m_max.m_bOpen) {
        // Restoring ignores i and keeps the old index.
        m_max.m_bOpen = 0;
    } else {
        m_max.m_bOpen = 1;
        m_nMaxIndex = i;
    }
}

void CVideoLayout::Attach(CWnd* pParent, CVideoSlot* pSlots) {
    SetParentWnd(pParent);
    SetSlots(pSlots);
    CreateButtons();
}

void CVideoLayout::SetParentWnd(CWnd* pParent) { m_pParent = pParent; }

void CVideoLayout::SetSlots(CVideoSlot* pSlots) { m_pSlots = pSlots; }

void CVideoLayout::CreateButtons() {
    // Without slots or a parent window nothing is made; a later call can still do it, and existing
    // buttons and labels are kept.
    if (m_pSlots == nullptr || m_pParent == nullptr || !m_pParent->GetSafeHwnd()) return;
    for (int i = 0; i < m_nCount && i < kSlots; ++i) {
        CVideoSlot& s = m_pSlots[i];
        for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k) {
            s.ButtonAt(k).m_pParent = m_pParent;
            s.ButtonAt(k).Create();
        }
        if (!s.m_title.GetSafeHwnd()) s.m_title.Create("", WS_CHILD | WS_VISIBLE, s.m_title.m_rect, m_pParent);
    }
}

void CVideoLayout::MoveButtons() {
    if (m_pSlots == nullptr) return;
    for (int i = 0; i < m_nCount && i < kSlots; ++i)
        for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k) m_pSlots[i].ButtonAt(k).Move();
}

void CVideoLayout::PlaceWindow(CVideoSlot& slot, const CVideoSlot& at, BOOL show) {
    if (slot.m_player.GetSafeHwnd()) {
        slot.m_player.MoveWindow(&at.m_rect);
        slot.m_player.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
    for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k) {
        CVideoToolButton& b = slot.ButtonAt(k);
        if (show) {
            b.Move();
            b.Show();
        } else {
            b.Hide();
        }
    }
    if (slot.m_title.GetSafeHwnd()) {
        slot.m_title.MoveWindow(&slot.m_title.m_rect);
        slot.m_title.ShowWindow(show ? SW_SHOW : SW_HIDE);
    }
}

void CVideoLayout::ShowMaximised(int i) {
    if (m_pSlots == nullptr || i < 0 || i >= m_nCount) return;
    CVideoSlot& target = m_pSlots[i];
    target.m_rect = m_max.m_rect;
    target.m_title.m_rect = m_max.m_title.m_rect;
    for (int k = 0; k < CVideoSlot::BTN_COUNT; ++k) target.ButtonAt(k).m_rect = m_max.ButtonAt(k).m_rect;
    // Hides every window, the target included, before showing the target alone.
    for (int j = 0; j < kSlots; ++j) PlaceWindow(m_pSlots[j], m_pSlots[j], FALSE);
    PlaceWindow(target, target, TRUE);
}

void CVideoLayout::ShowAll() {
    if (m_pSlots == nullptr) return;
    // Slots past the count are hidden, such as 4 and 5 in a layout of four.
    for (int j = 0; j < kSlots; ++j) PlaceWindow(m_pSlots[j], m_pSlots[j], j < m_nCount);
}
