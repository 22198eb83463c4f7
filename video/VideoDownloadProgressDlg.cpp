/*
 * Follows one download from the server's first reply to the finished local file. A new run calls
 * ResetState, which ends the old worker and clears its results, and then StartQuery, which fills
 * the labels and starts the wait timer. OnDownloadStatus moves the state on with each reply and
 * finally starts a thread that runs CVideoFileDownload. That thread reports through posted
 * messages; it shares only the stop flag and the write error text with the dialog, and the text is
 * read after a join.
 */
#include "VideoDownloadProgressDlg.h"

#include "3GVideoDlg.h"
#include "AnimatedPicture.h"
#include "GbkText.h"
#include "Log.h"
#include "Messages.h"
#include "Paths.h"
#include "Process.h"
#include "VideoDownloadDlg.h"
#include "VideoFileDownload.h"
#include "VideoFileName.h"
#include "VideoHost.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CVideoDownloadProgressDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_BN_CLICKED(IDC_PROGRESS_OPEN_FOLDER, OnOpenFolder)
    ON_BN_CLICKED(IDC_PROGRESS_STOP, OnStopButton)
    ON_MESSAGE(WM_VIDEO_DOWNLOAD_PROGRESS, OnWorkerProgress)
    ON_MESSAGE(WM_VIDEO_DOWNLOAD_ENDED, OnWorkerEnded)
END_MESSAGE_MAP()

namespace {

constexpr const char* kCaption = "3G视频下载";
constexpr UINT kWaitAnimation = 258;

// A whole unsigned decimal number; anything else is no size.
bool ParseSize(const std::string& text, std::uint64_t& value) {
    // Nineteen digits are at most 9999999999999999999, which still fits 64 unsigned bits, so the
    // conversion cannot overflow.
    if (text.empty() || text.size() > 19) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    value = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

}  // namespace

CVideoDownloadProgressDlg::CVideoDownloadProgressDlg(C3GVideoDlg* pVideo, CVideoHost* pHost, CWnd* pParent)
    : CDialog(IDD_VIDEO_DOWNLOAD_PROGRESS, pParent), m_pVideo(pVideo), m_pHost(pHost) {}

CVideoDownloadProgressDlg::~CVideoDownloadProgressDlg() {
    // Destroying a std::thread that is still joinable ends the process, and the worker uses
    // members of this object, so it has to be joined here. The flag comes first to keep the wait
    // short.
    m_bStop = true;
    JoinWorker();
}

BOOL CVideoDownloadProgressDlg::Create(CWnd* pParent) { return CDialog::Create(IDD_VIDEO_DOWNLOAD_PROGRESS, pParent); }

BOOL CVideoDownloadProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The busy animation plays over the top of the dialog while a run waits.
    m_pAnimation = std::make_unique<CAnimatedPicture>();
    if (m_pAnimation->Create("", WS_CHILD | WS_VISIBLE, CRect(10, 0, 310, 45), this) &&
        !m_pAnimation->LoadFromResource(kWaitAnimation, "GIF"))
        CLog::LogString(0, "CVideoDownloadProgressDlg the busy animation is missing");
    return TRUE;
}

void CVideoDownloadProgressDlg::JoinWorker() {
    // Blocks the calling thread until the worker returns, so m_bStop should be set first unless
    // the worker is already ending. A thread that has returned stays joinable until this call.
    if (m_worker.joinable()) m_worker.join();
}

void CVideoDownloadProgressDlg::ResetState() {
    // A stopped worker ends at its next chunk or second of silence.
    m_bStop = true;
    JoinWorker();
    // Lowered only after the join; earlier, the old worker could miss the stop and run on. The
    // write error is cleared after the join too, because the worker writes it.
    m_bStop = false;
    m_strUrl.clear();
    m_strLocalPath.clear();
    m_strWriteError.clear();
    m_nAnnounced = 0;
    m_nState = QUERY;
    Animate(FALSE);
}

void CVideoDownloadProgressDlg::StartQuery() {
    if (CWnd* open = GetDlgItem(IDC_PROGRESS_OPEN_FOLDER)) open->EnableWindow(FALSE);
    SetDlgItemText(IDC_PROGRESS_STOP, "停止下载");
    SetDlgItemText(IDC_PROGRESS_STATUS, "正在查询视频...");
    SetDlgItemText(IDC_PROGRESS_PLATE, m_strPlate.c_str());
    SetDlgItemText(IDC_PROGRESS_CHANNEL, g_strVideoDownloadChannel.c_str());
    SetDlgItemText(IDC_PROGRESS_RANGE, g_strVideoDownloadTimeRange.c_str());
    SetDlgItemText(IDC_PROGRESS_PERCENT, "0%");
    SetDlgItemText(IDC_PROGRESS_SIZE, "");
    m_nState = QUERY;
    // The first wait, three minutes by default, covers the time until the server answers the
    // query.
    if (GetSafeHwnd()) SetTimer(TIMER_DOWNLOAD_WAIT, m_nQueryMs);
}

std::string CVideoDownloadProgressDlg::SizeText(std::uint64_t bytes) {
    // 0 stands for an unannounced size. Otherwise 1572864 bytes, for example, give "1.5MB".
    if (bytes == 0) return std::string();
    return StrFormat("%.1fMB", static_cast<double>(bytes) / 1048576.0);
}

// The folder is put in front unchanged, so it has to bring its own trailing separator.
std::string CVideoDownloadProgressDlg::MakeLocalFileName(const std::string& folder, const std::string& plate,
                                                         const std::string& channel, const std::string& range) {
    // Plate and channel caption are outside text; the range is our own digits.
    return folder + SafeFileNamePart(plate) + "_" + SafeFileNamePart(channel) + "_" + SafeFileNamePart(range) + ".mp4";
}

void CVideoDownloadProgressDlg::Animate(BOOL on) {
    // Recorded even when there is no picture to play, so IsAnimating tells what was asked for.
    m_bAnimating = on ? 1 : 0;
    if (!m_pAnimation || !m_pAnimation->GetSafeHwnd()) return;
    if (on) m_pAnimation->Play();
    else m_pAnimation->Stop();
}

// Ends the run for the host as well, not just the timer. Code that only wants to end the wait has
// to call KillTimer itself.
void CVideoDownloadProgressDlg::StopTimer() {
    if (GetSafeHwnd()) KillTimer(TIMER_DOWNLOAD_WAIT);
    if (m_pHost) m_pHost->ClearDownloadRunning();
}

void CVideoDownloadProgressDlg::EndRun(const char* message) {
    MessageBox(message, kCaption);
    Animate(FALSE);
    StopTimer();
    // Hidden, not destroyed, so the same dialog serves the next run.
    ShowWindow(SW_HIDE);
}

void CVideoDownloadProgressDlg::OnDownloadStatus(const std::string& result, const std::string& url,
                                                 const std::string& size) {
    std::uint64_t bytes = 0;
    const bool sized = ParseSize(size, bytes);
    if (sized && bytes != 0) SetDlgItemText(IDC_PROGRESS_SIZE, SizeText(bytes).c_str());
    // Once the file is on its way here, later replies change nothing.
    if (m_nState >= LOCAL_DOWNLOAD) return;
    // Results 1, 2, 3 and 5 end the run, 4 starts the longer wait and 6 starts the local download.
    // An unlisted result changes no state, and the current wait goes on.
    if (result == "1") EndRun("设备协议不支持下载!");
    else if (result == "2") EndRun("设备不在线!");
    else if (result == "3") EndRun("查询时间段内无录像!");
    else if (result == "5") EndRun("下载超时,请重新下载!");
    else if (result == "4") {
        m_nState = SERVER_FETCH;
        SetDlgItemText(IDC_PROGRESS_STATUS, "正在下载到服务器...");
        Animate(TRUE);
        // Setting the same timer id again replaces the query wait, by default with ten minutes
        // counted from this reply.
        if (GetSafeHwnd()) SetTimer(TIMER_DOWNLOAD_WAIT, m_nFetchMs);
    } else if (result == "6") {
        m_nState = LOCAL_DOWNLOAD;
        SetDlgItemText(IDC_PROGRESS_STATUS, "正在下载到本地...");
        Animate(TRUE);
        // Not StopTimer, because that would clear the host's running mark while the file is still
        // being fetched.
        if (GetSafeHwnd()) KillTimer(TIMER_DOWNLOAD_WAIT);
        if (url.empty() || g_strVideoDownloadFolder.empty()) {
            EndRun("视频下载失败,请重新下载!");
            return;
        }
        m_strUrl = url;
        m_strLocalPath = MakeLocalFileName(g_strVideoDownloadFolder, m_strPlate, g_strVideoDownloadChannel,
                                           g_strVideoDownloadTimeRange);
        // 0 means the length is unknown: the percentage then stays at 0 until the end, and a short
        // file cannot be told by its size.
        m_nAnnounced = sized ? bytes : 0;
        StartWorker();
    }
}

void CVideoDownloadProgressDlg::StartWorker() {
    JoinWorker();
    m_strWriteError.clear();
    m_bStop = false;
    const HWND hWnd = m_hWnd;
    // The thread gets its own copies, so it reads none of these members while the user-interface
    // thread may change them.
    const std::string url = m_strUrl, path = m_strLocalPath;
    const std::uint64_t announced = m_nAnnounced;
    m_worker = std::thread([this, hWnd, url, path, announced] {
        CVideoFileDownload download(url, path, announced);
        // Posted, not sent: a sent message would wait for the user-interface thread, which may
        // itself be waiting in JoinWorker, and neither would go on.
        download.SetProgress([hWnd](int percent) { ::PostMessage(hWnd, WM_VIDEO_DOWNLOAD_PROGRESS, percent, 0); });
        const CVideoFileDownload::Result r = download.Run(m_bStop);
        // Read by the dialog only after it joined this thread.
        m_strWriteError = download.GetWriteError();
        ::PostMessage(hWnd, WM_VIDEO_DOWNLOAD_ENDED, r == CVideoFileDownload::DONE ? 1 : 0, 0);
    });
}

LRESULT CVideoDownloadProgressDlg::OnWorkerProgress(WPARAM wParam, LPARAM) {
    // Percentages still queued when the state has moved on are dropped.
    if (m_nState == LOCAL_DOWNLOAD) SetDlgItemText(IDC_PROGRESS_PERCENT, StrFormat("%d%%", static_cast<int>(wParam)).c_str());
    return 0;
}

LRESULT CVideoDownloadProgressDlg::OnWorkerEnded(WPARAM wParam, LPARAM) {
    // The worker posts this as its last act, so the join is immediate.
    JoinWorker();
    // Success, failure and a stopped download all finish here; wParam is 1 only for a complete
    // file.
    m_nState = FINISHED;
    Animate(FALSE);
    if (wParam) {
        SetDlgItemText(IDC_PROGRESS_STATUS, "下载完成!");
        if (CWnd* open = GetDlgItem(IDC_PROGRESS_OPEN_FOLDER)) open->EnableWindow(TRUE);
    } else {
        // A folder that cannot take the file is the user's to fix, so it is named.
        const std::string status =
            m_strWriteError.empty() ? std::string("下载失败!") : "下载失败! 无法写入文件: " + m_strWriteError;
        SetDlgItemText(IDC_PROGRESS_STATUS, status.c_str());
    }
    SetDlgItemText(IDC_PROGRESS_STOP, "关闭");
    return 0;
}

void CVideoDownloadProgressDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != TIMER_DOWNLOAD_WAIT) return;
    // Timers repeat, and the message box runs its own message loop, so without this the timeout
    // could be reported again while the box is open.
    KillTimer(TIMER_DOWNLOAD_WAIT);
    MessageBox("视频下载失败,请重新下载!", kCaption);
    OnStop();
}

// What has to be called off depends on the state. While the server is still working it is told to
// give up, during the local download only the flag is raised, and a finished run has nothing to
// cancel. There is no join here, so the dialog hides without waiting for the network.
void CVideoDownloadProgressDlg::OnStop() {
    if (m_nState == QUERY || m_nState == SERVER_FETCH) {
        if (m_pVideo) m_pVideo->SendDownloadRequest("", "", "", "", 2);
    } else if (m_nState == LOCAL_DOWNLOAD) {
        // The worker ends at its next chunk and removes its part file; its end
        // notice comes later.
        m_bStop = true;
    }
    StopTimer();
    Animate(FALSE);
    ShowWindow(SW_HIDE);
}

void CVideoDownloadProgressDlg::OnStopButton() { OnStop(); }
// Closing the dialog takes the same path as the stop button, so the run is called off and the
// window is only hidden.
void CVideoDownloadProgressDlg::OnCancel() { OnStop(); }

void CVideoDownloadProgressDlg::OnOpenFolder() {
    const std::string folder = paths::MapWindowsPath(g_strVideoDownloadFolder);
    process::OpenWithDesktop(folder);
}

void CVideoDownloadProgressDlg::OnDestroy() {
    // Joined while the window still exists, so the worker's last messages go to a valid handle.
    m_bStop = true;
    JoinWorker();
    CDialog::OnDestroy();
}
