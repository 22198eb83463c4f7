#pragma once
// A cell that holds a time: shown as a short date, or as the time of day with
// DTS_TIMEFORMAT, and edited in an in-place date/time picker.
#include "GridCell.h"

#include <ctime>
#include <string>

class CGridCellDateTime : public CGridCell {
    DECLARE_DYNCREATE(CGridCellDateTime)

public:
    CGridCellDateTime();
    explicit CGridCellDateTime(DWORD dwStyle);

    void Init(DWORD dwStyle);
    void SetTime(std::time_t time);
    std::time_t GetTime() const { return m_cTime; }
    std::time_t* GetTimePtr() { return &m_cTime; }
    DWORD GetStyle() const { return m_dwStyle; }
    // The text of a time in a style: "yyyy-M-d" for the short date, "H:mm:ss" for
    // the time of day, the forms the layer's pickers show; empty for other styles.
    static std::string FormatTime(std::time_t time, DWORD dwStyle);

    BOOL Edit(int nRow, int nCol, CRect rect, CPoint point, UINT nID, UINT nChar) override;
    CWnd* GetEditWnd() const override { return CGridCell::GetEditWnd(); }
    void EndEdit() override;
    CSize GetCellExtent(CDC* pDC) override;

protected:
    std::time_t m_cTime = 0;
    DWORD m_dwStyle = 0;
};
