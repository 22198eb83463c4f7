#pragma once
// The page "防盗器报警": one row per vehicle whose anti-theft device reported.
#include "ListGrid.h"

class CAntiTheftAlarmGrid : public CListGrid {
public:
    void DefineColumns() override;
    // wParam: the vehicle record (sent by the server link), or 0 to write the count only.
    afx_msg LRESULT OnAlarmBug(WPARAM wParam, LPARAM lParam);
    // The device's code as text; empty for a code it does not know.
    static const char* CodeText(int code);

protected:
    DECLARE_MESSAGE_MAP()
};
