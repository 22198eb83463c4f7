#pragma once
// "疲劳驾驶报警" (dialog 429): a fatigue list of its own, which the server link
// shows when a vehicle newly reports fatigue driving.
#include "Dialog.h"
#include "FatigueAlarmGrid.h"

class CFatigueAlarmDlg : public CDialog {
public:
    explicit CFatigueAlarmDlg(CWnd* pParent = nullptr) : CDialog(kIDD, pParent) {}
    static constexpr UINT kIDD = 429;
    BOOL OnInitDialog() override;
    CFatigueAlarmGrid m_grid;
};
