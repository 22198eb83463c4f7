#pragma once
// The page "非法用车报警" of the RENT edition: vehicles used without a valid
// rental contract or while in repair, one row per plate.
#include "ListGrid.h"

class AlarmListGrid : public CListGrid {
public:
    // wParam: the vehicle record (sent by the server link).
    afx_msg LRESULT OnAlarmLawUse(WPARAM wParam, LPARAM lParam);
    // 1 "无合同用车", 2 "合同到期用车", 3 "修理报警", anything else empty.
    static const char* KindText(int kind);

protected:
    DECLARE_MESSAGE_MAP()
};
