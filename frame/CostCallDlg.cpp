/*
 * Shows a web page in a dialog for a limited time. Opening it creates the browser, posts the login
 * form to the configured address and starts the display timer; when that fires, the dialog hands
 * over to a timer on the main window and closes. The browser is owned through a raw pointer that
 * is null whenever there is no usable control, and the other methods depend on that.
 */
#include "CostCallDlg.h"

#include "DesCipher.h"
#include "HtmlCtrl.h"
#include "Log.h"
#include "OrvekApp.h"
#include "UserRights.h"
#include "WinApp.h"

namespace {
constexpr UINT IDD_COST_CALL = 346;
constexpr UINT IDC_COST_PAGE = 1410;
constexpr UINT_PTR kShowTimer = 0;
constexpr UINT_PTR kCostCallTimer = 999;  // the frame's
}  // namespace

BEGIN_MESSAGE_MAP(CCostCallDlg, CDialog)
    ON_WM_TIMER()
    ON_WM_SIZE()
END_MESSAGE_MAP()

CCostCallDlg::CCostCallDlg(CWnd* pParent, int showSeconds, int intervalSeconds)
    : CDialog(IDD_COST_CALL, pParent), m_nShowSeconds(showSeconds), m_nIntervalSeconds(intervalSeconds) {}

CCostCallDlg::~CCostCallDlg() { delete m_pBrowser; }

BOOL CCostCallDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    for (UINT id : {IDOK, IDCANCEL}) {
        if (CWnd* button = GetDlgItem(id)) {
            button->ShowWindow(SW_HIDE);
            button->EnableWindow(FALSE);
        }
    }
    COrvekApp* app = COrvekApp::GetApp();
    m_strUrl = app ? app->m_strCostCallUrl : std::string();
    m_pBrowser = new CHtmlCtrl;
    if (!m_pBrowser->CreateFromStatic(IDC_COST_PAGE, this)) {
        CLog::LogString(0, "CCostCallDlg::OnInitDialog the browser could not be made");
        delete m_pBrowser;
        // Cleared so that OnSize and the destructor do not touch the deleted control.
        m_pBrowser = nullptr;
    } else if (!m_strUrl.empty()) {
        // Posted, not put in the address: the enciphered password opens the page
        // as the password would, and addresses end up in the logs of every proxy.
        if (m_strUrl.compare(0, 7, "http://") == 0 && m_strUrl.compare(7, 9, "127.0.0.1") != 0 &&
            m_strUrl.compare(7, 9, "localhost") != 0)
            CLog::LogString(1, "CCostCallDlg: the cost page is not on https");
        // app needs no test here, since a non-empty address can only have come from it.
        const std::string form = PasswordFormFields(app->m_strUserName, app->m_strPassword);
        m_pBrowser->Navigate2(m_strUrl.c_str(), 0, nullptr, "Content-Type: application/x-www-form-urlencoded\r\n",
                              form.data(), static_cast<DWORD>(form.size()));
    }
    // Started even when the browser failed, so that the dialog still closes by itself.
    if (m_nShowSeconds > 0) SetTimer(kShowTimer, UserRights::TimerMs(m_nShowSeconds), nullptr);
    return TRUE;
}

void CCostCallDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kShowTimer) return;
    KillTimer(kShowTimer);
    CWnd* main = AfxGetMainWnd();
    // Set on the main window because this dialog's own timers end with it. An interval of 0 or
    // less arms no further reminder.
    if (m_nIntervalSeconds > 0 && main && main->GetSafeHwnd())
        main->SetTimer(kCostCallTimer, UserRights::TimerMs(m_nIntervalSeconds), nullptr);
    EndDialog(IDOK);
}

void CCostCallDlg::OnSize(UINT nType, int cx, int cy) {
    CDialog::OnSize(nType, cx, cy);
    // A size message can arrive before OnInitDialog has made the browser.
    if (m_pBrowser && m_pBrowser->GetSafeHwnd()) m_pBrowser->MoveWindow(0, 0, cx, cy);
}
