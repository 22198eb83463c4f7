#include "BackupDlg.h"

#include "DC.h"
#include "GbkText.h"
#include "Paths.h"
#include "WinApp.h"

namespace {

// Start-up runs once the window is up, so the login's wait shows a window.
constexpr UINT WM_BACKUP_STARTUP = WM_USER + 101;
constexpr int kLineHeight = 18;

}  // namespace

BEGIN_MESSAGE_MAP(CBackupDlg, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_NCDESTROY()
    ON_MESSAGE(WM_DOWNLOAD_NOTIFY, OnDownloadNotify)
    ON_MESSAGE(WM_BACKUP_STARTUP, OnStartup)
END_MESSAGE_MAP()

BOOL CBackupDlg::CreateMain() {
    // 457 x 410 dialog units of 宋体 9 point.
    return CreateEx(0, nullptr, "备份历史数据", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(100, 100, 100 + 686, 100 + 666),
                    nullptr, 0);
}

int CBackupDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    SetProp("Corvath", 1);
    m_run.SetProgramFolder(m_strProgramFolder.empty() ? paths::ProgramFolder() : m_strProgramFolder);
    m_run.SetView(this);
    m_run.GetDownloader().SetNotify(m_hWnd, WM_DOWNLOAD_NOTIFY, TRUE);
    PostMessage(WM_BACKUP_STARTUP);
    return 0;
}

LRESULT CBackupDlg::OnStartup(WPARAM, LPARAM) {
    if (!m_run.Startup()) MessageBox(m_run.GetLoginMessage().c_str(), "连接", MB_OK);
    // The downloader reports to this window, not to a handler of its own thread.
    m_run.GetDownloader().SetNotify(m_hWnd, WM_DOWNLOAD_NOTIFY, TRUE);
    Invalidate();
    return 0;
}

LRESULT CBackupDlg::OnDownloadNotify(WPARAM wParam, LPARAM) {
    m_run.OnDownloadNotify(static_cast<int>(wParam));
    return 0;
}

void CBackupDlg::OnStartPause() {
    if (m_run.OnStartPause()) SetTimer(CBackupRun::kTimerId, CBackupRun::kTimerMs);
    else KillTimer(CBackupRun::kTimerId);
    Invalidate();
}

void CBackupDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == CBackupRun::kTimerId) m_run.OnTimer();
    else CWnd::OnTimer(nIDEvent);
}

void CBackupDlg::OnClose() {
    // The exchange with the service ends within its time-out; the exit waits for it.
    if (m_run.IsExchanging()) return;
    KillTimer(CBackupRun::kTimerId);
    m_run.OnCancel();
    DestroyWindow();
}

void CBackupDlg::OnNcDestroy() {
    CWnd::OnNcDestroy();
    if (AfxGetMainWnd() == this) PostQuitMessage(0);
}

void CBackupDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(240, 240, 240));
    dc.SetBkMode(TRANSPARENT);
    int y = 8;
    std::string status, companies;
    int rows, vehicles;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        status = m_strStatus;
        if (m_bProgressShown && m_nProgressUpper > 0)
            status += StrFormat("  %d / %d", m_nProgressPos, m_nProgressUpper);
        for (const std::string& name : m_companies) companies += (companies.empty() ? "" : ", ") + name;
        rows = m_nRows;
        vehicles = m_nVehicles;
    }
    dc.TextOut(8, y, "用户: " + m_run.GetUser() + "    公司: " + (companies.empty() ? m_run.GetCompanyName() : companies));
    y += kLineHeight;
    dc.TextOut(8, y, "保存文件到: " + m_run.GetSaveFolder() + StrFormat("    车辆: %d", vehicles));
    y += kLineHeight;
    dc.TextOut(8, y, status);
    y += kLineHeight * 2;
    for (int row = 0; row < rows && y < client.bottom; ++row, y += kLineHeight) {
        std::string line;
        for (int column = 0; column < 10; ++column) line += m_run.GetCellText(row, column) + "  ";
        dc.TextOut(8, y, line);
    }
}

void CBackupDlg::SetStatusText(const std::string& text) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_strStatus = text;
    }
    InvalidateRect(nullptr, FALSE);
}

void CBackupDlg::ShowProgress(bool show) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_bProgressShown = show;
}

void CBackupDlg::SetProgressRange(int, int upper) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nProgressUpper = upper;
}

void CBackupDlg::SetProgressPos(int position) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nProgressPos = position;
    }
    InvalidateRect(nullptr, FALSE);
}

void CBackupDlg::SetRowCount(int rows) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nRows = rows;
    }
    InvalidateRect(nullptr, FALSE);
}

void CBackupDlg::RedrawRow(int) { InvalidateRect(nullptr, FALSE); }

void CBackupDlg::ClearCompanies() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_companies.clear();
}

void CBackupDlg::AddCompany(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_companies.push_back(name);
}

void CBackupDlg::FillVehicles(CVehicleList& vehicles) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nVehicles = static_cast<int>(vehicles.GetVehicles().size());
    }
    vehicles.FreeVehicles();
    InvalidateRect(nullptr, FALSE);
}
