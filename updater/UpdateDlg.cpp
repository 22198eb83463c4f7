/*
 * The update window: it builds its controls from the dialog's place holders, shows what the run
 * reports and passes button presses, timer ticks and download messages to m_run, which does the
 * updating. LoadResources comes before the dialog opens, since the picture is looked for in the
 * folder it remembers. OnInitDialog then sets up the controls and the run and starts the timer
 * last. ShowRunning and ShowFinished switch between the start, running and finished views, and
 * OnCancel stops the run before closing.
 */
#include "UpdateDlg.h"

#include "DC.h"
#include "GbkText.h"
#include "Log.h"
#include "Menu.h"
#include "Paths.h"
#include "ResourceData.h"
#include "Static.h"
#include "SysColors.h"
#include "UpdaterMessages.h"
#include "WinApp.h"

#include <algorithm>

namespace {

// Where LoadResources found the script: the picture lies beside it.
std::string& ResourceFolder() {
    // Stays empty until LoadResources has succeeded; ShowPicture then shows nothing.
    static std::string folder;
    return folder;
}

}  // namespace

BEGIN_MESSAGE_MAP(CUpdateDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_MESSAGE(WM_SYSCOMMAND, OnSysCommandMsg)
    ON_MESSAGE(WM_DOWNLOAD_PROGRESS, OnDownloadProgress)
    ON_MESSAGE(WM_DOWNLOAD_DONE, OnDownloadDone)
    ON_MESSAGE(WM_ADD_PROGRAM_TO_CLOSE, OnAddProgramToClose)
END_MESSAGE_MAP()

CUpdateDlg::CUpdateDlg(const std::string& updateURL, const std::string& serverName, const std::string& programFolder)
    : CDialog(IDD_QUILLON_DIALOG), m_run(this, programFolder) {
    m_run.SetServer(updateURL, serverName);
}

CUpdateDlg::~CUpdateDlg() {
    // The tasks post to this window: they stop before it goes.
    m_run.StopAll();
    if (GetSafeHwnd()) DestroyWindow();
}

std::string CUpdateDlg::DefaultResourceFolder() {
    return paths::Join(paths::Join(paths::ProgramFolder(), "resources"), "Quillon");
}

BOOL CUpdateDlg::LoadResources(const std::string& folder) {
    // The shared scripts are read first, so that Quillon's own replace what they hold.
    CResourceData& resources = CResourceData::Get();
    if (!resources.LoadFile(paths::Join(folder, "Quillon.rc"))) return FALSE;
    ResourceFolder() = folder;
    return TRUE;
}

LRESULT CUpdateDlg::OnSysCommandMsg(WPARAM wParam, LPARAM) {
    // The about entry leads nowhere, and the window is never minimised; the other
    // commands take their usual course.
    const UINT command = static_cast<UINT>(wParam) & 0xFFF0;
    // Windows uses the low four bits of the command itself, so they are masked off: 0xF022 still
    // counts as SC_MINIMIZE, 0xF020. IDM_ABOUTBOX can match only if its own low four bits are
    // zero.
    if (command == IDM_ABOUTBOX || command == SC_MINIMIZE) return 0;
    return Default();
}

BOOL CUpdateDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    // The window menu offers the about entry after a separator.
    const std::string about = AfxLoadString(IDS_ABOUTBOX);
    // Without the entry's text the separator is left out too.
    if (CMenu* sysMenu = GetSystemMenu(FALSE); sysMenu != nullptr && !about.empty()) {
        sysMenu->AppendMenu(MF_SEPARATOR);
        sysMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
    CFont* font = GetDlgItem(IDC_TITLE) ? GetDlgItem(IDC_TITLE)->GetFont() : nullptr;
    CRect rect;
    DWORD style = 0;
    // TakePlace has to come first: it destroys the place holder, which frees the id for the
    // control made in its place. A missing place holder skips only its own control.
    if (TakePlace(IDC_LOG, rect, style) && m_log.Create(style, rect, this, IDC_LOG) && font) m_log.SetFont(font);
    if (TakePlace(IDC_TOTAL_PROGRESS, rect, style)) m_totalProgress.Create(style, rect, this, IDC_TOTAL_PROGRESS);
    if (TakePlace(IDC_CURRENT_PROGRESS, rect, style))
        m_currentProgress.Create(style, rect, this, IDC_CURRENT_PROGRESS);
    for (CProgressCtrl* bar : {&m_totalProgress, &m_currentProgress})
        if (bar->GetSafeHwnd()) {
            // The same 0 to 100 to which SetTotalProgress and SetCurrentProgress clamp.
            bar->SetRange32(0, 100);
            bar->SetPos(0);
        }
    ShowPicture();

    // The window handle exists by now; the run needs it before the first timer tick.
    m_run.SetWindow(m_hWnd);
    m_run.ResetProgramsToClose();
    m_run.ReadVersionRecord();
    for (UINT id : {IDC_LOG, IDC_TOTAL_PROGRESS, IDC_CURRENT_PROGRESS, IDC_TOTAL_LABEL, IDC_CURRENT_LABEL})
        ShowItem(id, false);
    // Started last, so that a tick, five a second, finds the controls and the run set up.
    SetTimer(ID_TIMER_SCHEDULE, 200);
    return TRUE;
}

// On failure rect and style keep their old values, so the caller must not use them. On success the
// place holder is gone, and GetDlgItem finds nothing under this id until the caller creates the
// new control.
bool CUpdateDlg::TakePlace(UINT nID, CRect& rect, DWORD& style) {
    CWnd* holder = GetDlgItem(static_cast<int>(nID));
    if (!holder) {
        CLog::LogFormat(0, "CUpdateDlg::TakePlace dialog %u has no control %u", IDD_QUILLON_DIALOG, nID);
        return false;
    }
    holder->GetWindowRect(&rect);
    // The window rectangle is in screen coordinates, while a child is placed in its parent's
    // client coordinates.
    ScreenToClient(&rect);
    style = holder->GetStyle() | WS_CHILD;
    holder->DestroyWindow();
    return true;
}

// Scales the picture into m_picture and hands that bitmap to the static control. A missing picture
// is logged and the dialog opens without it.
void CUpdateDlg::ShowPicture() {
    auto* frame = dynamic_cast<CStatic*>(GetDlgItem(IDC_PICTURE));
    if (!frame || ResourceFolder().empty()) return;
    CBitmap source;
    const std::string file = paths::Join(ResourceFolder(), StrFormat("%u.png", IDB_QUILLON_PICTURE));
    if (!source.LoadFromFile(file.c_str())) {
        CLog::LogFormat(0, "CUpdateDlg::ShowPicture cannot read %s", file.c_str());
        return;
    }
    // The picture fills its place whatever the dialog font's units make of it.
    CRect place;
    frame->GetClientRect(&place);
    const CSize size = source.GetSize();
    CClientDC screen(this);
    CDC from, to;
    from.CreateCompatibleDC(&screen);
    to.CreateCompatibleDC(&screen);
    // Made to match the screen, not the memory context `to`, which starts with a monochrome bitmap
    // and would give a black and white picture.
    m_picture.CreateCompatibleBitmap(&screen, place.Width(), place.Height());
    CBitmap* oldFrom = from.SelectObject(&source);
    CBitmap* oldTo = to.SelectObject(&m_picture);
    to.SetStretchBltMode(HALFTONE);
    to.StretchBlt(0, 0, place.Width(), place.Height(), &from, 0, 0, size.cx, size.cy, SRCCOPY);
    // Both bitmaps leave their contexts before `source` is destroyed and m_picture is given to the
    // control.
    from.SelectObject(oldFrom);
    to.SelectObject(oldTo);
    // The control shows the handle m_picture owns, so that bitmap is a member and not a local.
    frame->SetBitmap(static_cast<HBITMAP>(m_picture.GetSafeHandle()));
}

void CUpdateDlg::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
    // The etched line above the buttons.
    if (CWnd* line = GetDlgItem(IDC_LINE)) {
        CRect r;
        line->GetWindowRect(&r);
        ScreenToClient(&r);
        // A dark row of one pixel above a light one looks engraved: a line at y = 300 fills rows
        // 300 and 301.
        dc.FillSolidRect(r.left, r.top, r.Width(), 1, GetSysColor(COLOR_BTNSHADOW));
        dc.FillSolidRect(r.left, r.top + 1, r.Width(), 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

// The literal must match the button's text in the dialog script; with another text no run starts.
void CUpdateDlg::OnOK() {
    // Enter reaches here too; only the button's own text starts a run.
    if (OkText() != "立即更新" || !IsOkVisible()) return;
    m_run.Start();
}

BOOL CUpdateDlg::ConfirmQuit() {
    return MessageBox("升级尚未完成，您真的要退出吗?", "注意", MB_YESNO) == IDYES;
}

void CUpdateDlg::OnCancel() {
    // Once closing has begun, a second cancel does nothing, so the run is not stopped and the
    // dialog not ended twice.
    if (m_bEnded) return;
    // Relies on the order of the run states: those below STATE_FINISHED ask first, the others
    // close at once. Answering no leaves the run and the timer going.
    if (m_run.GetRunState() < CUpdateRun::STATE_FINISHED && !ConfirmQuit()) return;
    m_bEnded = true;
    // The timer stops before the run does, so that no later tick reaches a run that is being
    // stopped.
    KillTimer(ID_TIMER_SCHEDULE);
    m_run.StopAll();
    EndDialog(IDCANCEL);
}

void CUpdateDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == ID_TIMER_SCHEDULE) m_run.OnTimer();
}

// The three posted messages are passed on unchanged, and the run's result is returned.
LRESULT CUpdateDlg::OnDownloadProgress(WPARAM wParam, LPARAM lParam) { return m_run.OnDownloadProgress(wParam, lParam); }
LRESULT CUpdateDlg::OnDownloadDone(WPARAM wParam, LPARAM lParam) { return m_run.OnDownloadDone(wParam, lParam); }
LRESULT CUpdateDlg::OnAddProgramToClose(WPARAM wParam, LPARAM lParam) {
    return m_run.OnAddProgramToClose(wParam, lParam);
}

// ---- controls ----

void CUpdateDlg::ShowItem(UINT nID, bool show) {
    if (CWnd* item = GetDlgItem(static_cast<int>(nID))) item->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Looks at the control's own visible bit, so a shown control counts even while the dialog itself
// is hidden.
bool CUpdateDlg::IsShown(UINT nID) const {
    CWnd* item = GetDlgItem(static_cast<int>(nID));
    return item && (item->GetStyle() & WS_VISIBLE) != 0;
}

std::string CUpdateDlg::ItemText(UINT nID) const {
    std::string text;
    GetDlgItemText(static_cast<int>(nID), text);
    return text;
}

// Gives copies, oldest first; the list is empty while there is no log control.
std::vector<std::string> CUpdateDlg::LogLines() const {
    std::vector<std::string> lines;
    if (!m_log.GetSafeHwnd()) return lines;
    lines.resize(static_cast<std::size_t>(m_log.GetCount()));
    for (int i = 0; i < m_log.GetCount(); ++i) m_log.GetText(i, lines[static_cast<std::size_t>(i)]);
    return lines;
}

// ---- IUpdateView ----

void CUpdateDlg::AddLogLine(const std::string& line) {
    if (!m_log.GetSafeHwnd()) return;
    // AddString returns the index of the new line, and selecting it scrolls the log to its end.
    m_log.SetCurSel(m_log.AddString(line.c_str()));
}

void CUpdateDlg::SetTotalProgress(int percent) {
    // A value outside the range is limited: 104 shows as 100 and -1 as 0.
    if (m_totalProgress.GetSafeHwnd()) m_totalProgress.SetPos(std::clamp(percent, 0, 100));
}

void CUpdateDlg::SetCurrentProgress(int percent) {
    if (m_currentProgress.GetSafeHwnd()) m_currentProgress.SetPos(std::clamp(percent, 0, 100));
}

// The start button is disabled as well as hidden, and the progress controls that OnInitDialog hid
// come back.
void CUpdateDlg::ShowRunning() {
    if (CWnd* ok = GetDlgItem(IDOK)) {
        ok->EnableWindow(FALSE);
        ok->ShowWindow(SW_HIDE);
    }
    ShowItem(IDC_HINT, false);
    ShowItem(IDC_INTRO, false);
    for (UINT id : {IDC_LOG, IDC_TOTAL_LABEL, IDC_CURRENT_LABEL, IDC_TOTAL_PROGRESS, IDC_CURRENT_PROGRESS})
        ShowItem(id, true);
}

void CUpdateDlg::SetCancelText(const std::string& text) { SetDlgItemText(IDCANCEL, text.c_str()); }

// The start button stays as ShowRunning left it, so the window can then only be closed.
void CUpdateDlg::ShowFinished(bool allSucceeded) {
    SetDlgItemText(IDCANCEL, "关闭");
    for (UINT id : {IDC_LOG, IDC_TOTAL_PROGRESS, IDC_CURRENT_PROGRESS, IDC_TOTAL_LABEL, IDC_CURRENT_LABEL})
        ShowItem(id, false);
    if (allSucceeded) {
        SetDlgItemText(IDC_INTRO, "您所查询的软件版本在你计算机上已经是最新。\r\n欢迎以后继续关注我们的产品更新。");
        SetDlgItemText(IDC_HINT, "更新已完成");
        ShowItem(IDC_HINT, true);
    } else {
        // The hint is left alone here: ShowRunning has hidden it, and only a fully successful run
        // shows it again.
        SetDlgItemText(IDC_INTRO, "你当前的版本已经是最新的。\r\n欢迎以后继续关注我们的产品更新。");
    }
    // Shown after its text is set, so the old introduction does not appear for a moment.
    ShowItem(IDC_INTRO, true);
}
