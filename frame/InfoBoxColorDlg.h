#pragma once
// "设置颜色" (dialog 282): the colours of the vehicle information box of the map
// windows, its background, its text's background and its text.
#include "Dialog.h"

#include <array>
#include <memory>

class CColorPickerButton;

class CInfoBoxColorDlg : public CDialog {
public:
    explicit CInfoBoxColorDlg(CWnd* pParent = nullptr);
    ~CInfoBoxColorDlg() override;
    BOOL OnInitDialog() override;
    void OnOK() override;

    // The buttons: 0 the box's background, 1 the text's background, 2 the text.
    CColorPickerButton* ColorButton(int index);

private:
    std::array<std::unique_ptr<CColorPickerButton>, 3> m_buttons;
};
