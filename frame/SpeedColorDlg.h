#pragma once
// "速度颜色表设置" (dialog 308): the five speed bands of the track colours and the
// colour above them, edited in "SpeedColorTable.xml" of the program folder.
#include "Dialog.h"
#include "SpeedColorTable.h"

#include <array>
#include <memory>
#include <string>

class CColorPickerButton;

class CSpeedColorDlg : public CDialog {
public:
    explicit CSpeedColorDlg(CWnd* pParent = nullptr, std::string path = SpeedColorTablePath());
    ~CSpeedColorDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The edits and colour buttons, row by row (tests fill them as a user would).
    CWnd* SpeedEdit(int row);
    CColorPickerButton* ColorButton(int row);  // row 5: the default colour

    std::array<std::string, 5> m_strSpeeds;
    std::string m_strPath;
    CSpeedColorFile m_file;

protected:
    virtual void ShowMessage(const std::string& text);

private:
    std::array<std::unique_ptr<CColorPickerButton>, 6> m_buttons;
    afx_msg void OnConfirm();
    afx_msg void OnClose();
    DECLARE_MESSAGE_MAP()
};
