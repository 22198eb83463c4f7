#include "UpdateDlg.h"

#include "DC.h"
#include "UpdaterMessages.h"

#include <algorithm>

namespace {

// Dialog 102 is laid out in dialog units of its 9-point "宋体": 1.5 pixels each way.
CRect Du(int x, int y, int cx, int cy) {
    return CRect(x * 3 / 2, y * 3 / 2, (x + cx) * 3 / 2, (y + cy) * 3 / 2);
}

const CRect kBitmap = Du(7, 7, 109, 185);
const CRect kOk = Du(156, 173, 50, 14);
const CRect kCancel = Du(216, 173, 50, 14);
const CRect kText1001 = Du(119, 13, 190, 12);
const CRect kText1002 = Du(119, 49, 184, 37);
const CRect kText1008 = Du(119, 119, 190, 26);
const CRect kLog = Du(118, 31, 191, 96);
const CRect kText1006 = Du(118, 142, 44, 9);
const CRect kBar1004 = Du(162, 141, 147, 9);
const CRect kText1007 = Du(119, 155, 43, 9);
const CRect kBar1005 = Du(162, 155, 147, 9);
const CRect kLine = Du(119, 167, 192, 1);

const COLORREF kFace = RGB(236, 233, 216);
const COLORREF kShadow = RGB(172, 168, 153);
const COLORREF kText = RGB(0, 0, 0);
const COLORREF kGrey = RGB(160, 160, 160);
const COLORREF kBarColor = RGB(49, 106, 197);

}  // namespace

BEGIN_MESSAGE_MAP(CUpdateDlg, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_KEYDOWN()
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
    ON_MESSAGE(WM_DOWNLOAD_PROGRESS, OnDownloadProgress)
    ON_MESSAGE(WM_DOWNLOAD_DONE, OnDownloadDone)
    ON_MESSAGE(WM_ADD_PROGRAM_TO_CLOSE, OnAddProgramToClose)
END_MESSAGE_MAP()

CUpdateDlg::CUpdateDlg(const std::string& updateURL, const std::string& serverName, const std::string& programFolder)
    : m_run(this, programFolder),
      m_strText1002("本程序可帮助您升级监控平台相关产品，请确认在升级前已经退出正在运行的监控平台系列软件。"),
      m_strText1008("点击“立即更新”将强制关闭正在运行的相关软件并开始查询可用的更新...") {
    m_run.SetServer(updateURL, serverName);
}

CUpdateDlg::~CUpdateDlg() {
    // The tasks post to this window: they stop before it goes.
    m_run.StopAll();
    if (m_hWnd) DestroyWindow();
}

BOOL CUpdateDlg::CreateDlg() {
    CRect rect = Du(0, 0, 325, 202);
    return CreateEx(0, nullptr, "", WS_POPUP | WS_CAPTION | WS_SYSMENU, rect, nullptr, 0);
}

int CUpdateDlg::DoModal() {
    if (!m_hWnd && !CreateDlg()) return -1;
    CenterWindow();
    ShowWindow(SW_SHOW);
    int result = RunModalLoop();
    return result;
}

int CUpdateDlg::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    if (CWnd::OnCreate(lpCreateStruct) == -1) return -1;
    m_font.CreatePointFont(90, "宋体");
    OnInitDialog();
    return 0;
}

BOOL CUpdateDlg::OnInitDialog() {
    m_run.SetWindow(m_hWnd);
    m_run.ResetProgramsToClose();
    m_run.ReadVersionRecord();
    m_bRunningVisible = false;
    SetTimer(ID_TIMER_SCHEDULE, 200);
    return TRUE;
}

void CUpdateDlg::OnOK() {
    if (!m_bOkVisible || !m_bOkEnabled || m_strOkText != "立即更新") return;
    m_run.Start();
}

BOOL CUpdateDlg::ConfirmQuit() {
    return MessageBox("升级尚未完成，您真的要退出吗?", "注意", MB_YESNO) == IDYES;
}

void CUpdateDlg::OnCancel() {
    if (m_bEnded) return;
    if (m_run.GetRunState() < CUpdateRun::STATE_FINISHED && !ConfirmQuit()) return;
    m_bEnded = true;
    KillTimer(ID_TIMER_SCHEDULE);
    m_run.StopAll();
    EndModalLoop(IDCANCEL);
    ShowWindow(SW_HIDE);
}

void CUpdateDlg::OnClose() { OnCancel(); }

void CUpdateDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == ID_TIMER_SCHEDULE) m_run.OnTimer();
}

LRESULT CUpdateDlg::OnDownloadProgress(WPARAM wParam, LPARAM lParam) { return m_run.OnDownloadProgress(wParam, lParam); }
LRESULT CUpdateDlg::OnDownloadDone(WPARAM wParam, LPARAM lParam) { return m_run.OnDownloadDone(wParam, lParam); }
LRESULT CUpdateDlg::OnAddProgramToClose(WPARAM wParam, LPARAM lParam) {
    return m_run.OnAddProgramToClose(wParam, lParam);
}

// ---- IUpdateView ----

void CUpdateDlg::AddLogLine(const std::string& line) {
    m_logLines.push_back(line);
    Redraw();
}

void CUpdateDlg::SetTotalProgress(int percent) {
    m_nTotalProgress = std::clamp(percent, 0, 100);
    Redraw();
}

void CUpdateDlg::SetCurrentProgress(int percent) {
    m_nCurrentProgress = std::clamp(percent, 0, 100);
    Redraw();
}

void CUpdateDlg::ShowRunning() {
    m_bOkEnabled = false;
    m_bOkVisible = false;
    m_bText1008Visible = false;
    m_bText1002Visible = false;
    m_bRunningVisible = true;
    Redraw();
}

void CUpdateDlg::SetCancelText(const std::string& text) {
    m_strCancelText = text;
    Redraw();
}

void CUpdateDlg::ShowFinished(bool allSucceeded) {
    m_strCancelText = "关闭";
    m_bRunningVisible = false;
    if (allSucceeded) {
        m_strText1002 = "您所查询的软件版本在你计算机上已经是最新。\r\n欢迎以后继续关注我们的产品更新。";
        m_strText1008 = "更新已完成";
        m_bText1008Visible = true;
    } else {
        m_strText1002 = "你当前的版本已经是最新的。\r\n欢迎以后继续关注我们的产品更新。";
    }
    m_bText1002Visible = true;
    Redraw();
}

// ---- input ----

void CUpdateDlg::OnLButtonDown(UINT, CPoint point) {
    m_nPressed = kOk.PtInRect(point) && m_bOkVisible && m_bOkEnabled ? IDOK : kCancel.PtInRect(point) ? IDCANCEL : 0;
    if (m_nPressed) {
        SetCapture();
        Redraw();
    }
}

void CUpdateDlg::OnLButtonUp(UINT, CPoint point) {
    int pressed = m_nPressed;
    m_nPressed = 0;
    if (!pressed) return;
    ReleaseCapture();
    Redraw();
    if ((pressed == IDOK ? kOk : kCancel).PtInRect(point)) PostMessage(WM_COMMAND, pressed, 0);
}

void CUpdateDlg::OnKeyDown(UINT nChar, UINT, UINT) {
    if (nChar == VK_RETURN && m_bOkVisible) PostMessage(WM_COMMAND, IDOK, 0);
    else if (nChar == VK_ESCAPE) PostMessage(WM_COMMAND, IDCANCEL, 0);
}

// ---- painting ----

BOOL CUpdateDlg::OnEraseBkgnd(CDC*) { return TRUE; }

void CUpdateDlg::DrawButton(CDC& dc, const CRect& rect, const std::string& text, bool enabled, bool pressed) {
    dc.FillSolidRect(&rect, pressed ? kShadow : kFace);
    dc.Draw3dRect(&rect, pressed ? kShadow : RGB(255, 255, 255), pressed ? RGB(255, 255, 255) : RGB(113, 111, 100));
    CRect inner = rect;
    dc.SetTextColor(enabled ? kText : kGrey);
    dc.DrawText(text, &inner, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CUpdateDlg::DrawBar(CDC& dc, const CRect& rect, int percent) {
    dc.FillSolidRect(&rect, RGB(255, 255, 255));
    dc.Draw3dRect(&rect, kShadow, RGB(255, 255, 255));
    CRect filled(rect.left + 1, rect.top + 1, rect.left + 1 + (rect.Width() - 2) * percent / 100, rect.bottom - 1);
    if (filled.right > filled.left) dc.FillSolidRect(&filled, kBarColor);
}

void CUpdateDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, kFace);
    CFont* oldFont = dc.SelectObject(&m_font);
    dc.SetBkMode(TRANSPARENT);

    // The picture beside the texts stands for the product's bitmap.
    dc.FillSolidRect(&kBitmap, RGB(58, 110, 165));
    dc.SetTextColor(RGB(255, 255, 255));
    CRect title(kBitmap.left, kBitmap.top + 20, kBitmap.right, kBitmap.top + 60);
    dc.DrawText("Quillon", &title, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SetTextColor(kText);

    CRect r = kText1001;
    dc.DrawText("欢迎使用在线升级", &r, DT_LEFT | DT_SINGLELINE);
    if (m_bText1002Visible) {
        r = kText1002;
        dc.DrawText(m_strText1002, &r, DT_LEFT | DT_WORDBREAK);
    }
    if (m_bText1008Visible) {
        r = kText1008;
        dc.DrawText(m_strText1008, &r, DT_LEFT | DT_WORDBREAK);
    }
    if (m_bRunningVisible) {
        dc.FillSolidRect(&kLog, RGB(255, 255, 255));
        dc.Draw3dRect(&kLog, kShadow, RGB(255, 255, 255));
        // The newest lines, as a list box scrolled to its selected last line shows them.
        const int lineHeight = 16;
        const int rows = std::max(1, (kLog.Height() - 4) / lineHeight);
        const int first = std::max(0, static_cast<int>(m_logLines.size()) - rows);
        for (int i = first; i < static_cast<int>(m_logLines.size()); ++i) {
            CRect line(kLog.left + 3, kLog.top + 2 + (i - first) * lineHeight, kLog.right - 3,
                       kLog.top + 2 + (i - first + 1) * lineHeight);
            if (i + 1 == static_cast<int>(m_logLines.size())) {
                dc.FillSolidRect(&line, kBarColor);
                dc.SetTextColor(RGB(255, 255, 255));
            }
            dc.DrawText(m_logLines[i], &line, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            dc.SetTextColor(kText);
        }
        r = kText1006;
        dc.DrawText("更新总进度", &r, DT_LEFT | DT_SINGLELINE);
        DrawBar(dc, kBar1004, m_nTotalProgress);
        r = kText1007;
        dc.DrawText("当 前 进度", &r, DT_LEFT | DT_SINGLELINE);
        DrawBar(dc, kBar1005, m_nCurrentProgress);
    }
    dc.Draw3dRect(&kLine, kShadow, RGB(255, 255, 255));
    if (m_bOkVisible) DrawButton(dc, kOk, m_strOkText, m_bOkEnabled, m_nPressed == IDOK);
    DrawButton(dc, kCancel, m_strCancelText, true, m_nPressed == IDCANCEL);
    dc.SelectObject(oldFont);
}
