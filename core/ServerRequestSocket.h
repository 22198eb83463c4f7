#pragma once
// A short second connection to the monitoring server that asks for the details of
// one vehicle: one 92-byte request frame (AA BC 00 58, then 88 bytes under the link
// key: 0x06, user, password, 35 reserved bytes, a 16-byte subject, 4 zero bytes),
// one reply (code 22 accepted with its text, or 19 with an error text). Only one
// request waits for its reply at a time. User-interface thread only.
#include "EventSocket.h"
#include "WinMessages.h"

#include <string>

constexpr int REQUEST_FRAME_SIZE = 92;

// Writes the enciphered request frame at the start of the zeroed 255-byte buffer;
// returns 92.
int BuildRequestPacket(BYTE* buffer, const std::string& user, const std::string& password,
                       const std::string& subject);

class CServerRequestSocket : public CEventSocket {
public:
    CServerRequestSocket();
    ~CServerRequestSocket() override;

    void SetNotifyWnd(HWND notify) { m_hNotifyWnd = notify; }
    // Connects to the application's selected server; non-zero on success.
    int ConnectServer();
    // The same to a given server (ConnectServer's body).
    int ConnectServerTo(const std::string& address, UINT port);
    void SendRequest(const std::string& subject, const std::string& extra);
    std::string GetReplyText() const { return m_strReplyText; }
    BOOL IsIdle() const { return m_bIdle; }

    std::string m_strLastSubject;
    std::string m_strLastExtra;

protected:
    void OnReceive(int nErrorCode) override;
    void OnSend(int nErrorCode) override;
    void OnClose(int nErrorCode) override;
    // The boxes this socket shows; replaceable where no one can answer them.
    virtual int ShowMessage(const std::string& text, UINT type);

private:
    void SendRest();

    int m_bConnected = 0;
    int m_bIdle = 1;
    BYTE m_byFrame[255];
    int m_nSent = 0;
    int m_nToSend = 0;
    std::string m_strReplyText;
    std::string m_strPendingSubject;
    std::string m_strPendingExtra;
    HWND m_hNotifyWnd = nullptr;
};
