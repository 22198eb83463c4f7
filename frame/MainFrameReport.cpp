// CMainFrame: track report jobs. Jobs wait in order for the report gate; the one
// holding it sends its request over its own report link; when the link's transfer
// ends a writer thread writes the file, and the gate opens for the next job. Every
// way a job can end (written, cut short, connection refused, no answer, vehicle
// gone, links closed) releases the gate and counts the job.
#include "MainFrame.h"

#include "ClientMessages.h"
#include "CsvReportFile.h"
#include "GbkText.h"
#include "HistoryReportSock.h"
#include "HistoryRequest.h"
#include "HtmlReportFile.h"
#include "Log.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "TrackExportProgressDlg.h"
#include "TrackReportDlg.h"
#include "TrackReportJob.h"
#include "VideoFileName.h"
#include "WinApp.h"

#include <ctime>

namespace {
std::atomic<unsigned> g_nextJobId {1};
}  // namespace

std::string CTrackReportJob::ReportFileName(const std::string& folder, const std::string& plate,
                                            const std::string& dayStart, int format) {
    std::string path = folder;
    if (path.empty() || (path.back() != '\\' && path.back() != '/')) path += '\\';
    // The plate comes from the server: it may only ever name a file in the folder.
    path += SafeFileNamePart(plate) + "_" + dayStart.substr(0, 8);
    if (format == 0) path += ".csv";
    else if (format == 1) path += ".html";
    return path;
}

CTrackExportProgressDlg* CMainFrame::ReportProgress() {
    if (!m_pReportProgressDlg) {
        m_pReportProgressDlg = std::make_unique<CTrackExportProgressDlg>(nullptr);
        if (!m_pReportProgressDlg->Create(283, nullptr)) {
            m_pReportProgressDlg.reset();
            return nullptr;
        }
    }
    return m_pReportProgressDlg.get();
}

void CMainFrame::OnReportInfo() {
    CTrackExportProgressDlg* dlg = ReportProgress();
    if (!dlg) return;
    dlg->CenterWindow();
    dlg->ShowWindow(SW_SHOW);
}

void CMainFrame::OnTrackReport() {
    if (!m_listReportSock.empty() || !m_mapReportJobs.empty()) {
        OnReportInfo();
        return;
    }
    CTrackReportDlg dlg(this);
    dlg.m_strPresetPlate = m_strReportPlate;
    const INT_PTR result = dlg.DoModal();
    m_strReportPlate.clear();
    if (result != IDOK) return;
    StartReportJobs(dlg.m_vecVehicles, dlg.GetDays(), dlg.m_strPath, dlg.m_nFormat, dlg.m_wInterval);
}

// A map view's report of one vehicle and range: the dialog opens with both and the
// short interval and gives the folder, format and interval; the report is one job
// over the view's whole range, one file however many days the range spans (the
// server's report request takes any range, as its history requests do).
void CMainFrame::ShowTrackReport(const std::string& plate, const std::string& vehicleId, const std::string& from,
                                 const std::string& to) {
    m_strReportPlate.clear();
    if (!m_listReportSock.empty() || !m_mapReportJobs.empty()) {
        OnReportInfo();
        return;
    }
    CTrackReportDlg dlg(this);
    // The dialog names the vehicle the job exports, whatever a menu left behind.
    dlg.m_strPresetPlate = plate;
    dlg.SetTimeRange(from, to);
    dlg.SelectShortInterval();
    const INT_PTR result = dlg.DoModal();
    m_strReportPlate.clear();
    if (result != IDOK) return;
    StartReportJobs({{plate, vehicleId}}, {{from, to}}, dlg.m_strPath, dlg.m_nFormat, dlg.m_wInterval);
}

void CMainFrame::StartReportJobs(const std::vector<std::pair<std::string, std::string>>& vehicles,
                                 const std::list<std::pair<std::string, std::string>>& days, const std::string& folder,
                                 int format, int interval) {
    if (CTrackExportProgressDlg* dlg = ReportProgress()) {
        dlg->Reset();
        OnReportInfo();
    }
    m_nReportDone = 0;
    m_nReportFailed = 0;
    m_nReportTotal = static_cast<int>(days.size() * vehicles.size());
    if (m_pReportProgressDlg) m_pReportProgressDlg->SetProgress(0, m_nReportTotal);
    for (const auto& day : days) {
        for (const auto& vehicle : vehicles) {
            auto job = std::make_unique<CTrackReportJob>();
            job->m_strPlate = vehicle.first;
            job->m_strCarId = vehicle.second;
            job->m_strDayStart = day.first;
            job->m_strDayEnd = day.second;
            job->m_strFolder = folder;
            job->m_nFormat = format;
            job->m_nInterval = interval;
            job->m_pOwner = this;
            QueueReportJob(std::move(job));
        }
    }
}

void CMainFrame::QueueReportJob(std::unique_ptr<CTrackReportJob> job) {
    job->m_nId = g_nextJobId++;
    const unsigned id = job->m_nId;
    m_mapReportJobs[id] = std::move(job);
    {
        std::lock_guard<std::mutex> lock(m_reportQueueMutex);
        m_queueReportJobs.push_back(id);
    }
    m_reportQueueWake.notify_all();
    if (!m_reportWorker.joinable()) {
        m_csReport.Reopen();
        m_bReportWorkerStop = false;
        HWND self = GetSafeHwnd();
        // One worker takes the jobs in order: each waits for the gate, then the
        // frame sends its request on the interface thread.
        m_reportWorker = std::thread([this, self] {
            for (;;) {
                unsigned next = 0;
                {
                    std::unique_lock<std::mutex> lock(m_reportQueueMutex);
                    m_reportQueueWake.wait(lock, [this] { return m_bReportWorkerStop || !m_queueReportJobs.empty(); });
                    if (m_bReportWorkerStop) return;
                    next = m_queueReportJobs.front();
                    m_queueReportJobs.pop_front();
                }
                if (!m_csReport.Acquire()) return;
                if (!::PostMessage(self, WM_REPORT_JOB_READY, next, 0)) {
                    m_csReport.Release();
                    return;
                }
            }
        });
    }
}

LRESULT CMainFrame::OnReportJobReady(WPARAM wParam, LPARAM) {
    auto it = m_mapReportJobs.find(static_cast<unsigned>(wParam));
    if (it == m_mapReportJobs.end()) {
        // Its links were closed meanwhile: the gate goes to the next job.
        m_csReport.Release();
        return 0;
    }
    m_pCurReportJob = it->second.get();
    if (!SendHistoryReportRequest(m_pCurReportJob)) {
        FinishReportJob(FALSE);
        return 0;
    }
    if (m_pReportProgressDlg) m_pReportProgressDlg->ShowJob(*m_pCurReportJob);
    return 0;
}

BOOL CMainFrame::SendHistoryReportRequest(CTrackReportJob* job) {
    if (!job) return FALSE;
    if (!job->m_strFolder.empty() && job->m_strFolder.back() != '\\' && job->m_strFolder.back() != '/')
        job->m_strFolder += '\\';
    const std::string path = CTrackReportJob::ReportFileName(job->m_strFolder, job->m_strPlate, job->m_strDayStart,
                                                             job->m_nFormat);
    auto link = std::make_unique<CHistoryReportSock>(job->m_strPlate, path);
    link->SetHost(this);
    link->m_nFileType = job->m_nFormat;
    link->m_nFilePauseMs = m_nReportFilePauseMs;
    InitLinkMode(*link);
    if (!ConnectTemporaryLink(link.get())) {
        CLog::LogString(0, "CMainFrame::SendHistoryReportRequest ConnectSocket Failed");
        if (link->IsOpen() || link->IsThreadRunning()) link->StopLink();
        return FALSE;
    }
    link->m_strStartTime = job->m_strDayStart;
    link->m_strEndTime = job->m_strDayEnd;
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    // Shown in the progress window's job list; the job itself is known by its id.
    link->m_strRequestTime = StrFormat("%04d%02d%02d%02d%02d%02d#%u", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                       tm.tm_hour, tm.tm_min, tm.tm_sec, job->m_nId);
    CHistoryReportSock* raw = link.get();
    m_listReportSock.push_back(std::move(link));
    m_tmReportSent = std::chrono::steady_clock::now();
    BYTE frame[TRACK_REQUEST_FRAME_SIZE];
    BuildTrackRequestPacket(frame, MakeTrackRequest(CMD_REPORT_REQUEST, job->m_strDayStart, job->m_strDayEnd,
                                                    job->m_strCarId, job->m_nInterval));
    raw->WriteData(frame, TRACK_REQUEST_FRAME_SIZE, -1);
    SetTimer(TIMER_REPORT_WATCH, 1000, nullptr);
    return TRUE;
}

CHistoryReportSock* CMainFrame::FindReportSock(const void* link) {
    for (auto& l : m_listReportSock)
        if (l.get() == link) return l.get();
    return nullptr;
}

LRESULT CMainFrame::OnReportDataReady(WPARAM wParam, LPARAM lParam) {
    if (lParam <= 0 || !wParam) return 0;
    // The message names the link by its address: only a link still listed, whose
    // transfer has ended, is read.
    CHistoryReportSock* link = FindReportSock(reinterpret_cast<const void*>(wParam));
    if (!link || link->GetEndKind() == 0 || !m_pCurReportJob || m_reportWriter.joinable()) return 0;
    if (link->m_nFileType != 0 && link->m_nFileType != 1) {
        AfxMessageBox("文件类型不存在");
        RemoveReportSock(link);
        FinishReportJob(FALSE);
        return -1;
    }
    KillTimer(TIMER_REPORT_WATCH);
    std::string carId, company, line;
    {
        CCarTableLock lock(m_SocketManager);
        auto id = m_SocketManager.m_mapPlateToId.find(link->m_strPlate);
        if (id != m_SocketManager.m_mapPlateToId.end()) {
            carId = id->second;
            auto car = m_SocketManager.m_mapCarList.find(carId);
            if (car != m_SocketManager.m_mapCarList.end() && car->second) {
                company = car->second->m_strCompanyName;
                line = car->second->m_strBranch;
            }
        }
    }
    const unsigned jobId = m_pCurReportJob->m_nId;
    const std::string plate = m_pCurReportJob->m_strPlate;
    const bool complete = link->IsComplete() != FALSE;
    const bool known = !carId.empty();
    const int format = link->m_nFileType;
    HWND self = GetSafeHwnd();
    m_reportWriter = std::thread([link, jobId, plate, complete, known, company, line, format, self] {
        BOOL written = FALSE;
        if (!complete) {
            // A transfer cut short never becomes a report that looks whole.
            CLog::LogFormat(0, "CMainFrame::ReportWriterProc %s: transfer incomplete, no report written", plate.c_str());
        } else if (!known) {
            CLog::LogFormat(0, "CMainFrame::ReportWriterProc %s: the vehicle left the list", plate.c_str());
        } else {
            if (link->m_vecPoints.empty()) {
                auto placeholder = std::make_unique<TrackPoint>();
                placeholder->strPlate = plate;
                placeholder->strCompany = company;
                placeholder->strBranch = line;
                link->m_vecPoints.push_back(std::move(placeholder));
            }
            std::vector<TrackPoint*> points;
            points.reserve(link->m_vecPoints.size());
            for (auto& p : link->m_vecPoints) points.push_back(p.get());
            std::unique_ptr<CReportFile> writer;
            if (format == 1) writer = std::make_unique<CHtmlReportFile>();
            else writer = std::make_unique<CCsvReportFile>();
            written = writer->WriteReport(link->m_strFilePath, points);
        }
        ::PostMessage(self, WM_REPORT_WRITTEN, jobId, written);
    });
    return 0;
}

LRESULT CMainFrame::OnReportWritten(WPARAM wParam, LPARAM lParam) {
    if (m_reportWriter.joinable()) m_reportWriter.join();
    if (!m_pCurReportJob || m_pCurReportJob->m_nId != static_cast<unsigned>(wParam)) return 0;
    if (!m_listReportSock.empty()) RemoveReportSock(m_listReportSock.front().get());
    FinishReportJob(lParam != 0);
    return 0;
}

void CMainFrame::FinishReportJob(BOOL written) {
    KillTimer(TIMER_REPORT_WATCH);
    if (!written) ++m_nReportFailed;
    ++m_nReportDone;
    if (m_pCurReportJob) {
        if (m_pReportProgressDlg) {
            m_pReportProgressDlg->m_nDone = m_nReportDone;
            m_pReportProgressDlg->m_nFailed = m_nReportFailed;
            m_pReportProgressDlg->ShowJob(*m_pCurReportJob);
        }
        m_mapReportJobs.erase(m_pCurReportJob->m_nId);
        m_pCurReportJob = nullptr;
    }
    m_csReport.Release();
    if (m_nReportDone >= m_nReportTotal && m_pReportProgressDlg) {
        if (CWnd* button = m_pReportProgressDlg->GetDlgItem(IDOK)) button->SetWindowText("关闭");
        SetTimer(TIMER_REPORT_FINISHED, 1000, nullptr);
    }
}

void CMainFrame::CheckReportWatch() {
    // A link that never ends its transfer gives the gate back after the idle limit
    // of a link.
    if (!m_pCurReportJob || m_reportWriter.joinable()) return;
    if (std::chrono::steady_clock::now() - m_tmReportSent < std::chrono::seconds(m_nReportTimeoutSec)) return;
    CLog::LogFormat(0, "CMainFrame::SendHistoryReportRequest %s: no answer, job given up",
                    m_pCurReportJob->m_strPlate.c_str());
    if (!m_listReportSock.empty()) RemoveReportSock(m_listReportSock.front().get());
    FinishReportJob(FALSE);
}

void CMainFrame::RemoveReportSock(CHistoryReportSock* link) {
    for (auto it = m_listReportSock.begin(); it != m_listReportSock.end(); ++it) {
        if (it->get() != link) continue;
        if ((*it)->IsOpen() || (*it)->IsThreadRunning()) (*it)->StopLink();
        m_listReportSock.erase(it);
        return;
    }
}

void CMainFrame::CloseReportSocks() {
    // Waiting jobs are called off and the worker ends; a writer finishes its file.
    {
        std::lock_guard<std::mutex> lock(m_reportQueueMutex);
        m_bReportWorkerStop = true;
        m_queueReportJobs.clear();
    }
    m_reportQueueWake.notify_all();
    m_csReport.Cancel();
    if (m_reportWorker.joinable()) m_reportWorker.join();
    if (m_reportWriter.joinable()) m_reportWriter.join();
    KillTimer(TIMER_REPORT_WATCH);
    for (auto& link : m_listReportSock)
        if (link->IsOpen() || link->IsThreadRunning()) link->StopLink();
    m_listReportSock.clear();
    m_mapReportJobs.clear();
    m_pCurReportJob = nullptr;
    m_csReport.Release();
    if (m_pReportProgressDlg) m_pReportProgressDlg->ShowIdle();
}

std::map<std::string, std::string> CMainFrame::RunningReportJobs() const {
    std::map<std::string, std::string> jobs;
    for (const auto& link : m_listReportSock) jobs[link->m_strRequestTime] = link->m_strPlate;
    return jobs;
}
