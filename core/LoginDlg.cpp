/*
 * Runs the login from the typed or given credentials to the server's answer. Login reads the
 * fields, and LoginWith stores the credentials in the application, connects if needed, sends the
 * frame and starts the reply timer. The answer comes back as WM_LOGIN_REPLY to OnLoginReply, or
 * the timer fires first; a refusal, a broken reply or a timeout closes the socket and zeroes
 * m_nConnected, so that the next try connects afresh. Finish records the outcome, which ends the
 * dialog or, in direct mode, the wait loop in RunDirectLogin. OnInitDialog or RunDirectLogin must
 * come before LoginWith, since they zero m_nConnected and give the socket its window.
 */
#include "LoginDlg.h"

#include "Button.h"
#include "ClientMessages.h"
#include "ComboBox.h"
#include "DC.h"
#include "Edit.h"
#include "GbkText.h"
#include "Log.h"
#include "LoginFrame.h"
#include "Messages.h"
#include "OrvekApp.h"
#include "ResourceData.h"
#include "WinApp.h"

namespace {

constexpr int IDC_USER = 1232;
constexpr int IDC_PASSWORD = 1234;
constexpr int IDC_SERVER = 1280;
constexpr int IDC_REMEMBER = 1425;
constexpr UINT_PTR kReplyTimer = 0;
constexpr const char* kCaption = "登录";

}  // namespace

BEGIN_MESSAGE_MAP(CLoginDlg, CDialog)
    ON_CBN_SELCHANGE(IDC_SERVER, OnServerChange)
    ON_MESSAGE(WM_LOGIN_REPLY, OnLoginReply)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItemMsg)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CLoginDlg::CLoginDlg(CWnd* pParent) : CDialog(0, pParent) {
    // The base was given template 0 because m_skin is not constructed until the base is done; the
    // real id is set here, before the dialog is created.
    m_lpszTemplateName = m_skin.GetDialogId();
    m_nIDHelp = m_lpszTemplateName;
}

CLoginDlg::~CLoginDlg() { m_socket.Close(); }

// These three give null when the control is missing or of another class, as in the direct login,
// which makes no controls, so callers test the result.
CComboBox* CLoginDlg::ServerCombo() const { return dynamic_cast<CComboBox*>(GetDlgItem(IDC_SERVER)); }
CEdit* CLoginDlg::UserEdit() const { return dynamic_cast<CEdit*>(GetDlgItem(IDC_USER)); }
CEdit* CLoginDlg::PasswordEdit() const { return dynamic_cast<CEdit*>(GetDlgItem(IDC_PASSWORD)); }

BOOL CLoginDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    COrvekApp* app = COrvekApp::GetApp();
    LoadLoginButtonImages(m_btnOK, m_btnCancel);
    // The fields hold at most what the login frame carries.
    if (CEdit* user = UserEdit()) {
        user->LimitText(16);
        if (app) user->SetWindowText(app->m_strUserName.c_str());
    }
    if (CEdit* password = PasswordEdit()) password->LimitText(16);
    if (app && app->m_strRememberPassword == "1") {
        if (CEdit* password = PasswordEdit()) password->SetWindowText(app->m_strSavedPassword.c_str());
        if (CButton* remember = dynamic_cast<CButton*>(GetDlgItem(IDC_REMEMBER))) remember->SetCheck(1);
    }
    m_nConnected = 0;
    m_socket.SetNotifyWnd(m_hWnd);
    if (CComboBox* combo = ServerCombo()) {
        combo->ResetContent();
        // -1 stays when the default server is not in the list: nothing is selected then, and OK is
        // disabled until OnServerChange sees a name. With duplicates the first match wins.
        int selected = -1;
        if (app) {
            for (const std::string& name : app->m_arrServerNames) {
                int index = combo->AddString(name.c_str());
                if (selected < 0 && name == app->m_strDefSvrName) selected = index;
            }
        }
        combo->SetCurSel(selected);
        if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(selected >= 0);
    }
    return TRUE;
}

void CLoginDlg::OnServerChange() {
    CComboBox* combo = ServerCombo();
    COrvekApp* app = COrvekApp::GetApp();
    if (!combo || !app) return;
    std::string name;
    int sel = combo->GetCurSel();
    if (sel >= 0) combo->GetLBText(sel, name);
    app->SelectServer(name, FALSE);
    if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!name.empty());
}

void CLoginDlg::Login() {
    std::string user, password;
    if (CEdit* e = UserEdit()) e->GetWindowText(user);
    if (CEdit* e = PasswordEdit()) e->GetWindowText(password);
    LoginWith(user, password);
}

void CLoginDlg::LoginWith(const std::string& user, const std::string& password) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    std::string server = m_bDirect ? m_strDirectServer : std::string();
    if (CComboBox* combo = m_bDirect ? nullptr : ServerCombo()) {
        int sel = combo->GetCurSel();
        if (sel >= 0) combo->GetLBText(sel, server);
    }
    app->SelectServer(server, FALSE);
    // The frame carries 16 bytes of each; what is longer could never log in as typed.
    m_strUserText = user.substr(0, std::min<std::size_t>(user.size(), 16));
    m_strPasswordText = password.substr(0, std::min<std::size_t>(password.size(), 16));
    app->m_strUserName = m_strUserText;
    app->m_strPassword = m_strPasswordText;

    // A connection still open from an earlier try is used again; only 0 makes a new one.
    if (m_nConnected == 0) {
        app->BeginWaitCursor();
        if (!m_socket.Create()) {
            app->EndWaitCursor();
            ::MessageBox(m_hWnd, "创建网络通信失败!", kCaption, MB_OK);
            Finish(IDCANCEL);
            return;
        }
        m_nConnected = m_socket.ConnectAndWait(app->m_strServerIP.c_str(), app->m_nServerPort,
                                               static_cast<DWORD>(app->m_nLoginTimeoutMs))
                           ? 1
                           : 0;
        app->EndWaitCursor();
    }
    if (m_nConnected) {
        SendLogin();
    } else {
        m_nConnected = 0;
        m_socket.Close();
        ::MessageBox(m_hWnd, "网络连接失败，请检查网络后重试！", kCaption, MB_OK);
        if (m_bDirect) Finish(IDCANCEL);
        return;
    }
    // The same limit is used twice, once for connecting and once for the answer: with 20000 the
    // two waits together may take about 40 seconds.
    SetTimer(kReplyTimer, static_cast<UINT>(app->m_nLoginTimeoutMs));
    // -1 means that there is no remember box, and both saved settings then stay as they are.
    int remember = m_bDirect ? m_nDirectRemember : -1;
    if (CButton* box = m_bDirect ? nullptr : dynamic_cast<CButton*>(GetDlgItem(IDC_REMEMBER)))
        remember = box->GetCheck() ? 1 : 0;
    if (remember == 1) {
        app->m_strRememberPassword = "1";
        app->m_strSavedPassword = m_strPasswordText;
    } else if (remember == 0) {
        app->m_strRememberPassword = "0";
        app->m_strSavedPassword.clear();
    }
}

void CLoginDlg::SendLogin() {
    // BuildLoginPacket clears 255 bytes although the frame is 84, so the buffer must not be
    // smaller. It takes the credentials from the application, where LoginWith has just put them.
    BYTE buffer[255];
    int n = BuildLoginPacket(buffer);
    if (m_socket.Send(buffer, n) != n) CLog::LogString(0, "CLoginDlg::SendLogin send failed");
}

LRESULT CLoginDlg::OnLoginReply(WPARAM wParam, LPARAM lParam) {
    KillTimer(kReplyTimer);
    const BYTE* data = reinterpret_cast<const BYTE*>(wParam);
    if (!data) return 0;
    CLoginReply reply;
    CLoginReply::Result result = reply.Parse(data, static_cast<int>(lParam));
    COrvekApp* app = COrvekApp::GetApp();
    switch (result) {
    case CLoginReply::Accepted:
        if (app) app->m_arrRights = reply.m_arrRights;
        Finish(IDOK);
        break;
    case CLoginReply::Refused:
        m_socket.Close();
        m_nConnected = 0;
        ::MessageBox(m_hWnd, reply.m_strMessage.c_str(), kCaption, MB_OK);
        if (m_bDirect) Finish(IDCANCEL);
        break;
    case CLoginReply::Other:
        break;
    default:
        // The server closed without a whole reply: the next try needs a new connection.
        m_socket.Close();
        m_nConnected = 0;
        ::MessageBox(m_hWnd, reply.m_strMessage.c_str(), kCaption, MB_OK);
        if (m_bDirect) Finish(IDCANCEL);
        break;
    }
    return 0;
}

void CLoginDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kReplyTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    m_socket.Close();
    m_nConnected = 0;
    // Stopped before the message box, whose own message loop would otherwise let the timer fire
    // again while the box is open.
    KillTimer(kReplyTimer);
    ::MessageBox(m_hWnd, "登录失败，请重新登录!", kCaption, MB_OK);
    if (m_bDirect) Finish(IDCANCEL);
}

// In direct mode there is no modal dialog to end; a nonzero m_nResult is what stops the loop in
// RunDirectLogin.
void CLoginDlg::Finish(int result) {
    m_nResult = result;
    if (!m_bDirect) EndDialog(result);
}

BOOL CLoginDlg::PreTranslateMessage(MSG* pMsg) {
    // Enter acts by the text of the focused control: the cancel caption cancels, any other text
    // logs in, and an empty field does nothing. The key is swallowed in each case, so the default
    // button handling does not run as well.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        CWnd* focus = CWnd::GetFocus();
        std::string text;
        if (focus) focus->GetWindowText(text);
        if (text == "取消") OnCancel();
        else if (!text.empty()) Login();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CLoginDlg::OnOK() { Login(); }

void CLoginDlg::OnCancel() {
    m_socket.Close();
    m_nConnected = 0;
    m_nResult = IDCANCEL;
    CDialog::OnCancel();
}

void CLoginDlg::OnDestroy() {
    m_nConnected = 0;
    m_socket.Close();
    CDialog::OnDestroy();
}

// wParam carries the control's id, which picks the pair of faces; FALSE tells the caller that
// nothing was drawn for this control.
LRESULT CLoginDlg::OnDrawItemMsg(WPARAM wParam, LPARAM lParam) {
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (!dis) return FALSE;
    if (wParam == IDOK) m_btnOK.DrawItem(dis);
    else if (wParam == IDCANCEL) m_btnCancel.DrawItem(dis);
    else return FALSE;
    return TRUE;
}

BOOL CLoginDlg::OnEraseBkgnd(CDC* pDC) {
    CRect client;
    GetClientRect(&client);
    // A result of 0, as when the picture does not load, leaves the erasing to the base class.
    if (DrawLoginBackground(m_skin, pDC, m_bmpSkin, client)) return TRUE;
    return CDialog::OnEraseBkgnd(pDC);
}

// The CPaintDC is needed although nothing is drawn with it: its construction and destruction
// validate the window, and without that WM_PAINT would keep coming.
void CLoginDlg::OnPaint() {
    // Everything is drawn with the background.
    CPaintDC dc(this);
}

HBRUSH CLoginDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The remember box gets a transparent text background and a hollow brush so that the skin
    // picture shows through behind it.
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_REMEMBER) {
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

INT_PTR CLoginDlg::RunDirectLogin(const std::string& user, const std::string& password) {
    m_bDirect = true;
    // The dialog is never shown here, so its controls are not made: a hidden window
    // of its own takes the socket's reply and the reply timer, and what the fields
    // would hold comes from where OnInitDialog fills them: the default server when
    // the list has it, the remember box (where the layout has one) as the settings say.
    const DialogTemplate* layout = CResourceData::Get().FindDialog(m_lpszTemplateName);
    if (!layout) {
        CLog::LogString(0, StrFormat("CLoginDlg::RunDirectLogin dialog cannot be made: no dialog %u", m_lpszTemplateName));
        return IDCANCEL;
    }
    if (!m_hWnd && !CreateEx(0, nullptr, layout->strCaption.c_str(), WS_POPUP, RECT {0, 0, 0, 0}, nullptr, 0)) {
        CLog::LogString(0, "CLoginDlg::RunDirectLogin dialog cannot be made");
        return IDCANCEL;
    }
    COrvekApp* app = COrvekApp::GetApp();
    m_strDirectServer.clear();
    if (app)
        for (const std::string& name : app->m_arrServerNames)
            if (name == app->m_strDefSvrName) m_strDirectServer = name;
    m_nDirectRemember = -1;
    for (const DialogItemTemplate& item : layout->items)
        if (item.nID == IDC_REMEMBER) m_nDirectRemember = app && app->m_strRememberPassword == "1" ? 1 : 0;
    m_nConnected = 0;
    m_socket.SetNotifyWnd(m_hWnd);
    // Set to pending before LoginWith, which may itself call Finish when the connection fails; the
    // loop below is then never entered.
    m_nResult = 0;
    LoginWith(user, password);
    // The reply comes through the event loop; the reply timer bounds the wait.
    while (m_nResult == 0 && ::IsWindow(m_hWnd)) {
        WaitAndPumpMessages(50);
    }
    // A window destroyed while the result was still 0 counts as a cancel.
    INT_PTR result = m_nResult == IDOK ? IDOK : IDCANCEL;
    DestroyWindow();
    return result;
}
