#pragma once
// The about box "关于区域设置平台": the start-up picture and the caption title.
#include "Dialog.h"
#include "GdiObjects.h"

#include <string>

class CAboutDlg : public CDialog {
public:
    CAboutDlg() : CDialog(425) {}
    std::string m_strText;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CBitmap m_picture;
};
