// The tip and ask pages of the platform: their web logins, and what their pages'
// links ask of the frame (CHtmlCtrlHost).
#include "MainFrame.h"

#include "DesCipher.h"
#include "HtmlCtrl.h"
#include "HtmlCtrlWatch.h"
#include "HtmlTipDlg.h"
#include "Log.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "ProblemDlg.h"
#include "SoundPlayer.h"

#include <algorithm>

namespace {

constexpr const char* kFormHeaders = "Content-Type: application/x-www-form-urlencoded\r\n";

// The login form of the platform's pages. It is as good as the password: callers
// wipe it once it is posted, and it is never logged.
std::string LoginForm() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? PasswordFormFields(app->m_strUserName, app->m_strPassword) : std::string();
}

void Wipe(std::string& text) {
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

// The dialog with its window, made hidden the first time; null when it cannot be made.
template <class Dlg>
Dlg* HiddenDialog(std::unique_ptr<Dlg>& dlg, UINT idd, CWnd* parent) {
    if (!dlg) dlg = std::make_unique<Dlg>(parent);
    if (!dlg->GetSafeHwnd()) {
        if (!dlg->Create(idd, parent)) {
            CLog::LogFormat(0, "CMainFrame the page dialog %u could not be made", idd);
            return nullptr;
        }
        dlg->ShowWindow(SW_HIDE);
    }
    return dlg.get();
}

}  // namespace

void CMainFrame::PostCorpAskLogin() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || app->m_strAskUrl.empty()) return;
    if (!HiddenDialog(m_pProblemDlg, IDD_PROBLEM, this)) return;
    std::string form = LoginForm();
    m_pProblemDlg->m_url = app->m_strAskUrl;
    m_pProblemDlg->m_headers = kFormHeaders;
    m_pProblemDlg->PostNavigate(app->m_strAskUrl.c_str(), 0, nullptr, kFormHeaders, form.data(),
                                static_cast<DWORD>(form.size()));
    Wipe(form);
}

void CMainFrame::PostRemindLogin() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || app->m_strTipsUrl.empty()) return;
    if (!HiddenDialog(m_pTipDlg, IDD_HTML_TIP, this)) return;
    std::string form = LoginForm();
    m_pTipDlg->m_strUrl = app->m_strTipsUrl;
    m_pTipDlg->m_strHeaders = kFormHeaders;
    m_pTipDlg->Navigate2(app->m_strTipsUrl.c_str(), 0, nullptr, kFormHeaders, form.data(),
                         static_cast<DWORD>(form.size()));
    Wipe(form);
}

void CMainFrame::RepeatAskLogin() {
    if (!m_pProblemDlg || !m_pProblemDlg->GetSafeHwnd() || !m_pProblemDlg->GetHtml() || m_pProblemDlg->m_url.empty())
        return;
    // The form is made afresh from the login: the dialog keeps none.
    std::string form = LoginForm();
    m_pProblemDlg->GetHtml()->Navigate2(m_pProblemDlg->m_url.c_str(), 0, nullptr, kFormHeaders, form.data(),
                                        static_cast<DWORD>(form.size()));
    Wipe(form);
}

std::vector<std::string> CMainFrame::GetAskKeywords() {
    COrvekApp* app = COrvekApp::GetApp();
    return app ? app->m_vecAskParams : std::vector<std::string>();
}

void CMainFrame::ShowTipDialog(BOOL bShow) {
    if (!m_pTipDlg || !m_pTipDlg->GetSafeHwnd()) return;
    m_pTipDlg->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CMainFrame::FlashIfIconic() {
    if (IsIconic()) FlashWindow(TRUE);
}

void CMainFrame::PopUpProblemDialog() {
    if (!m_hWnd || !m_pProblemDlg || !m_pProblemDlg->GetSafeHwnd()) return;
    if (!CHtmlCtrlWatch::OnAskMatch(m_bProblemArmed)) {
        m_pProblemDlg->ShowWindow(SW_HIDE);
        return;
    }
    FlashIfIconic();
    if (COrvekApp* app = COrvekApp::GetApp()) {
        // The player plays on its own thread; a missing file plays nothing.
        const std::string sound = paths::Join(paths::Join(app->m_strAppPath, "sound"), "AlertSound.wav");
        ::PlaySound(sound.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    }
    ShowWindow(SW_SHOWMAXIMIZED);
    // Brought to the front once, not kept above every other program's windows.
    BringWindowToTop();
    SetForegroundWindow();
    // The frame's own dialogs stay over it, the problem dialog on top.
    if (m_pTipDlg && m_pTipDlg->GetSafeHwnd() && m_pTipDlg->IsWindowVisible()) m_pTipDlg->BringWindowToTop();
    m_pProblemDlg->ShowWindow(SW_SHOW);
    m_pProblemDlg->BringWindowToTop();
}

void CMainFrame::DestroyWebDialogs() {
    if (m_pTipDlg && m_pTipDlg->GetSafeHwnd()) m_pTipDlg->DestroyWindow();
    if (m_pProblemDlg && m_pProblemDlg->GetSafeHwnd()) m_pProblemDlg->DestroyWindow();
}
