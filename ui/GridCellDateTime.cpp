/*
 * Keeps a time value and shows it as text in one of two styles. SetTime stores the value and
 * rewrites the cell text through FormatTime; Edit hands the picker a pointer to the stored value.
 */
#include "GridCellDateTime.h"

#include "DateTimeCtrl.h"
#include "GbkText.h"
#include "GridCtrl.h"
#include "InPlaceDateTime.h"
#include "SysColors.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CGridCellDateTime, CGridCell)

CGridCellDateTime::CGridCellDateTime() { Init(DTS_SHORTDATEFORMAT); }

CGridCellDateTime::CGridCellDateTime(DWORD dwStyle) { Init(dwStyle); }

void CGridCellDateTime::Init(DWORD dwStyle) {
    // The style must be set before SetTime, which chooses the text format by it.
    m_dwStyle = dwStyle;
    SetTime(std::time(nullptr));
    SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

std::string CGridCellDateTime::FormatTime(std::time_t time, DWORD dwStyle) {
    std::tm tm{};
    if (!localtime_r(&time, &tm)) return {};
    // Styles are compared whole, not bit by bit. Hours have no leading zero: five past nine gives
    // 9:05:00.
    if (dwStyle == DTS_TIMEFORMAT) return StrFormat("%d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (dwStyle == DTS_SHORTDATEFORMAT) return StrFormat("%d-%d-%d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return {};
}

void CGridCellDateTime::SetTime(std::time_t time) {
    m_cTime = time;
    // For other styles the value changes but the text stays as it was.
    if (m_dwStyle == DTS_TIMEFORMAT || m_dwStyle == DTS_SHORTDATEFORMAT) SetText(FormatTime(time, m_dwStyle).c_str());
}

BOOL CGridCellDateTime::Edit(int nRow, int nCol, CRect rect, CPoint, UINT nID, UINT nChar) {
    if (CGridCell::IsEditing() || !m_pGrid) return CGridCell::IsEditing();
    SetEditing(TRUE);
    // The up-down style is added for the editor alone, so m_dwStyle still matches the comparisons
    // in SetTime.
    SetEditWnd(CGridInPlaceDateTime::Open(m_pGrid, rect, m_dwStyle | DTS_UPDOWN, nID, nRow, nCol, GetTextClr(),
                                          GetBackClr(), &m_cTime, nChar));
    if (!CGridCell::GetEditWnd()) SetEditing(FALSE);
    return CGridCell::IsEditing();
}

void CGridCellDateTime::EndEdit() {
    if (auto* pEditor = dynamic_cast<CGridInPlaceDateTime*>(CGridCell::GetEditWnd())) pEditor->EndEdit();
}

CSize CGridCellDateTime::GetCellExtent(CDC* pDC) {
    CSize size = CGridCell::GetCellExtent(pDC);
    size.cx += GetSystemMetrics(SM_CXVSCROLL);
    size.cy = std::max<LONG>(size.cy, GetSystemMetrics(SM_CYHSCROLL));
    return size;
}
