#pragma once
// The progress dialog "3G视频下载": follows the server's replies to a download
// request (query, fetch to the server, file ready) and downloads the file into
// the chosen folder on a worker thread. The worker only posts to the dialog; the
// stop button never waits for it.
#include "Dialog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class C3GVideoDlg;
class CVideoHost;
class CAnimatedPicture;

constexpr UINT IDD_VIDEO_DOWNLOAD_PROGRESS = 335;
constexpr UINT IDC_PROGRESS_OPEN_FOLDER = 1400;
constexpr UINT IDC_PROGRESS_STOP = 1401;
constexpr UINT IDC_PROGRESS_STATUS = 1402;
constexpr UINT IDC_PROGRESS_PLATE = 1396;
constexpr UINT IDC_PROGRESS_CHANNEL = 1397;
constexpr UINT IDC_PROGRESS_RANGE = 1398;
constexpr UINT IDC_PROGRESS_PERCENT = 1399;
constexpr UINT IDC_PROGRESS_SIZE = 1404;
constexpr UINT_PTR TIMER_DOWNLOAD_WAIT = 1;
// Posted by the worker: wParam the percentage; and its end: wParam 1 done, 0 not.
constexpr UINT WM_VIDEO_DOWNLOAD_PROGRESS = 0x0400 + 0x2E1;
constexpr UINT WM_VIDEO_DOWNLOAD_ENDED = 0x0400 + 0x2E2;

class CVideoDownloadProgressDlg : public CDialog {
public:
    enum State { QUERY = 0, SERVER_FETCH = 1, LOCAL_DOWNLOAD = 2, FINISHED = 3 };

    CVideoDownloadProgressDlg(C3GVideoDlg* pVideo, CVideoHost* pHost, CWnd* pParent = nullptr);
    ~CVideoDownloadProgressDlg() override;

    void ResetState();
    void StartQuery();
    // A reply of the server: result code, URL, announced size (decimal text).
    void OnDownloadStatus(const std::string& result, const std::string& url, const std::string& size);
    void StopTimer();
    void OnStop();
    static std::string MakeLocalFileName(const std::string& folder, const std::string& plate,
                                         const std::string& channel, const std::string& range);
    // The size label for an announced size: "%.1fMB", empty for 0.
    static std::string SizeText(std::uint64_t bytes);

    int GetState() const { return m_nState; }
    const std::string& GetLocalPath() const { return m_strLocalPath; }
    BOOL IsAnimating() const { return m_bAnimating != 0; }
    BOOL IsWorkerRunning() const { return m_worker.joinable(); }
    // Test hooks: shorter waits for the server's replies.
    void SetWaitTimes(UINT queryMs, UINT fetchMs) { m_nQueryMs = queryMs, m_nFetchMs = fetchMs; }

    std::string m_strPlate;

    BOOL OnInitDialog() override;
    BOOL Create(CWnd* pParent);

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnOpenFolder();
    afx_msg void OnStopButton();
    afx_msg void OnDestroy();
    afx_msg LRESULT OnWorkerProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWorkerEnded(WPARAM wParam, LPARAM lParam);
    void OnCancel() override;
    void OnOK() override {}
    DECLARE_MESSAGE_MAP()

private:
    void EndRun(const char* message);
    void Animate(BOOL on);
    void StartWorker();
    void JoinWorker();

    C3GVideoDlg* m_pVideo;
    CVideoHost* m_pHost;
    std::unique_ptr<CAnimatedPicture> m_pAnimation;
    std::uint64_t m_nAnnounced = 0;
    BYTE m_bAnimating = 0;
    std::string m_strUrl;
    std::string m_strLocalPath;
    // Why the last download could not write its file, written by the worker.
    std::string m_strWriteError;
    int m_nState = QUERY;
    std::thread m_worker;
    std::atomic<bool> m_bStop {false};
    UINT m_nQueryMs = 180000;
    UINT m_nFetchMs = 600000;
};
