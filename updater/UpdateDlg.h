#pragma once
// Quillon's window, dialog 102: the welcome texts and "立即更新" before the run, the
// log and two progress bars during it, the closing page after it. The run itself
// (CUpdateRun) reports here through IUpdateView; the downloads run on threads of
// their own, so the window keeps answering while files arrive.
#include "Dialog.h"
#include "GdiObjects.h"
#include "LogListBox.h"
#include "ProgressCtrl.h"
#include "UpdateRun.h"
#include "UpdateView.h"

#include <string>
#include <vector>

// Controls of dialog 102.
constexpr UINT IDD_QUILLON_DIALOG = 102;
constexpr UINT IDC_TITLE = 1001;
constexpr UINT IDC_INTRO = 1002;
constexpr UINT IDC_LOG = 1003;
constexpr UINT IDC_TOTAL_PROGRESS = 1004;
constexpr UINT IDC_CURRENT_PROGRESS = 1005;
constexpr UINT IDC_TOTAL_LABEL = 1006;
constexpr UINT IDC_CURRENT_LABEL = 1007;
constexpr UINT IDC_HINT = 1008;
constexpr UINT IDC_PICTURE = 1009;
constexpr UINT IDC_LINE = 1010;
constexpr UINT IDB_QUILLON_PICTURE = 134;
// The about entry of the window menu: its text (string 101) and command.
constexpr UINT IDS_ABOUTBOX = 101;
constexpr UINT IDM_ABOUTBOX = 0x0010;

class CUpdateDlg : public CDialog, public IUpdateView {
public:
    // programFolder: where the files are installed; empty for the running program's.
    explicit CUpdateDlg(const std::string& updateURL = {}, const std::string& serverName = {},
                        const std::string& programFolder = {});
    ~CUpdateDlg() override;

    // Reads Quillon's resource script and picture from a folder (the program's
    // "resources/Quillon"), after the shared scripts, so that its dialog 102 is the
    // one built. FALSE when the script is missing or does not parse.
    static BOOL LoadResources(const std::string& folder);
    static std::string DefaultResourceFolder();

    // The window without a modal loop (tests, benchmark).
    BOOL CreateDlg() { return Create(IDD_QUILLON_DIALOG); }

    CUpdateRun& Run() { return m_run; }

    // IUpdateView
    void AddLogLine(const std::string& line) override;
    void SetTotalProgress(int percent) override;
    void SetCurrentProgress(int percent) override;
    void ShowRunning() override;
    void SetCancelText(const std::string& text) override;
    void ShowFinished(bool allSucceeded) override;

    // What the controls show, for the tests.
    std::vector<std::string> LogLines() const;
    int TotalProgress() const { return m_totalProgress.GetSafeHwnd() ? m_totalProgress.GetPos() : 0; }
    int CurrentProgress() const { return m_currentProgress.GetSafeHwnd() ? m_currentProgress.GetPos() : 0; }
    std::string CancelText() const { return ItemText(IDCANCEL); }
    std::string OkText() const { return ItemText(IDOK); }
    std::string WelcomeText() const { return ItemText(IDC_INTRO); }
    std::string DoneText() const { return ItemText(IDC_HINT); }
    bool IsShown(UINT nID) const;
    bool IsLogVisible() const { return IsShown(IDC_LOG); }
    bool IsOkVisible() const { return IsShown(IDOK); }
    bool IsWelcomeVisible() const { return IsShown(IDC_INTRO); }
    bool IsDoneVisible() const { return IsShown(IDC_HINT); }

    void AddLog(const std::string& text) { m_run.AddLog(text); }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Asks whether an unfinished run may be left; TRUE to close.
    virtual BOOL ConfirmQuit();

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnDownloadProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAddProgramToClose(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The dialog makes plain windows for the list box and the progress bars; the
    // real controls take their places, ids and styles.
    bool TakePlace(UINT nID, CRect& rect, DWORD& style);
    void ShowItem(UINT nID, bool show);
    std::string ItemText(UINT nID) const;
    void ShowPicture();

    CUpdateRun m_run;
    CLogListBox m_log;
    CProgressCtrl m_totalProgress;
    CProgressCtrl m_currentProgress;
    CBitmap m_picture;
    bool m_bEnded = false;
};
