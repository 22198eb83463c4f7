#pragma once
// "切换用户" (dialog 170): logs in as another user without restarting. Nothing of
// the current session changes until the server has accepted the new user: then
// the windows close, the link logs in anew and the new rights take effect.
#include "Dialog.h"
#include "GdiObjects.h"
#include "LoginImageButton.h"
#include "LoginSocket.h"

#include <string>

class CMainFrame;

class CSwitchUserDlg : public CDialog {
public:
    explicit CSwitchUserDlg(CMainFrame* pFrame);
    ~CSwitchUserDlg() override;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnOK() override;
    // The 84-byte login frame of the dialog (command 0x03), enciphered.
    int BuildLoginFrame(BYTE* buffer) const;

    BOOL m_bConnected = FALSE;

protected:
    void OnCancel() override;
    void AcceptLogin(const std::vector<std::string>& rights);
    afx_msg LRESULT OnLoginReply(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDrawItemMsg(WPARAM wParam, LPARAM lParam);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CMainFrame* m_pFrame;
    CLoginSocket m_socket;
    CLoginImageButton m_btnOK;
    CLoginImageButton m_btnCancel;
    CBitmap m_bmpSkin;
    // What was typed at OK; it becomes the session's only when the server accepts.
    std::string m_strUser;
    std::string m_strPassword;
};
