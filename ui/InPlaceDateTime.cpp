/*
 * Edits a time value in place with a date/time picker. Open creates the window, shows the time
 * behind pcTime and takes the focus. An ending key goes through LeaveWith, which gives the focus
 * to the parent; losing the focus runs EndEdit, which stores the time, notifies the owner and
 * posts the close. The pointer is kept, not the value, so the time must outlive the edit.
 */
#include "InPlaceDateTime.h"

#include "GridCellDateTime.h"
#include "InPlaceEdit.h"
#include "Log.h"

IMPLEMENT_DYNAMIC(CGridInPlaceDateTime, CDateTimeCtrl)

BEGIN_MESSAGE_MAP(CGridInPlaceDateTime, CDateTimeCtrl)
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

CGridInPlaceDateTime::CGridInPlaceDateTime(int nRow, int nColumn, std::time_t* pcTime, DWORD dwTextStyle)
    : m_pcTime(pcTime), m_nRow(nRow), m_nColumn(nColumn), m_dwTextStyle(dwTextStyle) {}

CGridInPlaceDateTime* CGridInPlaceDateTime::Open(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow,
                                                 int nColumn, COLORREF crFore, COLORREF crBack, std::time_t* pcTime,
                                                 UINT nFirstChar) {
    // The stored style is used later to format the text; the window itself still gets the full
    // dwStyle.
    auto* pEditor = new CGridInPlaceDateTime(nRow, nColumn, pcTime, dwStyle & ~DTS_UPDOWN);
    pEditor->m_crForeClr = crFore;
    pEditor->m_crBackClr = crBack;
    if (!pParent || !pcTime || !pEditor->Create(WS_BORDER | WS_CHILD | WS_VISIBLE | dwStyle, rect, pParent, nID)) {
        CLog::LogString(0, "CGridInPlaceDateTime::Open the picker could not be made");
        // Without a window PostNcDestroy will not run, so the object is deleted here.
        if (!pEditor->GetSafeHwnd()) delete pEditor;
        return nullptr;
    }
    pEditor->SetTime(*pcTime);
    pEditor->SetFont(pParent->GetFont());
    pEditor->SetFocus();
    (void)nFirstChar;  // the picker takes no typed text; a typed key only opened it
    return pEditor;
}

BOOL CGridInPlaceDateTime::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_hWnd) {
        const UINT nChar = static_cast<UINT>(pMsg->wParam);
        // End and Home lie between these codes but stay with the picker.
        if ((nChar == VK_PRIOR || nChar == VK_NEXT || (nChar >= VK_LEFT && nChar <= VK_DOWN)) &&
            (m_bExitOnArrows || GetKeyState(VK_CONTROL) < 0)) {
            LeaveWith(nChar);
            return TRUE;
        }
        if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) {
            // Escape keeps the picked time, as the picker always did.
            LeaveWith(nChar);
            return TRUE;
        }
    }
    return CDateTimeCtrl::PreTranslateMessage(pMsg);
}

void CGridInPlaceDateTime::LeaveWith(UINT nChar) {
    // Set before the focus moves, because SetFocus can run EndEdit at once and that sends this
    // key.
    m_nLastChar = nChar;
    const HWND self = m_hWnd;
    if (CWnd* pParent = GetParent()) pParent->SetFocus();
    if (IsWindow(self)) EndEdit();
}

void CGridInPlaceDateTime::OnKillFocus(CWnd* pNewWnd) {
    CDateTimeCtrl::OnKillFocus(pNewWnd);
    if (pNewWnd != this) EndEdit();
}

UINT CGridInPlaceDateTime::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CGridInPlaceDateTime::EndEdit() {
    // The flag is set before the notification, so a focus change while it is handled cannot end
    // the edit twice.
    if (m_bEnded) return;
    m_bEnded = TRUE;
    const HWND self = m_hWnd;
    std::time_t picked = 0;
    // When the picker holds no valid time, the stored one stays and is what gets formatted.
    if (GetTime(picked) == GDT_VALID) *m_pcTime = picked;
    std::string text = CGridCellDateTime::FormatTime(*m_pcTime, m_dwTextStyle);
    if (text.empty()) text = GetWindowText();
    SendEndLabelEdit(this, m_nRow, m_nColumn, text, m_nLastChar);
    // Posted, so the window closes after the running handlers have returned.
    if (IsWindow(self)) ::PostMessage(self, WM_CLOSE, 0, 0);
}
