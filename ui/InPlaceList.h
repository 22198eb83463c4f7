#pragma once
// The drop-down list that sits over a combo cell while it is edited. It opens
// its list at once, hands the chosen text and the key that ended the editing to
// the grid (GRIDN_ENDLABELEDIT from control id 8), and deletes itself when closed.
#include "ComboBox.h"
#include "GridDefs.h"

#include <string>
#include <vector>

class CGridInPlaceList : public CComboBox {
    DECLARE_DYNAMIC(CGridInPlaceList)

public:
    static CGridInPlaceList* Open(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                  COLORREF crFore, COLORREF crBack, const std::vector<std::string>& Items,
                                  const std::string& sInitText, UINT nFirstChar);

    void EndEdit();
    // The list's width: the widest choice with a scroll bar and one "0" more, at most 200 pixels.
    int GetCorrectDropWidth();
    // The height the list drops below the cell: a scroll bar and four cell heights.
    int GetDropHeight() const { return m_nDropHeight; }
    UINT GetLastChar() const { return m_nLastChar; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

    int m_nNumLines = 4;

protected:
    CGridInPlaceList(int nRow, int nColumn, const std::string& sInitText);
    void PostNcDestroy() override { delete this; }
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg UINT OnGetDlgCode();
    afx_msg void OnDropdown();
    DECLARE_MESSAGE_MAP()

    void LeaveWith(UINT nChar);

    std::string m_sInitText;
    int m_nRow;
    int m_nColumn;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows = FALSE;
    COLORREF m_crForeClr = CLR_DEFAULT, m_crBackClr = CLR_DEFAULT;
    int m_nDropHeight = 0;
    BOOL m_bEnded = FALSE;
};
