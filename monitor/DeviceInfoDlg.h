#pragma once
// "设备信息" (dialog 184): a read-only text about one vehicle's terminal.
#include "Dialog.h"

#include <string>

class CDeviceInfoDlg : public CDialog {
public:
    explicit CDeviceInfoDlg(CWnd* pParent = nullptr) : CDialog(184, pParent) {}
    void DoDataExchange(CDataExchange* pDX) override;
    void SetInfoText(const std::string& text);
    const std::string& GetInfoText() const { return m_strText; }

    // The device text with the owner's and the device's phone numbers, the phone
    // password and the device number taken out, line by line by their labels. A
    // line that cannot be told apart is dropped whole, so nothing secret is shown
    // by accident.
    static std::string RedactPhoneInfo(const std::string& text);

protected:
    void OnCancel() override { ShowWindow(SW_HIDE); }

private:
    std::string m_strText;
};
