#pragma once
// "查询车辆" (dialog 361), modal: the plate to look for in a tick tree.
#include "Dialog.h"

#include <string>

class CQueryCarDlg : public CDialog {
public:
    explicit CQueryCarDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

    std::string m_strPlate;
};
