#pragma once
// "版本信息" (dialog 100): the title, the tips text, the program version and the
// road-database versions.
#include "Dialog.h"

#include <string>

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
    BOOL OnInitDialog() override;

    std::string m_strTitle;
    std::string m_strTips;
    std::string m_strVersion;
    std::string m_strRoadVersion;
};
