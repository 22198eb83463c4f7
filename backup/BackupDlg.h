#pragma once
// Corvath's window, "备份历史数据". It carries the backup run: the login at start,
// timer 1000 while downloads are on, the downloader's WM_DOWNLOAD_NOTIFY, the exit.
// The dialog's controls (account edits, company combo, date pickers, folder picker,
// the tick-box vehicle tree and the task list) join when the layer offers dialogs
// and those controls; until then the window shows the status line and the task
// list's rows as text.
#include "BackupRun.h"
#include "Wnd.h"

#include <mutex>
#include <string>
#include <vector>

constexpr UINT WM_DOWNLOAD_NOTIFY = WM_USER + 100;

class CBackupDlg : public CWnd, public IBackupView {
public:
    CBackupDlg() = default;
    ~CBackupDlg() override = default;

    void SetAccount(const std::string& baseUrl, const std::string& user, const std::string& password) {
        m_run.SetAccount(baseUrl, user, password);
    }
    void SetServer(const std::string& host, int port, const std::string& path) { m_run.SetServer(host, port, path); }
    // The folder of config.dat and downtask.dat; the program's folder unless set.
    void SetProgramFolder(const std::string& folder) { m_strProgramFolder = folder; }
    BOOL CreateMain();
    // Button 1000 "立即下载" / "暂停": downloads on (timer 1000) or off.
    void OnStartPause();
    CBackupRun& GetRun() { return m_run; }

    // IBackupView: kept for painting; callers on other threads only store and ask
    // for a repaint.
    void SetStatusText(const std::string& text) override;
    void ShowProgress(bool show) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int position) override;
    void SetRowCount(int rows) override;
    void RedrawRow(int row) override;
    void EnableAccountControls(bool) override {}
    void EnableRelogin(bool) override {}
    void ClearCompanies() override;
    void AddCompany(const std::string& name) override;
    void FillVehicles(CVehicleList& vehicles) override;

    DECLARE_MESSAGE_MAP()

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg void OnNcDestroy();
    LRESULT OnDownloadNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnStartup(WPARAM wParam, LPARAM lParam);
    void PostNcDestroy() override {}

private:
    CBackupRun m_run;
    std::string m_strProgramFolder;
    std::mutex m_lock;  // guards the texts below
    std::string m_strStatus;
    int m_nProgressUpper = 0, m_nProgressPos = 0;
    bool m_bProgressShown = false;
    int m_nRows = 0;
    std::vector<std::string> m_companies;
    int m_nVehicles = 0;
};
