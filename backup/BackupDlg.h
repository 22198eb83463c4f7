#pragma once
// Corvath's window, dialog 102 "备份历史数据", from Corvath's own resource script:
// the account edits, the company combo, the date pickers, the save folder, the
// tick-box vehicle tree, the task list, the status line with its progress bar and
// the buttons that drive the backup run. The run (CBackupRun) reports here through
// IBackupView; the exchanges with the service, the task build and the downloads run
// on threads of their own, so the window keeps answering while they work. Calls
// from those threads are carried to the window's thread by SendMessage.
#include "BackupRun.h"
#include "BackupTaskList.h"
#include "BackupVehicleTree.h"
#include "DateTimeCtrl.h"
#include "Dialog.h"
#include "ProgressCtrl.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

constexpr UINT WM_DOWNLOAD_NOTIFY = WM_USER + 100;

// Dialog 102 and its controls.
constexpr UINT IDD_CORVATH_DIALOG = 102;
constexpr UINT IDD_CORVATH_ABOUT = 100;
constexpr UINT IDC_START_PAUSE = 1000;
constexpr UINT IDC_TASK_LIST = 1008;
constexpr UINT IDC_SAVE_FOLDER = 1009;
constexpr UINT IDC_BROWSE = 1010;
constexpr UINT IDC_START_DATE = 1011;
constexpr UINT IDC_END_DATE = 1012;
constexpr UINT IDC_USER = 1013;
constexpr UINT IDC_PASSWORD = 1014;
constexpr UINT IDC_RELOGIN = 1015;
constexpr UINT IDC_VEHICLE_TREE = 1016;
constexpr UINT IDC_COMPANY = 1017;
constexpr UINT IDC_ADD_TASKS = 1018;
constexpr UINT IDC_STATUS = 1019;
constexpr UINT IDC_PROGRESS = 1020;
constexpr UINT IDC_DELETE = 1021;

class CBackupDlg : public CDialog, public IBackupView {
public:
    using Date = std::chrono::year_month_day;

    explicit CBackupDlg(CWnd* pParent = nullptr);
    ~CBackupDlg() override;

    // Calendar time for the window's "today"; tests fix it, null gives the system's.
    static void SetClockForTest(std::time_t (*clock)());

    // Reads Corvath's resource script (the program's "resources/Corvath"), after the
    // shared ones, so that its dialogs are the ones built. FALSE when it is missing
    // or does not parse.
    static BOOL LoadResources(const std::string& folder);
    static std::string DefaultResourceFolder();

    void SetAccount(const std::string& baseUrl, const std::string& user, const std::string& password);
    void SetServer(const std::string& host, int port, const std::string& path) { m_run.SetServer(host, port, path); }
    // The folder of config.dat and downtask.dat; the program's folder unless set.
    void SetProgramFolder(const std::string& folder) { m_strProgramFolder = folder; }
    // The window without a modal loop (tests, pictures).
    BOOL CreateDlg() { return Create(IDD_CORVATH_DIALOG); }

    CBackupRun& GetRun() { return m_run; }
    CBackupVehicleTree& GetTree() { return m_tree; }
    CBackupTaskList& GetList() { return m_list; }
    CProgressCtrl& GetProgress() { return m_progress; }
    CDateTimeCtrl& GetStartPicker() { return m_startDate; }
    CDateTimeCtrl& GetEndPicker() { return m_endDate; }
    // TRUE once the start-up login has run (whatever its result).
    bool IsStarted() const { return m_bStarted; }

    // The buttons and the combo, as their clicks run them.
    void OnStartPause();
    void OnAddTasks();
    void OnDeleteSelected();
    void OnRelogin();
    void OnSelectCompany();
    void OnBrowseFolder();
    // The About box, dialog 100.
    void OnAbout();
    // The range of the pickers is valid (an end not before the start); else the
    // warning and the focus on the end picker.
    BOOL CheckDates();
    // A picker's calendar closed: a day of today or later becomes yesterday, with
    // the warning. TRUE when it was changed.
    BOOL ClampPicker(CDateTimeCtrl& picker, Date today);
    Date GetPickerDate(const CDateTimeCtrl& picker) const;
    void SetPickerDate(CDateTimeCtrl& picker, Date day);

    // IBackupView, callable from any thread.
    void SetStatusText(const std::string& text) override;
    void ShowProgress(bool show) override;
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPos(int position) override;
    void SetRowCount(int rows) override;
    void RedrawRow(int row) override;
    void EnableAccountControls(bool enable) override;
    void EnableRelogin(bool enable) override;
    void ClearCompanies() override;
    void AddCompany(const std::string& name) override;
    void FillVehicles(CVehicleList& vehicles) override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;
    void OnCancel() override;
    // The dialog's message boxes; tests answer them without a window.
    virtual int ShowMessage(const std::string& text, const std::string& caption);
    // The folder picker; TRUE with the chosen folder.
    virtual BOOL BrowseForFolder(std::string& folder);

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnAccountChanged();
    afx_msg void OnFolderChanged();
    afx_msg void OnStartDateCloseUp(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnEndDateCloseUp(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg LRESULT OnDownloadNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStartup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRunOnUi(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // Runs fn on the window's thread: at once there, by SendMessage elsewhere.
    void OnUi(const std::function<void()>& fn);
    // The dialog makes plain windows for the tree, the list, the pickers and the
    // bar; the real controls take their places, ids and styles.
    bool TakePlace(UINT nID, CRect& rect, DWORD& style);
    void SetUpList();
    // The controls' values into the members and the run.
    BOOL TakeControls();
    std::string CellText(int row, int column);

    CBackupRun m_run;
    std::string m_strProgramFolder;
    std::string m_strSaveFolder;
    std::string m_strUser, m_strPassword, m_strCompany;
    CBackupVehicleTree m_tree;
    CBackupTaskList m_list;
    CProgressCtrl m_progress;
    CDateTimeCtrl m_startDate, m_endDate;
    bool m_bStarted = false;
    bool m_bFillingControls = false;
};
