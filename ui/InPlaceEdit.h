#pragma once
// The edit control that sits over a grid cell while its text is edited. It owns
// itself: it closes and deletes itself when editing ends, after handing the text
// and the key that ended it to the grid (GRIDN_ENDLABELEDIT from control id 8).
#include "Edit.h"
#include "GridDefs.h"

#include <string>

class CGridInPlaceEdit : public CEdit {
    DECLARE_DYNAMIC(CGridInPlaceEdit)

public:
    // Makes the window over rect (grid client coordinates) and takes the focus.
    // nFirstChar is VK_LBUTTON when the mouse opened the editor, else the key
    // typed (which replaces the text) or the key that ended the previous cell.
    // Answers null when the window could not be made.
    static CGridInPlaceEdit* Open(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                  const std::string& sInitText, UINT nFirstChar);

    // Hands the text to the grid and closes the window (which deletes the object).
    void EndEdit();
    // A character that reached the grid while this editor was open.
    void TypeChar(UINT nChar);
    UINT GetLastChar() const { return m_nLastChar; }
    BOOL GetExitOnArrows() const { return m_bExitOnArrows; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CGridInPlaceEdit(int nRow, int nColumn, const std::string& sInitText, UINT nFirstChar);
    void PostNcDestroy() override { delete this; }
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnTextChanged();
    DECLARE_MESSAGE_MAP()

    // The focus goes back to the grid, which ends the editing.
    void LeaveWith(UINT nChar);

    int m_nRow;
    int m_nColumn;
    std::string m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    CRect m_Rect;
    BOOL m_bEnded = FALSE;
    unsigned char m_chLead = 0;  // the first byte of a double-byte character typed in two WM_CHARs
};

// Sends the end-of-edit record of an in-place editor to its owner, else its parent.
void SendEndLabelEdit(CWnd* pEditor, int nRow, int nColumn, const std::string& text, UINT nLastChar);
