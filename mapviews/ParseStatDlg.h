#pragma once
// "解析统计" (dialog 332): how many points the coordinate conversion of a history
// playback has parsed so far, read every 100 ms. Its cancel (button 1361 or
// Escape) asks the main frame to cancel the playback and leaves the dialog open.
#include "Dialog.h"

class CParseStatDlg : public CDialog {
public:
    explicit CParseStatDlg(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void OnCancel() override;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnCancelPlayback() { OnCancel(); }
    DECLARE_MESSAGE_MAP()
};
