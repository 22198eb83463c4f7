#pragma once
// Dialog 255 "道路属性": the attributes of a user road; the list fields are indexes
// of their lists (road level stored as index + 1).
#include <string>

#include "Dialog.h"

class CRoadPropDlg : public CDialog {
public:
    explicit CRoadPropDlg(CWnd* pParent = nullptr);
    std::string m_strLetter = "r";
    int m_nNumber = 255;
    std::string m_strName;
    int m_nNameLevel = -1;
    int m_nRoadLevel = -1;
    int m_nDirection = -1;
    int m_nLaneType = -1;
    int m_nSpeedLimit = 100;
    int m_nRoadType = -1;
    int m_nRoadHeight = -1;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
