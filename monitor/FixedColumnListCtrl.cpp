/*
 * Refuses the start of a divider drag on one chosen column of a report list and leaves other
 * notifications to the base class.
 */
#include "FixedColumnListCtrl.h"

#include "HeaderCtrl.h"

IMPLEMENT_DYNAMIC(CFixedColumnListCtrl, CListCtrl)

BOOL CFixedColumnListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMHEADER*>(lParam);
    // Both the ANSI and the Unicode code are tested, as a header may send either; TRUE in the
    // result stops the drag.
    if (nm && (nm->hdr.code == HDN_BEGINTRACKA || nm->hdr.code == HDN_BEGINTRACKW) && nm->iItem == m_nFixedColumn &&
        GetHeaderCtrl() != nullptr && nm->hdr.hwndFrom == GetHeaderCtrl()->GetSafeHwnd()) {
        *pResult = TRUE;
        return TRUE;
    }
    return CListCtrl::OnNotify(wParam, lParam, pResult);
}
