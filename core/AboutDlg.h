#pragma once
// "版本信息" (dialog 100): the title, the tips text, the program version and the
// road-database versions.
#include "Dialog.h"

#include <string>

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    ~CAboutDlg() override;
    BOOL OnInitDialog() override;
    // The static that shows the program's icon.
    static constexpr int IDC_ICON = 1410;

    std::string m_strTitle;
    std::string m_strTips;
    std::string m_strVersion;
    std::string m_strRoadVersion;

private:
    HICON m_hIcon = nullptr;
};
