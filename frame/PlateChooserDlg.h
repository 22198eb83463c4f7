#pragma once
// The plate chooser of the dispatch menu's remote commands (dialog 234): a combo
// box that lists the plates containing what has been typed; its caption names the
// command.
#include "Dialog.h"

#include <string>

class PlateChooserDlg : public CDialog {
public:
    explicit PlateChooserDlg(const std::string& caption, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    std::string m_strPlate;
    std::string m_strCaption;

protected:
    afx_msg void OnPlateDropDown();
    afx_msg void OnPlateEditUpdate();
    DECLARE_MESSAGE_MAP()
};
