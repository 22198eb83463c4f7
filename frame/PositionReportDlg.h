#pragma once
// "当前位置报表" (dialog 263): the company whose vehicles the position report
// covers, typed or chosen in combo 1333.
#include "Dialog.h"

#include <string>

class CPositionReportDlg : public CDialog {
public:
    explicit CPositionReportDlg(CWnd* pParent = nullptr);

    void DoDataExchange(CDataExchange* pDX) override;
    std::string m_strCompany;
};
