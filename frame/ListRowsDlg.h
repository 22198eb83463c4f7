#pragma once
// "设置监控车辆列表行数" (dialog 192): how many vehicle rows the monitored-vehicle
// list shows. The setting counts the title row too; the dialog shows data rows.
#include "Dialog.h"

#include <string>

class CListRowsDlg : public CDialog {
public:
    explicit CListRowsDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The rows a text asks for, 0 when it is no number of 1..3000.
    static int ParseRows(const std::string& text);

protected:
    virtual void ShowMessage(const std::string& text, const std::string& caption);
};
