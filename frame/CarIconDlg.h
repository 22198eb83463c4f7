#pragma once
// "车型图标" (dialog 238): the vehicle icon kind among the sample icons, the icon
// size and, disabled, the playback direction icons; a legend of the state colours.
#include "Dialog.h"

#include <memory>
#include <string>

class CIconComboBox;
class CIconButton;

class CCarIconDlg : public CDialog {
public:
    explicit CCarIconDlg(CWnd* pParent = nullptr);
    ~CCarIconDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The sample icon files of a program folder, "sample0.ico" onwards, one per .ico
    // file the folder holds.
    static std::string SampleFolder(const std::string& programFolder);
    static int CountSampleIcons(const std::string& folder);

    int m_nDirFlag = 0;
    int m_nSizeMode = -1;
    int m_nChosen = -1;
    CIconComboBox* GetIconList() const { return m_pIcons.get(); }

protected:
    afx_msg void OnDirFlag();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CIconComboBox> m_pIcons;
    std::unique_ptr<CIconButton> m_legend[6];
};
