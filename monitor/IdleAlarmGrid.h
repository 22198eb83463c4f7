#pragma once
// The page "怠速报警": one row per vehicle that stood idling with the engine on.
#include "ListGrid.h"

class CIdleAlarmGrid : public CListGrid {
public:
    // wParam: the vehicle record (sent by the server link), or 0 to write the count only.
    afx_msg LRESULT OnAlarmStop(WPARAM wParam, LPARAM lParam);

protected:
    DECLARE_MESSAGE_MAP()
};
