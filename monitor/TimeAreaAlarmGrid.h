#pragma once
// The time and area rule alarms: one row per vehicle, with the rule's kind.
#include "ListGrid.h"

class CTimeAreaAlarmGrid : public CListGrid {
public:
    // wParam: the vehicle record (sent by the server link), or 0 to write the count only.
    afx_msg LRESULT OnAlarmTimeArea(WPARAM wParam, LPARAM lParam);
    // 0 "时间报警", 1 "区域报警", anything else empty.
    static const char* KindText(int kind);

protected:
    DECLARE_MESSAGE_MAP()
};
