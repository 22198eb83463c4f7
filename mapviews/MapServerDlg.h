#pragma once
// "地图服务器设置" (dialog 312): the choice of the geographic-information server.
// Choosing another server selects it in the application, which unpacks the
// server's map pages at once.
#include "Dialog.h"

class CMapServerDlg : public CDialog {
public:
    explicit CMapServerDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
};
