/*
 * Edits a cell's text in place, and supplies the end-of-edit notification that the other in-place
 * editors use too. Open creates the control, loads the text and lets the first key decide the
 * caret, the selection or the first typed character. While typing, the control widens to fit. An
 * ending key is recorded by LeaveWith, which moves the focus to the parent; the lost focus runs
 * EndEdit, which notifies the owner and closes the window, and with it the object.
 */
#include "InPlaceEdit.h"

#include "DC.h"
#include "GbkText.h"
#include "GdiObjects.h"
#include "Log.h"

IMPLEMENT_DYNAMIC(CGridInPlaceEdit, CEdit)

BEGIN_MESSAGE_MAP(CGridInPlaceEdit, CEdit)
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_CONTROL_REFLECT(EN_CHANGE, OnTextChanged)
END_MESSAGE_MAP()

namespace {

// Characters (not bytes) of a GBK text: the edit's caret positions.
int CharCount(const std::string& s) {
    // One ASCII letter followed by one double-byte character is 3 bytes but counts 2.
    int n = 0;
    for (std::size_t pos = 0; pos < s.size(); pos += gbk::CharLength(s, pos)) ++n;
    return n;
}

bool IsNavigationKey(UINT nChar) { return nChar >= VK_PRIOR && nChar <= VK_DOWN; }

}  // namespace

// The record lives on this stack frame. That works because SendMessage returns after the owner has
// handled it, so a receiver must copy what it wants to keep. The ending key travels in lParam, and
// without an owner window nothing is sent.
void SendEndLabelEdit(CWnd* pEditor, int nRow, int nColumn, const std::string& text, UINT nLastChar) {
    GRIDDISPINFO dispinfo{};
    dispinfo.hdr.hwndFrom = pEditor->GetSafeHwnd();
    dispinfo.hdr.idFrom = static_cast<UINT_PTR>(pEditor->GetDlgCtrlID());
    dispinfo.hdr.code = static_cast<UINT>(GRIDN_ENDLABELEDIT);
    dispinfo.item.mask = GRIDIF_TEXT | GRIDIF_PARAM;
    dispinfo.item.row = nRow;
    dispinfo.item.col = nColumn;
    dispinfo.item.strText = text;
    dispinfo.item.lParam = static_cast<LPARAM>(nLastChar);
    CWnd* pOwner = pEditor->GetOwner();
    if (pOwner && pOwner->GetSafeHwnd())
        pOwner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(pEditor->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&dispinfo));
}

// Opened by the mouse, the arrows move the caret; opened by a key, they leave the cell.
CGridInPlaceEdit::CGridInPlaceEdit(int nRow, int nColumn, const std::string& sInitText, UINT nFirstChar)
    : m_nRow(nRow), m_nColumn(nColumn), m_sInitText(sInitText), m_bExitOnArrows(nFirstChar != VK_LBUTTON) {}

CGridInPlaceEdit* CGridInPlaceEdit::Open(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow,
                                         int nColumn, const std::string& sInitText, UINT nFirstChar) {
    auto* pEdit = new CGridInPlaceEdit(nRow, nColumn, sInitText, nFirstChar);
    pEdit->m_Rect = rect;
    const DWORD dwEditStyle = WS_BORDER | WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | dwStyle;
    if (!pParent || !pEdit->Create(dwEditStyle, rect, pParent, nID)) {
        CLog::LogString(0, "CGridInPlaceEdit::Open the edit window could not be made");
        // No window means no PostNcDestroy, so the object has to be deleted here.
        if (!pEdit->GetSafeHwnd()) delete pEdit;
        return nullptr;
    }
    pEdit->SetFont(pParent->GetFont());
    pEdit->SetWindowText(sInitText.c_str());
    pEdit->SetFocus();

    const int nLength = CharCount(sInitText);
    switch (nFirstChar) {
    case VK_LBUTTON:
    case VK_RETURN: pEdit->SetSel(nLength, nLength); break;
    case VK_BACK: {
        // The caret goes to the end and the backspace takes the last character.
        std::string text = sInitText;
        // Walking from the start finds where the last character begins, which cannot be told from
        // the last byte alone. For "ab" plus a double-byte character, last ends at 2, the erase
        // removes both bytes and the caret goes to 3 - 1 = 2.
        std::size_t last = 0;
        for (std::size_t pos = 0; pos < text.size(); pos += gbk::CharLength(text, pos)) last = pos;
        if (!text.empty()) text.erase(last);
        pEdit->SetWindowText(text.c_str());
        pEdit->SetSel(nLength - 1, nLength - 1);
        break;
    }
    case VK_TAB:
    case VK_SPACE:
        // These keys select the old text but are not typed into it.
        pEdit->SetSel(0, -1);
        break;
    default:
        // With everything selected, the typed character replaces the old text; a navigation key
        // leaves it selected.
        pEdit->SetSel(0, -1);
        if (!IsNavigationKey(nFirstChar)) pEdit->TypeChar(nFirstChar);
        break;
    }
    return pEdit;
}

// Takes a whole double-byte code, or its two bytes in two calls. For 0xB0A1 the bytes become 0xB0
// and 0xA1. A waiting lead byte is tested before IsLeadByte, because a trail byte can itself lie
// in the lead range. Control codes below 0x20 are dropped.
void CGridInPlaceEdit::TypeChar(UINT nChar) {
    char text[3] = {0, 0, 0};
    if (nChar > 0xFF) {
        // WM_IME_CHAR carries a double-byte character whole: lead byte high.
        text[0] = static_cast<char>((nChar >> 8) & 0xFF);
        text[1] = static_cast<char>(nChar & 0xFF);
    } else if (m_chLead != 0) {
        text[0] = static_cast<char>(m_chLead);
        text[1] = static_cast<char>(nChar);
        m_chLead = 0;
    } else if (gbk::IsLeadByte(static_cast<unsigned char>(nChar))) {
        m_chLead = static_cast<unsigned char>(nChar);  // its trail byte follows in the next WM_CHAR
        return;
    } else if (nChar >= 0x20) {
        text[0] = static_cast<char>(nChar);
    } else {
        return;
    }
    ReplaceSel(text);
}

BOOL CGridInPlaceEdit::PreTranslateMessage(MSG* pMsg) {
    // Alt+letter reaches no menu while a cell is being edited.
    if (pMsg->message == WM_SYSCHAR) return TRUE;
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) {
        const UINT nChar = static_cast<UINT>(pMsg->wParam);
        switch (nChar) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_LEFT:
        case VK_UP:
        case VK_RIGHT:
        case VK_DOWN:
            // Ctrl with one of these keys leaves the cell even when the mouse opened the editor.
            if (m_bExitOnArrows || GetKeyState(VK_CONTROL) < 0) {
                LeaveWith(nChar);
                return TRUE;
            }
            return FALSE;  // the caret moves
        case VK_TAB:
        case VK_RETURN: LeaveWith(nChar); return TRUE;
        case VK_ESCAPE:
            // The first text is put back before leaving, because EndEdit sends whatever the window
            // holds; the owner is notified for Escape as well.
            SetWindowText(m_sInitText.c_str());
            LeaveWith(VK_ESCAPE);
            return TRUE;
        default: break;
        }
    }
    return CEdit::PreTranslateMessage(pMsg);
}

void CGridInPlaceEdit::LeaveWith(UINT nChar) {
    // Recorded first, since moving the focus may run EndEdit and delete this object. For the same
    // reason the handle is kept in a local for the later test.
    m_nLastChar = nChar;
    const HWND self = m_hWnd;
    if (CWnd* pParent = GetParent()) pParent->SetFocus();
    // Losing the focus ends the editing; where the focus could not move it ends here.
    if (IsWindow(self)) EndEdit();
}

void CGridInPlaceEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    // Must stay last: it can delete this object.
    EndEdit();
}

UINT CGridInPlaceEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CGridInPlaceEdit::OnTextChanged() {
    // The editor grows to the right with its text, up to the grid's right edge.
    CWnd* pParent = GetParent();
    if (!pParent || m_bEnded) return;
    // The two spaces leave some room after the last character.
    const std::string text = GetWindowText() + "  ";
    CClientDC dc(this);
    CFont* pFont = GetFont();
    CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
    const CSize size = dc.GetTextExtent(text);
    if (pOld) dc.SelectObject(pOld);
    CRect parentRect;
    pParent->GetClientRect(&parentRect);
    // The box widens but does not shrink. With left 100, a text 120 wide and the parent's right
    // edge at 200, the new right is min(220, 200) = 200.
    if (size.cx <= m_Rect.Width()) return;
    m_Rect.right = std::min<LONG>(m_Rect.left + size.cx, parentRect.right);
    MoveWindow(&m_Rect);
}

void CGridInPlaceEdit::EndEdit() {
    // One end per editor: the focus change and a key may both ask for it.
    static bool bAlreadyEnding = false;
    // m_bEnded belongs to one editor, while the static flag is shared by all of this class: during
    // one editor's notification, EndEdit on another returns at once.
    if (m_bEnded || bAlreadyEnding) return;
    bAlreadyEnding = true;
    m_bEnded = TRUE;
    const HWND self = m_hWnd;
    SendEndLabelEdit(this, m_nRow, m_nColumn, GetWindowText(), m_nLastChar);
    bAlreadyEnding = false;
    // WM_CLOSE is sent, not posted, so the object may be gone when this returns and no member may
    // be used afterwards. The handle is tested first because the owner may already have destroyed
    // the window.
    if (IsWindow(self)) ::SendMessage(self, WM_CLOSE, 0, 0);
}
