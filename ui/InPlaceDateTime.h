#pragma once
// The date/time picker that sits over a date cell while it is edited. At the end
// it writes the picked time into the cell, hands the text and the ending key to
// the grid (GRIDN_ENDLABELEDIT from control id 8) and deletes itself when closed.
#include "DateTimeCtrl.h"
#include "GridDefs.h"

#include <ctime>

class CGridInPlaceDateTime : public CDateTimeCtrl {
    DECLARE_DYNAMIC(CGridInPlaceDateTime)

public:
    static CGridInPlaceDateTime* Open(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                                      COLORREF crFore, COLORREF crBack, std::time_t* pcTime, UINT nFirstChar);
    void EndEdit();
    UINT GetLastChar() const { return m_nLastChar; }
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CGridInPlaceDateTime(int nRow, int nColumn, std::time_t* pcTime, DWORD dwTextStyle);
    void PostNcDestroy() override { delete this; }
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg UINT OnGetDlgCode();
    DECLARE_MESSAGE_MAP()

    void LeaveWith(UINT nChar);

    std::time_t* m_pcTime;
    int m_nRow;
    int m_nColumn;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows = FALSE;
    DWORD m_dwTextStyle;
    COLORREF m_crForeClr = CLR_DEFAULT, m_crBackClr = CLR_DEFAULT;
    BOOL m_bEnded = FALSE;
};
