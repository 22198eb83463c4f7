#pragma once
// "查询车辆" (dialog 167), modeless: a plate text, 查找 to search the tree of the
// tree bar's active page, 上一个 and 下一个 to step through what was found.
#include "Dialog.h"

#include <string>

class CFindCarDlg : public CDialog {
public:
    explicit CFindCarDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // 查找: the dialog stays open.
    void OnOK() override;
    // Modeless: 取消 and the close box hide it; the frame keeps it for the next use.
    void OnCancel() override;
    // The label and caption of [SpecilFlag] sCarNum, shared with the query dialog.
    static void ApplyPlateLabel(CDialog& dlg);

    std::string m_strPlate;

protected:
    afx_msg void OnPlateChange();
    afx_msg void OnFindNext();
    afx_msg void OnFindPrev();
    DECLARE_MESSAGE_MAP()
};
