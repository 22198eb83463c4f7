#pragma once
// Dialog 254: the name of a user sign and its category (item index + 1 is the sign
// type stored).
#include <string>

#include "Dialog.h"

class CSignNameDlg : public CDialog {
public:
    explicit CSignNameDlg(CWnd* pParent = nullptr);
    std::string m_strPrompt = "请输入标志物名称:";
    std::string m_strName;
    int m_nCategory = -1;
    static const char* const kCategories[17];

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
};
