/*
 * Paints a slider through custom-draw notifications and reports the user's moves to the parent.
 * The channel fill has its own position and range, separate from the thumb's, so both can show
 * different progress. The setters store a value and most of them call Repaint; the painting itself
 * happens later in OnCustomDraw, which reads the stored colours and positions. The mouse handlers
 * share m_dragging and m_thumbColor with the painting and pass the position on through
 * ReportPosition.
 */
#include "ProSliderCtrl.h"

#include "CustomDraw.h"
#include "DC.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CProSliderCtrl, CSliderCtrl)

BEGIN_MESSAGE_MAP(CProSliderCtrl, CSliderCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CProSliderCtrl::CProSliderCtrl() = default;
CProSliderCtrl::~CProSliderCtrl() = default;

// Setting the unchanged range with the redraw flag makes the control draw itself again. Without a
// window there is nothing to draw, so the setters may be called before creation and their values
// show at the first paint.
void CProSliderCtrl::Repaint() {
    if (m_hWnd) SetRange(GetRangeMin(), GetRangeMax(), TRUE);
}

// Does not repaint: new limits show at the next paint, for instance the one that SetChannelPos
// brings.
void CProSliderCtrl::SetChannelRange(int nMin, int nMax) {
    m_channelMin = nMin;
    m_channelMax = nMax;
}

void CProSliderCtrl::GetChannelRange(int& nMin, int& nMax) const {
    nMin = m_channelMin;
    nMax = m_channelMax;
}

int CProSliderCtrl::SetChannelPos(int nPos) {
    const int old = m_channelPos;
    m_channelPos = nPos;
    Repaint();
    return old;
}

int CProSliderCtrl::OffsetChannelPos(int nDelta) { return SetChannelPos(m_channelPos + nDelta); }

int CProSliderCtrl::StepChannel() {
    const int old = m_channelPos;
    int pos = m_channelPos + m_channelStep;
    // Before the window exists 100 stands in for the slider's maximum. With that maximum, a
    // position of 95 and a step of 10 give 105, which wraps to 5; reaching exactly 100 wraps to 0.
    const int max = m_hWnd ? GetRangeMax() : 100;
    if (pos >= max) pos -= max;
    m_channelPos = pos;
    Repaint();
    return old;
}

int CProSliderCtrl::SetChannelStep(int nStep) {
    const int old = m_channelStep;
    m_channelStep = nStep;
    return old;
}

COLORREF CProSliderCtrl::SetChannelColor(COLORREF c) {
    const COLORREF old = m_channelColor;
    m_channelColor = c;
    Repaint();
    return old;
}

COLORREF CProSliderCtrl::SetBackColor(COLORREF c) {
    const COLORREF old = m_backColor;
    m_backColor = c;
    Repaint();
    return old;
}

COLORREF CProSliderCtrl::SetThumbColor(COLORREF c) {
    const COLORREF old = m_thumbColor;
    m_thumbColor = c;
    Repaint();
    return old;
}

void CProSliderCtrl::SetDrawBackground(BOOL b) {
    m_drawBackground = b;
    Repaint();
}

// The cap keeps a component within its byte: with k = 20, RGB(34, 223, 97) becomes RGB(54, 243,
// 117), and 240 would stop at 255.
COLORREF CProSliderCtrl::Brighten(COLORREF c, int k) {
    auto up = [k](int v) { return std::min(255, v + k); };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

COLORREF CProSliderCtrl::Lighten(COLORREF c) {
    // 245 becomes 255, while 246 and above stay as they are, so repeated calls cannot overflow a
    // component.
    auto up = [](int v) { return v <= 245 ? v + 10 : v; };
    return RGB(up(GetRValue(c)), up(GetGValue(c)), up(GetBValue(c)));
}

// Takes a pixel off both long sides and leaves the length alone, so nested layers shade a bar
// across its width.
void CProSliderCtrl::ShrinkAcross(CRect& rc) const {
    if (GetStyle() & TBS_VERT) rc.DeflateRect(1, 0);
    else rc.DeflateRect(0, 1);
}

void CProSliderCtrl::DrawGradientRect(CDC* pDC, CRect rc, COLORREF c, bool bothWays) {
    bool first = true;
    // Each pass paints a smaller, lighter shape over the last until nothing is left. A thumb 11
    // wide and 21 high on a horizontal slider shrinks to 9 by 19, then 9 by 17 and so on, 11
    // passes in all.
    while (!rc.IsRectEmpty()) {
        CPen pen(PS_SOLID, 1, c);
        CBrush brush(c);
        CPen* op = pDC->SelectObject(&pen);
        CBrush* ob = pDC->SelectObject(&brush);
        pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        // The old pen and brush go back before the new ones are destroyed at the end of the pass,
        // since a GDI object must not be deleted while selected.
        pDC->SelectObject(op);
        pDC->SelectObject(ob);
        if (first && bothWays) rc.DeflateRect(1, 1);
        else ShrinkAcross(rc);
        first = false;
        c = Lighten(c);
    }
}

// Builds the bar from the outside in: a rim in c, a layer brighter by k, then a gradient starting
// one step lighter still. A bar too thin for the inner layers keeps just the rim.
void CProSliderCtrl::DrawShadedBar(CDC* pDC, CRect rc, COLORREF c, int k) {
    {
        CPen pen(PS_SOLID, 1, c);
        CBrush brush(c);
        CPen* op = pDC->SelectObject(&pen);
        CBrush* ob = pDC->SelectObject(&brush);
        pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        pDC->SelectObject(op);
        pDC->SelectObject(ob);
    }
    rc.DeflateRect(1, 1);
    const COLORREF c1 = Brighten(c, k);
    if (rc.IsRectEmpty()) return;
    {
        CPen pen(PS_SOLID, 1, c1);
        CBrush brush(c1);
        CPen* op = pDC->SelectObject(&pen);
        CBrush* ob = pDC->SelectObject(&brush);
        pDC->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        pDC->SelectObject(op);
        pDC->SelectObject(ob);
    }
    ShrinkAcross(rc);
    if (!rc.IsRectEmpty()) DrawGradientRect(pDC, rc, Lighten(c1), false);
}

int CProSliderCtrl::ChannelFillEnd(const CRect& channel) const {
    const bool vert = (GetStyle() & TBS_VERT) != 0;
    const int extent = vert ? channel.Height() : channel.Width();
    // No range yet: the end equals the start at 9, so the fill is empty and the division by zero
    // is avoided.
    if (m_channelMax == 0) return 9;
    // The product is taken in 64 bits so a large position cannot overflow. A channel 200 long at
    // position 50 of 100 ends at 9 + 100 = 109.
    return 9 + static_cast<int>(static_cast<long long>(extent) * m_channelPos / m_channelMax);
}

void CProSliderCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* cd = reinterpret_cast<NMCUSTOMDRAW*>(pNMHDR);
    CDC* dc = cd->hdc;
    switch (cd->dwDrawStage) {
    // Asks the control to notify for its separate parts; without this answer the item stage below
    // would not arrive.
    case CDDS_PREPAINT: *pResult = CDRF_NOTIFYITEMDRAW; return;
    case CDDS_PREERASE:
    case CDDS_POSTERASE: *pResult = CDRF_SKIPDEFAULT; return;
    case CDDS_ITEMPREPAINT: break;
    default: *pResult = CDRF_DODEFAULT; return;
    }
    if (cd->dwItemSpec == TBCD_THUMB) {
        // The pressed colour is stored, not just used for this paint, so it stays after the
        // release until the next mouse move picks the hot or normal colour.
        if (cd->uItemState & CDIS_SELECTED) m_thumbColor = m_pressedThumbColor;
        DrawGradientRect(dc, cd->rc, m_thumbColor, true);
        *pResult = CDRF_SKIPDEFAULT;
        return;
    }
    if (cd->dwItemSpec == TBCD_CHANNEL) {
        // The background covers the whole client, so it has to be painted before the edge and the
        // fill or it would hide them.
        if (m_drawBackground && IsWindowEnabled()) {
            CRect client;
            GetClientRect(&client);
            DrawShadedBar(dc, client, m_backColor, 5);
        }
        const bool vert = (GetStyle() & TBS_VERT) != 0;
        CRect ch = cd->rc;
        if (vert) ch.InflateRect(5, 0);
        else ch.InflateRect(0, 5);
        dc->DrawEdge(&ch, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        // BF_ADJUST has shrunk ch to the inside of the edge; one pixel more across lets the fill
        // overlap the edge's inner line.
        if (vert) ch.InflateRect(1, 0);
        else ch.InflateRect(0, 1);
        const int end = ChannelFillEnd(cd->rc);
        const CRect fill = vert ? CRect(ch.left, 9, ch.right, end) : CRect(9, ch.top, end, ch.bottom);
        if (!fill.IsRectEmpty()) DrawShadedBar(dc, fill, m_channelColor, 20);
        *pResult = CDRF_SKIPDEFAULT;
        return;
    }
    *pResult = CDRF_DODEFAULT;
}

void CProSliderCtrl::ReportPosition() {
    // SendMessage returns after the parent has handled the position, so a slow handler holds up
    // the dragging.
    if (CWnd* parent = GetParent()) parent->SendMessage(WM_SLIDER_POS, 0, static_cast<LPARAM>(GetPos()));
}

void CProSliderCtrl::OnMouseMove(UINT nFlags, CPoint point) {
    CRect thumb;
    GetThumbRect(&thumb);
    // The hot zone is 2 pixels wider on the left and right and 2 shorter at the top and bottom: a
    // thumb of 11 by 21 reacts over 15 by 17.
    thumb.InflateRect(2, -2);
    if (m_dragging) ReportPosition();
    m_thumbColor = thumb.PtInRect(point) ? m_hotThumbColor : m_normalThumbColor;
    Invalidate(FALSE);
    CSliderCtrl::OnMouseMove(nFlags, point);
}

void CProSliderCtrl::OnLButtonDown(UINT nFlags, CPoint point) {
    // A locked slider keeps the press from the base class, so the thumb stays put and m_dragging
    // stays false, which also silences the reports on move and release.
    if (m_bLocked) return;
    m_dragging = TRUE;
    CSliderCtrl::OnLButtonDown(nFlags, point);
}

void CProSliderCtrl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The keys move the thumb as the mouse does, and the move is told as a drag's
    // end is: the replay goes where the thumb shows. A locked slider takes neither.
    if (m_bLocked) return;
    // Comparing before and after leaves out keys that move nothing, such as an arrow key at the
    // end of the range.
    const int before = GetPos();
    CSliderCtrl::OnKeyDown(nChar, nRepCnt, nFlags);
    if (GetPos() != before) ReportPosition();
}

void CProSliderCtrl::OnLButtonUp(UINT nFlags, CPoint point) {
    if (m_dragging) {
        // Cleared before the report, so a parent that handles the message finds the drag already
        // over.
        m_dragging = FALSE;
        ReportPosition();
    }
    CSliderCtrl::OnLButtonUp(nFlags, point);
}
