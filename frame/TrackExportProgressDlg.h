#pragma once
// Dialog 283 "导出轨迹数据...": the running track report jobs, done out of all, and
// the folder of the finished reports.
#include "Dialog.h"

#include <map>
#include <memory>
#include <string>

class CProgressCtrl;
class CTrackReportJob;

class CTrackExportProgressDlg : public CDialog {
public:
    explicit CTrackExportProgressDlg(CWnd* pParent = nullptr);
    ~CTrackExportProgressDlg() override;

    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The running jobs by the time their links were made (texts) -> plate.
    void RefreshJobs(const std::map<std::string, std::string>& running);
    void ShowJob(const CTrackReportJob& job);
    void ShowFinished();
    void ShowIdle();
    void Reset();
    void SetProgress(int done, int total);
    std::string GetStatusText() const;

    int m_nDone = 0;
    int m_nTotal = 0;
    int m_nFailed = 0;
    std::string m_strFolder;
    std::string m_strPlate;
    std::map<std::string, std::string> m_mapJobs;

protected:
    afx_msg void OnOpenFolder();
    DECLARE_MESSAGE_MAP()

private:
    void SetStatus(const std::string& text);
    std::unique_ptr<CProgressCtrl> m_progress;
};
