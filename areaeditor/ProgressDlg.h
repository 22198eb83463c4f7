#pragma once
// The wait dialog "稍候" shown while Pandrel talks to the area and rule service.
#include "Dialog.h"
#include "ProgressSink.h"

#include <string>

class CProgressCtrl;

class CProgressDlg : public CDialog, public IProgressSink {
public:
    CProgressDlg() : CDialog(412) {}
    // The range is the low 16 bits of the upper bound, as the bar's range message takes it.
    void SetStep(const std::string& text, int position, int upper) override;
    void SetPos(int position) override;
    CProgressCtrl* Bar();

    std::string m_strText;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
