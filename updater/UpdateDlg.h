#pragma once
// Quillon's window: the welcome texts and "立即更新" before the run, the log and
// two progress bars during it, the closing page after it. Until the dialog and
// control layer exists it paints its texts, log, bars and two buttons itself; the
// buttons answer clicks, Enter and Escape with IDOK and IDCANCEL commands.
#include "GdiObjects.h"
#include "UpdateRun.h"
#include "UpdateView.h"
#include "Wnd.h"
#include "WinGeometry.h"

#include <string>
#include <vector>

class CUpdateDlg : public CWnd, public IUpdateView {
public:
    // programFolder: empty for the running program's.
    explicit CUpdateDlg(const std::string& updateURL = {}, const std::string& serverName = {},
                        const std::string& programFolder = {});
    ~CUpdateDlg() override;

    // Creates the window (its set-up runs in OnInitDialog).
    BOOL CreateDlg();
    // Shows the window and runs it until it closes; answers IDOK or IDCANCEL.
    int DoModal();

    CUpdateRun& Run() { return m_run; }

    // IUpdateView
    void AddLogLine(const std::string& line) override;
    void SetTotalProgress(int percent) override;
    void SetCurrentProgress(int percent) override;
    void ShowRunning() override;
    void SetCancelText(const std::string& text) override;
    void ShowFinished(bool allSucceeded) override;

    // What the window shows, for the tests.
    const std::vector<std::string>& LogLines() const { return m_logLines; }
    int TotalProgress() const { return m_nTotalProgress; }
    int CurrentProgress() const { return m_nCurrentProgress; }
    const std::string& CancelText() const { return m_strCancelText; }
    const std::string& OkText() const { return m_strOkText; }
    const std::string& WelcomeText() const { return m_strText1002; }
    const std::string& DoneText() const { return m_strText1008; }
    bool IsLogVisible() const { return m_bRunningVisible; }
    bool IsOkVisible() const { return m_bOkVisible; }
    bool IsWelcomeVisible() const { return m_bText1002Visible; }
    bool IsDoneVisible() const { return m_bText1008Visible; }

    void AddLog(const std::string& text) { m_run.AddLog(text); }
    void ShowFinishedPage(bool allSucceeded) { ShowFinished(allSucceeded); }

protected:
    BOOL OnInitDialog();
    void OnOK();
    void OnCancel();
    // Asks whether an unfinished run may be left; TRUE to close.
    virtual BOOL ConfirmQuit();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnDownloadProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddProgramToClose(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Redraw() { Invalidate(FALSE); }
    void DrawButton(CDC& dc, const CRect& rect, const std::string& text, bool enabled, bool pressed);
    void DrawBar(CDC& dc, const CRect& rect, int percent);

    CUpdateRun m_run;
    CFont m_font;
    std::vector<std::string> m_logLines;
    int m_nTotalProgress = 0;
    int m_nCurrentProgress = 0;
    std::string m_strOkText = "立即更新";
    std::string m_strCancelText = "取消";
    std::string m_strText1002;
    std::string m_strText1008;
    bool m_bOkVisible = true;
    bool m_bOkEnabled = true;
    bool m_bText1002Visible = true;
    bool m_bText1008Visible = true;
    bool m_bRunningVisible = false;
    int m_nPressed = 0;  // the button under a held mouse button
    bool m_bEnded = false;
};
