#pragma once
// One update run of Quillon, without its window: the update list, the comparison
// with "version_config.xml", the closing of the suite's programs, the downloads one
// after another, the installing of each file and the recording of its version.
// Everything runs on the user-interface thread; the downloads report to the window
// given by SetWindow, whose handlers call OnDownloadProgress, OnDownloadDone and
// OnAddProgramToClose, and whose timer calls OnTimer.
//
// Nothing is lost: a file is replaced only by a download that completed, in one
// rename; an archive is unpacked beside the folder first and moved in only when
// every entry came out; a failed step leaves the installed files, the component
// registry and the recorded version as they were.
#include "Sync.h"
#include "TaskQueue.h"
#include "UpdateList.h"
#include "UpdateView.h"
#include "WinMessages.h"
#include "WinTypes.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class CInetFile;
class CTaskWorker;
class CFolderListings;
namespace process {
struct ProcessEntry;
}

class CUpdateRun {
public:
    enum { STATE_READY = 0, STATE_UPDATING = 1, STATE_FINISHED = 2 };

    // programFolder: GBK, no trailing separator; empty for the running program's.
    CUpdateRun(IUpdateView* view, std::string programFolder = {});
    ~CUpdateRun();
    CUpdateRun(const CUpdateRun&) = delete;
    CUpdateRun& operator=(const CUpdateRun&) = delete;

    void SetWindow(HWND hWnd) { m_hWnd = hWnd; }
    void SetServer(const std::string& url, const std::string& serverName) {
        m_strUpdateURL = url;
        m_strUpdateSvrName = serverName;
    }
    // The names of the programs to close start with the suite's two programs.
    void ResetProgramsToClose();
    void SetProgramsToClose(std::vector<std::string> names) { m_programsToClose = std::move(names); }

    // Reads "version_config.xml" into the map and keeps the document for recording.
    BOOL ReadVersionRecord(std::map<std::string, std::string>& versions);
    BOOL ReadVersionRecord() { return ReadVersionRecord(m_mapVersions); }
    // Changes the kept document; it is saved at the end of the run.
    void RecordVersion(const std::string& fileName, const std::string& version);
    BOOL SaveVersionRecord();

    // Starts the run: the list's download is queued. FALSE when a run was started.
    BOOL Start();
    // Starts the first task of the queue when it has not been started.
    void OnTimer();
    LRESULT OnDownloadProgress(WPARAM wParam, LPARAM lParam);
    LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
    LRESULT OnAddProgramToClose(WPARAM wParam, LPARAM lParam);
    // Ends the first running process of a suite program of that name; `running` is
    // a listing of the processes taken just before (one for all the names of a run).
    void CloseProgram(const std::string& name);
    void CloseProgram(const std::string& name, const std::vector<process::ProcessEntry>& running);
    // Stops and deletes every task left (the window closes).
    void StopAll();

    void AddLog(const std::string& text);

    int GetRunState() const { return m_nRunState; }
    bool AllSucceeded() const { return m_bAllSucceeded != 0; }
    DWORD GetFileCount() const { return m_dwFileCount; }
    std::uint64_t GetTotalLength() const { return m_dwTotalLength; }
    const std::vector<std::string>& ProgramsToClose() const { return m_programsToClose; }
    const std::map<std::string, std::string>& Versions() const { return m_mapVersions; }
    const std::string& ProgramFolder() const { return m_strProgramFolder; }
    std::string VersionRecordPath() const { return m_strVersionPath; }

private:
    BOOL QueueList();
    void OnListDone(CInetFile* task, int code);
    void OnFileDone(CInetFile* task, int code);
    void QueueFiles(const std::string& serverName);
    void FinishRun();
    BOOL InstallFile(CInetFile* task);
    // The two halves of starting a task: its download, and what the window says of it.
    void StartTask(CInetFile* task);
    void AnnounceTask(CInetFile* task);
    // Writes the version record when it holds unsaved versions and, unless `now`,
    // its last write is long enough ago.
    void SaveRecordWhenDue(bool now);
    // Hands the files behind the first one to the worker, as far as they may
    // download before those ahead of them are installed.
    void StartAhead();
    BOOL InstallPlainFile(CInetFile* task);
    BOOL InstallArchive(CInetFile* task);
    bool IsSelf(const std::string& name) const;

    IUpdateView* m_pView;
    HWND m_hWnd = nullptr;
    std::string m_strProgramFolder;
    std::string m_strUpdateURL;
    std::string m_strUpdateSvrName;
    std::string m_strListFile;

    DWORD m_dwFileCount = 0;
    // Bytes: an entry of the list may pass 4 GB.
    std::uint64_t m_dwTotalLength = 0;
    std::uint64_t m_dwReceived = 0;
    std::string m_strVersionPath;
    CUpdateList m_updateList;
    // The downloads' thread for the run; it outlives the tasks, which wait for it.
    std::unique_ptr<CTaskWorker> m_pWorker;
    CTaskQueue m_taskQueue;
    std::unique_ptr<CFolderListings> m_pListings;
    int m_nMaxTasks = 5;
    int m_nRunningTasks = 0;
    BYTE m_bAllSucceeded = 1;
    BYTE m_nRunState = STATE_READY;
    CCriticalSection m_lock;
    std::unique_ptr<TiXmlDocument> m_pVersionDoc;
    // The record's File elements by their names in lower case (an entry with two
    // names under both), kept with the document.
    std::unordered_map<std::string, std::vector<TiXmlElement*>> m_recordEntries;
    bool m_bVersionDocLoaded = false;
    // Versions recorded in the document but not yet on disk, and when it was last written.
    bool m_bRecordUnsaved = false;
    std::chrono::steady_clock::time_point m_recordSavedAt {};
    bool m_bVersionDocUtf8 = true;
    std::map<std::string, std::string> m_mapVersions;
    std::vector<std::string> m_programsToClose;
};
