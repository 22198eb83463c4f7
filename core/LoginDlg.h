#pragma once
// The login dialog shown before the main window opens: server, user and password
// over a skin picture. It logs in on a connection of its own and ends with OK only
// when the server accepted; the server's right names then fill the application's
// rights list.
#include "Dialog.h"
#include "GdiObjects.h"
#include "LoginImageButton.h"
#include "LoginSkin.h"
#include "LoginSocket.h"

#include <string>

class CComboBox;
class CEdit;

class CLoginDlg : public CDialog {
public:
    explicit CLoginDlg(CWnd* pParent = nullptr);
    ~CLoginDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The OK command (button 1, Enter): logs in with what was typed.
    void Login();
    // The same with the given credentials in place of the typed ones.
    void LoginWith(const std::string& user, const std::string& password);
    // The command line's login: the dialog is never shown (nor its controls made),
    // logs in with the given credentials and waits for the server's answer. IDOK only when the
    // server accepted; IDCANCEL on a refusal, a failed connection or no answer (the
    // reason shown as the dialog shows it).
    INT_PTR RunDirectLogin(const std::string& user, const std::string& password);

    // What the last OnLoginReply decided (for the direct login and for tests).
    int m_nConnected = 100;
    int m_nResult = 0;  // 0 pending, else IDOK / IDCANCEL

protected:
    // Button 1 ("登录"): the OK command. The dialog ends with OK only when the
    // server's reply accepts the login, never from the button itself.
    void OnOK() override;
    void OnCancel() override;
    afx_msg void OnServerChange();
    afx_msg LRESULT OnLoginReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDrawItemMsg(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

    void SendLogin();
    void Finish(int result);
    CComboBox* ServerCombo() const;
    CEdit* UserEdit() const;
    CEdit* PasswordEdit() const;

    std::string m_strUserText;
    std::string m_strPasswordText;
    CLoginImageButton m_btnOK;
    CLoginImageButton m_btnCancel;
    CLoginSocket m_socket;
    CBitmap m_bmpSkin;
    CLoginSkin m_skin;
    bool m_bDirect = false;
    // The command line's login: the server and the remember box's state the
    // dialog's fields would have had (-1: the layout has no remember box).
    std::string m_strDirectServer;
    int m_nDirectRemember = -1;
};
