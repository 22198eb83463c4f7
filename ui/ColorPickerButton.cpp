/*
 * Shows a colour on an owner-drawn button and runs the palette through which it is changed. A
 * press reaches OnPress, which opens the palette, gives it the mouse capture and passes the press
 * on. The palette answers with posted messages: WM_LBUTTONUP carries the chosen colour to
 * OnCommit, and WM_CP_MORECOLORS leads to the system dialog in OnMoreColors. Both close the
 * palette before they call SetColor, which stores the colour and tells the parent and the buddy
 * edit. The palette window and its window class live from OpenPalette to ClosePalette.
 */
#include "ColorPickerButton.h"

#include "ColorDialog.h"
#include "ColorPalette.h"
#include "DC.h"
#include "Log.h"
#include "SysColors.h"

#include <vector>

IMPLEMENT_DYNAMIC(CColorPickerButton, CButton)

BEGIN_MESSAGE_MAP(CColorPickerButton, CButton)
    ON_MESSAGE(WM_LBUTTONDOWN, OnPress)
    ON_MESSAGE(WM_LBUTTONUP, OnCommit)
    ON_MESSAGE(WM_CP_MORECOLORS, OnMoreColors)
    ON_MESSAGE(WM_SETCURSOR, OnSetCursorMsg)
END_MESSAGE_MAP()

namespace {
// The pipette: 16 x 16, tip at the bottom-left; AND and XOR rows, leftmost pixel first.
const BYTE kPipetteAnd[16][2] = {{0xFF, 0xF1}, {0xFF, 0xE0}, {0xFF, 0xC0}, {0xFF, 0x00}, {0xFF, 0x81}, {0xFF, 0x03},
                                 {0xFE, 0x07}, {0xFC, 0x17}, {0xF8, 0x3F}, {0xF0, 0x7F}, {0xE0, 0xFF}, {0xC1, 0xFF},
                                 {0x83, 0xFF}, {0x87, 0xFF}, {0x0F, 0xFF}, {0x3F, 0xFF}};
const BYTE kPipetteXor[16][2] = {{0x00, 0x00}, {0x00, 0x0C}, {0x00, 0x08}, {0x00, 0x10}, {0x00, 0x00}, {0x00, 0x40},
                                 {0x00, 0xE0}, {0x01, 0xC0}, {0x03, 0x80}, {0x07, 0x00}, {0x0E, 0x00}, {0x1C, 0x00},
                                 {0x38, 0x00}, {0x30, 0x00}, {0x40, 0x00}, {0x00, 0x00}};

// The 16 x 16 picture goes in the top-left corner of masks as large as the system cursor; the rest
// keeps AND 1 and XOR 0, which is transparent. Rows are padded to 16 bits: a width of 48 gives a
// stride of 6 bytes. The hot spot (0, 15) is the pipette's tip. A null result makes OnSetCursorMsg
// fall back to the arrow.
HCURSOR MakePipette() {
    const int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
    if (cx < 16 || cx > 99 || cy < 16 || cy > 99) return nullptr;
    const int stride = ((cx + 15) / 16) * 2;
    std::vector<BYTE> andMask(static_cast<size_t>(stride) * cy, 0xFF), xorMask(static_cast<size_t>(stride) * cy, 0);
    for (int r = 0; r < 16; ++r) {
        andMask[static_cast<size_t>(r * stride)] = kPipetteAnd[r][0];
        andMask[static_cast<size_t>(r * stride + 1)] = kPipetteAnd[r][1];
        xorMask[static_cast<size_t>(r * stride)] = kPipetteXor[r][0];
        xorMask[static_cast<size_t>(r * stride + 1)] = kPipetteXor[r][1];
    }
    return CreateCursor(0, 15, cx, cy, andMask.data(), xorMask.data());
}
}  // namespace

CColorPickerButton::CColorPickerButton() : m_color(GetSysColor(COLOR_BTNFACE)), m_pipette(MakePipette()) {}

CColorPickerButton::~CColorPickerButton() {
    if (m_paletteOpen) ClosePalette();
    if (m_pipette) DestroyCursor(m_pipette);
}

BOOL CColorPickerButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CButton::Create(lpszCaption, (dwStyle & ~BS_TYPEMASK) | BS_OWNERDRAW, rect, pParentWnd, nID);
}

std::string CColorPickerButton::GetColorText() const { return CColorPalette::ColorText(m_color); }

// Notifies the parent even when the colour is unchanged; OnCommit filters that case out. The
// WM_COMMAND is posted, so the parent handles it after m_color and the buddy's text are up to
// date.
void CColorPickerButton::SetColor(COLORREF color) {
    m_color = color;
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
    if (m_buddy) {
        if (CWnd* edit = CWnd::FromHandle(m_buddy)) edit->SetWindowText(GetColorText().c_str());
    }
    if (m_hWnd) Invalidate();
}

// Opens below the button, overlapping it by one pixel, and is pushed left to fit the screen. On
// 1024 x 768, a button with left 900 and bottom 700 gives left 833; top 699 is beyond 618, so it
// becomes 700 - 151 = 549.
CPoint CColorPickerButton::PalettePosition(const RECT& rcButton, CSize screen) {
    int left = rcButton.left;
    int top = rcButton.bottom - 1;
    if (left > screen.cx - CColorPalette::kWidth) left = screen.cx - CColorPalette::kWidth;
    else if (left < 0) left = 0;
    if (top > screen.cy - CColorPalette::kHeight) top = rcButton.bottom - 151;
    return CPoint(left, top);
}

BOOL CColorPickerButton::OpenPalette() {
    if (!m_paletteOpen) {
        WNDCLASS wc{CS_HREDRAW | CS_VREDRAW, nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), nullptr,
                    kColorPaletteClass};
        if (!RegisterClass(&wc)) {
            CLog::LogString(0, "CColorPickerButton::OpenPalette palette class registration failed");
            return FALSE;
        }
        CRect rc;
        GetWindowRect(&rc);
        const CPoint at = PalettePosition(rc, CSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));
        m_palette = new CColorPalette;
        if (!m_palette->CreateEx(WS_EX_TOPMOST, kColorPaletteClass, "Palatte", WS_POPUP | WS_VISIBLE | WS_BORDER,
                                 CRect(at.x, at.y, at.x + CColorPalette::kWidth, at.y + CColorPalette::kHeight), this,
                                 0)) {
            CLog::LogString(0, "CColorPickerButton::OpenPalette palette window creation failed");
            delete m_palette;
            m_palette = nullptr;
            UnregisterClass(kColorPaletteClass);
            return FALSE;
        }
    }
    // The colour is queued before the press that OnPress posts, so the palette handles them in
    // that order. A palette that is already open just gets both again.
    m_palette->PostMessage(WM_CP_INITCOLOR, m_color, 0);
    m_palette->ShowWindow(SW_SHOW);
    m_palette->SetCapture();
    m_paletteOpen = TRUE;
    return TRUE;
}

void CColorPickerButton::ClosePalette() {
    if (m_palette) {
        if (CWnd::GetCapture() == m_palette) ReleaseCapture();
        m_palette->DestroyWindow();
        delete m_palette;
        m_palette = nullptr;
    }
    // The class can be unregistered only once its window is gone, so this comes after
    // DestroyWindow. OpenPalette registers it again for the next palette.
    UnregisterClass(kColorPaletteClass);
    m_paletteOpen = FALSE;
}

BOOL CColorPickerButton::PreTranslateMessage(MSG* pMsg) {
    // A press on the native button opens the palette, as the original's handler did.
    if (pMsg->hwnd == m_hWnd && pMsg->message == WM_LBUTTONDOWN) SendMessage(WM_LBUTTONDOWN, pMsg->wParam, pMsg->lParam);
    return CButton::PreTranslateMessage(pMsg);
}

LRESULT CColorPickerButton::OnPress(WPARAM, LPARAM lParam) {
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // The palette compares its press point with screen positions while the mouse moves, so the
    // point is converted first.
    ClientToScreen(&pt);
    if (OpenPalette()) m_palette->PostMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(pt.x, pt.y));
    Invalidate();
    return 0;
}

LRESULT CColorPickerButton::OnCommit(WPARAM wParam, LPARAM) {
    const auto color = static_cast<COLORREF>(wParam);
    ClosePalette();
    if (color == m_color) Invalidate();
    else SetColor(color);
    return 0;
}

LRESULT CColorPickerButton::OnMoreColors(WPARAM, LPARAM) {
    // Closed first: the palette is topmost and may hold the capture, which would get in the way of
    // the modal dialog.
    ClosePalette();
    CColorDialog dlg(m_color, CC_FULLOPEN | CC_RGBINIT, this);
    if (dlg.DoModal() == IDOK) SetColor(dlg.GetColor());
    return 0;
}

LRESULT CColorPickerButton::OnSetCursorMsg(WPARAM, LPARAM lParam) {
    if (m_paletteOpen && m_pipette && LOWORD(lParam) != 1) ::SetCursor(m_pipette);
    else ::SetCursor(LoadStandardCursor(IDC_ARROW));
    return TRUE;
}

void CColorPickerButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) { PaintButton(lpDIS->hDC, lpDIS->rcItem); }

void CColorPickerButton::PaintButton(CDC* pDC, const CRect& client) {
    const COLORREF F = GetSysColor(COLOR_BTNFACE);
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    pDC->FillSolidRect(&client, F);
    // While the palette is open the raised edge is left out, so the button looks flat.
    if (!m_paletteOpen) {
        pDC->Draw3dRect(&client, RGB(255, 255, 255), dark);
        CRect in = client;
        in.DeflateRect(1, 1);
        pDC->Draw3dRect(&in, F, F);
    }
    CRect S = client;
    S.DeflateRect(3, 3);
    pDC->FillSolidRect(&S, m_color);
    const int L = S.left - 1, T = S.top - 1, R = S.right, B = S.bottom;
    CPen darkPen(PS_SOLID, 1, dark), white(PS_SOLID, 1, RGB(255, 255, 255)), black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* old = pDC->SelectObject(&darkPen);
    pDC->MoveTo(R - 1, T);
    pDC->LineTo(L, T);
    pDC->LineTo(L, B);
    pDC->SelectObject(&white);
    pDC->LineTo(R - 6, B);
    pDC->LineTo(R - 6, B - 4);
    pDC->LineTo(R, B - 4);
    pDC->MoveTo(R, T);
    pDC->LineTo(R, B - 3);
    const CRect N(R - 5, B - 3, R + 1, B + 1);
    pDC->FillSolidRect(&N, F);
    pDC->SelectObject(&black);
    // LineTo leaves out its end point, so the three lines are 5, 3 and 1 pixels long and form an
    // arrow pointing down.
    for (int k = 1; k <= 3; ++k) {
        pDC->MoveTo(N.left + k, N.top + k);
        pDC->LineTo(N.right - k + 1, N.top + k);
    }
    pDC->SelectObject(old);
}
