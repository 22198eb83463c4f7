/*
 * Paints a pop-up grid of swatches and turns mouse input into a colour for the window that opened
 * it. OnCreate fills the state returned by Shared(), and the owner then posts WM_CP_INITCOLOR to
 * give the starting colour. While the palette holds the capture, OnMouseMove updates s.current and
 * s.selected and invalidates the parts that changed, which OnPaint then redraws. A release or a
 * loss of activation goes through Commit, which posts the colour to the owner. The palette does
 * not close itself: the owner does that when the message arrives.
 */
#include "ColorPalette.h"

#include "DC.h"
#include "SysColors.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CColorPalette, CWnd)

BEGIN_MESSAGE_MAP(CColorPalette, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_CP_INITCOLOR, OnInitColor)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
END_MESSAGE_MAP()

namespace {
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
const CRect kPreview(5, 125, 40, 143);
// Covers the preview and the colour text but stops short of the button at x = 167, so a new colour
// does not repaint the button.
const CRect kStripInvalid(0, 120, 150, 145);
}  // namespace

CColorPalette::State& CColorPalette::Shared() {
    static State state;
    return state;
}

// Column 0 is a grey ramp: 255 - 23 * r down to 48 in row 9, then 23 and 0. The other 18 columns
// show the numbers 0 to 215, read as three base-6 digits for red, green and blue, each times 51.
// Rows 6 to 11 hold the second 108. Cell (8, 7) gives n = 108 + 42 + 1 = 151, digits 4, 1, 1, so
// RGB(204, 51, 51).
COLORREF CColorPalette::CellColor(int c, int r) {
    if (c == 0) {
        const int level = r < 10 ? 255 - 23 * r : (r == 10 ? 23 : 0);
        return RGB(level, level, level);
    }
    const int h = r / 6;
    const int n = 108 * h + 6 * (c - 1) + (r % 6);
    return RGB(51 * (n / 36), 51 * ((n / 6) % 6), 51 * (n % 6));
}

// Offsets count from the outer corner, so the one-pixel border is offset 0 and a swatch takes 1 to
// 9. For (25, 13) the result is 2 + 19 * 1 = 21, while (30, 13) lies on a line and gives -1.
int CColorPalette::CellFromOffset(int dx, int dy) {
    if (dx % 10 == 0 || dy % 10 == 0) return -1;
    return dx / 10 + kColumns * (dy / 10);
}

std::string CColorPalette::ColorText(COLORREF color) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return buf;
}

CColorPalette::~CColorPalette() = default;

int CColorPalette::OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    State& s = Shared();
    s.owner = GetParent() ? GetParent()->m_hWnd : nullptr;
    s.current = GetSysColor(COLOR_BTNFACE);
    s.selected = -1;
    s.moved = FALSE;
    s.font = new CFont;
    s.font->CreateFont(-12, 0, 0, 0, 400, 0, 0, 0, 134, 3, 2, 1, 2, "宋体");
    s.moreColors = new CButton;
    s.moreColors->Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(167, 126, 183, 142), this,
                         ID_PALETTE_MORECOLORS);
    return 0;
}

void CColorPalette::OnDestroy() {
    State& s = Shared();
    delete s.font;
    s.font = nullptr;
    if (s.moreColors) {
        s.moreColors->DestroyWindow();
        delete s.moreColors;
        s.moreColors = nullptr;
    }
    CWnd::OnDestroy();
}

LRESULT CColorPalette::OnInitColor(WPARAM wParam, LPARAM) {
    Shared().current = Shared().opening = static_cast<COLORREF>(wParam);
    Invalidate(FALSE);
    return 0;
}

void CColorPalette::OnLButtonDown(UINT, CPoint point) {
    State& s = Shared();
    s.press = point;
    s.moved = FALSE;
    InvalidateRect(&kPreview, FALSE);
}

void CColorPalette::OnMouseMove(UINT, CPoint point) {
    State& s = Shared();
    CPoint pt = point;
    ClientToScreen(&pt);
    BOOL arrow = FALSE;
    if (pt != s.press) {
        s.moved = TRUE;
        CWnd* under = CWnd::WindowFromPoint(pt);
        if (under != nullptr) {
            CRect outer;
            GetWindowRect(&outer);
            // The picked colour: the pixel on the screen, read from the window under
            // the point (the palette draws its swatches, so its own pixels are theirs).
            COLORREF picked = CLR_INVALID;
            CBitmap shot;
            CPoint local = pt;
            under->ScreenToClient(&local);
            if (under->CaptureClient(shot)) {
                CDC mem;
                mem.CreateCompatibleDC(nullptr);
                CBitmap* old = mem.SelectObject(&shot);
                picked = mem.GetPixel(local.x, local.y);
                mem.SelectObject(old);
            }
            const bool inside = outer.PtInRect(pt);
            int cell = -1;
            bool cellChange = false;
            if (inside && pt.y - outer.top < 120) {
                cell = CellFromOffset(pt.x - outer.left, pt.y - outer.top);
                if (cell >= kColumns * kRows) cell = -1;
                // On a swatch the computed colour replaces the captured pixel, so the focus
                // rectangle drawn over the cell cannot be picked up.
                if (cell >= 0) picked = CellColor(cell);
                cellChange = true;
            } else if (inside) {
                // Over the bottom strip the opening colour comes back, so a release here leaves
                // the button's colour unchanged. Capture is given up over the button so that it
                // gets the mouse messages itself.
                s.current = s.opening;
                cell = -1;
                if (s.moreColors && under == s.moreColors) ReleaseCapture();
                else arrow = TRUE;
                cellChange = true;
            }
            if (cellChange) {
                if (cell != s.selected && s.selected >= 0) {
                    const int c = s.selected % kColumns, r = s.selected / kColumns;
                    const CRect old(10 * c, 10 * r, 10 * c + 10, 10 * r + 10);
                    InvalidateRect(&old, FALSE);
                }
                // On a grid line the cell is -1: the last colour stays while the selection mark
                // goes.
                if (cell != -1 && picked != CLR_INVALID) {
                    s.current = picked;
                    const int c = cell % kColumns, r = cell / kColumns;
                    const CRect rc(10 * c, 10 * r, 10 * c + 10, 10 * r + 10);
                    InvalidateRect(&rc, FALSE);
                }
                InvalidateRect(&kStripInvalid, FALSE);
                s.selected = cell;
            } else if (picked != CLR_INVALID) {
                s.current = picked;  // the eyedropper, outside the palette
                InvalidateRect(&kStripInvalid, FALSE);
            }
        }
    }
    // The low word of lParam tells the owner which cursor to set: 1 the arrow, 0 the pipette.
    if (s.owner) ::PostMessage(s.owner, WM_SETCURSOR, 0, arrow ? 1 : 0);
}

// The button posts its opening press in screen coordinates, so releasing it without a move does
// not ordinarily match this client point and the palette stays open. A later press on the palette
// is stored in client coordinates, and a release at the same point commits. Posting lets this
// handler return before the owner destroys the palette.
void CColorPalette::Commit(CPoint clientPoint) {
    State& s = Shared();
    if ((s.moved || clientPoint == s.press) && s.owner) ::PostMessage(s.owner, WM_LBUTTONUP, s.current, 0);
}

void CColorPalette::OnLButtonUp(UINT, CPoint point) { Commit(point); }

void CColorPalette::OnActivate(UINT nState, CWnd*, BOOL) {
    if (nState == WA_INACTIVE) {
        CPoint pt;
        GetCursorPos(&pt);
        ScreenToClient(&pt);
        Commit(pt);
    }
}

BOOL CColorPalette::OnCommand(WPARAM wParam, LPARAM) {
    if (LOWORD(wParam) == ID_PALETTE_MORECOLORS && Shared().owner) ::PostMessage(Shared().owner, WM_CP_MORECOLORS, 0, 0);
    return TRUE;
}

LRESULT CColorPalette::OnDrawItem(WPARAM wParam, LPARAM lParam) {
    if (wParam != ID_PALETTE_MORECOLORS) return 0;
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    CDC* dc = dis->hDC;
    CRect rc = dis->rcItem;
    dc->FillSolidRect(&rc, kLightGrey);
    const bool sunken = dis->itemState == (ODS_SELECTED | ODS_FOCUS);
    const COLORREF tl = sunken ? RGB(0, 0, 0) : RGB(255, 255, 255);
    const COLORREF br = sunken ? RGB(255, 255, 255) : RGB(0, 0, 0);
    dc->Draw3dRect(&rc, tl, br);
    CPen frame(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    CPen* oldPen = dc->SelectObject(&frame);
    const int o = sunken ? 1 : 0;
    const COLORREF fills[3] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0)};
    for (int i = 0; i < 3; ++i) {
        CBrush b(fills[i]);
        CBrush* oldBrush = dc->SelectObject(&b);
        dc->Rectangle(3 + 2 * i + o, 3 + 2 * i + o, 8 + 2 * i + o, 8 + 2 * i + o);
        dc->SelectObject(oldBrush);
    }
    dc->SelectObject(oldPen);
    return TRUE;
}

BOOL CColorPalette::OnEraseBkgnd(CDC*) { return TRUE; }

void CColorPalette::PaintAll(CDC* pDC) {
    const State& s = Shared();
    pDC->FillSolidRect(0, 0, kWidth, 120, RGB(0, 0, 0));  // the grid
    pDC->FillSolidRect(0, 120, kWidth, 30, kLightGrey);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) pDC->FillSolidRect(10 * c, 10 * r, 9, 9, CellColor(c, r));
    // DrawFocusRect inverts pixels, so it must follow the freshly painted swatches.
    if (s.selected >= 0) {
        const int c = s.selected % kColumns, r = s.selected / kColumns;
        const CRect rc(10 * c, 10 * r, 10 * c + 9, 10 * r + 9);
        pDC->DrawFocusRect(&rc);
    }
    CBrush black(RGB(0, 0, 0));
    const CRect frame(4, 124, 41, 144);
    pDC->FrameRect(&frame, &black);
    pDC->FillSolidRect(&kPreview, s.current);
    CFont* old = s.font ? pDC->SelectObject(s.font) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->TextOut(80, 127, ColorText(s.current));
    if (old) pDC->SelectObject(old);
}

void CColorPalette::OnPaint() {
    CPaintDC dc(this);
    PaintAll(&dc);
}
