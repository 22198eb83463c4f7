#pragma once
// A report list whose one fixed column cannot be resized by dragging its divider
// (the sent-messages list keeps its hidden type column at width 0 this way).
#include "ListCtrl.h"

class CFixedColumnListCtrl : public CListCtrl {
    DECLARE_DYNAMIC(CFixedColumnListCtrl)

public:
    void SetFixedColumn(int column) { m_nFixedColumn = column; }
    int GetFixedColumn() const { return m_nFixedColumn; }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    int m_nFixedColumn = 0;
};
