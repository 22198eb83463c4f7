// The small dialogs the frame runs itself: the cost reminder of timer 999 and the
// position report of command 33049.
#include "MainFrame.h"

#include "CostCallDlg.h"
#include "PositionReportDlg.h"
#include "SocketManager.h"

void CMainFrame::ShowCostCall() {
    if (!m_rights.COST_CALL) return;  // a user switched meanwhile
    // The dialog arms timer 999 again when its display time runs out.
    CCostCallDlg dlg(this, m_rights.nCostCallShowSeconds, m_rights.nCostCallIntervalSeconds);
    dlg.DoModal();
}

void CMainFrame::OnPositionReport() {
    CPositionReportDlg dlg(this);
    if (dlg.DoModal() != IDOK) return;
    m_strPositionReportCompany = dlg.m_strCompany;
    JoinPositionReport();
    const std::string company = m_strPositionReportCompany;
    // The report has no output of its own yet: the worker holds the hidden map while
    // it walks the vehicles, as a report that names their places would.
    m_positionReportWorker = std::thread([this, company] {
        m_virMapLock.Lock();
        int walked = 0;
        if (company == "全部分公司") {
            CCarTableLock lock(m_SocketManager);
            for (const auto& entry : m_SocketManager.m_mapCarList)
                if (entry.second) ++walked;
        }
        m_virMapLock.Unlock();
        m_nPositionReportWalked = walked;
    });
}

void CMainFrame::JoinPositionReport() {
    if (m_positionReportWorker.joinable()) m_positionReportWorker.join();
}
