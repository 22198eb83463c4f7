#pragma once
// A tabbed bar of the main frame; a class of its own so that the frame's panes
// can be told apart by their run-time class. Docked along the top or bottom, it
// is never lower than its page's header row, one whole data row and, where the
// columns are wider than the bar, the list's horizontal scroll bar.
#include "DockPageBar.h"

class CAlarmPageBar : public CDockPageBar {
    DECLARE_DYNAMIC(CAlarmPageBar)

public:
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    // The height that shows the active page's header and first data row whole.
    int RowsShownHeight() const;
};
