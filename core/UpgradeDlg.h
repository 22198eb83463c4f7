#pragma once
// The yes/no question whether to update to a newer client (dialog 313).
#include "Dialog.h"

#include <string>

class CUpgradeDlg : public CDialog {
public:
    explicit CUpgradeDlg(CWnd* pParent = nullptr);
    void SetMessage(const std::string& text) { m_strMessage = text; }
    BOOL OnInitDialog() override;

protected:
    // The picture of the template (bitmap 314) is painted by the dialog itself.
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::string m_strMessage;
};
