#pragma once
// "超速报警" (dialog 428): the vehicles over their limit now; the server link shows
// it when one more goes over, the frame refills it when the set changes.
#include "Dialog.h"
#include "OverSpeedAlarmGrid.h"

class COverSpeedAlarmDlg : public CDialog {
public:
    explicit COverSpeedAlarmDlg(CWnd* pParent = nullptr) : CDialog(kIDD, pParent) {}
    static constexpr UINT kIDD = 428;
    BOOL OnInitDialog() override;
    COverSpeedAlarmGrid m_grid;
};
