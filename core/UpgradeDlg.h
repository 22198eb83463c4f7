#pragma once
// The yes/no question whether to update to a newer client (dialog 313).
#include "Dialog.h"

#include <string>

class CUpgradeDlg : public CDialog {
public:
    explicit CUpgradeDlg(CWnd* pParent = nullptr);
    void SetMessage(const std::string& text) { m_strMessage = text; }
    BOOL OnInitDialog() override;

private:
    std::string m_strMessage;
};
