/*
 * Builds and runs the control strip common to the playback bars. CreatePanel makes the window
 * first and then its children; clicks arrive in OnCommand and slider moves in OnSliderPos, and
 * both end in the virtual functions that the derived bar supplies. The position is kept in the
 * slider alone, and the accessors fall back to 0 or do nothing until it has a window.
 */
#include "PlaybackPanel.h"

#include "DC.h"

namespace {
struct ButtonDef {
    UINT id;
    const char* caption;
    UINT bitmap;
};
// The index here is also the index into m_buttons, and OnSize places the buttons by it, so the
// order of the rows is the order on screen.
const ButtonDef kButtons[7] = {
    {CPlaybackPanel::ID_PLAY, "播放", 174},     {CPlaybackPanel::ID_PAUSE, "暂停", 173},
    {CPlaybackPanel::ID_FAST, "快进", 175},     {CPlaybackPanel::ID_REWIND, "快退", 176},
    {CPlaybackPanel::ID_NEXT, "下一点", 245},   {CPlaybackPanel::ID_PREVIOUS, "前一点", 246},
    {CPlaybackPanel::ID_LIST, "轨迹列表", 260},
};
}  // namespace

BEGIN_MESSAGE_MAP(CPlaybackPanel, CStatic)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_SLIDER_POS, OnSliderPos)
END_MESSAGE_MAP()

CPlaybackPanel::CPlaybackPanel() = default;
CPlaybackPanel::~CPlaybackPanel() = default;

BOOL CPlaybackPanel::CreatePanel(const RECT& rect, CWnd* parent, UINT id) {
    // The style has no WS_VISIBLE, so the panel stays hidden until its owner shows it.
    if (!Create("", WS_CHILD | SS_NOTIFY, rect, parent, id)) return FALSE;
    m_background.LoadBitmap(172);
    for (int i = 0; i < 7; ++i) {
        CHoverButton& b = m_buttons[i];
        b.Create(kButtons[i].caption, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 16, 16), this, kButtons[i].id);
        b.LoadBitmap(kButtons[i].bitmap);
        b.SetToolTipText(kButtons[i].caption);
    }
    m_slider.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_NOTICKS | TBS_BOTH, CRect(0, 0, 16, 16), this, ID_SLIDER);
    m_slider.SetRange(0, 0);
    m_slider.SetPos(0);
    CRect rc;
    GetClientRect(&rc);
    // The panel got its size before the children existed, so the layout is run once by hand.
    OnSize(0, rc.Width(), rc.Height());
    return TRUE;
}

CHoverButton* CPlaybackPanel::Button(UINT id) {
    for (int i = 0; i < 7; ++i)
        if (kButtons[i].id == id) return &m_buttons[i];
    return nullptr;
}

void CPlaybackPanel::SetRange(int n) {
    if (m_slider.GetSafeHwnd()) m_slider.SetRange(0, n, TRUE);
}

void CPlaybackPanel::SetPos(int i) {
    if (!m_slider.GetSafeHwnd()) return;
    m_slider.SetPos(i);
    m_slider.Invalidate();
}

int CPlaybackPanel::GetPos() const { return m_slider.GetSafeHwnd() ? m_slider.GetPos() : 0; }

int CPlaybackPanel::GetRangeMax() const { return m_slider.GetSafeHwnd() ? m_slider.GetRangeMax() : 0; }

// The buttons sit 20 pixels apart from x = 4, so the sixth is at 4 + 20 * 5 = 104. The track list
// button stands apart at 164. The window checks are needed because a size message can come while
// the children are not yet made.
void CPlaybackPanel::OnSize(UINT, int cx, int) {
    CRect rc;
    GetClientRect(&rc);
    for (int i = 0; i < 6; ++i)
        if (m_buttons[i].GetSafeHwnd()) m_buttons[i].MoveWindow(rc.left + 4 + 20 * i, rc.top + 16, 16, 16);
    if (m_buttons[6].GetSafeHwnd()) m_buttons[6].MoveWindow(rc.left + 164, rc.top + 16, 16, 16);
    if (m_slider.GetSafeHwnd()) m_slider.MoveWindow(rc.left, rc.top, cx, 16);
}

void CPlaybackPanel::OnPaint() {
    CPaintDC dc(this);
    if (!m_background.GetSafeHandle()) return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_background);
    BITMAP bm {};
    m_background.GetBitmap(&bm);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    mem.SelectObject(old);
}

LRESULT CPlaybackPanel::OnSliderPos(WPARAM, LPARAM lParam) {
    // The thumb is set before the owner is told, so an owner that calls GetPos already reads the
    // new position.
    SetPos(static_cast<int>(lParam));
    OnSliderMoved(static_cast<int>(lParam));
    return 0;
}

BOOL CPlaybackPanel::OnCommand(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    // Only clicks from the seven listed buttons are taken; other notifications go on to the base
    // class.
    if (HIWORD(wParam) == BN_CLICKED && Button(id)) {
        OnPanelCommand(id);
        return TRUE;
    }
    return CStatic::OnCommand(wParam, lParam);
}
