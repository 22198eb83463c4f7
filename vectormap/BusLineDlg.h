#pragma once
// Dialog 247 "公交线路": the bus lines of the map; the rows selected are shown, on the
// real map or as the line diagram. Modeless, created once by IShowBusLine; "关闭"
// hides it.
#include "Dialog.h"

class CKorbexCtrl;

class CBusLineDlg : public CDialog {
public:
    CBusLineDlg(CKorbexCtrl& ctrl, CWnd* pParent = nullptr);
    int m_nMode = 0;  // 0 real map, 1 diagram

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;

private:
    CKorbexCtrl& m_ctrl;
};
