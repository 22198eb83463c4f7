#pragma once
// Dialog 253 "警界区": name, code and colour value of a new alert zone. A left-button
// release anywhere in its client area acts as OK.
#include <string>

#include "Dialog.h"

class CAlertZoneDlg : public CDialog {
public:
    explicit CAlertZoneDlg(CWnd* pParent = nullptr);
    std::string m_strName;
    std::string m_strCode;
    UINT m_nColour = 1;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    void OnLButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};
