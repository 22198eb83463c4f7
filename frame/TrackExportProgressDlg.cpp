/*
 * Shows how far a run of track exports has come: a status text, a bar, and a button that opens the
 * report folder. ShowJob keeps the job's plate and folder; ShowFinished and OnOpenFolder use that
 * folder later, so a job has to be shown before they have one. SetProgress stores the counts that
 * ShowJob prints, and RefreshJobs replaces the map of running jobs. Closing the window only hides
 * it, so counts, folder and text outlive a click on OK or Cancel.
 */
#include "TrackExportProgressDlg.h"

#include "GbkText.h"
#include "Paths.h"
#include "Process.h"
#include "ProgressCtrl.h"
#include "TrackReportJob.h"

namespace {
constexpr UINT IDD_TRACK_EXPORT = 283;
constexpr int IDC_STATUS = 1348;
constexpr int IDC_OPEN_FOLDER = 1351;
constexpr int IDC_PROGRESS = 1366;
const char* const kIdle = "\r\n当前没有导出任务...";
}  // namespace

BEGIN_MESSAGE_MAP(CTrackExportProgressDlg, CDialog)
    ON_BN_CLICKED(IDC_OPEN_FOLDER, OnOpenFolder)
END_MESSAGE_MAP()

CTrackExportProgressDlg::CTrackExportProgressDlg(CWnd* pParent) : CDialog(IDD_TRACK_EXPORT, pParent) {}

CTrackExportProgressDlg::~CTrackExportProgressDlg() = default;

BOOL CTrackExportProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The template's place holds the bar.
    CRect rc(10, 112, 230, 122);
    // The place is read before the placeholder is destroyed, and turned from screen to client
    // coordinates, which Create expects. Without a placeholder the fixed rectangle above serves.
    if (CWnd* placeholder = GetDlgItem(IDC_PROGRESS)) {
        placeholder->GetWindowRect(&rc);
        ScreenToClient(&rc);
        placeholder->DestroyWindow();
    }
    m_progress = std::make_unique<CProgressCtrl>();
    // A bar that could not be made leaves a null pointer; SetProgress tests for it, and the texts
    // go on working.
    if (!m_progress->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rc, this, IDC_PROGRESS)) m_progress.reset();
    Reset();
    return TRUE;
}

void CTrackExportProgressDlg::OnOK() { ShowWindow(SW_HIDE); }
void CTrackExportProgressDlg::OnCancel() { ShowWindow(SW_HIDE); }

void CTrackExportProgressDlg::SetStatus(const std::string& text) {
    // Without a window the text is dropped, not kept for later.
    if (GetSafeHwnd()) SetDlgItemText(IDC_STATUS, text.c_str());
}

std::string CTrackExportProgressDlg::GetStatusText() const {
    CWnd* w = GetSafeHwnd() ? GetDlgItem(IDC_STATUS) : nullptr;
    return w ? w->GetWindowText() : std::string();
}

void CTrackExportProgressDlg::SetProgress(int done, int total) {
    m_nDone = done;
    m_nTotal = total;
    if (m_progress && m_progress->GetSafeHwnd()) {
        m_progress->SetRange32(0, total);
        m_progress->SetPos(done);
    }
}

void CTrackExportProgressDlg::RefreshJobs(const std::map<std::string, std::string>& running) {
    m_mapJobs = running;
    // The map is sorted by its key texts, so the plate named is the one with the smallest key.
    if (m_mapJobs.empty()) SetStatus(kIdle);
    else
        SetStatus(StrFormat("当前正在导出:\r\n车牌 %s 轨迹数据\r\n\r\n共有%d个任务在完成...", m_mapJobs.begin()->second.c_str(),
                            static_cast<int>(m_mapJobs.size())));
}

// The text prints m_nDone and m_nTotal as they stand, so they must be current before the call. The
// interval is cut to whole minutes: 300 seconds reads 5.
void CTrackExportProgressDlg::ShowJob(const CTrackReportJob& job) {
    m_strPlate = job.m_strPlate;
    m_strFolder = job.m_strFolder;
    SetStatus(StrFormat("当前正在导出:\r\n车牌 %s 轨迹数据\r\n时间范围:%s-%s\r\n循环周期:%d 分钟\r\n已经完成%d个任务\r\n共有%d个任务在完成...\r\n ",
                        job.m_strPlate.c_str(), job.m_strDayStart.c_str(), job.m_strDayEnd.c_str(), job.m_nInterval / 60,
                        m_nDone, m_nTotal));
    SetProgress(m_nDone, m_nTotal);
}

// Trailing slashes go, but a lone "/" stays: "/a/b//" is shown as "/a/b".
void CTrackExportProgressDlg::ShowFinished() {
    // The folder as this system writes paths: '/' between its parts, none after it.
    std::string shown = paths::MapWindowsPath(m_strFolder);
    while (shown.size() > 1 && shown.back() == '/') shown.pop_back();
    std::string text = StrFormat("\r\n\r\n任务已完成\r\n\r\n文件保存到%s", shown.c_str());
    // A job that wrote no report is never passed off as done.
    if (m_nFailed > 0) text += StrFormat("\r\n%d个任务未能导出(连接失败或数据不完整)", m_nFailed);
    SetStatus(text);
    if (CWnd* open = GetSafeHwnd() ? GetDlgItem(IDC_OPEN_FOLDER) : nullptr) {
        open->EnableWindow(TRUE);
        open->ShowWindow(SW_SHOW);
    }
}

void CTrackExportProgressDlg::ShowIdle() {
    m_mapJobs.clear();
    SetStatus(kIdle);
}

// Clears the failure count and takes the folder button away again; the done and total counts, the
// bar and the folder keep their values.
void CTrackExportProgressDlg::Reset() {
    m_nFailed = 0;
    SetStatus(kIdle);
    if (CWnd* ok = GetSafeHwnd() ? GetDlgItem(IDOK) : nullptr) ok->SetWindowText("隐藏窗口");
    if (CWnd* open = GetSafeHwnd() ? GetDlgItem(IDC_OPEN_FOLDER) : nullptr) {
        open->EnableWindow(FALSE);
        open->ShowWindow(SW_HIDE);
    }
}

void CTrackExportProgressDlg::OnOpenFolder() {
    if (!m_strFolder.empty()) process::OpenWithDesktop(paths::MapWindowsPath(m_strFolder));
}
