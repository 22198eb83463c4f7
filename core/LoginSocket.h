#pragma once
// The login dialogs' connection: it collects what the server answers and, when the
// server closes the connection after its reply, hands the bytes to the notify window
// as WM_LOGIN_REPLY (wParam the buffer, lParam the count), sent so the buffer stays
// valid while the handler runs. Received bytes beyond the buffer's 1024 are dropped:
// the reply the dialog reads is far shorter.
#include "EventSocket.h"
#include "WinMessages.h"

class CLoginSocket : public CEventSocket {
public:
    CLoginSocket();
    explicit CLoginSocket(HWND notify);

    void SetNotifyWnd(HWND notify);
    int GetReceived() const { return m_nReceived; }

    BYTE m_byBuffer[1024];

protected:
    void OnReceive(int nErrorCode) override;
    void OnClose(int nErrorCode) override;

private:
    HWND m_hNotifyWnd = nullptr;
    int m_nReceived = 0;
};
