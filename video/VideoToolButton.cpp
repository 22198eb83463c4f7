/*
 * Wraps a button window that may not exist yet: showing, hiding and moving do nothing until Create
 * succeeds. Changing m_rect alone moves nothing; Move applies it.
 */
#include "VideoToolButton.h"

CVideoToolButton::CVideoToolButton(const char* caption, UINT bitmap) : m_nBitmap(bitmap), m_strCaption(caption) {}

CVideoToolButton::~CVideoToolButton() {
    if (m_button.GetSafeHwnd()) m_button.DestroyWindow();
}

// Does nothing by default, so callers can set a state on whichever kind of button they hold.
void CVideoToolButton::SetState(int) {}

BOOL CVideoToolButton::Create() {
    if (m_button.GetSafeHwnd()) return TRUE;
    // Fails without lasting effect, so Create can be tried again once the parent has its window.
    if (m_pParent == nullptr || !m_pParent->GetSafeHwnd()) return FALSE;
    if (!m_button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, m_rect, m_pParent, IDC_VIDEO_TOOL_BUTTON))
        return FALSE;
    m_button.LoadBitmap(m_nBitmap);
    if (!m_strCaption.empty()) m_button.SetToolTipText(m_strCaption, TRUE);
    return TRUE;
}

void CVideoToolButton::Show() {
    if (m_button.GetSafeHwnd()) m_button.ShowWindow(SW_SHOW);
}

void CVideoToolButton::Hide() {
    if (m_button.GetSafeHwnd()) m_button.ShowWindow(SW_HIDE);
}

void CVideoToolButton::Move() {
    if (m_button.GetSafeHwnd()) m_button.MoveWindow(&m_rect);
}

BOOL CVideoToolButton::IsVisible() const { return m_button.GetSafeHwnd() && m_button.IsWindowVisible(); }
