#pragma once
// The backup run: the account and the login, the company's vehicle list, the plan of
// downloads (days times ticked vehicles), the task list and its rows, one download at
// a time in queue order, and the task file and settings written at exit. The backup
// dialog owns one and forwards its buttons, its timer and the downloader's
// notifications to it; it runs headless as well.
//
// Threads: the dialog's thread calls everything but BuildTasks, which runs on the
// build thread; the downloader runs on its own. The task lock guards the queue, the
// entries, the indexes and every entry's fields, and is never held while the view
// is called or a download is started or waited for.
#include "BackupView.h"
#include "DownloadEntry.h"
#include "DownloadQueue.h"
#include "HttpDownload.h"
#include "LoginSession.h"
#include "Sync.h"
#include "VehicleRequest.h"
#include "XmlPostSocket.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

class CBackupRun {
public:
    static constexpr UINT kTimerId = 1000;
    static constexpr UINT kTimerMs = 500;

    CBackupRun();
    ~CBackupRun();
    CBackupRun(const CBackupRun&) = delete;
    CBackupRun& operator=(const CBackupRun&) = delete;

    // The program folder (config.dat, downtask.dat) and the dialog.
    void SetProgramFolder(const std::string& folder) { m_strProgramFolder = folder; }
    void SetView(IBackupView* view);
    // Base URL (a "/" is added when missing), user and password.
    void SetAccount(const std::string& baseUrl, const std::string& user, const std::string& password);
    void SetServer(const std::string& host, int port, const std::string& path);
    // Waits on the service: the login and the vehicle list; settable for tests.
    void SetServiceTimeout(DWORD milliseconds);

    // The dialog's start-up after its controls: settings, downloader, login.
    // FALSE when the login failed; GetLoginMessage tells why.
    BOOL Startup();
    BOOL Login();
    // The company chosen in the combo.
    BOOL OnSelectCompany(const std::string& name);
    BOOL OnRelogin(const std::string& user, const std::string& password);
    // Starts a build of the days from..to (inclusive) for the ticked plates, when
    // newTicks is set. FALSE (and nothing started) otherwise.
    BOOL OnAddTasks(std::chrono::year_month_day from, std::chrono::year_month_day to,
                    const std::set<std::string>& tickedPlates, bool newTicks);
    // A build on the build thread, waited for: the number of tasks added.
    int BuildNow(std::chrono::year_month_day from, std::chrono::year_month_day to,
                 const std::set<std::string>& tickedPlates);
    // Runs on the build thread while the loading flag is set; the number of tasks added.
    int BuildTasks(std::chrono::year_month_day from, std::chrono::year_month_day to,
                   const std::set<std::string>& tickedPlates);
    void StartBuild(std::chrono::year_month_day from, std::chrono::year_month_day to,
                    std::set<std::string> tickedPlates);
    void WaitBuild();

    // Button 1000: TRUE when downloads are now on (the dialog then runs the timer).
    BOOL OnStartPause();
    // Timer 1000: hands the first task to the downloader when it is idle.
    void OnTimer();
    void OnDownloadNotify(int code);
    // Deletes the entries of the selected rows (0-based, ascending) except the one
    // being downloaded; the row to select afterwards, or -1.
    int DeleteSelected(const std::vector<int>& rows);
    // The exit: task file, build and download ended, settings written.
    void OnCancel();

    void ReadSettings();
    BOOL WriteSettings() const;
    BOOL SaveTaskFile();
    static BOOL EnsureDirectory(const std::string& path);
    static BOOL EnsureFileDirectory(const std::string& path);
    // "%Y/%m/%d/" of a day.
    static std::string FormatDay(std::chrono::year_month_day day, char separator);
    // Percent-encodes what may not stand in a URL path segment.
    static std::string EscapePathSegment(const std::string& text);

    // The list's cell text of a row and column, as the dialog shows it.
    std::string GetCellText(int row, int column);

    // State, for the dialog and the tests.
    CCriticalSection& GetTaskLock() { return m_taskLock; }
    int GetEntryCount();
    // A copy of an entry's fields, taken under the task lock.
    CDownloadEntry GetEntry(int row);
    int GetQueueCount();
    bool IsRunning() const { return m_bRunning; }
    // TRUE while a login or a vehicle list is being exchanged with the service.
    bool IsExchanging() const { return m_bExchanging; }
    bool IsLoading() const { return m_bLoading; }
    bool IsDownloading();
    const std::string& GetSaveFolder() const { return m_strSaveFolder; }
    void SetSaveFolder(const std::string& folder) { m_strSaveFolder = folder; }
    const std::string& GetBaseUrl() const { return m_strBaseUrl; }
    const std::string& GetUser() const { return m_strUser; }
    const std::string& GetHost() const { return m_strHost; }
    int GetPort() const { return m_nPort; }
    const std::string& GetPath() const { return m_strPath; }
    std::string GetLoginMessage() const { return m_strLoginMessage; }
    CLoginSession* GetLogin() { return m_pLogin.get(); }
    CVehicleRequest& GetVehicleRequest() { return m_vehicleRequest; }
    CHttpDownload& GetDownloader() { return m_downloader; }
    std::string GetCompanyName() const { return m_strCompanyName; }

private:
    std::string m_strProgramFolder;
    std::string m_strSaveFolder;
    std::string m_strBaseUrl;
    std::string m_strHost, m_strPath;
    int m_nPort = 80;
    std::string m_strUser, m_strPassword, m_strCompanyName;
    std::string m_strLoginMessage;
    DWORD m_dwServiceTimeout = CXmlPostSocket::kDefaultTimeoutMs;
    IBackupView* m_pView = nullptr;

    CXmlPostSocket m_loginTransport;
    std::unique_ptr<CLoginSession> m_pLogin;
    CVehicleRequest m_vehicleRequest;
    CHttpDownload m_downloader;

    CCriticalSection m_taskLock;
    CDownloadQueue m_queue;
    std::vector<std::unique_ptr<CDownloadEntry>> m_entries;
    std::map<const CDownloadTask*, CDownloadEntry*> m_taskToEntry;
    std::map<const CDownloadEntry*, CDownloadTask*> m_entryToTask;
    std::map<std::string, CDownloadEntry*> m_keyToEntry;
    CDownloadEntry* m_pCurrentEntry = nullptr;
    CDownloadTask* m_pCurrentTask = nullptr;

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bLoading{false};
    CEvent m_buildIdle{true, true};  // "New List Task": signalled while no build runs
    std::thread m_buildThread;
    std::atomic<int> m_nLastAdded{0};

    std::atomic<bool> m_bExchanging{false};

    std::string ConfigFile() const;
    // Runs an exchange with the service. On the UI thread it runs on a worker while
    // the UI thread keeps handling its events, so the window stays alive during the
    // waits; elsewhere it runs directly.
    BOOL Exchange(const std::function<BOOL()>& work);
    BOOL LoginNow();
    void RemoveTaskLocked(CDownloadTask* task);
};
