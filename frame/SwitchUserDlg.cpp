/*
 * Logs another user in over a connection of its own while the frame's session goes on. OnOK
 * selects the server, connects m_socket if needed and sends the login frame; the answer arrives as
 * WM_LOGIN_REPLY in OnLoginReply, which either closes the socket and tells the user, or calls
 * AcceptLogin to end the old session, store the new account and reconnect the frame. m_bConnected
 * says whether the next OK can reuse the socket.
 */
#include "SwitchUserDlg.h"

#include "Button.h"
#include "ClientMessages.h"
#include "ComboBox.h"
#include "DC.h"
#include "Edit.h"
#include "Log.h"
#include "LoginFrame.h"
#include "MainFrame.h"
#include "OrvekApp.h"
#include "Paths.h"
#include "WinApp.h"

namespace {

constexpr int IDC_USER = 1232;
constexpr int IDC_PASSWORD = 1234;
constexpr int IDC_SERVER = 1280;
constexpr int IDC_REMEMBER = 1425;
constexpr const char* kCaption = "登录";

}  // namespace

BEGIN_MESSAGE_MAP(CSwitchUserDlg, CDialog)
    ON_MESSAGE(WM_LOGIN_REPLY, OnLoginReply)
    ON_MESSAGE(WM_DRAWITEM, OnDrawItemMsg)
    ON_WM_ERASEBKGND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CSwitchUserDlg::CSwitchUserDlg(CMainFrame* pFrame) : CDialog(170, pFrame), m_pFrame(pFrame) {}

CSwitchUserDlg::~CSwitchUserDlg() { m_socket.Close(); }

BOOL CSwitchUserDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    COrvekApp* app = COrvekApp::GetApp();
    // The login reply is delivered to this window, so the socket must know it before OnOK can
    // send.
    m_socket.SetNotifyWnd(m_hWnd);
    LoadLoginButtonImages(m_btnOK, m_btnCancel);
    if (auto* user = dynamic_cast<CEdit*>(GetDlgItem(IDC_USER))) {
        user->LimitText(16);
        if (app) user->SetWindowText(app->m_strUserName.c_str());
    }
    // Only the length is set: unlike the user name, the password is not filled in.
    if (auto* password = dynamic_cast<CEdit*>(GetDlgItem(IDC_PASSWORD))) password->LimitText(16);
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SERVER)); combo && app) {
        combo->ResetContent();
        for (const std::string& name : app->m_arrServerNames) {
            if (name.empty()) continue;
            int index = combo->AddString(name.c_str());
            if (name == app->m_strDefSvrName) combo->SetCurSel(index);
        }
        combo->EnableWindow(TRUE);
    }
    return TRUE;
}

// Fills the caller's buffer and returns the number of bytes to send, 0 without an app. The edition
// text is "QN" for function type "RENT" and null for all others.
int CSwitchUserDlg::BuildLoginFrame(BYTE* buffer) const {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return 0;
    const char* edition = app->m_strFunctionType == "RENT" ? "QN" : nullptr;
    return BuildLoginPacket(buffer, m_strUser, m_strPassword, app->m_byVersionMajor, app->m_byVersionMinor, edition,
                            0x03);
}

void CSwitchUserDlg::OnOK() {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app) return;
    std::string server;
    if (auto* combo = dynamic_cast<CComboBox*>(GetDlgItem(IDC_SERVER))) {
        int sel = combo->GetCurSel();
        if (sel >= 0) combo->GetLBText(sel, server);
    }
    // Must come before the connect below, which takes its address and port from the app.
    app->SelectServer(server, FALSE);
    GetDlgItemText(IDC_USER, m_strUser);
    GetDlgItemText(IDC_PASSWORD, m_strPassword);
    if (m_strUser.size() > 16) m_strUser.resize(16);
    if (m_strPassword.size() > 16) m_strPassword.resize(16);
    // Skipped when an earlier OK left the socket connected; the login is then sent again on the
    // same connection.
    if (!m_bConnected) {
        // A socket that cannot be made is reported; the session goes on as it was.
        if (!m_socket.Create()) {
            ::MessageBox(m_hWnd, "创建网络通信失败!", kCaption, MB_OK);
            return;
        }
        if (!m_socket.ConnectAndWait(app->m_strServerIP.c_str(), app->m_nServerPort,
                                     static_cast<DWORD>(app->m_nLoginTimeoutMs))) {
            // m_bConnected is still FALSE here, so the next OK creates the socket anew.
            m_socket.Close();
            ::MessageBox(m_hWnd, "网络连接失败，请检查网络后重试！", kCaption, MB_OK);
            return;
        }
        m_bConnected = TRUE;
    }
    BYTE frame[255];
    int n = BuildLoginFrame(frame);
    // A short send is only logged; the dialog stays open and the user can press OK again.
    if (m_socket.Send(frame, n) != n) CLog::LogString(0, "CSwitchUserDlg::OnOK send failed");
}

LRESULT CSwitchUserDlg::OnLoginReply(WPARAM wParam, LPARAM lParam) {
    const BYTE* data = reinterpret_cast<const BYTE*>(wParam);
    CLoginReply reply;
    // wParam carries the address of the reply bytes and lParam their number. A null address or a
    // length of zero or less is handled as NoStart without parsing.
    CLoginReply::Result result = data && lParam > 0 ? reply.Parse(data, static_cast<int>(lParam)) : CLoginReply::NoStart;
    switch (result) {
    case CLoginReply::Accepted:
        AcceptLogin(reply.m_arrRights);
        break;
    case CLoginReply::Refused:
        // Closed before the modal message box opens; with m_bConnected cleared, the next OK
        // connects afresh.
        m_socket.Close();
        m_bConnected = FALSE;
        ::MessageBox(m_hWnd, reply.m_strMessage.c_str(), kCaption, MB_OK);
        break;
    case CLoginReply::NoStart:
        m_socket.Close();
        m_bConnected = FALSE;
        ::MessageBox(m_hWnd, "登录失败，请检查网络后再试！", kCaption, MB_OK);
        break;
    case CLoginReply::TooShort:
    case CLoginReply::Incomplete:
        m_socket.Close();
        m_bConnected = FALSE;
        ::MessageBox(m_hWnd, "登录失败，请检查网络后再试!", kCaption, MB_OK);
        break;
    // Neither an acceptance nor a failure: the socket and the dialog stay as they are, ready for a
    // further reply.
    case CLoginReply::Other:
        break;
    }
    return 0;
}

// The order matters: the disconnect is sent, not posted, so it has been handled before the old
// rights and account are replaced, and the frame reconnects only after the new ones are stored and
// the login socket is closed.
void CSwitchUserDlg::AcceptLogin(const std::vector<std::string>& rights) {
    COrvekApp* app = COrvekApp::GetApp();
    if (!app || !m_pFrame) return;
    // Accepted: only now does the old session end.
    m_pFrame->SendMessage(WM_COMMAND, ID_DISCONNECT, 0);
    m_pFrame->ClearRights();
    // Emptied first, so no right of the previous user carries over; empty names in the reply are
    // dropped.
    app->m_arrRights.clear();
    for (const std::string& right : rights)
        if (!right.empty()) app->m_arrRights.push_back(right);
    // Resets the flags of these three views; a title for which ViewFlag gives null is passed over.
    for (const char* title : {"位置列表", "运营状况", "未授权车辆"})
        if (int* flag = m_pFrame->ViewFlag(title)) *flag = 0;
    m_pFrame->m_nMaxCarWnd = app->m_nWndCount;
    // OnConnect and ParseRights take no arguments, so the account and rights must be in the app
    // before they are called.
    app->m_strUserName = m_strUser;
    app->m_strPassword = m_strPassword;
    if (auto* remember = dynamic_cast<CButton*>(GetDlgItem(IDC_REMEMBER))) {
        if (remember->GetCheck()) {
            app->m_strRememberPassword = "1";
            app->m_strSavedPassword = m_strPassword;
        } else {
            // Unticked, the saved password is cleared as well, so an earlier one does not remain.
            // Without the check box both settings keep their values.
            app->m_strRememberPassword = "0";
            app->m_strSavedPassword.clear();
        }
    }
    m_socket.Close();
    m_bConnected = FALSE;
    // This ends the modal loop but not this method: the lines below still run before DoModal
    // returns.
    EndDialog(IDOK);
    m_pFrame->OnConnect();
    m_pFrame->ParseRights();
    // The video servers hear of the new user (the disconnect above stopped the
    // Global Eye players of the old one).
    m_pFrame->RestartVideo();
    m_pFrame->Invalidate();
}

// Enter is decided by the text of the focused window: "取消" cancels, and anything else, no focus
// included, logs in. TRUE keeps the key from being handled a second time.
BOOL CSwitchUserDlg::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
        CWnd* focus = CWnd::GetFocus();
        std::string text;
        if (focus) focus->GetWindowText(text);
        if (text == "取消") OnCancel();
        else OnOK();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

void CSwitchUserDlg::OnCancel() {
    m_socket.Close();
    m_bConnected = FALSE;
    CDialog::OnCancel();
}

// Covers a window destroyed without passing through OnCancel.
void CSwitchUserDlg::OnDestroy() {
    m_socket.Close();
    m_bConnected = FALSE;
    CDialog::OnDestroy();
}

LRESULT CSwitchUserDlg::OnDrawItemMsg(WPARAM wParam, LPARAM lParam) {
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (!dis) return FALSE;
    // For WM_DRAWITEM wParam is the control's id; FALSE for other controls says that nothing was
    // drawn.
    if (wParam == IDOK) m_btnOK.DrawItem(dis);
    else if (wParam == IDCANCEL) m_btnCancel.DrawItem(dis);
    else return FALSE;
    return TRUE;
}

BOOL CSwitchUserDlg::OnEraseBkgnd(CDC* pDC) {
    COrvekApp* app = COrvekApp::GetApp();
    // The picture is loaded for each erase and freed at the end, which leaves m_bmpSkin empty for
    // the next load. Without an app or a picture the base class paints the background.
    if (app && m_bmpSkin.LoadFromFile(paths::MapWindowsPath(app->m_strAppPath + "\\LoginImages\\velnor.bmp").c_str())) {
        CRect client;
        GetClientRect(&client);
        CDC mem;
        mem.CreateCompatibleDC(pDC);
        CBitmap* old = mem.SelectObject(&m_bmpSkin);
        const CSize size = m_bmpSkin.GetSize();
        pDC->SetStretchBltMode(COLORONCOLOR);
        pDC->StretchBlt(0, 0, client.Width(), client.Height(), &mem, 0, 0, size.cx, size.cy, SRCCOPY);
        // GDI cannot delete a bitmap that is still selected into a device context, so the old one
        // goes back before DeleteObject.
        mem.SelectObject(old);
        m_bmpSkin.DeleteObject();
        return TRUE;
    }
    return CDialog::OnEraseBkgnd(pDC);
}
